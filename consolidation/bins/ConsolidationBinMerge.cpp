// Merging of a consolidation bin: the queued items into merged nodes of at
// most MaxConsolidationSize primitives, partly filled nodes refilled, and
// nodes that lost sources repaired by rewriting their indices.

#include "consolidation/bins/ConsolidationBin.h"

#include <algorithm>
#include <cstring>

#include "consolidation/bins/ConsolidationBinSupport.h"
#include "consolidation/keys/BaseBucketKey.h"
#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "consolidation/mapping/ConsolidationMapping.h"
#include "consolidation/members/ConsolidatedNode.h"
#include "consolidation/members/MultiDrawSource.h"
#include "consolidation/members/SourceMapping.h"
#include "consolidation/world/ConsolidatedWorld.h"
#include "core/states/TraversalState.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/ListOfRenderables.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/BufferCache.h"

namespace Vyx
{
namespace Graphics
{
using namespace ConsolidationBinSupport;
using Devices::IndexBufferBuilder;
using Devices::VertexBufferBuilder;

namespace
{
// How many pending states ahead a merge asks for a state, for its item, node
// and matrix, and for its item's geometry.
constexpr int kStatesAhead = 8;
// The distances shrink as the chain of pointers gets deeper. State 8 is asked for at i = 0, its
// item at i = 4 and its geometry at i = 6, so each address is read from memory that had time to
// arrive.
constexpr int kItemsAhead = 4;
constexpr int kGeometryAhead = 2;

// The merged primitive type of a key's type and the indices per primitive;
// false for a type that cannot be merged.
bool MergedType(Objects::EPrimitiveType keyType, Objects::EPrimitiveType& merged, int& perPrimitive)
{
    // Only the low twelve bits choose the case. Types 1 and 2 keep the whole key type, while the
    // others become a plain 2 or 4: 0x1005 merges as 4 with three indices per primitive.
    const unsigned word = static_cast<unsigned>(keyType);
    switch (word & 0xFFF)
    {
    case 1:
        merged = keyType;
        perPrimitive = 1;
        return true;
    case 2:
        merged = keyType;
        perPrimitive = 2;
        return true;
    case 3:
        merged = Objects::EPrimitiveType(2);
        perPrimitive = 2;
        return true;
    case 4:
    case 5:
    case 14:
        merged = Objects::EPrimitiveType(4);
        perPrimitive = 3;
        return true;
    default:
        return false;
    }
}

// The primitives the indices of a merged geometry of the type make.
int PrimitivesOfIndices(int indices, Devices::IRenderGeom& geometry)
{
    // The inverse of the index counts MergedType gives: 3000 indices of type 4 make 1000
    // primitives. The division drops a remainder, and an unlisted type falls back to the
    // geometry's own count.
    switch (static_cast<unsigned>(geometry.PrimitiveType()) & 0xFFF)
    {
    case 1:
        return indices;
    case 2:
        return indices / 2;
    case 4:
    case 14:
        return indices / 3;
    default:
        return geometry.PrimitiveCount();
    }
}

bool IsHardware(Devices::AIndexBuffer* buffer)
{
    return buffer && buffer->Gpu().name != 0;
}

// The matrix a queued item is merged with; false when the item has none
// that places it (its node's matrix is neither the item's nor known).
bool MergeMatrix(Devices::IRenderItem& item, ARenderNode* source, TraversalState& state,
                 Objects::ADevMatrix& product, Objects::ADevMatrix*& matrix)
{
    Objects::SharedMatrix* own = item.WorldMatrix();
    matrix = nullptr;
    // An item that ignores its parents is placed by its own matrix alone. Without one, matrix
    // stays null and the answer is still true: null means no transform, not a failure.
    if (item.IgnoreParentTransform())
    {
        if (own)
            matrix = &own->Matrix();
        return true;
    }
    Objects::SharedMatrix* nodeMatrix = source ? source->WorldMatrix() : nullptr;
    Objects::SharedMatrix* stateMatrix = state.WorldMatrix();
    // Compared by address, and two nulls are equal as well. The item then adds nothing of its own
    // to the node's placement, which the state's matrix already covers.
    if (own == nodeMatrix)
    {
        if (stateMatrix)
            matrix = &stateMatrix->Matrix();
        return true;
    }
    // Here item and node differ and the state gives no matrix to tell how they combine, so the
    // item cannot be placed and the callers keep it unmerged.
    if (!stateMatrix)
        return false;
    if (own)
    {
        // The result goes into the caller's product, and matrix points there, so product must live
        // as long as matrix is used. An item matrix moving 1 along x and a state matrix moving 5
        // along y place the geometry at (1, 5, 0).
        product = Objects::ADevMatrix::Multiply(own->Matrix(), stateMatrix->Matrix());
        matrix = &product;
    }
    else
        matrix = &stateMatrix->Matrix();
    return true;
}

// The matrix of a source recorded in a merged node, for rebuilding it.
bool SourceMatrix(ConsolidationSource& source, Objects::ADevMatrix& product, Objects::ADevMatrix*& matrix)
{
    // The traversal state is no longer at hand when a node is rebuilt, so the matrix comes from
    // what the record still holds: item and node. The answer is always true; a null matrix means
    // that neither gave one.
    matrix = nullptr;
    Devices::IRenderItem* item = source.item.Get();
    if (item && item->IgnoreParentTransform())
    {
        if (Objects::SharedMatrix* own = item->WorldMatrix())
            matrix = &own->Matrix();
        return true;
    }
    ARenderNode* node = source.node.Get();
    auto* occurrence = node ? static_cast<Occurrences::AOccurrenceNode*>(
                                  node->GetInterface(Occurrences::AOccurrenceNode::InterfaceID()))
                            : nullptr;
    if (occurrence && occurrence->ParentMatrix())
    {
        // An occurrence stands under a parent matrix, so its own matrix is multiplied by the
        // parent's; without an own matrix the parent's is copied.
        Objects::SharedMatrix* world = occurrence->WorldMatrix();
        product = world ? Objects::ADevMatrix::Multiply(world->Matrix(), occurrence->ParentMatrix()->Matrix())
                        : occurrence->ParentMatrix()->Matrix();
        matrix = &product;
        return true;
    }
    if (Objects::SharedMatrix* world = node ? node->WorldMatrix() : nullptr)
        matrix = &world->Matrix();
    return true;
}

int StrideOf(Devices::AVertexFormat* format)
{
    // Records keep vertexStart and vertexDataLength in this unit, vertices times stride, and
    // AddOldConsolidation divides by it to get vertices back.
    return ConsolidatedWorld::StrideOf(format);
}
} // namespace

// What one merged node gathers between passes of Consolidate until FinishNode builds its mesh. The
// node is held by AutoPtr, the source mapping is only borrowed from it, and items lists what was
// appended in this run, not what the node held before.
struct ConsolidationBin::MergeTarget
{
    Objects::AutoPtr<GeometryNode> node;
    bool reused = false;
    Devices::ListOfRenderables items;
    // The source records of the node `sourcesOf`, the node being filled
    // (asked for at its first record, forgotten when it is finished).
    const GeometryNode* sourcesOf = nullptr;
    SourceMapping* sources = nullptr;
};

void ConsolidationBin::ConstructIndexBuffer(IndexBufferBuilder& ib, int base, int count,
                                            Objects::EPrimitiveType type)
{
    ConsolidatedWorld::ConstructIndexBuffer(ib, base, count, type);
}

// Two queued items, one with 36 indices and 24 vertices and one without indices that has 10
// primitives and 30 vertices, give 66 indices and 54 vertices for k = 3. The figures only size the
// builders; entries without consolidatable geometry add nothing.
void ConsolidationBin::EstimateBufferBuilderSize(int& indexCount, int& vertexCount, int k) const
{
    indexCount = 0;
    vertexCount = 0;
    for (int i = 0; i < mPending.Count(); ++i)
    {
        TraversalState* state = mPending[i];
        Devices::IRenderItem* item =
            state && state->RenderItems().Count() > 0 ? state->RenderItems()[0] : nullptr;
        Devices::IRenderGeom* geometry = item ? item->RenderGeometry() : nullptr;
        Devices::IConsolidateableGeom* consolidateable = Consolidateable(geometry);
        if (!consolidateable)
            continue;
        if (Devices::AIndexBuffer* indices = consolidateable->SafeIndexBuffer())
            indexCount += indices->ElementCount();
        else
            indexCount += geometry->PrimitiveCount() * k;
        if (Devices::AVertexBuffer* vertices = consolidateable->SafeVertexBuffer())
            vertexCount += vertices->VertexCount();
    }
}

bool ConsolidationBin::Consolidate(Devices::ADrawContext& dc, VertexBufferBuilder& vb, IndexBufferBuilder& ib)
{
    // This return and the one for a type that cannot be merged leave the queue and the mark as
    // they are, so the states stay pending.
    if (!mNeedsConsolidation || !mKey)
        return false;
    Objects::EPrimitiveType merged{};
    int perPrimitive = 0;
    if (!MergedType(mKey->PrimitiveType(), merged, perPrimitive))
        return false;
    mUpdated = true;
    LODConsolidationOption* options = mWorld ? mWorld->ConsolidationOption() : nullptr;
    const int maxSize =
        options ? options->MaxConsolidationSize() : LODConsolidationOption().MaxConsolidationSize();
    const bool page = options ? options->PageToDisk() : false;

    ib.Clear();
    vb.Clear();
    vb.SetVertexFormat(mKey->VertexFormat());
    int indexEstimate = 0, vertexEstimate = 0;
    EstimateBufferBuilderSize(indexEstimate, vertexEstimate, perPrimitive);
    // Capacity is only raised, to the estimate plus 1000 spare entries, since the builders come
    // from the caller and may already be larger. The estimate does not include the contents of a
    // partly filled node that is loaded later.
    if (ib.Capacity() < indexEstimate + 1000)
        (void)ib.SetCapacity(indexEstimate + 1000);
    if (vb.VertexCapacity() < vertexEstimate + 1000)
        (void)vb.SetVertexCapacity(vertexEstimate + 1000);

    MergeTarget target;
    int running = 0;
    // The merged format's stride, found once; a source of that same format
    // has it too.
    Devices::AVertexFormat* mergedFormat = vb.VertexFormat();
    const int mergedStride = StrideOf(mergedFormat);
    const int pending = mPending.Count();
    for (int i = 0; i < pending; ++i)
    {
        // What later states lead to is asked for ahead (the states, then
        // their items, nodes and matrices, then the items' geometries), so
        // that the loads of several items overlap.
        if (i + kStatesAhead < pending)
            __builtin_prefetch(mPending[i + kStatesAhead]);
        if (i + kItemsAhead < pending)
            if (TraversalState* later = mPending[i + kItemsAhead]; later && later->RenderItems().Count() > 0)
            {
                __builtin_prefetch(later->RenderItems()[0]);
                __builtin_prefetch(later->RenderNode());
                __builtin_prefetch(later->WorldMatrix());
            }
        if (i + kGeometryAhead < pending)
            if (TraversalState* later = mPending[i + kGeometryAhead];
                later && later->RenderItems().Count() > 0)
                if (Devices::IRenderItem* laterItem = later->RenderItems()[0])
                    __builtin_prefetch(laterItem->RenderGeometry());
        TraversalState* state = mPending[i];
        Devices::IRenderItem* item = state ? state->RenderItems()[0] : nullptr;
        if (!item)
            continue;
        // The recorded node may be an occurrence that refers to the real source. The source
        // decides the matrix, while the occurrence is what the record must name, because
        // SourceMatrix needs its parent matrix for a rebuild.
        ARenderNode* recorded = state->RenderNode();
        OccurrenceNode* occurrence = AsOccurrence(recorded);
        ARenderNode* source = occurrence ? occurrence->RenderNode() : recorded;
        Devices::IRenderGeom* geometry = item->RenderGeometry();
        Devices::IConsolidateableGeom* consolidateable = Consolidateable(geometry);
        const int primitives = geometry ? geometry->PrimitiveCount() : 0;

        Objects::ADevMatrix product;
        Objects::ADevMatrix* matrix = nullptr;
        if (!consolidateable || !MergeMatrix(*item, source, *state, product, matrix))
        {
            // An item that cannot be placed in the merged mesh is drawn by
            // itself rather than lost.
            KeepUnmerged(*state, MappingOf(recorded));
            continue;
        }
        // With a limit of 10000, 8000 primitives in the node and 2500 to come, 10500 is too many:
        // the node is finished and another one sought. The test needs an open node, so a single
        // item above the limit still gets a node for itself.
        if (target.node.Get() && running + primitives > maxSize)
        {
            FinishNode(target, ib, vb, merged, dc);
            target.node = nullptr;
            target.sourcesOf = nullptr;
            // The finished mesh has been built from the builders, and FindConsolidationNode may
            // load another node's old contents into them, so they must be empty by then.
            ib.Clear();
            vb.Clear();
            running = 0;
        }
        if (!target.node.Get())
        {
            bool reused = false;
            target.node = FindConsolidationNode(primitives, ib, vb, reused);
            target.reused = reused;
            if (!target.node.Get())
            {
                KeepUnmerged(*state, MappingOf(recorded));
                continue;
            }
            Devices::IRenderGeom* present = target.node->RenderGeometry();
            // A refilled node starts with its old indices in ib, and they count against the limit:
            // 3000 indices of type 4 set running to 1000.
            if (present && ib.Count() >= 1)
                running = PrimitivesOfIndices(ib.Count(), *present);
        }
        // The state names the real source while the mesh is added. On failure it gets the
        // occurrence back before KeepUnmerged reads it, since the new node's record must name the
        // occurrence.
        if (occurrence)
            state->SpatialNode(source);
        // These counts are both the start of the new source's record and the point to roll back to
        // when the append fails partway.
        const int indicesBefore = ib.Count();
        const int verticesBefore = vb.VertexCount();
        if (!mWorld || !mWorld->AddToConsolidationMesh(consolidateable, state, matrix, ib, vb, page))
        {
            ib.SetCount(indicesBefore);
            (void)vb.SetVertexCount(verticesBefore);
            if (occurrence)
                state->SpatialNode(recorded);
            KeepUnmerged(*state, MappingOf(recorded));
            continue;
        }
        running += primitives;
        (void)target.items.Add(item);
        ConsolidationSource record;
        // Example: 500 vertices already in the builder and a stride of 8 give vertexStart 4000,
        // and a source of 24 vertices in the same format gives a length of 192. The index range is
        // taken from the builder, because a strip grows when it becomes a list.
        record.indexStart = indicesBefore;
        record.indexCount = ib.Count() - indicesBefore;
        record.vertexStart =
            verticesBefore * (vb.VertexFormat() == mergedFormat ? mergedStride : StrideOf(vb.VertexFormat()));
        Devices::AVertexFormat* sourceFormat = geometry->VertexFormat();
        record.vertexDataLength =
            geometry->VertexCount() * (sourceFormat == mergedFormat ? mergedStride : StrideOf(sourceFormat));
        record.slotIndex = -1;
        // A plain node that lies in a spatial cell is not recorded; the record's node then stays
        // empty and MappingOf answers null for it.
        if (occurrence)
            record.node = occurrence;
        else if (recorded && !recorded->SpatialCell())
            record.node = recorded;
        record.item = item;
        // The node's records, found once per node it fills.
        if (target.sourcesOf != target.node.Get())
        {
            target.sourcesOf = target.node.Get();
            target.sources = SourceMapping::Get(target.node.Get(), true);
        }
        if (target.sources)
            (void)target.sources->Add(std::move(record));
    }
    if (target.node.Get())
    {
        if (vb.VertexCount() > 0)
            FinishNode(target, ib, vb, merged, dc);
        else if (!target.node->RenderGeometry())
            // A node that received nothing would stay in the bin empty.
            (void)mConsolidated.Remove(target.node.Get());
    }
    // Every queued state has by now been merged, kept unmerged or skipped for want of an item, so
    // the queue may go.
    mPending.Clear();
    mNeedsConsolidation = false;
    return true;
}

void ConsolidationBin::FinishNode(MergeTarget& target, IndexBufferBuilder& ib, VertexBufferBuilder& vb,
                                  Objects::EPrimitiveType type, Devices::ADrawContext& dc)
{
    auto* node = static_cast<ConsolidatedNode*>(target.node.Get());
    // The mesh must exist before the callbacks run, as they are given its geometry. The items are
    // cleared afterwards so that the next node's callbacks see their own sources only.
    UpdateConsolidationMesh(ib, vb, type, dc, node, target.reused, true);
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    if (Devices::IRenderGeom* geometry = node->RenderGeometry(); device && geometry)
        ConsolidatedWorld::RunAttachmentCallbacks(*device, *geometry, target.items);
    target.items.Clear();
}

GeometryNode* ConsolidationBin::FindConsolidationNode(int primitives, IndexBufferBuilder& ib,
                                                      VertexBufferBuilder& vb, bool& reused)
{
    const int maxSize = mWorld ? mWorld->ConsolidationOption()->MaxConsolidationSize()
                               : LODConsolidationOption().MaxConsolidationSize();
    GeometryNode* candidate = nullptr;
    const bool intact = mNodesIntact;
    for (int i = mConsolidated.Count() - 1; i >= 0; --i)
    {
        auto* node = static_cast<GeometryNode*>(mConsolidated[i].Get());
        Devices::IRenderGeom* geometry = node->RenderGeometry();
        SourceMapping* sources = SourceMapping::Get(node, false);
        const int original = sources ? sources->OriginalPrimitiveCount() : 0;
        const int present = original > 0 ? original : (geometry ? geometry->PrimitiveCount() : 0);
        // Strictly below the limit: with 10000, a node of 9000 takes 999 more primitives but not
        // 1000. At most one candidate is chosen, as the builders can hold the contents of one
        // node.
        if (!candidate && present + primitives < maxSize)
        {
            candidate = node;
            if (sources)
            {
                sources->Restore(node, nullptr, true);
                sources->IsConsolidationUpdated(false);
            }
            reused = AddOldConsolidation(sources, Consolidateable(geometry), ib, vb, primitives);
            // With no damaged nodes the search may stop at the first fit. Otherwise it runs to the
            // end, because mNodesIntact is set below and must then hold for the whole list.
            if (intact)
                break;
            continue;
        }
        if (intact || !sources || sources->IsConsolidationValid())
            continue;
        // The other nodes that lost sources are repaired on the way.
        mUpdated = true;
        if (!CompactIndices(node))
            mConsolidated.RemoveAt(i);
    }
    mNodesIntact = true;
    if (candidate)
        return candidate;

    mUpdated = true;
    Objects::AutoPtr<GeometryNode> node = ConstructConsolidationNode(mKey);
    // A node the list cannot take would be drawn by nobody: the caller then
    // keeps its item unmerged.
    if (!node.Get() || !mConsolidated.Add(node.Get()))
        return nullptr;
    reused = false;
    if (SourceMapping* sources = SourceMapping::Get(node.Get(), true))
        sources->IsConsolidationUpdated(false);
    // The raw pointer stays valid after the AutoPtr goes, because mConsolidated holds the node.
    return node.Get();
}

GeometryNode* ConsolidationBin::ConstructConsolidationNode(BaseBucketKey* key)
{
    auto* node = new ConsolidatedNode(key);
    if (!node)
        return nullptr;
    // NoCulling is the starting value; UpdateConsolidationMesh sets it again from the number of
    // sources. The caller has to take hold of the returned node, which nobody owns yet.
    node->SetFlags(ItemFlag::NoCulling | ItemFlag::Generated, true);
    if (!key)
        return node;
    node->EffectInst(key->EffectInst());
    TakeKeyDrawingState(*node, *key);
    return node;
}

void ConsolidationBin::TakeKeyDrawingState(GeometryNode& node, BaseBucketKey& key)
{
    node.LocalGraphicScheme(key.LocalGraphicScheme());
    node.LocalShaderStageSet(key.LocalShaderStageSet());
    // The sources' matrices are already applied to the merged vertices, so another matrix here
    // would move them a second time.
    node.WorldMatrix(Objects::SharedMatrix::Identity(), true);
    node.Locale(key.Locale());
    node.Priority(key.Priority());
    node.SetFlags(ItemFlag::NoCastShadow, !key.CastShadow());
    node.SetFlags(ItemFlag::NoReceiveShadow, !key.ReceiveShadow());
    node.SetFlags(ItemFlag::NoRasterOcclusion, !key.RasterOcclusion());
    node.ClippingPlanes(key.ClippingPlanes());
    if (Objects::ARefCounted* graph = key.StyleGraphObject())
        node.Style(graph);
    if (Devices::IRenderItem* item = node.RenderItem())
    {
        if (auto* plain =
                static_cast<Devices::RenderItem*>(item->GetInterface(Devices::RenderItem::InterfaceID())))
            plain->DrawMethodCB(key.DrawMethodCB());
        item->DrawPassCB(key.DrawPassCB());
        item->StyleID(key.StyleID());
        item->ClippingPlanes(key.ClippingPlanes());
        item->IgnoreDCClippingPlanes(key.IgnoreDCClippingPlanes());
    }
}

// Brings a node's old contents along when it is refilled, in one of four ways: sources appended
// anew for another format, survivors copied and renumbered, a deferred copy, or the whole old mesh
// appended. True is answered for the deferred copy alone, where the builders have room and counts
// but not yet the old data.
bool ConsolidationBin::AddOldConsolidation(SourceMapping* mapping, Devices::IConsolidateableGeom* geometry,
                                           IndexBufferBuilder& ib, VertexBufferBuilder& vb, int primitives)
{
    if (!mapping)
        return false;
    if (mapping->Sources().empty())
    {
        mapping->IsConsolidationValid(true);
        mapping->IsVertexBufferDirty(false);
        return false;
    }
    mUpdated = true;
    Devices::AVertexBuffer* vertices = geometry ? geometry->SafeVertexBuffer() : nullptr;
    if (!vertices)
        return false;
    const bool page = mWorld && mWorld->ConsolidationOption()->PageToDisk();
    const int stride = StrideOf(vb.VertexFormat());

    if (!vertices->VertexFormat() || !vb.VertexFormat() ||
        !vertices->VertexFormat()->ValueEquals(*vb.VertexFormat()))
    {
        // Another format: every source is appended again from its own
        // geometry, and its record moves to where it now lies.
        ConsolidationSources& sources = mapping->Sources();
        for (size_t k = sources.size(); k-- > 0;)
        {
            ConsolidationSource& s = sources[k];
            Devices::IRenderItem* item = s.item.Get();
            Devices::IRenderGeom* own = item ? item->RenderGeometry() : nullptr;
            Devices::IConsolidateableGeom* consolidateable = Consolidateable(own);
            if (!consolidateable)
                return false;
            Objects::ADevMatrix product;
            Objects::ADevMatrix* matrix = nullptr;
            (void)SourceMatrix(s, product, matrix);
            const int indicesBefore = ib.Count();
            const int verticesBefore = vb.VertexCount();
            if (!mWorld || !mWorld->AddToConsolidationMesh(s, consolidateable, matrix, ib, vb, page))
            {
                // A source that could not be appended keeps its record with no indices, so nothing
                // of it is drawn from the merged mesh.
                s.indexStart = indicesBefore;
                s.indexCount = 0;
                continue;
            }
            s.indexStart = indicesBefore;
            s.indexCount = ib.Count() - indicesBefore;
            s.vertexStart = verticesBefore * stride;
            s.vertexDataLength = (vb.VertexCount() - verticesBefore) * stride;
        }
        // CompactIndices sizes its buffer by the total, so the total has to follow the changed
        // counts.
        mapping->RecountIndices();
        mapping->IsConsolidationValid(true);
        mapping->IsVertexBufferDirty(false);
        return false;
    }

    Devices::AIndexBuffer* indices = geometry->SafeIndexBuffer();
    // Valid but dirty is the state CompactIndices leaves: the indices are already compact, yet the
    // vertices of removed sources still fill the buffer. This copy gets rid of them.
    if (!mapping->IsConsolidationValid() || mapping->IsVertexBufferDirty())
    {
        // Only the surviving sources are copied, each to the end of the
        // builders, and their records rewritten to their new places.
        const int oldVertices = vertices->VertexCount();
        const int oldIndices = indices ? indices->ElementCount() : 0;
        ConsolidationSources& sources = mapping->Sources();
        for (size_t k = sources.size(); k-- > 0;)
        {
            ConsolidationSource& s = sources[k];
            // With stride 8, a vertexStart of 800 and a length of 320 mean 40 vertices from vertex
            // 100. If 60 vertices are in the builder, shift is 60 - 100 = -40, and old index 105
            // becomes 65, again the sixth vertex of its source.
            const int oldFirst = stride > 0 ? s.vertexStart / stride : 0;
            const int count = stride > 0 ? s.vertexDataLength / stride : 0;
            const int newFirst = vb.VertexCount();
            const int newIndexStart = ib.Count();
            // The vertex count is raised last in the condition, so a record that fails a range
            // test leaves the builder as it was. Without an old index buffer oldIndices is 0 and
            // only a record with no indices passes, which keeps the loop below from reading a null
            // buffer.
            if (oldFirst < 0 || count < 0 || oldFirst + count > oldVertices || s.indexStart < 0 ||
                s.indexStart + s.indexCount > oldIndices || !vb.SetVertexCount(newFirst + count))
            {
                // A record that does not fit the old buffers keeps no indices.
                s.indexStart = newIndexStart;
                s.indexCount = 0;
                continue;
            }
            for (int st = 0; st < vertices->StreamCount() && st < vb.StreamCount(); ++st)
            {
                // Strides count floats, hence the pointers step in floats and only the byte count
                // is multiplied by sizeof(float).
                const int width = vb.Stride(st);
                const auto* from = reinterpret_cast<const float*>(vertices->StreamData(st));
                if (from && count > 0)
                    std::memcpy(vb.Stream(st) + static_cast<size_t>(newFirst) * width,
                                from + static_cast<size_t>(oldFirst) * width,
                                static_cast<size_t>(count) * width * sizeof(float));
            }
            const int shift = newFirst - oldFirst;
            for (int n = 0; n < s.indexCount; ++n)
                (void)ib.AddIndex(
                    static_cast<uint32_t>(static_cast<int>(indices->Index(s.indexStart + n)) + shift));
            s.indexStart = newIndexStart;
            s.vertexStart = newFirst * stride;
        }
        mapping->RecountIndices();
        mapping->IsConsolidationValid(true);
        mapping->IsVertexBufferDirty(false);
        return false;
    }

    if (vertices->IsHwBuffer() && IsHardware(indices))
    {
        // The old data stay where they are: the new buffers are made large
        // enough and the old contents copied into them when they are built.
        auto* render = dynamic_cast<Devices::IRenderGeom*>(geometry);
        const int present = render ? std::max(1, render->PrimitiveCount()) : 1;
        const float factor = static_cast<float>(primitives / present) + 1.1f;
        const int indexCapacity = static_cast<int>(static_cast<float>(indices->ElementCount()) * factor);
        const int vertexCapacity = static_cast<int>(static_cast<float>(vertices->VertexCount()) * factor);
        if (ib.Capacity() < indexCapacity)
            (void)ib.SetCapacity(indexCapacity);
        if (vb.VertexCapacity() < vertexCapacity)
            (void)vb.SetVertexCapacity(vertexCapacity);
        (void)ib.SetCount(indices->ElementCount());
        (void)vb.SetVertexCount(vertices->VertexCount());
        // The builders now count the old entries but do not hold their data. Sources appended next
        // land behind them, and UpdateConsolidationMesh fills the gap because of this true.
        return true;
    }
    // The old vertices are already in place, so no matrix is passed; a second one would move them
    // again.
    if (mWorld)
        (void)mWorld->AddToConsolidationMesh(geometry, nullptr, nullptr, ib, vb, false);
    return false;
}

void ConsolidationBin::UpdateConsolidationMesh(IndexBufferBuilder& ib, VertexBufferBuilder& vb,
                                               Objects::EPrimitiveType type, Devices::ADrawContext& dc,
                                               ConsolidatedNode* node, bool reused, bool page)
{
    if (!node || vb.VertexCount() <= 0)
        return;
    const bool sixteen = vb.VertexCount() <= kMax16BitVertices;
    Objects::Box3 box;
    Objects::AutoPtr<Devices::AVertexBuffer> vertices;
    Objects::AutoPtr<Devices::AIndexBuffer> indices;
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    Devices::IConsolidateableGeom* old = reused ? Consolidateable(node->RenderGeometry()) : nullptr;
    Devices::AVertexBuffer* oldVertices = old ? old->SafeVertexBuffer() : nullptr;
    Devices::AIndexBuffer* oldIndices = old ? old->SafeIndexBuffer() : nullptr;
    if (!oldVertices)
        reused = false;

    if (!reused)
    {
        // Built from the builder alone, so the box can cover every vertex in it. In the other
        // branch the old part of the builder may hold no data, and the box starts from the old
        // geometry's instead.
        box = PositionBox(vb);
        vertices = vb.ToVertexBuffer(nullptr, 0, 3, 2, true);
        if (ib.Count() > 0)
            indices = ib.ToIndexBuffer(nullptr, sixteen, 0, 3, 2, true);
    }
    else
    {
        const int oldCount = std::min(oldVertices->VertexCount(), vb.VertexCount());
        const int oldIndexCount = oldIndices ? std::min(oldIndices->ElementCount(), ib.Count()) : 0;
        const bool onDevice = mWorld && mWorld->ConsolidationOption()->CopyConsolidationUsingGPU() && device;
        if (!onDevice)
        {
            for (int st = 0; st < oldVertices->StreamCount() && st < vb.StreamCount(); ++st)
                if (const auto* from = reinterpret_cast<const float*>(oldVertices->StreamData(st)))
                    std::memcpy(vb.Stream(st), from,
                                static_cast<size_t>(oldCount) * vb.Stride(st) * sizeof(float));
            vertices = vb.ToVertexBuffer(nullptr, 0, 3, 2, true);
            // Read through Index one by one, since the old buffer may use another index width than
            // the builder.
            for (int k = 0; k < oldIndexCount; ++k)
                ib.Indices()[k] = oldIndices->Index(k);
            if (ib.Count() > 0)
                indices = ib.ToIndexBuffer(nullptr, sixteen, 0, 3, 2, true);
        }
        else
        {
            // On this way the new buffer is created with the builder's unfilled start, and the
            // device then overwrites that part with the old vertices.
            vertices = vb.ToVertexBuffer(device, 0, 3, 4, true);
            if (vertices.Get())
                for (int st = 0; st < oldVertices->StreamCount() && st < vertices->StreamCount(); ++st)
                    (void)device->CopyBuffer(oldVertices, st, 0, oldCount * oldVertices->Stride(st),
                                             vertices.Get(), st, 0);
            const bool oldSixteen = oldIndices && oldIndices->ElementSize() == 2;
            // A growth past kMax16BitVertices changes the index width, and a device copy would
            // carry two-byte values into a four-byte buffer. The old indices therefore go through
            // the builder, which writes them in the new width.
            if (oldIndices && sixteen != oldSixteen)
            {
                for (int k = 0; k < oldIndexCount; ++k)
                    ib.Indices()[k] = oldIndices->Index(k);
                indices = ib.ToIndexBuffer(device, sixteen, 0, 3, 2, true);
            }
            else if (ib.Count() > 0)
            {
                indices = ib.ToIndexBuffer(device, sixteen, 0, 3, 2, true);
                if (indices.Get() && oldIndices)
                    (void)device->CopyBuffer(oldIndices, 0, oldIndexCount, indices.Get(), 0);
            }
        }
        // The old box, grown over the vertices appended since.
        if (Devices::IRenderGeom* geometry = node->RenderGeometry())
            box = geometry->ModelBox();
        Devices::AVertexFormat* format = vb.VertexFormat();
        const int stream = format ? format->StreamOfSemantic(Devices::eUsagePosition) : -1;
        const int offset = format ? format->OffsetOfSemantic(Devices::eUsagePosition) : -1;
        if (stream >= 0 && offset >= 0)
        {
            const float* data = vb.Stream(stream);
            const int width = vb.Stride(stream);
            // Only the appended vertices are visited: with 500 old ones and 560 in the builder,
            // the box is grown by vertices 500 to 559.
            for (int v = oldCount; v < vb.VertexCount(); ++v)
            {
                const float* p = data + static_cast<size_t>(v) * width + offset;
                box.Include(vec3<float>{p[0], p[1], p[2]});
            }
        }
    }
    if (!vertices.Get())
        return;
    vertices->State(vertices->State() & ~kUploadedState);

    // Two-byte indices reach vertex 65535 at most, so a larger mesh needs four-byte ones; the
    // values are widened one at a time.
    if (indices.Get() && vertices->VertexCount() > kMax16BitVertices && indices->ElementSize() == 2)
    {
        const int count = indices->ElementCount();
        Objects::AutoPtr<Devices::AIndexBuffer> wide = Devices::BufferCache::CreateIndexBuffer(
            count, 1, nullptr, indices->Usage(), indices->Access(), indices->State(), device);
        auto* narrow = static_cast<const uint16_t*>(indices->Map(1));
        auto* to = wide.Get() ? static_cast<uint32_t*>(wide->Map(2)) : nullptr;
        if (narrow && to)
            for (int k = 0; k < count; ++k)
                to[k] = narrow[k];
        indices->UnMap();
        if (to)
        {
            wide->UnMap();
            indices = wide.Get();
        }
    }

    Objects::AutoPtr<Devices::SimpleMesh> mesh =
        new Devices::SimpleMesh(type, vertices.Get(), indices.Get(), &box);
    if (!mesh.Get())
        return;
    mUpdated = true;
    if (node->RenderGeometry() != mesh.Get())
    {
        // The cached world box belongs to the old geometry, so its valid mark is taken away
        // together with the swap.
        node->RenderGeometry(mesh.Get());
        node->SetFlags(ItemFlag::WorldBoxValid, false);
    }
    node->SetFlags(ItemFlag::GeometryRealized, true);
    RegisterBaseData(*node);
    DropEdges(*node);
    if (SourceMapping* sources = SourceMapping::Get(node, true))
    {
        sources->IsConsolidationUpdated(true);
        // Consolidate adds each record before the node is finished, so the count is complete here.
        // One source leaves the node open to culling; two or more switch culling off.
        node->SetFlags(ItemFlag::NoCulling, sources->Sources().size() > 1);
    }
    if (page && !reused)
        LODConsolidatedWorld::PageToDisk(mesh.Get());
}

bool ConsolidationBin::CompactIndices(GeometryNode* node)
{
    SourceMapping* sources = SourceMapping::Get(node, false);
    Devices::IRenderGeom* geometry = node->RenderGeometry();
    Devices::IConsolidateableGeom* consolidateable = Consolidateable(geometry);
    Devices::AIndexBuffer* old = consolidateable ? consolidateable->SafeIndexBuffer() : nullptr;
    // False makes the callers drop the node from the bin: without sources there is nothing to
    // draw, and without an old index buffer there is nothing to copy from.
    if (!sources || sources->Sources().empty() || !old)
        return false;
    const int total = sources->TotalIndexCount();
    // Vertices are not moved, so the old vertex count decides the width: below 65535 vertices the
    // indices take two bytes, from there on four.
    const int format = geometry->VertexCount() < 65535 ? 0 : 1;
    Objects::AutoPtr<Devices::AIndexBuffer> fresh = Devices::BufferCache::CreateIndexBuffer(
        total, format, nullptr, old->Usage(), old->Access(), old->State(), old->VirtualDevice());
    if (!fresh.Get() || !fresh->IsValid())
        return false;
    void* to = fresh->Map(2);
    int at = 0;
    // Example: three sources held indices 0-29, 30-89 and 90-119, and the middle one is gone. The
    // first stays at 0, the last is copied from 90 to 30, and total is 60. The values themselves
    // stay the same because the vertices do not move.
    for (ConsolidationSource& s : sources->Sources())
    {
        const int start = at;
        for (int k = 0; k < s.indexCount && at < total && to; ++k)
        {
            const int from = s.indexStart + k;
            const uint32_t value = from >= 0 && from < old->ElementCount() ? old->Index(from) : 0;
            if (format == 0)
                static_cast<uint16_t*>(to)[at] = static_cast<uint16_t>(value);
            else
                static_cast<uint32_t*>(to)[at] = value;
            ++at;
        }
        s.indexStart = start;
    }
    fresh->UnMap();
    sources->IsConsolidationValid(true);
    // The removed sources' vertices are still in the vertex buffer; the mark makes
    // AddOldConsolidation leave them out at the next refill.
    sources->IsVertexBufferDirty(true);
    consolidateable->IndexBuffer(fresh.Get());
    RegisterBaseData(*node);
    return true;
}

bool ConsolidationBin::AddSourceMeshData(int vertexBase, Devices::IConsolidateableGeom* geometry,
                                         Objects::ADevMatrix* matrix, IndexBufferBuilder& ib,
                                         VertexBufferBuilder& vb, MeshDesc& desc)
{
    desc.vertexStart = vb.VertexCount();
    desc.indexStart = ib.Count();
    auto* render = dynamic_cast<Devices::IRenderGeom*>(geometry);
    Devices::AVertexBuffer* vertices = geometry ? geometry->SafeVertexBuffer() : nullptr;
    // Everything that may refuse the vertices is checked before an index
    // goes in: indices and vertices are appended together or not at all.
    if (!render || !vertices || !vertices->VertexFormat() || !vb.VertexFormat() ||
        !vb.VertexFormat()->ValueEquals(*vertices->VertexFormat()))
        return false;
    // With 1000 vertices already in the draw and 200 in the builder, base is 1200, and index 5 of
    // the source is written as 1205.
    const int base = vertexBase + desc.vertexStart;
    if (Devices::AIndexBuffer* indices = geometry->SafeIndexBuffer())
        ConsolidatedWorld::AddIndices(ib, indices, base, render->PrimitiveType());
    else
        ConstructIndexBuffer(ib, base, render->PrimitiveCount(), render->PrimitiveType());
    if (vb.AppendVertexBuffer(vertices, matrix) < 0)
    {
        ib.SetCount(desc.indexStart);
        return false;
    }
    desc.vertexCount = vb.VertexCount() - desc.vertexStart;
    desc.indexCount = ib.Count() - desc.indexStart;
    // Paging comes after the source's vertices and indices have been read.
    if (mWorld && mWorld->ConsolidationOption()->PageToDisk())
        LODConsolidatedWorld::PageToDisk(render);
    return true;
}

bool ConsolidationBin::ConsolidateForMultiDraw(int vertexBase, Devices::AVertexFormat* format,
                                               VertexBufferBuilder& vb, IndexBufferBuilder& ib,
                                               MultiDrawSource& target, SourceMapping* mapping)
{
    ib.Clear();
    vb.Clear();
    vb.SetVertexFormat(format);
    int indexEstimate = 0, vertexEstimate = 0;
    // Three indices per primitive fit the one type SupportMultiDraw lets through.
    EstimateBufferBuilderSize(indexEstimate, vertexEstimate, 3);
    (void)ib.SetCapacity(std::max(ib.Capacity(), indexEstimate));
    (void)vb.SetVertexCapacity(std::max(vb.VertexCapacity(), vertexEstimate));
    for (int i = 0; i < mPending.Count(); ++i)
    {
        TraversalState* state = mPending[i];
        Devices::IRenderItem* item = state ? state->RenderItems()[0] : nullptr;
        if (!item)
            continue;
        ARenderNode* recorded = state->RenderNode();
        OccurrenceNode* occurrence = AsOccurrence(recorded);
        ARenderNode* source = occurrence ? occurrence->RenderNode() : recorded;
        Devices::IRenderGeom* geometry = item->RenderGeometry();
        Objects::ADevMatrix product;
        Objects::ADevMatrix* matrix = nullptr;
        MeshDesc desc;
        desc.node = occurrence ? occurrence : recorded;
        desc.item = item;
        // An item the multi-draw mesh cannot take is drawn by itself rather
        // than lost.
        if (!MergeMatrix(*item, source, *state, product, matrix) ||
            !AddSourceMeshData(vertexBase, Consolidateable(geometry), matrix, ib, vb, desc))
        {
            KeepUnmerged(*state, MappingOf(recorded));
            continue;
        }
        if (mapping)
        {
            ConsolidationSource record;
            record.indexStart = desc.indexStart;
            record.indexCount = desc.indexCount;
            // Relative to the builder, without vertexBase, whereas the index values written to ib
            // include it.
            record.vertexStart = desc.vertexStart * StrideOf(vb.VertexFormat());
            record.vertexDataLength = geometry->VertexCount() * StrideOf(geometry->VertexFormat());
            record.node = desc.node;
            record.item = item;
            (void)mapping->Add(record);
        }
        try
        {
            target.meshes.push_back(desc);
        }
        catch (const std::bad_alloc&)
        {
            // A description that cannot be kept leaves its piece out of the
            // draw; its source record stays for a later rebuild.
        }
    }
    mPending.Clear();
    mNeedsConsolidation = false;
    return true;
}
} // namespace Graphics
} // namespace Vyx
