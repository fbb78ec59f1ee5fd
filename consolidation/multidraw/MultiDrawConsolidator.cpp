/*
 * Merges the geometry of many bins into multi-draw nodes, one indirect draw per source effect.
 * Consolidate picks a node for each bin, loads that node's present buffers into the builders, adds
 * the bin's geometry as a new, extended or inserted draw, and writes a fresh mesh when the node is
 * finished. The builders, the inventory and the node's SourceMapping describe the same layout and
 * must change together. UpdateConsolidation is the separate path for nodes that lost sources:
 * HideNodes compacts their indices without merging anything new.
 */
#include "consolidation/multidraw/MultiDrawConsolidator.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "consolidation/bins/ConsolidationBin.h"
#include "consolidation/bins/ConsolidationBinSupport.h"
#include "consolidation/keys/BaseBucketKey.h"
#include "consolidation/members/MultiDrawSource.h"
#include "consolidation/members/SourceMapping.h"
#include "consolidation/multidraw/MultiDrawNode.h"
#include "consolidation/world/ConsolidatedWorld.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/MultiDrawInstanceBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/MultiDrawCorvelMaterialEffectInstance.h"
#include "platform/devices/effects/UberAdvancedMaterialEffectInstance.h"
#include "platform/devices/meshes/MultiDrawIndirectMesh.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/objects/math/SharedMatrix.h"

namespace Vyx
{
namespace Graphics
{
using namespace ConsolidationBinSupport;
using Devices::IndexBufferBuilder;
using Devices::VertexBufferBuilder;
using MultiDraw::MultiDrawNode;

namespace
{
// The usage code of the instance record: texture coordinates 1, per instance.
constexpr int kInstanceRecordUsage = 0x102;
// Bytes of the material buffer's records and how many it holds.
constexpr int kMaterials = Devices::MultiDrawCorvelMaterialEffectInstance::kMaterialCapacity;
constexpr size_t kMaterialBytes = Devices::UberAdvancedMaterialEffectInstance::kMaterialRecordBytes;
// The access flags, usage and state the material buffer is made with.
constexpr int kMaterialBufferUsage = 257;
constexpr int kMaterialBufferAccess = 4;
constexpr int kMaterialBufferState = 4;
// Below this many vertices a compacted mesh gets 16-bit indices.
constexpr int kMax16BitVertexCount = 65535;
constexpr Objects::EPrimitiveType kTriangleList = Objects::EPRIMITIVE_TRIANGLELIST;

// GetInterface returns a void pointer, so the id asked for and the class cast to must be the same.
// The helpers here give null for null or for an object of another class, and callers use that as
// their type test.
Devices::UberAdvancedMaterialEffectInstance* AsUber(Devices::EffectInstance* e)
{
    return e ? static_cast<Devices::UberAdvancedMaterialEffectInstance*>(
                   e->GetInterface(Devices::UberAdvancedMaterialEffectInstance::InterfaceID()))
             : nullptr;
}

Devices::MultiDrawCorvelMaterialEffectInstance* AsCorvel(Devices::EffectInstance* e)
{
    return e ? static_cast<Devices::MultiDrawCorvelMaterialEffectInstance*>(
                   e->GetInterface(Devices::MultiDrawCorvelMaterialEffectInstance::InterfaceID()))
             : nullptr;
}

Devices::MultiDrawIndirectMesh* AsMesh(Devices::IRenderGeom* geometry)
{
    return geometry ? static_cast<Devices::MultiDrawIndirectMesh*>(
                          geometry->GetInterface(Devices::MultiDrawIndirectMesh::InterfaceID()))
                    : nullptr;
}

MultiDrawNode* AsNode(ARenderNode* node)
{
    return node ? static_cast<MultiDrawNode*>(node->GetInterface(MultiDrawNode::InterfaceID())) : nullptr;
}

// One instance record holding a material index.
bool AddRecord(VertexBufferBuilder& records, int materialIndex)
{
    // The builder takes floats while the record's field is an integer, so the bits are carried
    // over unchanged: index 1 is stored as the word 0x00000001, not as 1.0f.
    const float word = std::bit_cast<float>(materialIndex);
    return records.AddVertices(1, &word) >= 0;
}
} // namespace

MultiDrawConsolidator::MultiDrawConsolidator(UnorderedListOfBins& bins, UnorderedListOfNodes& nodes,
                                             BaseBucketKey* key, bool& newNode)
    : mKey(key), mBins(bins), mNodes(nodes), mNewNode(newNode)
{
}

Devices::AVertexFormat* MultiDrawConsolidator::InstanceFormat()
{
    // Built on the first call and then shared by every consolidator, so all instance records have
    // one layout: a single integer per instance.
    static Devices::AVertexFormat* const format = []
    {
        Devices::AVertexFormat f;
        f.AddField(Devices::VertexField(Devices::eFieldInt1, kInstanceRecordUsage, 0, 1));
        return Devices::FormatCache::Acquire(f);
    }();
    return format;
}

void MultiDrawConsolidator::SetInstanceBufferBuilderVertexformatForCorvel(VertexBufferBuilder& builder)
{
    builder.SetVertexFormat(InstanceFormat());
}

void MultiDrawConsolidator::SetBufferBuilderVertexformatForCorvel()
{
    mVertices.SetVertexFormat(Devices::UberAdvancedMaterialEffectInstance::VertexLayout());
}

// Gives null for a bin of another class, an empty bin and one with nothing to consolidate. The
// size estimate and the merge loop both go through it; the estimate may still count bins whose
// material the loop then passes over.
ConsolidationBin* MultiDrawConsolidator::NeedingConsolidation(AOccurrenceItemBin* bin)
{
    auto* c =
        bin ? static_cast<ConsolidationBin*>(bin->GetInterface(ConsolidationBin::InterfaceID())) : nullptr;
    return c && !c->IsEmpty() && c->NeedsConsolidation() ? c : nullptr;
}

void MultiDrawConsolidator::EstimateBufferBuilderSize(int& indices, int& vertices, int lod) const
{
    indices = 0;
    vertices = 0;
    for (int i = 0; i < mBins.Count(); ++i)
        if (ConsolidationBin* bin = NeedingConsolidation(mBins[i]))
        {
            int binIndices = 0, binVertices = 0;
            bin->EstimateBufferBuilderSize(binIndices, binVertices, lod);
            indices += binIndices;
            vertices += binVertices;
        }
}

void MultiDrawConsolidator::BeginMultiDraw()
{
    mVertices.Clear();
    mIndices.Clear();
    mInstances.Clear();
    SetBufferBuilderVertexformatForCorvel();
    SetInstanceBufferBuilderVertexformatForCorvel(mInstances);
    if (mBins.Count() == 0)
        return;
    // Capacities only grow here, to avoid repeated reallocation while bins are merged. One
    // instance record per bin is enough for the new draws, since a bin adds at most one.
    int indices = 0, vertices = 0;
    EstimateBufferBuilderSize(indices, vertices, 3);
    if (mVertices.VertexCapacity() < vertices)
        (void)mVertices.SetVertexCapacity(vertices);
    if (mIndices.Capacity() < indices)
        (void)mIndices.SetCapacity(indices);
    (void)mInstances.SetVertexCapacity(mBins.Count());
}

void MultiDrawConsolidator::ClearBuilders()
{
    mIndices.Clear();
    mVertices.Clear();
    mInstances.Clear();
    mInventory.Clear();
}

// The mesh must be built before the builders are cleared. The geometry is read afterwards so that
// the callbacks get the new mesh; if none could be made, it is the one the node already had. The
// callbacks also receive the items of every piece in the node, old and new.
void MultiDrawConsolidator::FinishNode(MultiDrawNode* node)
{
    UpdateMultiDrawMesh(kTriangleList, node, true);
    Devices::IRenderGeom* geometry = node->RenderGeometry();
    if (SourceMapping* mapping = SourceMapping::Get(node, false))
        for (MultiDrawSource& draw : mapping->MultiDrawSources())
            for (MeshDesc& piece : draw.meshes)
                (void)mRenderables.Add(piece.item.Get());
    if (mDevice && geometry)
        ConsolidatedWorld::RunAttachmentCallbacks(*mDevice, *geometry, mRenderables);
    mRenderables.Clear();
    ClearBuilders();
}

// One node stays open across consecutive bins, and its builders collect their geometry until a
// material no longer fits or the bins run out. The mesh is therefore written once per node rather
// than once per bin.
void MultiDrawConsolidator::Consolidate(Devices::AVirtualDevice& device)
{
    mDevice = &device;
    BeginMultiDraw();
    MultiDrawNode* current = nullptr;
    for (int b = 0; b < mBins.Count(); ++b)
    {
        ConsolidationBin* bin = NeedingConsolidation(mBins[b]);
        BaseBucketKey* binKey = bin ? bin->Key() : nullptr;
        mSourceEffect = binKey ? AsUber(binKey->EffectInst()) : nullptr;
        // Only uber-advanced materials go into the material buffer; a bin of
        // another material is left to be merged on its own.
        if (!mSourceEffect)
            continue;
        // The open node's material cannot take this effect, so its mesh is written now; the
        // builders are about to be reused for another node.
        if (current && !(mNodeMaterial && mNodeMaterial->CanAdd(mSourceEffect)))
        {
            FinishNode(current);
            current = nullptr;
        }
        if (!current)
        {
            current = FindMultiDrawNode();
            mNodeMaterial = current ? AsCorvel(current->EffectInst()) : nullptr;
            // Without a node and a material the bin is passed over, and the next bin tries again
            // from the start.
            if (!current || !mNodeMaterial)
            {
                current = nullptr;
                continue;
            }
        }
        SourceMapping* mapping = SourceMapping::Get(current, true);
        if (!mapping)
            continue;
        const AddConsolidationToMultiDrawMode mode = FindAddMode(mapping);
        // A new draw counts its vertices from 0. An existing draw continues its own numbering:
        // with base vertex 100, 40 vertices, start index 300 and 120 indices, the new vertices are
        // numbered from 40, and the insertion points are vertex 140 and index 420.
        mVertexBase = 0;
        mEndVertex = 0;
        mEndIndex = 0;
        if (mode != AddConsolidationToMultiDrawMode::NewDraw)
        {
            const MultiDrawSource& draw = mapping->GetAt(mSourceIndex);
            mVertexBase = draw.vertexCount;
            mEndVertex = draw.baseVertex + static_cast<int>(draw.vertexCount);
            mEndIndex = static_cast<int>(draw.startIndex + draw.indexCount);
        }
        // The bin merges into separate builders first, because the place of its geometry in the
        // node's buffers depends on the mode chosen above.
        VertexBufferBuilder localVertices;
        IndexBufferBuilder localIndices(64, false);
        MultiDrawSource local;
        (void)bin->ConsolidateForMultiDraw(static_cast<int>(mVertexBase), mVertices.VertexFormat(),
                                           localVertices, localIndices, local, mapping);
        if (localIndices.Count() == 0)
            continue;
        if (mode == AddConsolidationToMultiDrawMode::InsertDraw)
            InsertConsolidationToMultiDraw(localIndices, localVertices, mapping, local);
        else
            AppendConsolidationToMultiDraw(mode == AddConsolidationToMultiDrawMode::NewDraw, mapping, local,
                                           mNodeMaterial, localIndices, localVertices);
    }
    // The last node has no following bin to close it. With no vertices in the builders there is no
    // mesh to write.
    if (current && mVertices.VertexCount() > 0)
        FinishNode(current);
    mRenderables.Clear();
}

// Looks for a listed node whose material can take the current effect, else makes one. Either way
// the builders on return hold that node's geometry and nothing else. The walk runs backwards so
// that removing an entry does not make it miss one not yet visited.
MultiDrawNode* MultiDrawConsolidator::FindMultiDrawNode()
{
    for (int i = mNodes.Count() - 1; i >= 0; --i)
    {
        MultiDrawNode* node = AsNode(mNodes[i]);
        Devices::MultiDrawCorvelMaterialEffectInstance* material =
            node ? AsCorvel(node->EffectInst()) : nullptr;
        SourceMapping* mapping = node ? SourceMapping::Get(node, false) : nullptr;
        if (!material || !mapping || !material->CanAdd(mSourceEffect))
            continue;
        // Sources were removed since the last build. The index buffer is compacted first, so that
        // the copy loaded into the builders below no longer contains them.
        if (!mapping->IsConsolidationValid())
        {
            // A node whose index buffer cannot be compacted would draw the
            // removed pieces again: it leaves the batch instead of taking more.
            if (!HideNodes(node->RenderGeometry(), node->EffectInst(), mapping))
            {
                mNodes.RemoveAt(i);
                continue;
            }
        }
        else
        {
            mapping->Restore(node, nullptr, true);
            mapping->IsConsolidationUpdated(false);
        }
        // The builders must be empty before the old buffers are loaded: the mapping's start
        // indices and base vertices count from the start of those buffers.
        ClearBuilders();
        (void)AddOldMultiDraw(mapping, node->RenderGeometry());
        return node;
    }
    mNewNode = true;
    Objects::AutoPtr<MultiDrawNode> node = ConstructMultiDrawNode(mKey);
    // A node the batch cannot list would be drawn by nobody: the bin's
    // items then wait for the next consolidation.
    if (!node.Get() || !AsCorvel(node->EffectInst()) || !mNodes.Add(node.Get()))
        return nullptr;
    if (SourceMapping* mapping = SourceMapping::Get(node.Get(), true))
        mapping->IsConsolidationUpdated(false);
    ClearBuilders();
    return node.Get();
}

// Returns null when the device, the node, the effect or the material buffer is not to be had; the
// AutoPtrs release whatever was made up to then.
Objects::AutoPtr<MultiDrawNode> MultiDrawConsolidator::ConstructMultiDrawNode(BaseBucketKey* key)
{
    if (!mDevice)
        return nullptr;
    Objects::AutoPtr<MultiDrawNode> node = new (std::nothrow) MultiDrawNode(key);
    if (!node.Get())
        return nullptr;
    Devices::DevCacheManager& caches = mDevice->Caches();
    static Objects::UString* const effectName = Objects::Intern(u"Stock_MultiDrawCorvelMaterial");
    Devices::ARenderEffect* effect = caches.Effects().Acquire(effectName, nullptr);
    Objects::AutoPtr<Devices::EffectInstance> instance = effect ? effect->NewInstance() : nullptr;
    Devices::MultiDrawCorvelMaterialEffectInstance* material = AsCorvel(instance.Get());
    if (!material)
        return nullptr;
    // The buffer has room for kMaterials records of kMaterialBytes each, and instance records
    // refer to those by index.
    Objects::AutoPtr<Objects::ARefCounted> buffer =
        caches.Buffers().Acquire(nullptr, kMaterials, kMaterials * kMaterialBytes, nullptr,
                                 kMaterialBufferUsage, kMaterialBufferAccess, kMaterialBufferState, true);
    // The buffer has to be set and the default effect added before the node receives the material,
    // so a node handed out has both.
    if (!material->MaterialBuffer(buffer.Get()) || material->AddDefaultEffect() < 0)
        return nullptr;
    node->EffectInst(material);
    if (!key)
        return node;
    ConsolidationBin::TakeKeyDrawingState(*node, *key);
    return node;
}

// Copies a node's mesh back into the builders so that more can be added to it. False means there
// was nothing to load, or the index or vertex buffer was not available; instance records are
// optional.
bool MultiDrawConsolidator::AddOldMultiDraw(SourceMapping* mapping, Devices::IRenderGeom* geometry)
{
    if (!mapping || mapping->SourceCount() == 0)
        return false;
    mNewNode = true;
    Devices::MultiDrawIndirectMesh* mesh = AsMesh(geometry);
    Devices::AIndexBuffer* indices = mesh ? mesh->SafeIndexBuffer() : nullptr;
    Devices::AVertexBuffer* vertices = mesh ? mesh->SafeVertexBuffer() : nullptr;
    Devices::MultiDrawInstanceBuffer* instances = mesh ? mesh->SafeInstanceBuffer() : nullptr;
    if (!indices || !vertices)
        return false;
    if (mIndices.Capacity() < mIndices.Count() + indices->ElementCount())
        (void)mIndices.SetCapacity(mIndices.Count() + indices->ElementCount());
    if (mVertices.VertexCapacity() < mVertices.VertexCount() + vertices->VertexCount())
        (void)mVertices.SetVertexCapacity(mVertices.VertexCount() + vertices->VertexCount());
    Devices::AVertexBuffer* records = instances ? instances->Buffer() : nullptr;
    if (records && mInstances.VertexCapacity() < mInstances.VertexCount() + records->VertexCount())
        (void)mInstances.SetVertexCapacity(mInstances.VertexCount() + records->VertexCount());
    if (mVertices.AppendVertexBuffer(vertices, nullptr) < 0)
        return false;
    if (records)
        (void)mInstances.AppendVertexBuffer(records, nullptr);
    ConsolidatedWorld::AddIndices(mIndices, indices, 0, kTriangleList);
    // The inventory comes along with the buffers because the draw indices stored in the mapping
    // refer to its entries.
    mInventory = mesh->Inventory();
    return true;
}

// Decides by the position of the effect's draw. Of three draws, the one at position 2 is last and
// can grow at the end of the buffers, while growing the one at 0 or 1 means inserting and moving
// those behind it. An effect not yet in the node, position -1, gets a new draw.
AddConsolidationToMultiDrawMode MultiDrawConsolidator::FindAddMode(SourceMapping* mapping)
{
    mSourceIndex = mapping ? mapping->GetPos(mSourceEffect) : -1;
    if (mSourceIndex < 0)
        return AddConsolidationToMultiDrawMode::NewDraw;
    if (mSourceIndex == mapping->SourceCount() - 1)
        return AddConsolidationToMultiDrawMode::AppendDraw;
    return AddConsolidationToMultiDrawMode::InsertDraw;
}

void MultiDrawConsolidator::AppendConsolidationToMultiDraw(
    bool newDraw, SourceMapping* mapping, MultiDrawSource& local,
    Devices::MultiDrawCorvelMaterialEffectInstance* material, IndexBufferBuilder& indices,
    VertexBufferBuilder& vertices)
{
    // These are taken before anything is appended. With 500 vertices, 1200 indices and 3 records
    // in the builders, a new draw gets base vertex 500, start index 1200 and instance 3, which is
    // where its record is added below.
    const unsigned startIndex = newDraw ? static_cast<unsigned>(mIndices.Count()) : 0;
    const int baseVertex = newDraw ? mVertices.VertexCount() : 0;
    const unsigned startInstance = newDraw ? static_cast<unsigned>(mInstances.VertexCount()) : 0;
    const int verticesBefore = mVertices.VertexCount();
    const int indicesBefore = mIndices.Count();
    if (mVertices.AppendVertexBufferBuilder(vertices) < 0 || !mIndices.AppendIndexBufferBuilder(indices))
    {
        // Indices and vertices go in together or not at all.
        (void)mVertices.SetVertexCount(verticesBefore);
        (void)mIndices.SetCount(indicesBefore);
        return;
    }
    local.effect = mSourceEffect;
    local.baseVertex = baseVertex;
    local.vertexCount = static_cast<unsigned>(vertices.VertexCount());
    local.startIndex = startIndex;
    local.indexCount = static_cast<unsigned>(indices.Count());
    local.contiguous = true;
    if (newDraw)
    {
        // The draw finds its material through the instance record, so one record is added for each
        // new draw. An effect that gets no index uses material 0.
        const int materialIndex = material ? material->AddSourceEffect(mSourceEffect) : -1;
        (void)AddRecord(mInstances, materialIndex < 0 ? 0 : materialIndex);
        local.drawIndex =
            mInventory.AddIndexedDraw(local.indexCount, 1, startIndex, baseVertex, startInstance);
        local.Show(true);
        (void)mapping->Add(local);
        return;
    }
    MultiDrawSource& draw = mapping->GetAt(mSourceIndex);
    (void)draw.Merge(local);
    // The grown draw keeps its start index, base vertex and instance, so its inventory entry needs
    // nothing but the higher index count.
    Devices::IndexedDraw indexed;
    if (mInventory.GetIndexedDraw(draw.drawIndex, indexed))
    {
        indexed.indexCount += local.indexCount;
        (void)mInventory.SetIndexedDraw(draw.drawIndex, indexed);
    }
}

// Grows a draw that has others behind it. If 20 vertices and 60 indices go into a first draw of
// 100 vertices and 300 indices, they are placed at vertex 100 and index 300, and the second draw
// moves from base vertex 100 to 120 and from start index 300 to 360.
void MultiDrawConsolidator::InsertConsolidationToMultiDraw(IndexBufferBuilder& indices,
                                                           VertexBufferBuilder& vertices,
                                                           SourceMapping* mapping, MultiDrawSource& local)
{
    // Room for the indices first, so that once the vertices are in the
    // indices cannot fail to follow.
    if (mEndIndex < 0 || mEndIndex > mIndices.Count() ||
        (mIndices.Capacity() < mIndices.Count() + indices.Count() &&
         !mIndices.SetCapacity(mIndices.Count() + indices.Count())))
        return;
    if (mVertices.InsertVertexBufferBuilder(vertices, mEndVertex) < 0)
        return;
    (void)mIndices.InsertIndexBufferBuilder(indices, mEndIndex);
    const int vertexCount = vertices.VertexCount();
    const int indexCount = indices.Count();
    local.effect = mSourceEffect;
    local.vertexCount = static_cast<unsigned>(vertexCount);
    local.indexCount = static_cast<unsigned>(indexCount);
    MultiDrawSource& draw = mapping->GetAt(mSourceIndex);
    (void)draw.Merge(local);
    Devices::IndexedDraw indexed;
    if (mInventory.GetIndexedDraw(draw.drawIndex, indexed))
    {
        indexed.indexCount += static_cast<uint32_t>(indexCount);
        (void)mInventory.SetIndexedDraw(draw.drawIndex, indexed);
    }
    // The draws behind the grown one move by what was inserted.
    for (int k = mSourceIndex + 1; k < mapping->SourceCount(); ++k)
    {
        // The inventory and the mapping both hold the draw's position, so both are shifted. The
        // index values themselves stay as they are, since they count from the draw's base vertex.
        MultiDrawSource& later = mapping->GetAt(k);
        (void)mInventory.OffsetIndexedDraw(later.drawIndex, vertexCount, indexCount);
        mapping->OffsetMultiDrawSource(k, vertexCount, static_cast<unsigned>(indexCount));
    }
}

// Turns the builders into a new mesh and gives it to the node. With no vertices, or when the
// vertex buffer or the mesh cannot be made, the node keeps its present geometry.
void MultiDrawConsolidator::UpdateMultiDrawMesh(Objects::EPrimitiveType type, MultiDrawNode* node,
                                                bool finish)
{
    if (!node || mVertices.VertexCount() == 0)
        return;
    Objects::AutoPtr<Devices::AVertexBuffer> vertices = mVertices.ToVertexBuffer(nullptr, 0, 3, 2, true);
    if (!vertices.Get())
        return;
    vertices->State(vertices->State() & ~kUploadedState);
    Objects::AutoPtr<Devices::AIndexBuffer> indices =
        mIndices.Count() > 0 ? mIndices.ToIndexBuffer(nullptr, true, 0, 3, 2, true) : nullptr;
    Objects::AutoPtr<Devices::AVertexBuffer> records = mInstances.ToVertexBuffer(nullptr, 0, 3, 2, true);
    Objects::AutoPtr<Devices::MultiDrawInstanceBuffer> instances =
        records.Get() ? new (std::nothrow) Devices::MultiDrawInstanceBuffer(records.Get()) : nullptr;
    Objects::AutoPtr<Devices::MultiDrawIndirectMesh> mesh = new (std::nothrow) Devices::MultiDrawIndirectMesh(
        type, vertices.Get(), indices.Get(), instances.Get(), mInventory, nullptr, nullptr, 0, 0);
    if (!mesh.Get())
        return;
    node->RenderGeometry(mesh.Get());
    // The stored world box belonged to the previous geometry and must not be used for the new
    // mesh.
    node->SetFlags(ItemFlag::WorldBoxValid, false);
    node->SetFlags(ItemFlag::GeometryRealized, true);
    mNewNode = true;
    RegisterBaseData(*node);
    node->InvalidateStyleAttachments();
    if (SourceMapping* mapping = SourceMapping::Get(node, true))
    {
        mapping->IsConsolidationUpdated(true);
        node->SetFlags(ItemFlag::NoCulling, mapping->SourceCount() > 1);
    }
    if (finish)
    {
        (void)mesh->ModelBox();
        mesh->StampSubResource(15, 0xC0000000u);
    }
}

// Rewrites the index buffer without the removed pieces; vertices and base vertices stay. Suppose a
// first draw had three pieces of 100 indices and lost the middle one: the pieces at 0 and 200 are
// copied to 0 and 100, and a second draw that started at 300 now starts at 200. Returns false,
// with the mesh's buffers and the mapping unchanged, when nothing is left or the counts disagree.
bool MultiDrawConsolidator::HideNodes(Devices::IRenderGeom* geometry, Devices::EffectInstance* effect,
                                      SourceMapping* mapping)
{
    if (!mapping || mapping->SourceCount() == 0)
        return false;
    uint64_t total = 0;
    for (const MultiDrawSource& s : mapping->MultiDrawSources())
        total += s.indexCount;
    Devices::MultiDrawIndirectMesh* mesh = AsMesh(geometry);
    Devices::MultiDrawCorvelMaterialEffectInstance* material = AsCorvel(effect);
    Devices::AIndexBuffer* old = mesh ? mesh->SafeIndexBuffer() : nullptr;
    if (total == 0 || !material || !old)
        return false;
    const int vertexCount = mesh->SafeVertexBuffer() ? mesh->SafeVertexBuffer()->VertexCount() : 0;
    // The width follows the vertex count, not the index count: 65534 vertices still give 16-bit
    // indices, 65535 give 32-bit ones.
    const bool narrow = vertexCount < kMax16BitVertexCount;
    const int oldCount = old->ElementCount();

    // The rewritten draws are worked out on copies: the mesh and the mapping
    // change only once everything added up.
    std::vector<MultiDrawSource> sources;
    std::vector<uint32_t> wide;
    try
    {
        sources = mapping->MultiDrawSources();
        wide.resize(static_cast<size_t>(total));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    VertexBufferBuilder records;
    SetInstanceBufferBuilderVertexformatForCorvel(records);
    (void)records.SetVertexCapacity(static_cast<int>(sources.size()));
    Devices::AMultiDrawIndirectInventory inventory(nullptr, true);
    auto copy = [&](unsigned from, int count, uint64_t to)
    {
        // Checks both ends before copying, so a range that reaches beyond the old buffer or the
        // computed total stops the rebuild. The sums are 64-bit and cannot wrap.
        if (count < 0 || int64_t(from) + count > oldCount || to + uint64_t(count) > total)
            return false;
        for (int k = 0; k < count; ++k)
            wide[static_cast<size_t>(to) + static_cast<size_t>(k)] = old->Index(static_cast<int>(from) + k);
        return true;
    };
    uint64_t write = 0;
    for (MultiDrawSource& s : sources)
    {
        // A contiguous draw has no gaps and is copied in one run. Otherwise each remaining piece
        // is copied behind the one before it, and its start is rewritten relative to the draw.
        if (s.contiguous)
        {
            if (!copy(s.startIndex, static_cast<int>(s.indexCount), write))
                return false;
        }
        else
        {
            int running = 0;
            for (MeshDesc& piece : s.meshes)
            {
                if (piece.indexStart < 0 || !copy(s.startIndex + static_cast<unsigned>(piece.indexStart),
                                                  piece.indexCount, write + running))
                    return false;
                piece.indexStart = running;
                running += piece.indexCount;
            }
            // The pieces must add up to the draw's index count, or the next draw would start at
            // the wrong place.
            if (running != static_cast<int>(s.indexCount))
                return false;
            s.contiguous = true;
        }
        s.startIndex = static_cast<unsigned>(write);
        write += s.indexCount;
        const int materialIndex = material->AddSourceEffect(AsUber(s.effect));
        if (materialIndex < 0)
            return false;
        // The instance number is the count of records so far, so the record added next is the one
        // this draw reads.
        s.drawIndex = inventory.AddIndexedDraw(s.indexCount, 1, s.startIndex, s.baseVertex,
                                               static_cast<uint32_t>(records.VertexCount()));
        if (s.drawIndex < 0 || !AddRecord(records, materialIndex))
            return false;
    }
    if (write != total)
        return false;

    Objects::AutoPtr<Devices::AIndexBuffer> fresh;
    if (narrow)
    {
        std::vector<uint16_t> small;
        try
        {
            // Index values count vertices within a buffer of fewer than 65535, so they fit into 16
            // bits.
            small.assign(wide.begin(), wide.end());
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
        fresh = Devices::BufferCache::CreateIndexBuffer(static_cast<int>(total), 0, small.data(), 0, 3, 2);
    }
    else
        fresh = Devices::BufferCache::CreateIndexBuffer(static_cast<int>(total), 1, wide.data(), 0, 3, 2);
    Objects::AutoPtr<Devices::AVertexBuffer> recordBuffer = records.ToVertexBuffer(nullptr, 0, 3, 2, true);
    Objects::AutoPtr<Devices::MultiDrawInstanceBuffer> instances =
        recordBuffer.Get() ? new (std::nothrow) Devices::MultiDrawInstanceBuffer(recordBuffer.Get())
                           : nullptr;
    if (!fresh.Get() || !fresh->IsValid() || !instances.Get())
        return false;

    // Everything has been built, so the mesh and mapping now change together. Index buffer,
    // instance records, inventory and sources describe one layout, and replacing just some of them
    // would draw wrong ranges.
    mesh->IndexBuffer(fresh.Get());
    mesh->InstanceBuffer(instances.Get());
    mesh->Inventory(inventory);
    mapping->MultiDrawSources().swap(sources);
    mapping->IsConsolidationValid(true);
    mapping->IsVertexBufferDirty(true);
    return true;
}

// Handles the nodes whose mapping was marked invalid. One that cannot be compacted, including one
// with no sources left, leaves the list, which is how a batch can become empty. The backward walk
// keeps removal from disturbing entries still to come.
void MultiDrawConsolidator::UpdateConsolidation()
{
    for (int i = mNodes.Count() - 1; i >= 0; --i)
    {
        MultiDrawNode* node = AsNode(mNodes[i]);
        SourceMapping* mapping = node ? SourceMapping::Get(node, false) : nullptr;
        if (!mapping || mapping->IsConsolidationValid())
            continue;
        mNewNode = true;
        if (HideNodes(node->RenderGeometry(), node->EffectInst(), mapping))
            RegisterBaseData(*node);
        else
            mNodes.RemoveAt(i);
    }
}
} // namespace Graphics
} // namespace Vyx
