/*
 * Extends the base packet with a mesh and an effect instance for a geometry node. Setters store
 * the values, and UpdateNode hands them over when the matching change bits are set.
 */
#pragma once

#include "core/changes/ChangePacket.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class GeometryNode;

// The packet of a geometry node: also a new mesh and a new effect instance.
class VYX_GRAPHICS_API ItemChangePacket : public ChangePacket
{
public:
    explicit ItemChangePacket(GeometryNode* node);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    bool UpdateNode() override;
    IChangePacket& MergeChanges(IChangePacket& later) override;

    GeometryNode* Item() const;
    void NewMesh(Devices::IRenderGeom* mesh);
    Devices::IRenderGeom* NewMesh() const { return mNewMesh.Get(); }
    void NewEffectInstance(Devices::EffectInstance* effect);
    Devices::EffectInstance* NewEffectInstance() const { return mNewEffectInstance.Get(); }

protected:
    ~ItemChangePacket() override = default;

private:
    // Both are held by reference until the packet goes or another value replaces them, since the
    // edit may be applied long after it was queued.
    Objects::AutoPtr<Devices::IRenderGeom> mNewMesh;
    Objects::AutoPtr<Devices::EffectInstance> mNewEffectInstance;
};
} // namespace Graphics
} // namespace Vyx
