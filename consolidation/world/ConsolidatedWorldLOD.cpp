// Per-LOD consolidation: the raw LOD wrappers, the per-LOD merged nodes and
// the merging of an LOD bucket's cells.

#include "consolidation/keys/BaseBucketKey.h"
#include "consolidation/world/ConsolidatedWorld.h"
#include "consolidation/world/ConsolidationBucket.h"
#include "consolidation/world/ConsolidationItem.h"
#include "consolidation/world/ConsolidationLodMesh.h"
#include "consolidation/world/ConsolidationLodNode.h"
#include "consolidation/world/ConsolidationLodRenderItem.h"
#include "consolidation/world/RawLODNode.h"
#include "core/nodes/AttributeCache.h"
#include "core/states/TraversalState.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/LODMesh.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/model/ObjModel.h"

#include <new>
#include <thread>
#include <vector>

namespace Vyx
{
namespace Graphics
{
using Devices::IRenderGeom;

namespace
{
template <class T, class O> T* As(O* object, Objects::UString* id)
{
    return object ? static_cast<T*>(object->GetInterface(id)) : nullptr;
}

// The geometry of an item at a LOD: the LOD's mesh of an LODMesh.
IRenderGeom* GeometryAt(Devices::IRenderItem* item, int lod)
{
    IRenderGeom* geometry = item ? item->RenderGeometry() : nullptr;
    if (auto* lodMesh = As<Devices::LODMesh>(geometry, Devices::LODMesh::InterfaceID()))
        return lodMesh->MeshByLOD(static_cast<float>(lod));
    return geometry;
}

// The cached items of a node at a LOD; false when it has none.
bool ItemsAt(ARenderNode* node, int lod, CacheContainer& container)
{
    AttributeCache* cache = node ? node->Attributes() : nullptr;
    return cache && cache->GetCacheContainer(container, AttributeLODList::BaseDataID(),
                                             AttributeLODList::UnstylizedID(), lod, 0);
}

Devices::IRenderItem* ItemOf(Objects::ARefCounted* entry)
{
    return entry
               ? static_cast<Devices::IRenderItem*>(entry->GetInterface(Devices::IRenderItem::InterfaceID()))
               : nullptr;
}

// Holds a node's traversal mark while a wrapper or a merged LOD node realizes
// it in its own visit, so that no pass walking the node itself (in the main
// scene) realizes it at the same time. Only such visits wait for a mark while
// holding one, and only for the mark of a plain node, whose own visit waits
// for none: the wait ends.
class NodeClaim
{
public:
    explicit NodeClaim(ARenderNode* node) : mNode(node)
    {
        while (!mNode->BeginTraversal())
            std::this_thread::yield();
    }
    NodeClaim(const NodeClaim&) = delete;
    NodeClaim& operator=(const NodeClaim&) = delete;
    ~NodeClaim() { mNode->EndTraversal(); }

private:
    ARenderNode* mNode;
};

int ListType(unsigned type)
{
    const unsigned t = type & 0xFFF;
    return t == 3 ? 2 : t == 5 ? 4 : (t == 1 || t == 2 || t == 4 || t == 14) ? static_cast<int>(t) : 0;
}

Devices::IRenderGeom* MeshWithoutDevice(Devices::IndexBufferBuilder& ib, Devices::VertexBufferBuilder& vb,
                                        int type)
{
    Devices::AVertexBuffer* vertices = vb.ToVertexBuffer(nullptr, 0, 3, 2, true);
    if (!vertices)
        return nullptr;
    Devices::AIndexBuffer* indices =
        ib.Count() > 0 ? ib.ToIndexBuffer(nullptr, false, 0, 3, 2, true) : nullptr;
    return new (std::nothrow)
        Devices::SimpleMesh(static_cast<Objects::EPrimitiveType>(type), vertices, indices, nullptr);
}
} // namespace

// --- RawLODNode -------------------------------------------------------------

RawLODNode::RawLODNode(ARenderNode* node, ConsolidatedWorld* world) : mNode(node), mWorld(world) {}

Objects::UString* RawLODNode::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.Graphics.RawLODNode");
    return id;
}

void* RawLODNode::GetInterface(Objects::UString* id)
{
    return id == InterfaceID() ? this : ARenderNode::GetInterface(id);
}

Objects::SBox3 RawLODNode::WorldBox()
{
    return mNode.Get() ? mNode->WorldBox() : Objects::SBox3();
}

Objects::SharedMatrix* RawLODNode::WorldMatrix()
{
    return mNode.Get() ? mNode->WorldMatrix() : nullptr;
}

void RawLODNode::RealizeNode(Devices::ADrawContext& dc, TraversalState& state, Objects::IWorldIterator** it)
{
    ARenderNode* node = mNode.Get();
    if (!node)
        return;
    const int lod = state.LOD();
    // The container reads the node's cache, which the node's own passes may
    // grow: it is read under the claim too.
    NodeClaim claim(node);
    node->RealizeNode(dc, state, it);
    CacheContainer container;
    const bool cached = ItemsAt(node, lod, container);
    // This frame draws the node's own items of the LOD.
    if (cached)
        for (int i = 0; i < container.Count(); ++i)
            if (Devices::IRenderItem* item = ItemOf(container[i]))
                state.RenderItems().Add(item);
    // Passes that reach the wrapper before the next settle each draw the
    // node; the first files it.
    if (!mWorld || mRealized.exchange(true, std::memory_order_acq_rel))
        return;
    if (node->ClippingPlanes())
    {
        mWorld->DeferNonConsolidated(node);
        return;
    }
    if (!cached)
        return;
    // Every item is tested before any is filed: a node that goes to the
    // non-consolidated cell leaves no item in the LOD buckets to be drawn twice.
    for (int i = 0; i < container.Count(); ++i)
    {
        Devices::IRenderItem* item = ItemOf(container[i]);
        if (!item)
            continue;
        Devices::EffectInstance* effect = item->EffectInst();
        IRenderGeom* geometry = GeometryAt(item, lod);
        if ((effect && effect->IsTransparent(dc, state.ExtraColorAndAlpha())) ||
            (geometry && geometry->PrimitiveCount() >= mWorld->MaxPrimitiveCount()))
        {
            mWorld->DeferNonConsolidated(node);
            return;
        }
    }
    for (int i = 0; i < container.Count(); ++i)
        if (Devices::IRenderItem* item = ItemOf(container[i]))
        {
            Objects::AutoPtr<ConsolidationLodRenderItem> candidate =
                new ConsolidationLodRenderItem(item, node, lod, i);
            if (candidate.Get())
                mWorld->DeferLodConsolidation(candidate.Get());
        }
}

// --- ConsolidationLodNode ---------------------------------------------------

ConsolidationLodNode::ConsolidationLodNode(ConsolidationBucket* bucket, BaseBucketKey* key,
                                           ConsolidatedWorld* world)
    : ConsolidationNode(bucket, key), mWorld(world)
{
}

Objects::UString* ConsolidationLodNode::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"ConsolidationLodNode");
    return id;
}

void* ConsolidationLodNode::GetInterface(Objects::UString* id)
{
    return id == InterfaceID() ? this : ConsolidationNode::GetInterface(id);
}

Objects::UString* ConsolidationLodNode::ClassName()
{
    return InterfaceID();
}

void ConsolidationLodNode::AddSourceStats(int lod, int vertexCount)
{
    try
    {
        mSourceLODs.push_back(lod);
        mSourceVertexCounts.push_back(vertexCount);
    }
    catch (...)
    {
        return;
    }
    if (lod > mEffectiveMaxLod)
        mEffectiveMaxLod = lod;
}

void ConsolidationLodNode::RealizeNode(Devices::ADrawContext& dc, TraversalState& state,
                                       Objects::IWorldIterator** it)
{
    // Threads that reach the node at once do not build its LODs together: the
    // one that finds it busy draws what the node holds now.
    if (!mAppendLock.TryAcquire())
        return;
    if (state.LOD() > EffectiveMaxLod())
        AppendLODConsolidation(dc, state, it);
    mAppendLock.Release();
}

void ConsolidationLodNode::AppendLODConsolidation(Devices::ADrawContext& dc, TraversalState& state,
                                                  Objects::IWorldIterator** it)
{
    ConsolidationItem* merged = RenderItem();
    if (!merged || !mWorld)
        return;
    const int lod = state.LOD();
    Devices::IndexBufferBuilder ib(64, false);
    Devices::VertexBufferBuilder vb;
    int type = 0;
    for (ConsolidationSource& source : merged->Sources())
    {
        ARenderNode* node = source.node.Get();
        if (!node)
            continue;
        // The source's cache is read under its claim (see RawLODNode).
        NodeClaim claim(node);
        auto* clone = static_cast<TraversalState*>(state.Clone());
        if (clone)
        {
            node->RealizeNode(dc, *clone, it);
            clone->Delete();
        }
        CacheContainer container;
        if (!ItemsAt(node, lod, container))
            return; // nothing of this LOD can be built now
        if (source.slotIndex < 0 || source.slotIndex >= container.Count())
            continue;
        Devices::IRenderItem* item = ItemOf(container[source.slotIndex]);
        IRenderGeom* geometry = GeometryAt(item, lod);
        if (!geometry)
            continue;
        if (!vb.VertexFormat())
            vb.SetVertexFormat(geometry->VertexFormat());
        AddSourceStats(lod, geometry->VertexCount());
        if (!type)
            type = ListType(static_cast<unsigned>(geometry->PrimitiveType()));
        mWorld->AddToConsolidationMesh(geometry, node, item, ib, vb, false);
        ConsolidatedWorld::PageToDisk(item->RenderGeometry());
    }
    // A LOD that no source filled gets no mesh.
    if (vb.VertexCount() < 1 || !type)
        return;
    // Passes may be drawing the node's LODMesh: the level goes to a copy,
    // which takes its place.
    auto* geometry = As<ConsolidationLodMesh>(RenderGeometry(), ConsolidationLodMesh::InterfaceID());
    Objects::AutoPtr<IRenderGeom> mesh = MeshWithoutDevice(ib, vb, type);
    if (geometry && mesh.Get() && geometry->AddLevel(static_cast<float>(lod), mesh.Get()))
        ConsolidatedWorld::PageToDisk(geometry->Current());
}

// --- ConsolidateLODCell -----------------------------------------------------

bool ConsolidatedWorld::ConsolidateLODCell(BSPCell* cell, Devices::AVirtualDevice& device,
                                           ConsolidationBucket* bucket, BaseBucketKey* key)
{
    bool answer = true;
    if (!cell->IsLeaf())
        for (int c = 0; c < cell->ChildCount(); ++c)
            if (auto* child = static_cast<BSPCell*>(cell->Child(c)))
                answer = ConsolidateLODCell(child, device, bucket, key) && answer;

    Objects::AutoPtr<ConsolidationLodNode> reused;
    for (int i = 0; i < cell->MemberCount(); ++i)
    {
        auto* node = As<ConsolidationLodNode>(cell->Member(i), ConsolidationLodNode::InterfaceID());
        if (!node)
            continue;
        ConsolidationItem* item = node->RenderItem();
        if (item && !item->WasItemDeleted())
        {
            reused = node;
            break;
        }
        // Dissolved: its surviving sources come back as LOD candidates with
        // the LOD and slot they were built from.
        Objects::AutoPtr<ConsolidationLodNode> hold = node;
        cell->RemoveMember(i);
        if (item)
        {
            ConsolidationSources& sources = item->Sources();
            for (size_t k = 0; k < sources.size(); ++k)
            {
                ConsolidationSource& source = sources[k];
                if (!source.node.Get() || !source.item.Get())
                    continue;
                source.item->ConsolidatedGeom(nullptr);
                const int lod = k < node->mSourceRecordLODs.size() ? node->mSourceRecordLODs[k] : 15;
                Objects::AutoPtr<ConsolidationLodRenderItem> candidate = new ConsolidationLodRenderItem(
                    source.item.Get(), source.node.Get(), lod, source.slotIndex);
                if (candidate.Get())
                    cell->AddMember(candidate.Get());
            }
            sources.clear();
        }
        break;
    }
    if (cell->MemberCount() < 1)
        return answer;
    std::vector<ConsolidationLodRenderItem*> members;
    try
    {
        for (int i = 0; i < cell->MemberCount(); ++i)
            if (auto* m = As<ConsolidationLodRenderItem>(cell->Member(i),
                                                         ConsolidationLodRenderItem::InterfaceID()))
                members.push_back(m);
    }
    catch (...)
    {
        return false;
    }
    if (members.empty())
        return false;

    Devices::IndexBufferBuilder ib(64, false);
    Devices::VertexBufferBuilder vb(key->VertexFormat());
    const int stride = StrideOf(key->VertexFormat());
    int type = 0;
    Objects::AutoPtr<ConsolidationLodNode> node = reused;
    if (!node.Get())
    {
        node = new ConsolidationLodNode(bucket, key, this);
        if (!node.Get())
            return false;
        node->VertexFormat(key->VertexFormat());
        node->EffectInst(key->EffectInst());
        node->LocalGraphicScheme(key->LocalGraphicScheme());
        node->WorldMatrix(new (std::nothrow) Objects::SharedMatrix(Objects::ADevMatrix()), true);
    }
    else
    {
        IRenderGeom* current = node->RenderGeometry();
        if (auto* lodMesh = As<Devices::LODMesh>(current, Devices::LODMesh::InterfaceID()))
            current = lodMesh->BestMesh();
        if (current)
        {
            type = ListType(static_cast<unsigned>(current->PrimitiveType()));
            AddToConsolidationMesh(current, node.Get(), nullptr, ib, vb, false);
        }
    }
    ConsolidationItem* target = node->RenderItem();
    if (!target)
        return false;
    // The members hold the candidates while the cell's list is replaced below.
    ListOfNodes hold;
    for (ConsolidationLodRenderItem* member : members)
    {
        (void)hold.Add(member);
        Devices::IRenderItem* item = member->RenderItem();
        IRenderGeom* geometry = GeometryAt(item, member->LOD());
        if (!geometry)
            continue;
        node->AddSourceStats(member->LOD(), geometry->VertexCount());
        if (!type)
            type = ListType(static_cast<unsigned>(geometry->PrimitiveType()));
        ConsolidationSource source;
        source.indexStart = ib.Count();
        source.vertexStart = vb.VertexCount();
        source.vertexDataLength = stride * geometry->VertexCount();
        source.slotIndex = member->ItemIndex();
        source.node = member->Node();
        source.item = item;
        AddToConsolidationMesh(geometry, member->Node(), item, ib, vb, false);
        source.indexCount = ib.Count() - source.indexStart;
        try
        {
            target->Sources().push_back(source);
            node->mSourceRecordLODs.push_back(member->LOD());
        }
        catch (...)
        {
            // A list that cannot grow leaves the entry out.
        }
        // The source node's items are drawn by a merged buffer now.
        if (ARenderNode* owner = member->Node())
            owner->SetFlags(ItemFlag::DrawnByMergedBuffer, true);
        if (item)
        {
            item->ConsolidatedGeom(target);
            PageToDisk(item->RenderGeometry());
        }
    }
    if (!type)
    {
        Objects::ObjModel::Error(u"Unsupported primitive type for consolidation.");
        return false;
    }
    Objects::AutoPtr<IRenderGeom> mesh = MeshWithoutDevice(ib, vb, type);
    Objects::AutoPtr<Devices::LODMesh> lodMesh = new (std::nothrow) Devices::LODMesh();
    if (lodMesh.Get() && mesh.Get())
    {
        lodMesh->AddMesh(static_cast<float>(node->EffectiveMaxLod()), mesh.Get(), nullptr);
        PageToDisk(lodMesh.Get());
        Objects::AutoPtr<ConsolidationLodMesh> geometry = new (std::nothrow) ConsolidationLodMesh(lodMesh.Get());
        if (geometry.Get())
            node->RenderGeometry(geometry.Get());
    }
    ListOfNodes only;
    (void)only.Add(node.Get());
    cell->RemoveAllMembers();
    cell->AddMembers(only);
    return false;
}
} // namespace Graphics
} // namespace Vyx
