/*
 * Collects drawable items that share one key and turns them into instanced meshes, or keeps them
 * as single nodes where instancing is not possible. Add clones an item into a node and either
 * queues it with its traversal state or files it to be drawn alone. Consolidate writes the queued
 * states' records into instancing nodes. Remove takes out a source node's items at once, but
 * leaves emptied nodes and source records to UpdateConsolidation, which Consolidate and Clear run
 * first. Pending states and pending nodes are parallel lists: the same index in both means the
 * same Add.
 */
#include "consolidation/instancing/bins/InstancingBin.h"

#include <mutex>
#include <new>
#include <unordered_set>

#include "consolidation/instancing/bins/InstancingBinIterator.h"
#include "consolidation/instancing/builders/InstanceBufferBuilderCache.h"
#include "consolidation/instancing/items/InstanceRecordBuffer.h"
#include "consolidation/instancing/items/InstancingBufferMapping.h"
#include "consolidation/instancing/items/InstancingItem.h"
#include "consolidation/instancing/items/InstancingNode.h"
#include "consolidation/instancing/items/NonInstancingNode.h"
#include "consolidation/instancing/keys/InstancingBinKey.h"
#include "consolidation/instancing/world/LODInstancingWorld.h"
#include "consolidation/keys/BaseBucketKey.h"
#include "consolidation/keys/InstancingBucketKey.h"
#include "consolidation/mapping/ConsolidationMapping.h"
#include "consolidation/members/SourceMapping.h"
#include "consolidation/occurrences/AOccurrenceNode.h"
#include "consolidation/occurrences/AOccurrenceWorld.h"
#include "core/states/TraversalState.h"
#include "pipeline/lists/TraversalStateList.h"
#include "platform/devices/buffers/BaseInstanceBuffer.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/InstancedMesh.h"
#include "platform/devices/meshes/RenderGeom.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
namespace
{
// Instance buffers are read with these map arguments.
constexpr int kReadAccess = 1;
constexpr int kReadState = 32;

// Gives null for a missing key and for a key of another kind; the callers then fall back on the
// key's InstancingKey.
InstancingBinKey* AsBinKey(BaseBucketKey* key)
{
    return key ? static_cast<InstancingBinKey*>(key->GetInterface(InstancingBinKey::InterfaceID())) : nullptr;
}

Devices::InstancedMesh* AsInstancedMesh(Devices::IRenderGeom* geometry)
{
    return geometry ? static_cast<Devices::InstancedMesh*>(
                          geometry->GetInterface(Devices::InstancedMesh::InterfaceID()))
                    : nullptr;
}

InstancingNode* AsInstancingNode(ARenderNode* node)
{
    // Non-instancing nodes answer the same id; they never sit in the list
    // of instancing nodes, and the class is checked all the same.
    return dynamic_cast<InstancingNode*>(node);
}

NonInstancingNode* AsNonInstancingNode(ARenderNode* node)
{
    return dynamic_cast<NonInstancingNode*>(node);
}

Objects::UString* EffectInstancedName()
{
    // Interned once, on the first call, and reused for each later parameter lookup.
    static Objects::UString* const name = Objects::Intern(u"EffectInstanced");
    return name;
}

// While it lives, a state filed for an occurrence stands at the occurrence's
// source node: the item matrix of the state is then the source item's
// placement along the occurrence's path (an occurrence has no matrix of its
// own, while the item carries its source node's).
class SourceView
{
public:
    // Both nodes are saved before the swap, since the destructor has to put back exactly what the
    // state held. A state whose node is no occurrence, or an occurrence without a source node, is
    // left as it is.
    explicit SourceView(TraversalState& state)
        : mState(state), mSpatial(state.SpatialNode()), mNode(state.RenderNode())
    {
        auto* occurrence = mNode ? static_cast<Occurrences::AOccurrenceNode*>(
                                       mNode->GetInterface(Occurrences::AOccurrenceNode::InterfaceID()))
                                 : nullptr;
        if (ARenderNode* source = occurrence ? occurrence->RenderNode() : nullptr)
        {
            mState.SpatialNode(source, source);
            mSwapped = true;
        }
    }
    // Restoring matters because the code around a view reads the state's own node again, for
    // example to look up its mapping, which must not be asked of the source node instead.
    ~SourceView()
    {
        if (mSwapped)
            mState.SpatialNode(mSpatial, mNode);
    }
    SourceView(const SourceView&) = delete;
    SourceView& operator=(const SourceView&) = delete;

private:
    TraversalState& mState;
    Objects::ISpatialNode* mSpatial;
    ARenderNode* mNode;
    bool mSwapped = false;
};

// The world box of a state's item: the box the traversal gave the state, or
// the item's geometry placed by the item's matrix.
Objects::SBox3 StateBox(TraversalState& state, Devices::IRenderItem& item)
{
    Objects::SBox3 box = state.CurrentBox();
    if (!box.IsEmpty())
        return box;
    Devices::IRenderGeom* geometry = item.RenderGeometry();
    // Without geometry, or with an empty model box, the result stays empty.
    if (!geometry || geometry->ModelBox().IsEmpty())
        return box;
    const Objects::Box3& model = geometry->ModelBox();
    Objects::SharedMatrix* matrix = state.GetItemMatrix(item);
    // All eight corners are placed, as under a rotation any of them can become the extreme one.
    // The bits of c pick the sides: c = 5 (binary 101) is max x, min y, max z.
    for (int c = 0; c < 8; ++c)
    {
        const vec3<float> corner{(c & 1) ? model.mMax.x : model.mMin.x, (c & 2) ? model.mMax.y : model.mMin.y,
                                 (c & 4) ? model.mMax.z : model.mMin.z};
        box.IncludePoint(matrix ? matrix->Matrix().TransformPoint(corner) : corner);
    }
    return box;
}
} // namespace

// If the pending list cannot be allocated the bin still works: Add tests for it and files its
// items to be drawn alone.
InstancingBin::InstancingBin(Occurrences::AOccurrenceWorld* world, int lod)
    : mLOD(lod), mPendingStates(new (std::nothrow) TraversalStateList()), mWorld(world), mInstancingNodes(1)
{
}

InstancingBin::InstancingBin(InstancingBin& other)
    : AOccurrenceItemBin(other), Objects::NetObjectCountImpl<InstancingBin>(other)
{
    *this = other;
}

// The pending list, effect, format and buffers are taken over as the same objects, but the key is
// moved. A bin deletes its key, so two bins holding the same one would delete it twice; the source
// is left without a key, which is why it comes in as a non-const reference.
InstancingBin& InstancingBin::operator=(InstancingBin& other)
{
    // Assigning a bin to itself would otherwise end with its key pointer cleared and the key lost.
    if (this == &other)
        return *this;
    mUnconsolidated = other.mUnconsolidated;
    mInstancedSources = other.mInstancedSources;
    mLOD = other.mLOD;
    mEmptySegments = other.mEmptySegments;
    Key(other.mKey);
    other.mKey = nullptr;
    mPendingStates = other.mPendingStates.Get();
    mPendingNodes = other.mPendingNodes;
    mWorld = other.mWorld;
    mInstancingNodes = other.mInstancingNodes;
    mPending = other.mPending;
    mUpToDate = other.mUpToDate;
    mRealizeFailed = other.mRealizeFailed;
    mInstancedEffect = other.mInstancedEffect.Get();
    mBuilder = other.mBuilder.Get();
    mInstancedFormat = other.mInstancedFormat.Get();
    mIndexBuffer = other.mIndexBuffer.Get();
    mVertexBuffer = other.mVertexBuffer.Get();
    mPrimitiveType = other.mPrimitiveType;
    return *this;
}

InstancingBin::~InstancingBin()
{
    // The generated nodes in the lists were built with the key, so the lists let go of them before
    // the key is deleted.
    Clear();
    if (mKey)
        mKey->Delete();
    mKey = nullptr;
}

Objects::UString* InstancingBin::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"InstancingBin");
    return id;
}

void* InstancingBin::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return AOccurrenceItemBin::GetInterface(id);
}

Objects::UString* InstancingBin::ClassName()
{
    return InterfaceID();
}

// Takes ownership of the key and deletes the one held before. Setting the same key again has to do
// nothing, as it would otherwise delete the key it is about to keep.
void InstancingBin::Key(BaseBucketKey* key)
{
    if (key == mKey)
        return;
    if (mKey)
        mKey->Delete();
    mKey = key;
}

void InstancingBin::AddUnconsolidatedItem(ARenderNode* node)
{
    if (node)
        (void)mUnconsolidated.Add(node);
}

// Changes only the bin's list; a mapping that names the node is the caller's concern. A node that
// is not listed is ignored.
void InstancingBin::RemoveUnconsolidatedItem(ARenderNode* node)
{
    const int at = mUnconsolidated.IndexOf(node);
    if (at >= 0)
        (void)mUnconsolidated.RemoveAt(at);
}

// The id is derived from the bin's world, so the mapping found is the one that belongs to that
// world. Callers have to expect null, which is also the answer for a null node.
ConsolidationMapping* InstancingBin::MappingOf(ARenderNode* node) const
{
    return node ? ConsolidationMapping::GetFromNode(node, ConsolidationMapping::IdOf(mWorld)) : nullptr;
}

// Returns the placement for an item: the state's matrix, or the node's when the state has none.
// Only when the item holds the very matrix object of the node is that part divided out. With a
// node moved by 10 along x and a state moved by 15, the result moves by 5, since the item brings
// the 10 itself.
Objects::SharedMatrix* InstancingBin::GetNonInstancingMatrix(TraversalState& state,
                                                             Devices::IRenderItem& item)
{
    ARenderNode* node = state.RenderNode();
    Objects::SharedMatrix* stateMatrix = state.WorldMatrix();
    Objects::SharedMatrix* nodeMatrix = node ? node->WorldMatrix() : nullptr;
    if (!stateMatrix)
        return nodeMatrix;
    Objects::SharedMatrix* itemMatrix = item.WorldMatrix();
    if (itemMatrix == stateMatrix || !itemMatrix || nodeMatrix != itemMatrix || !nodeMatrix)
        return stateMatrix;
    // The item carries the node's matrix already: the state's matrix
    // relative to it.
    return new (std::nothrow) Objects::SharedMatrix(Objects::ADevMatrix::Multiply(
        Objects::ADevMatrix::Invert(nodeMatrix->Matrix()), stateMatrix->Matrix()));
}

// Fetches the effect, the record builder and the record format, all three or none. The outcome is
// remembered either way: success shows in the three being set, failure in mRealizeFailed, so a key
// that cannot be instanced is not tried again for each item.
bool InstancingBin::RealizeInstancedEffectInst(BaseBucketKey* key)
{
    if (mInstancedEffect && mBuilder && mInstancedFormat)
        return true;
    if (mRealizeFailed || !key)
        return false;
    // Set ahead of the attempt so that each early return below counts as a failure; only the
    // successful end clears it. A null key has already returned and leaves a later try open.
    mRealizeFailed = true;
    if (InstancingBinKey* binKey = AsBinKey(key))
    {
        // The instancing world's key makes and keeps what instancing needs.
        if (!binKey->RealizeInstancedEffectInst())
            return false;
        mInstancedEffect = binKey->InstancedEffectInst();
        mBuilder = binKey->InstanceBufferBuilder();
        mInstancedFormat = binKey->InstancedVertexFormat();
    }
    else
    {
        // A key of this kind gives only the effect. The builder is looked up by the effect's class
        // name, and the builder in turn names the record layout that the effect requires.
        InstancingBucketKey* instancing = key->InstancingKey();
        Devices::EffectInstance* effect = instancing ? instancing->InstancedEffectInst() : nullptr;
        if (!effect || !effect->InstancedFlag())
            return false;
        InstanceBufferBuilderCache* cache = InstanceBufferBuilderCache::Instance();
        AInstanceBufferBuilder* builder = cache ? cache->Builder(effect->ClassName()) : nullptr;
        Devices::AVertexFormat* layout = builder ? builder->RequiredInstanceVertexFormat(effect) : nullptr;
        if (!layout)
            return false;
        mInstancedEffect = effect;
        mBuilder = builder;
        mInstancedFormat = Devices::FormatCache::Acquire(*layout);
    }
    if (!mInstancedEffect || !mBuilder || !mInstancedFormat)
    {
        // A partial set is dropped, because the code that writes records relies on having all
        // three.
        mInstancedEffect = nullptr;
        mBuilder = nullptr;
        mInstancedFormat = nullptr;
        return false;
    }
    mRealizeFailed = false;
    return true;
}

// Takes the shared mesh's buffers and primitive type from the key; the item is not used. The index
// buffer marks the work as done, so a key that gave none is asked again on the next call. The
// result is true in every case, which is why CanBeInstanced tests the vertex buffer itself.
bool InstancingBin::RealizeRenderGeometry(Devices::IRenderItem*)
{
    if (mIndexBuffer)
        return true;
    if (InstancingBinKey* binKey = AsBinKey(mKey))
    {
        mVertexBuffer = binKey->VertexBuffer();
        mIndexBuffer = binKey->IndexBuffer();
        mPrimitiveType = binKey->PrimitiveType();
        return true;
    }
    if (InstancingBucketKey* instancing = mKey ? mKey->InstancingKey() : nullptr)
    {
        mVertexBuffer = instancing->InstancedVertexBuffer();
        // The index buffer may not have been built yet, so it is initialized here before it is
        // fetched.
        if (!instancing->InstancedIndexBuffer())
            (void)instancing->InitializeIndexBuffer();
        mIndexBuffer = instancing->InstancedIndexBuffer();
        mPrimitiveType = mKey->PrimitiveType();
    }
    return true;
}

// Judges by the key, the state's extra colour and the presence of a first item. The plain tests
// come first, as the last steps realize the effect and the buffers, which Consolidate then finds
// ready.
bool InstancingBin::CanBeInstanced(Devices::ADrawContext&, TraversalState& state)
{
    if (state.RenderItems().Count() < 1 || !state.RenderItems()[0] || !mKey)
        return false;
    if (!AsBinKey(mKey) && !mKey->InstancingKey())
        return false;
    if (mKey->StyleGraphObject())
        return false;
    // A missing extra colour passes, and so does one with alpha 1; an alpha of 0.5 sends the item
    // to be drawn alone.
    if (const vec4<float>* extra = state.ExtraColorAndAlpha(); extra && extra->w != 1.0f)
        return false;
    // Only an item whose records can be written is filed for instancing.
    if (!RealizeInstancedEffectInst(mKey) || !mInstancedEffect->InstancedFlag())
        return false;
    // Instances need the shared mesh's vertices.
    RealizeRenderGeometry(state.RenderItems()[0]);
    return mVertexBuffer.Get() != nullptr;
}

// Returns true only when the item was queued for instancing; false covers both a failure and an
// item filed to be drawn alone. The single node is built in either case, so that an item whose
// records are refused later can still be drawn. Past the first test the state belongs to the bin,
// which queues it or deletes it.
bool InstancingBin::Add(Devices::ADrawContext& dc, TraversalState* state, ConsolidationMapping* mapping)
{
    if (!state || state->RenderItems().Count() < 1 || !state->RenderItems()[0])
        return false;
    Devices::IRenderItem* item = state->RenderItems()[0];
    ARenderNode* recorded = state->RenderNode();
    // A cell is not recorded as a source; the scheme and priority then come from the state.
    ARenderNode* source = recorded && !recorded->IsCell() ? recorded : nullptr;

    Objects::IClone* copy = item->Clone();
    Objects::AutoPtr<Devices::IRenderItem> own(copy ? dynamic_cast<Devices::IRenderItem*>(copy) : nullptr);
    Objects::AutoPtr<NonInstancingNode> node(new (std::nothrow) NonInstancingNode(mKey));
    if (!own || !node || !node->RenderItem(own.Get()))
    {
        state->Delete();
        return false;
    }
    if (mWorld)
        (void)mWorld->UpdateResolvedNode(node.Get(), state, mKey, item);
    {
        // The view is closed before the state is tested or queued, so only the matrix is taken at
        // the source node.
        SourceView view(*state);
        Objects::AutoPtr<Objects::SharedMatrix> matrix(state->GetItemMatrix(*item));
        node->WorldMatrix(matrix.Get(), true);
    }
    node->Locale(state->WorldLocale());
    // A setting made on the source node itself goes before the one in the state; the priority
    // below follows the same rule.
    if (source && source->Test(ItemFlag::HasGraphicScheme))
        node->LocalGraphicScheme(source->LocalGraphicScheme());
    else
        node->LocalGraphicScheme(state->LocalGraphicScheme());
    node->Priority(source && source->Test(ItemFlag::HasPriority) ? source->Priority()
                                                                 : state->DepthPriority());
    if (source && source->Test(ItemFlag::HasStyle))
        node->Style(source->GetAttachmentRefCountedData(ARenderNode::StyleGraphID()));
    own->ClippingPlanes(item->ClippingPlanes());
    node->SetFlags(ItemFlag::Generated, true);
    node->SourceNode(source);
    if (mapping)
        (void)node->AddAttachment(ConsolidationMapping::InterfaceID(), mapping);

    // Without a mapping Remove could not trace the item's instances, so such an item is never
    // queued.
    if (mapping && mPendingStates && CanBeInstanced(dc, *state))
    {
        // State and node are added as a pair, since Consolidate and FilePendingUnconsolidated
        // match them by index.
        mPendingStates->Add(state);
        (void)mPendingNodes.Add(node.Get());
        mPending = true;
        (void)mapping->AddOriginalInstancedItem(node.Get());
        (void)mInstancedSources.Add(node.Get());
        return true;
    }
    if (mapping)
        (void)mapping->AddUnconsolidatedItem(node.Get());
    (void)mUnconsolidated.Add(node.Get());
    // A single node gets its source record right away. A queued item gets one in Consolidate, on
    // the instancing node that receives it, or in FileOnItsOwn if it has to be drawn alone after
    // all.
    if (SourceMapping* sources = SourceMapping::Get(node.Get(), true))
    {
        ConsolidationSource record;
        record.node = source;
        record.item = item;
        (void)sources->Add(record);
    }
    state->Delete();
    return false;
}

// Moves a node from the instanced sources to the unconsolidated items, in the bin's lists and in
// the mapping alike: Remove walks the mapping's list and looks each item up in the matching list
// of the bin, so the two must agree. The node was completed in Add and lacks only its source
// record.
void InstancingBin::FileOnItsOwn(NonInstancingNode& node, TraversalState* state)
{
    const int at = mInstancedSources.IndexOf(&node);
    if (at >= 0)
        (void)mInstancedSources.RemoveAt(at);
    if (ConsolidationMapping* mapping = MappingOf(node.SourceNode()))
    {
        mapping->RemoveOriginalInstancedItem(&node);
        (void)mapping->AddUnconsolidatedItem(&node);
    }
    (void)mUnconsolidated.Add(&node);
    if (SourceMapping* sources = SourceMapping::Get(&node, true))
    {
        ConsolidationSource record;
        record.node = node.SourceNode();
        record.item = state && state->RenderItems().Count() > 0 ? state->RenderItems()[0] : nullptr;
        (void)sources->Add(record);
    }
}

void InstancingBin::FilePendingUnconsolidated()
{
    // A node without a state at its index is filed all the same; its source record then names no
    // item.
    for (int i = 0; i < mPendingNodes.Count(); ++i)
        if (auto* node = AsNonInstancingNode(mPendingNodes[i]))
            FileOnItsOwn(*node,
                         mPendingStates && i < mPendingStates->Count() ? (*mPendingStates)[i] : nullptr);
}

// Makes an instancing node with the key's draw settings but without a mesh, which FinishNode
// supplies. The pointer returned is borrowed from the list. Null means that the node, its item or
// its place in the list could not be had.
InstancingNode* InstancingBin::ConstructInstancingNode(BaseBucketKey* key)
{
    Objects::AutoPtr<InstancingNode> node(new (std::nothrow) InstancingNode(key));
    Objects::AutoPtr<InstancingItem> item(new InstancingItem(this));
    if (!node || !item || !node->RenderItem(item.Get()))
        return nullptr;
    if (key)
    {
        node->EffectInst(key->EffectInst());
        node->Style(key->StyleGraphObject());
        node->LocalGraphicScheme(key->LocalGraphicScheme());
        node->SetFlags(ItemFlag::HasGraphicScheme, key->LocalGraphicScheme() != nullptr);
        node->Locale(key->Locale());
        node->Priority(key->Priority());
        // The key says what is allowed and the flags say what is forbidden, hence the negations.
        node->SetFlags(ItemFlag::NoCastShadow, !key->CastShadow());
        node->SetFlags(ItemFlag::NoReceiveShadow, !key->ReceiveShadow());
        node->SetFlags(ItemFlag::NoRasterOcclusion, !key->RasterOcclusion());
        item->DrawPassCB(key->DrawPassCB());
        item->StyleID(key->StyleID());
        item->ClippingPlanes(key->ClippingPlanes());
        item->IgnoreDCClippingPlanes(key->IgnoreDCClippingPlanes());
    }
    // One matrix cannot place many instances, so the item gets none.
    item->WorldMatrix(nullptr);
    // With this flag cleared the occurrence agents pass the node by and do not file it as a source
    // in its turn.
    node->SetFlags(ItemFlag::SharedVertexBuffers, false);
    node->SetFlags(ItemFlag::Generated, true);
    // The list of instancing nodes holds it.
    return mInstancingNodes.Add(node.Get()) ? node.Get() : nullptr;
}

// Picks the first node with room and loads its present records into the builder, so that
// FinishNode can write old and new ones as one buffer. On null the caller clears the builder and
// starts a new node, which also discards whatever a failed copy left behind.
InstancingNode* InstancingBin::FindInstancingNode(Devices::VertexBufferBuilder& vertices)
{
    const int limit = LODInstancingWorld::MaxInstancingSize();
    InstancingNode* chosen = nullptr;
    for (int i = 0; i < mInstancingNodes.Count() && !chosen; ++i)
    {
        InstancingNode* node = AsInstancingNode(mInstancingNodes[i]);
        if (!node)
            return nullptr;
        // A node whose mesh was never made has no instance count to judge by and is passed over.
        Devices::InstancedMesh* mesh = AsInstancedMesh(node->RenderGeometry());
        if (!mesh)
            continue;
        if (mesh->InstanceCount() < limit)
            chosen = node;
    }
    if (!chosen)
        return nullptr;
    Devices::InstancedMesh* mesh = AsInstancedMesh(chosen->RenderGeometry());
    Devices::BaseInstanceBuffer* instances = mesh->InstanceBuffer();
    Devices::AVertexBuffer* records = instances ? instances->Buffer() : nullptr;
    if (!records)
        return chosen;
    // Formats are compared by address. Records of another layout cannot share a buffer with the
    // new ones, so a new node is needed.
    if (vertices.VertexFormat() != records->VertexFormat())
        return nullptr;
    // The node keeps its records in front of the new ones.
    std::lock_guard guard(records->Lock());
    // Keeping the old records in front keeps the existing segments right: if 300 records are
    // loaded, ranges inside 0 to 300 still hold and the next segment starts at 300. The lock is
    // held from the mapping to the unmapping.
    const auto* data = static_cast<const float*>(records->Map(0, kReadAccess, 0, 0, kReadState));
    const bool copied = data && vertices.AddVertices(records->VertexCount(), data) >= 0;
    records->UnMap(0, 0, 0);
    return copied ? chosen : nullptr;
}

// Appends one item's records and notes their range as a segment, both on the instancing item and
// on the buffer mapping, so that the range can be reached from the node that draws it and from the
// source that may be removed. False means that no record stands for the item.
bool InstancingBin::AddToInstancingMesh(BaseBucketKey*, TraversalState* state,
                                        Devices::VertexBufferBuilder& vertices, Devices::IRenderItem* item,
                                        InstancingItem* instancingItem, InstancingBufferMapping* mapping)
{
    if (!item || !state || !mBuilder || !instancingItem)
        return false;
    // The view spans the whole method, because the record, the box and the world's update are all
    // worked out with the state at its source node.
    SourceView view(*state);
    const int first = vertices.VertexCount();
    // A refused item, or one given no record, has no instance to stand for
    // it: the caller draws it on its own.
    if (!mBuilder->ComputeInstanceData(item, vertices, -1, mInstancedEffect.Get(), state) ||
        vertices.VertexCount() == first)
        return false;
    // The range includes first and stops before last: one record appended to 12 gives the segment
    // 12 to 13, and a count of 1 for the world's update.
    const int last = vertices.VertexCount();
    Objects::AutoPtr<InstancingSegment> segment(
        new (std::nothrow) InstancingSegment(uint32_t(first), uint32_t(last), mapping));
    if (!segment)
        return true;
    if (mapping)
        (void)mapping->AddSegment(segment.Get());
    segment->Box(StateBox(*state, *item));
    (void)instancingItem->AddSegment(segment.Get());
    if (mWorld)
        mWorld->UpdateInstancingMesh(state, mInstancedEffect.Get(), vertices, first, last - first);
    return true;
}

// Turns the collected records into the node's mesh, over the shared vertex and index buffers. If
// the instance buffer or the mesh cannot be made, the item keeps the geometry it had. The bounds
// are handed to the node and reset for the next one.
void InstancingBin::FinishNode(InstancingNode& node, Devices::VertexBufferBuilder& vertices,
                               Objects::SBox3& bounds)
{
    InstancingItem* item = node.Item();
    Objects::AutoPtr<Devices::AVertexBuffer> records(vertices.ToVertexBuffer(nullptr, 0, 3, 2, true));
    Objects::AutoPtr<Devices::BaseInstanceBuffer> instances(InstanceRecordBuffer::Wrap(records.Get()));
    if (item && instances)
    {
        Objects::AutoPtr<Devices::InstancedMesh> mesh(new (std::nothrow) Devices::InstancedMesh(
            mPrimitiveType, mVertexBuffer.Get(), mIndexBuffer.Get(), instances.Get(), nullptr));
        if (mesh)
        {
            item->RenderGeometry(mesh.Get());
            item->EffectInst(mInstancedEffect.Get());
            item->WorldMatrix(nullptr);
        }
    }
    node.WorldBox(bounds);
    bounds = Objects::SBox3();
}

// Returns true when the queue was worked off or removals were cleaned up, and false when there was
// nothing to do. The vertex builder is scratch space, cleared before it is filled and again at the
// end.
bool InstancingBin::Consolidate(Devices::ADrawContext&, Devices::VertexBufferBuilder& vertices,
                                Devices::IndexBufferBuilder& indices)
{
    // Has to run before new source records are added: a node that was removed and then filed again
    // would otherwise lose its new records together with the old ones. It also drops emptied nodes
    // before one with room is looked for.
    const bool repaired = UpdateConsolidation();
    if (!mPending)
        return repaired;
    if (!mPendingStates || !RealizeInstancedEffectInst(mKey))
    {
        // Nothing can write their records: the items are drawn on their own.
        FilePendingUnconsolidated();
        if (mPendingStates)
            mPendingStates->Clear();
        mPendingNodes.Clear();
        mPending = false;
        return true;
    }
    vertices.Clear();
    vertices.SetVertexFormat(mInstancedFormat.Get());
    const int limit = LODInstancingWorld::MaxInstancingSize();
    InstancingNode* current = nullptr;
    bool constructed = false;
    Objects::SBox3 bounds;
    ARenderNode* previous = nullptr;
    InstancingBufferMapping* bufferMapping = nullptr;
    const uint64_t binId = InstancingBufferMapping::IdOf(this);

    for (int s = 0; s < mPendingStates->Count(); ++s)
    {
        TraversalState* state = (*mPendingStates)[s];
        ARenderNode* node = state ? state->RenderNode() : nullptr;
        // Successive states of one node share a single lookup. A null node ends up with a null
        // buffer mapping and so takes the branch for items drawn alone.
        if (node != previous)
        {
            ConsolidationMapping* mapping = MappingOf(node);
            bufferMapping = mapping
                                ? InstancingBufferMapping::GetFromConsolidationMapping(mapping, binId, true)
                                : nullptr;
            previous = node;
        }
        if (!bufferMapping)
        {
            // A state whose node carries no mapping cannot be withdrawn later:
            // its item is drawn on its own instead.
            if (auto* single = s < mPendingNodes.Count() ? AsNonInstancingNode(mPendingNodes[s]) : nullptr)
            {
                const int at = mInstancedSources.IndexOf(single);
                if (at >= 0)
                    (void)mInstancedSources.RemoveAt(at);
                (void)mUnconsolidated.Add(single);
            }
            continue;
        }
        const auto& items = state->RenderItems();
        bool firstRefused = false;
        int written = 0;
        for (int i = 0; i < items.Count(); ++i)
        {
            Devices::IRenderItem* item = items[i];
            if (!item)
                continue;
            if (!mIndexBuffer)
                RealizeRenderGeometry(item);
            if (current && vertices.VertexCount() > limit)
            {
                // The node gets its mesh before the builder is cleared, as the builder holds the
                // node's only complete set of records.
                FinishNode(*current, vertices, bounds);
                current = nullptr;
                constructed = false;
                vertices.Clear();
            }
            if (!current)
            {
                // A node found here brings its old records into the builder and its old box into
                // the bounds, so both grow from what the node already shows.
                current = FindInstancingNode(vertices);
                constructed = false;
                if (current)
                    bounds = current->WorldBox();
                else
                {
                    vertices.Clear();
                    current = ConstructInstancingNode(mKey);
                    if (!current)
                        break;
                    constructed = true;
                }
            }
            if (!AddToInstancingMesh(mKey, state, vertices, item, current->Item(), bufferMapping))
            {
                if (i == 0)
                    firstRefused = true;
                continue;
            }
            ++written;
            // The view inside AddToInstancingMesh ended with that call, and the box needs the
            // source node's placement again.
            SourceView view(*state);
            bounds.IncludeBox(StateBox(*state, *item));
        }
        if (firstRefused)
        {
            // The pending node clones the state's first item: it draws it.
            if (auto* single = s < mPendingNodes.Count() ? AsNonInstancingNode(mPendingNodes[s]) : nullptr)
                FileOnItsOwn(*single, state);
            // The buffer mapping goes only if no earlier state of the node left a segment on it.
            // Forgetting the node as well makes a following state of the same node fetch a new
            // mapping instead of reusing the null one.
            if (bufferMapping->Segments().Count() == 0)
            {
                InstancingBufferMapping::RemoveFromConsolidationMapping(MappingOf(node), binId);
                bufferMapping = nullptr;
                previous = nullptr;
            }
        }
        // The instancing node remembers which source it draws, so that DropRemovedSources can
        // later find the record by its node.
        if (current && written > 0)
            if (SourceMapping* sources = SourceMapping::Get(current, true))
            {
                ConsolidationSource record;
                record.node = node;
                record.item = items[items.Count() - 1];
                (void)sources->Add(record);
            }
    }
    // The loop finishes a node only when a further item needs another one, so the last node is
    // closed here.
    if (current && vertices.VertexCount() >= 1)
        FinishNode(*current, vertices, bounds);
    else if (current && constructed)
    {
        // A node that received no record is not kept.
        const int at = mInstancingNodes.IndexOf(current);
        if (at >= 0)
            (void)mInstancingNodes.RemoveAt(at);
    }
    indices.Clear();
    vertices.Clear();
    // Both lists are emptied together, which keeps their indexes paired for the next Add.
    mPendingStates->Clear();
    mPendingNodes.Clear();
    mPending = false;
    return true;
}

// Does the cleaning that Remove puts off, so that removing many nodes costs one pass over the
// lists. Returns false if nothing had been marked since the last run.
bool InstancingBin::UpdateConsolidation()
{
    if (mUpToDate)
        return false;
    // Walked from the end, as removing an entry may move the ones behind it; the loop over the
    // nodes below does the same.
    for (int i = mEmptySegments.Count() - 1; i >= 0; --i)
        if (!mEmptySegments[i]->IsValid())
            (void)mEmptySegments.RemoveAt(i);
    DropRemovedSources();
    for (int n = mInstancingNodes.Count() - 1; n >= 0; --n)
    {
        InstancingNode* node = AsInstancingNode(mInstancingNodes[n]);
        if (!node)
            continue;
        node->UpdateWorldBox();
        if (node->IsEmpty())
            (void)mInstancingNodes.RemoveAt(n);
    }
    mUpToDate = true;
    return true;
}

// Closes the gaps in each node's source records in place. With records A, B, C and B removed, A
// stays, C is copied to slot 1, kept ends at 2 and one record is popped.
void InstancingBin::DropRemovedSources()
{
    if (mRemovedSources.Count() == 0)
        return;
    for (int n = 0; n < mInstancingNodes.Count(); ++n)
    {
        SourceMapping* sources = SourceMapping::Get(mInstancingNodes[n], false);
        if (!sources)
            continue;
        ConsolidationSources& records = sources->Sources();
        size_t kept = 0;
        for (size_t r = 0; r < records.size(); ++r)
            if (!mRemovedSources.Contains(records[r].node.Get()))
            {
                if (kept != r)
                    records[kept] = records[r];
                ++kept;
            }
        while (records.size() > kept)
            records.pop_back();
    }
    // Forgotten once applied, so that a node filed again later keeps its new records.
    mRemovedSources.Clear();
}

// The mapping decides how much there is to undo: a consolidated node loses its segments and its
// items in both lists, a resolved one only its unconsolidated items, and for any other the node
// itself is looked up among the unconsolidated ones.
void InstancingBin::Remove(ARenderNode* node)
{
    if (!node)
        return;
    ConsolidationMapping* mapping = MappingOf(node);
    if (!mapping)
    {
        // A node filed whole (an occurrence drawn on its own) may carry no
        // mapping: it leaves all the same.
        RemoveUnconsolidatedItem(node);
        return;
    }
    auto dropAll = [&](UnorderedListOfNodes& list, ListOfItems& items, bool instanced)
    {
        // Runs backwards because removing from the mapping shortens the list being walked. An item
        // that is not in this bin's list is left alone, as the mapping can name items of other
        // bins.
        for (int i = items.Count() - 1; i >= 0; --i)
        {
            GeometryNode* item = items[i];
            const int at = list.IndexOf(item);
            if (at < 0)
                continue;
            (void)list.RemoveAt(at);
            // The mapping's record goes too: it holds the item, whose source
            // record holds the node.
            if (instanced)
                mapping->RemoveOriginalInstancedItem(item);
            else
                mapping->RemoveUnconsolidatedItem(item);
        }
    };
    if (mapping->IsConsolidated())
    {
        // Makes the next Consolidate or Clear look for emptied nodes and segments; without it
        // UpdateConsolidation would return at once.
        mUpToDate = false;
        // Its source records go at the next update; the records hold it
        // until then, so the pointer stays that of a live node.
        (void)mRemovedSources.Add(node);
        if (InstancingBufferMapping* buffers = InstancingBufferMapping::GetFromConsolidationMapping(
                mapping, InstancingBufferMapping::IdOf(this), false))
        {
            buffers->Reset();
            InstancingBufferMapping::RemoveFromConsolidationMapping(mapping,
                                                                    InstancingBufferMapping::IdOf(this));
        }
        dropAll(mInstancedSources, mapping->OriginalInstancedItems(), true);
        dropAll(mUnconsolidated, mapping->UnconsolidatedItems(), false);
    }
    else if (mapping->IsResolved())
        dropAll(mUnconsolidated, mapping->UnconsolidatedItems(), false);
    else
        RemoveUnconsolidatedItem(node);
}

// Removes the buffer mappings behind the given segments. With dropBin the owning mappings forget
// this bin too, as Clear needs; MakeEmpty leaves that link in place.
void InstancingBin::DetachSegments(const ListOfInstancingSegment& segments, bool dropBin)
{
    // Copied first: deleting a mapping empties lists the walk reads.
    ListOfInstancingSegment walk(segments);
    for (int i = 0; i < walk.Count(); ++i)
    {
        InstancingBufferMapping* mapping = walk[i]->BufferMapping();
        if (!mapping)
            continue;
        // Owner and id are read first, because the buffer mapping is gone after the call that
        // removes it.
        ConsolidationMapping* owner = mapping->Owner();
        const uint64_t id = mapping->ID();
        InstancingBufferMapping::RemoveFromConsolidationMapping(owner, id);
        if (dropBin && owner)
            owner->RemoveBin(this);
    }
}

void InstancingBin::DetachInstancingNodes(bool dropBin)
{
    for (int n = 0; n < mInstancingNodes.Count(); ++n)
        if (InstancingNode* node = AsInstancingNode(mInstancingNodes[n]))
            if (InstancingItem* item = node->Item())
                DetachSegments(item->SegmentList(), dropBin);
}

// Unhooks the bin from the mappings and only then empties the lists, since the mappings are
// reached through the listed nodes, segments and states. The key, effect and buffers stay, so the
// bin can be filled again.
void InstancingBin::Clear()
{
    (void)UpdateConsolidation();
    auto forget = [&](UnorderedListOfNodes& list, bool instanced)
    {
        for (int i = list.Count() - 1; i >= 0; --i)
        {
            ARenderNode* node = list[i];
            // The mapping is asked of the node the item stands for, which
            // the item holds (a plain attachment could outlive its mapping).
            NonInstancingNode* single = AsNonInstancingNode(node);
            ConsolidationMapping* mapping =
                MappingOf(single && single->SourceNode() ? single->SourceNode() : node);
            if (!mapping)
                continue;
            mapping->RemoveBin(this);
            if (auto* item = dynamic_cast<GeometryNode*>(node))
            {
                if (instanced)
                    mapping->RemoveOriginalInstancedItem(item);
                else
                    mapping->RemoveUnconsolidatedItem(item);
            }
        }
    };
    forget(mUnconsolidated, false);
    forget(mInstancedSources, true);
    DetachInstancingNodes(true);
    DetachSegments(mEmptySegments, true);
    if (mPendingStates)
    {
        // States still waiting have no segments yet, but the mappings of their nodes may already
        // name this bin.
        for (int s = 0; s < mPendingStates->Count(); ++s)
        {
            TraversalState* state = (*mPendingStates)[s];
            ARenderNode* node = state ? state->RenderNode() : nullptr;
            if (node && !node->IsCell())
                if (ConsolidationMapping* mapping = MappingOf(node))
                    mapping->RemoveBin(this);
        }
        mPendingStates->Clear();
    }
    mEmptySegments.Clear();
    mInstancedSources.Clear();
    mInstancingNodes.Clear();
    mUnconsolidated.Clear();
    mPendingNodes.Clear();
    mRemovedSources.Clear();
    mPending = false;
}

// Empty segments count as content, because they can still lead to buffer mappings that Clear has
// to detach.
bool InstancingBin::IsEmpty()
{
    return mInstancingNodes.Count() == 0 && mUnconsolidated.Count() == 0 &&
           (!mPendingStates || mPendingStates->Count() == 0) && mInstancedSources.Count() == 0 &&
           mEmptySegments.Count() == 0;
}

// Lighter than Clear: the buffer mappings of the instancing nodes are removed, but the nodes'
// consolidation mappings are not told to forget the bin or its items.
void InstancingBin::MakeEmpty()
{
    // Comes first, as the segments can only be found while the instancing nodes are still listed.
    DetachInstancingNodes(false);
    mRemovedSources.Clear();
    mInstancingNodes.Clear();
    mInstancedSources.Clear();
    mUnconsolidated.Clear();
    if (mPendingStates)
        mPendingStates->Clear();
    mPendingNodes.Clear();
}

// A request for sources goes before all else. Otherwise an override effect decides: one without
// the EffectInstanced parameter gets the items one by one, while one with it, or no override at
// all, gets the instanced meshes.
Objects::IWorldIterator* InstancingBin::GetIterator(const Devices::ADrawContext& dc, bool sourcesOnly)
{
    InstancingBinIterator::EMode mode = InstancingBinIterator::eInstances;
    if (sourcesOnly)
        mode = InstancingBinIterator::eSourceNodes;
    else if (Devices::EffectInstance* override = dc.OverrideEffectInstance())
        mode = override->Parameter(EffectInstancedName()) ? InstancingBinIterator::eInstances
                                                          : InstancingBinIterator::eInstancedItemsOneByOne;
    return new InstancingBinIterator(this, mode);
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
