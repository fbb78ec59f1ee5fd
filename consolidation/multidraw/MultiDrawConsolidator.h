#pragma once

#include "consolidation/bins/OccurrenceItemBins.h"
#include "consolidation/multidraw/MultiDrawNode.h"
#include "core/bsp/BSPCell.h"
#include "foundation/Export.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/ListOfRenderables.h"
#include "platform/devices/meshes/MultiDrawIndirectInventory.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Devices
{
class AVirtualDevice;
class EffectInstance;
class IRenderGeom;
class MultiDrawCorvelMaterialEffectInstance;
class UberAdvancedMaterialEffectInstance;
} // namespace Devices

namespace Graphics
{
class BaseBucketKey;
class ConsolidationBin;
class SourceMapping;
struct MultiDrawSource;

// Where a bin's new geometry goes in a multi-draw node's mesh.
enum class AddConsolidationToMultiDrawMode
{
    NewDraw = 0,    // no draw of the node uses the bin's material: a draw is appended
    AppendDraw = 1, // the last draw uses it: the geometry is appended to that draw
    InsertDraw = 2, // an inner draw uses it: the geometry goes in after that draw's geometry
};

// Builds and repairs the meshes of one multi-draw batch: the queued geometry
// of its bins goes into the batch's multi-draw nodes, one draw per material
// in each node, a node taking bins while its material has room for theirs;
// removals are repaired by compacting a node's index buffer. Made on the
// stack for one operation over the batch's bins, nodes, key and new-node flag.
class VYX_GRAPHICS_API MultiDrawConsolidator
{
public:
    MultiDrawConsolidator(UnorderedListOfBins& bins, UnorderedListOfNodes& nodes, BaseBucketKey* key,
                          bool& newNode);
    MultiDrawConsolidator(const MultiDrawConsolidator&) = delete;
    MultiDrawConsolidator& operator=(const MultiDrawConsolidator&) = delete;

    // Appends every bin that needs consolidation to the batch's nodes.
    void Consolidate(Devices::AVirtualDevice& device);
    // Compacts the index buffers of nodes that lost sources; a node whose
    // compaction fails leaves the batch.
    void UpdateConsolidation();

    // Rewrites a mesh's index buffer, instance records and draws from the
    // pieces its draws still hold (16-bit indices below 65,535 vertices).
    // Everything (mesh and mapping) changes on success only; false when no
    // index is left, the mesh or material is of another kind, or a draw's
    // pieces do not add up.
    static bool HideNodes(Devices::IRenderGeom* geometry, Devices::EffectInstance* effect,
                          SourceMapping* mapping);
    static void SetInstanceBufferBuilderVertexformatForCorvel(Devices::VertexBufferBuilder& builder);
    void SetBufferBuilderVertexformatForCorvel();
    // The layout of the instance records: one integer, the material index.
    static Devices::AVertexFormat* InstanceFormat();

    int ConsolidationBinCount() const { return mBins.Count(); }

private:
    static ConsolidationBin* NeedingConsolidation(AOccurrenceItemBin* bin);
    void BeginMultiDraw();
    void EstimateBufferBuilderSize(int& indices, int& vertices, int lod) const;
    MultiDraw::MultiDrawNode* FindMultiDrawNode();
    Objects::AutoPtr<MultiDraw::MultiDrawNode> ConstructMultiDrawNode(BaseBucketKey* key);
    bool AddOldMultiDraw(SourceMapping* mapping, Devices::IRenderGeom* geometry);
    AddConsolidationToMultiDrawMode FindAddMode(SourceMapping* mapping);
    void AppendConsolidationToMultiDraw(bool newDraw, SourceMapping* mapping, MultiDrawSource& local,
                                        Devices::MultiDrawCorvelMaterialEffectInstance* material,
                                        Devices::IndexBufferBuilder& indices,
                                        Devices::VertexBufferBuilder& vertices);
    void InsertConsolidationToMultiDraw(Devices::IndexBufferBuilder& indices,
                                        Devices::VertexBufferBuilder& vertices, SourceMapping* mapping,
                                        MultiDrawSource& local);
    void UpdateMultiDrawMesh(Objects::EPrimitiveType type, MultiDraw::MultiDrawNode* node, bool finish);
    // Finishes the node's mesh and starts the builders afresh for the next node.
    void FinishNode(MultiDraw::MultiDrawNode* node);
    void ClearBuilders();

    Devices::VertexBufferBuilder mVertices;
    Devices::VertexBufferBuilder mInstances;
    Devices::IndexBufferBuilder mIndices{64, false};
    Devices::UberAdvancedMaterialEffectInstance* mSourceEffect = nullptr;
    Devices::MultiDrawCorvelMaterialEffectInstance* mNodeMaterial = nullptr;
    Devices::AMultiDrawIndirectInventory mInventory{nullptr, true};
    Devices::ListOfRenderables mRenderables;
    BaseBucketKey* mKey;
    UnorderedListOfBins& mBins;
    UnorderedListOfNodes& mNodes;
    bool& mNewNode;
    Devices::AVirtualDevice* mDevice = nullptr;
    int mSourceIndex = -1;
    unsigned mVertexBase = 0;
    int mEndVertex = -1;
    int mEndIndex = -1;
};
} // namespace Graphics
} // namespace Vyx
