#pragma once

#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class BaseDrawOrderWorld;

// The own world of a consolidated draw-order segment: a LOD-consolidated
// world whose merged meshes and instance records carry each source node's
// draw-order depth in the draw-order channel (as the offset depth - 1), and
// whose merged nodes carry the depth as an attachment for the Z agent.
class VYX_GRAPHICS_API DrawOrderLODConsolidation : public LODConsolidatedWorld
{
public:
    // The world owns a copy of the key (none: the default key).
    explicit DrawOrderLODConsolidation(BaseBucketKey* key = nullptr);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    bool UpdateResolvedNode(GeometryNode* node, TraversalState* state, BaseBucketKey* key,
                            Devices::IRenderItem* item) override;
    void UpdateInstancingMesh(TraversalState* state, Devices::EffectInstance* effect,
                              Devices::VertexBufferBuilder& builder, int first, int count) override;
    bool AddToConsolidationMesh(Devices::IConsolidateableGeom* geometry, TraversalState* state,
                                Objects::ADevMatrix* matrix, Devices::IndexBufferBuilder& ib,
                                Devices::VertexBufferBuilder& vb, bool page) override;
    bool AddToConsolidationMesh(ConsolidationSource& source, Devices::IConsolidateableGeom* geometry,
                                Objects::ADevMatrix* matrix, Devices::IndexBufferBuilder& ib,
                                Devices::VertexBufferBuilder& vb, bool page) override;

    // The depth a merged source stands for, read from the channel of its
    // geometry's first vertex; 1 without a channel or a vertex.
    static float SourceDepth(ConsolidationSource& source, Devices::IConsolidateableGeom* geometry);

    // The draw-order world whose segment this world serves (not held).
    BaseDrawOrderWorld* DrawOrderWorld() const { return mDrawOrderWorld; }
    void DrawOrderWorld(BaseDrawOrderWorld* world) { mDrawOrderWorld = world; }
    // The draw-order depth of a state's node: the depth its draw-order state
    // gives it when it has one of its own, else (a consolidation run, which
    // walks the members outside the draw-order traversal) the depth of the
    // node's record in the draw-order world, or for an occurrence that of
    // the nearest node on its path that has one; 1 without either.
    float DepthOf(TraversalState* state) const;

protected:
    ~DrawOrderLODConsolidation() override = default;

private:
    BaseDrawOrderWorld* mDrawOrderWorld = nullptr;
};
} // namespace Graphics
} // namespace Vyx
