/*
 * Carries what a traversal knows at one node (values, matrix, scheme, stage set, path, render
 * items, client states) and applies it to a draw context. States come from TraversalStatePool, are
 * filled from a template, a parent or another state, and go back through Delete, which scrubs them
 * first. Client chains are sorted by state index, so MirrorChain can match two of them in one
 * pass; records no longer needed stay linked but inactive for reuse. Activate puts the state
 * itself into the context, ActivateItem one of its render items. The template and the index list
 * are shared by the whole process.
 */
#include "core/states/TraversalState.h"

#include "platform/devices/selection/NodeState.h"

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalStatePool.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"

#include <mutex>
#include <new>

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

std::atomic<TraversalState*> TraversalState::msNewInstance{nullptr};
// A class name's index is its position here plus one. IndexOf only appends, so an index once given
// out stays valid; removing or reordering names would upset the order of existing chains.
TraversalState::StateIndices TraversalState::mIndices;
bool TraversalState::mUseConcurrentTraversalStatePool = true;

namespace
{
UString* BaseDataName()
{
    static UString* id = Objects::Intern(u"BaseData");
    return id;
}

// Null for a null or unregistered name, for an entry without a prototype, and for a prototype that
// is no client state. The result is the registry's own object: callers link what its Acquire
// returns into a chain, not the prototype.
ClientTraversalState* PrototypeOf(UString* name)
{
    if (!name)
        return nullptr;
    const Objects::ClassFactoryEntry* entry = Objects::ObjModel::Factory()->Find(name);
    if (!entry || !entry->prototype)
        return nullptr;
    return dynamic_cast<ClientTraversalState*>(entry->prototype);
}
} // namespace

// ---------------------------------------------------------------------------
// Construction and pooling

namespace
{
// Most states hold no matrix, scheme or stage set of their own when they are
// given back: an empty holder is left as it is instead of being exchanged.
template <class T> inline void DropHeld(Objects::AutoPtr<T>& holder)
{
    if (holder.Get())
        holder = nullptr;
}
} // namespace

TraversalState::TraversalState()
{
    mValues.mInputType = BaseDataName();
}

TraversalState::~TraversalState()
{
    delete mExtraColor;
    mExtraColor = nullptr;
    mPath = nullptr;
    mLocalShaderStageSet = nullptr;
    mLocalGraphicScheme = nullptr;
    mHolds = 0;
    mClients = nullptr; // deletes the chain
    mRenderItems.Clear();
    mWorldMatrix = nullptr;
    SyncObject(nullptr);
}

TraversalState* TraversalState::Construct()
{
    return new TraversalState();
}

void TraversalState::Destroy(TraversalState* state)
{
    delete state;
}

TraversalState* TraversalState::NewInstance()
{
    TraversalState* instance = msNewInstance.load(std::memory_order_acquire);
    if (instance)
        return instance;
    TraversalState* made = Construct();
    if (!made)
        return nullptr;
    // Of threads that make the template at the same time, the first to store
    // its own wins; the others give theirs back and use the winner's.
    if (msNewInstance.compare_exchange_strong(instance, made, std::memory_order_acq_rel))
        return made;
    Destroy(made);
    // The failed exchange has loaded the winner's pointer into instance. The strong form does not
    // fail spuriously, so it is not null here.
    return instance;
}

// The exchange hands the template to one caller alone, so it is destroyed once. Pointers that
// NewInstance returned earlier must no longer be in use; a later NewInstance makes a new template.
void TraversalState::Release()
{
    TraversalState* instance = msNewInstance.exchange(nullptr, std::memory_order_acq_rel);
    if (instance)
        Destroy(instance);
}

bool TraversalState::UseConcurrentTraversalStatePool()
{
    return mUseConcurrentTraversalStatePool;
}

void TraversalState::UseConcurrentTraversalStatePool(bool on, unsigned int count)
{
    mUseConcurrentTraversalStatePool = on;
    // Set whether the pool is being turned on or off. The halving is an integer division: a count
    // of 64 gives 32, a count of 5 gives 2.
    TraversalStatePool::Instance().Threshold(static_cast<int>(count / 2));
}

void TraversalState::Scrub()
{
    mRenderItems.Clear(); // keeps its storage for the state's next node
    // The bits in mHolds stand in for a look at each holder, so a holder filled without its bit
    // would keep its reference while the state lies in the pool. The extra colour alone does not
    // count: its storage stays with the state.
    if (mHolds & ~kHoldsColor) [[unlikely]]
        DropHeldObjects();
    ClearStateObjects();
}

void TraversalState::Delete()
{
    // Scrubbing comes first because a released state may be handed out again at once; nothing here
    // may touch it after that.
    Scrub();
    if (TraversalStatePool::Exists())
        TraversalStatePool::Release(this);
    else
        Destroy(this);
}

// ---------------------------------------------------------------------------
// Creation and copying

TraversalState* TraversalState::NewTraversalState(Objects::_ListBase<UString*>* clientStates)
{
    TraversalState* model = NewInstance();
    TraversalState* state = TraversalStatePool::Acquire();
    if (!model || !state)
    {
        if (state)
            state->Delete();
        return nullptr;
    }
    state->ResetState(model);
    if (!clientStates)
        return state;
    for (int i = 0; i < clientStates->Count(); ++i)
    {
        ClientTraversalState* prototype = PrototypeOf((*clientStates)[i]);
        // One name without a usable prototype fails the whole call, so a caller never gets a state
        // that lacks a client state it asked for.
        if (!prototype)
        {
            state->Delete();
            return nullptr;
        }
        prototype->AssignIndex();
        ClientTraversalState* client = state->FindOrAddState(prototype);
        if (!client)
        {
            state->Delete();
            return nullptr;
        }
        // A name listed twice finds its record active the second time, and the record is left
        // alone.
        if (!client->IsActive())
        {
            client->Reset(prototype);
            client->IsActive(true);
        }
    }
    return state;
}

TraversalState* TraversalState::NewTraversalState(TraversalState* parent)
{
    TraversalState* state = TraversalStatePool::Acquire();
    if (!state)
        return nullptr;
    if (parent)
        state->Reset(parent);
    return state;
}

Objects::IClone* TraversalState::Clone()
{
    TraversalState* state = TraversalStatePool::Acquire();
    if (state && !state->CopyFrom(this))
    {
        // Out of memory part of the way: no half copy is handed out.
        TraversalStatePool::Release(state);
        return nullptr;
    }
    return state;
}

// False can mean two things. When the reserve fails nothing has changed yet; when MirrorChain
// fails the values and items are already copied and some client states are missing, so the caller
// has to give the state up, as Clone does.
bool TraversalState::CopyFrom(TraversalState* source)
{
    if (!mRenderItems.Reserve(source->mRenderItems.Count()))
        return false;
    ResetState(source);
    for (int i = 0; i < source->mRenderItems.Count(); ++i)
        mRenderItems.Add(source->mRenderItems[i]);
    return MirrorChain(source->mClients.Get(), mClients, eCopy, 0);
}

void TraversalState::Reset(TraversalState* parent)
{
    ResetState(parent);
    ResetClient(parent);
}

TraversalState* TraversalState::CreateItemState(int item)
{
    if (item < 0 || item >= mRenderItems.Count())
        return nullptr;
    TraversalState* state = TraversalStatePool::Acquire();
    if (state && !state->CopyItem(this, item))
    {
        TraversalStatePool::Release(state);
        return nullptr;
    }
    return state;
}

// The index is not checked here; CreateItemState has done so. It is also handed to each active
// client state of the source, which may hold data per item and can then copy that item's share
// alone.
bool TraversalState::CopyItem(TraversalState* source, int item)
{
    if (!mRenderItems.Reserve(1))
        return false;
    ResetState(source);
    mRenderItems.Add(source->mRenderItems[item]);
    return MirrorChain(source->mClients.Get(), mClients, eCopyItem, item);
}

// The last item fills the gap, so the order is not kept: taking index 1 from A, B, C, D leaves A,
// D, C. A loop that extracts while counting up has to look at the same index again. If the new
// state cannot be made, the list stays as it was.
TraversalState* TraversalState::ExtractItem(int item)
{
    TraversalState* state = CreateItemState(item);
    if (!state)
        return nullptr;
    int last = mRenderItems.Count() - 1;
    if (item != last)
        mRenderItems.SetAt(item, mRenderItems[last]);
    mRenderItems.RemoveAt(last);
    return state;
}

// Takes the first entry that is this very item; a null item matches nothing, even if the list
// holds a null.
TraversalState* TraversalState::ExtractItem(Devices::IRenderItem* item)
{
    for (int i = 0; item && i < mRenderItems.Count(); ++i)
        if (mRenderItems[i] == item)
            return ExtractItem(i);
    return nullptr;
}

TraversalState::TraversalState(const TraversalState& other)
    : IClone(), IDelete(), NetObjectCountImpl<TraversalState>(other)
{
    // Set ahead of the assignment, which returns before ResetState when it runs out of memory;
    // even a failed copy then has an input type.
    mValues.mInputType = other.mValues.mInputType;
    *this = other;
}

// Changes its source in spite of the const: the client chain is moved, not mirrored as in
// CopyFrom, and the source is left without it. As no result can tell of a failure, mCopyFailed
// does.
TraversalState& TraversalState::operator=(const TraversalState& other)
{
    if (this == &other)
        return *this;
    // Room for the items first, so that a copy that runs out of memory
    // leaves the state as it was.
    mCopyFailed = !mRenderItems.Reserve(other.mRenderItems.Count());
    if (mCopyFailed)
        return *this;
    ResetState(const_cast<TraversalState*>(&other));
    for (int i = 0; i < other.mRenderItems.Count(); ++i)
        mRenderItems.Add(other.mRenderItems[i]);
    // The copy takes over the source's client states.
    TraversalState& source = const_cast<TraversalState&>(other);
    mClients = std::move(source.mClients);
    return *this;
}

namespace
{
// A state passes from node to node holding the same matrix, scheme and stage
// set as its parent most of the time: the holder is only exchanged (an
// interlocked write and two reference-count changes) when the object differs.
template <class T> inline void AssignIfChanged(Objects::AutoPtr<T>& holder, T* value)
{
    if (holder.Get() != value)
        holder = value;
}
} // namespace

// The bits in holds name the groups to bring into line with the parent; a group whose bit is
// missing is not looked at, even where the two states differ. A null in the parent is copied like
// any other value and empties the holder here.
void TraversalState::CopyHolders(TraversalState* parent, unsigned holds)
{
    if (holds & kHoldsSync)
        SyncObject(parent->mSyncObject);
    // Below an original group of a pass with occurrence paths both hold the
    // same path: nothing is copied then.
    if (const unsigned held = holds & kHoldsObjects)
        if (held != kHoldsPath || mPath.Get() != parent->mPath.Get())
            CopyHeld(parent);
    if (holds & kHoldsColor)
        ExtraColorAndAlpha(parent->mExtraColor);
    if (holds & kHoldsMatrix)
    {
        AssignIfChanged(mWorldMatrix, parent->mWorldMatrix.Get());
        Holds(kHoldsMatrix, mWorldMatrix.Get());
    }
}

void TraversalState::CopyHeld(TraversalState* parent)
{
    AssignIfChanged(mLocalGraphicScheme, parent->mLocalGraphicScheme.Get());
    AssignIfChanged(mLocalShaderStageSet, parent->mLocalShaderStageSet.Get());
    AssignIfChanged(mPath, parent->mPath.Get());
    // Scheme, stage set and path now equal the parent's, so their bits can be taken over as they
    // are. The bits for sync object, colour and matrix are this state's own and stay.
    mHolds = static_cast<unsigned char>((mHolds & ~kHoldsObjects) | (parent->mHolds & kHoldsObjects));
}

void TraversalState::DropHeldObjects()
{
    DropHeld(mWorldMatrix);
    DropHeld(mLocalGraphicScheme);
    DropHeld(mLocalShaderStageSet);
    DropHeld(mPath);
    SyncObject(nullptr);
    // The colour is not dropped here, so its bit must survive along with its storage.
    mHolds &= kHoldsColor;
}

void TraversalState::ExchangeSyncObject(Objects::ITraversalSyncObject* sync)
{
    // The new object is acquired before the old one is released: if both are the same, its last
    // reference is not lost in between.
    if (sync)
        SyncAcquire(sync);
    Objects::ITraversalSyncObject* old = mSyncObject;
    mSyncObject = sync;
    Holds(kHoldsSync, sync);
    if (old)
        SyncRelease(old);
}

// Copies the value into storage that this state owns, allocated once and reused until a null
// colour deletes it. If the allocation fails the state simply has no extra colour. Passing the
// state's own colour is allowed and changes nothing.
void TraversalState::SetExtraColor(const vec4<float>* color)
{
    if (!color)
    {
        delete mExtraColor;
        mExtraColor = nullptr;
    }
    else
    {
        if (!mExtraColor)
            mExtraColor = new (std::nothrow) vec4<float>;
        if (mExtraColor && mExtraColor != color)
            *mExtraColor = *color;
    }
    Holds(kHoldsColor, mExtraColor);
}

// ---------------------------------------------------------------------------
// Client states

unsigned short TraversalState::IndexOf(UString* className)
{
    // Client states of a new class may be attached by several traversal threads at
    // once: the shared index list is read and grown under one lock.
    static std::mutex indexLock;
    std::lock_guard<std::mutex> guard(indexLock);
    int at = mIndices.IndexOf(className);
    if (at >= 0)
        return static_cast<unsigned short>(at + 1);
    // Zero is also the index of a client state that has none yet, so after a failed Add the next
    // AssignIndex tries again.
    if (!mIndices.Add(className))
        return 0;
    return static_cast<unsigned short>(mIndices.Count());
}

// Makes destination hold the active records of source, walking both sorted chains once. Say source
// has 2 and 5 active and destination has 1, 2 and 4: record 1 is passed and cleared, 2 is refilled
// in place, 4 is passed and cleared, and a new 5 is linked behind it. The chain is then 1, 2, 4, 5
// with 2 and 5 active. The mode chooses how a matched record is filled. An empty source leaves the
// destination with no active record.
bool TraversalState::MirrorChain(ClientTraversalState* source, ClientLink& destination, EMerge mode, int item)
{
    bool whole = true;
    ClientLink* cursor = &destination;
    for (ClientTraversalState* parent = source; parent; parent = parent->Next())
    {
        if (!parent->IsActive())
            continue;
        while (cursor->Get() && cursor->Get()->StateIndex() < parent->StateIndex())
        {
            ClientTraversalState* passed = cursor->Get();
            if (passed->IsActive())
            {
                passed->Clear();
                passed->IsActive(false);
            }
            cursor = &passed->NextLink();
        }
        ClientTraversalState* match = cursor->Get();
        if (!match || match->StateIndex() != parent->StateIndex())
        {
            match = parent->Acquire();
            if (!match)
            {
                whole = false;
                // The cursor stays where it is, so the chain remains sorted and the later records
                // are still mirrored; the false result reports the gap.
                continue;
            }
            match->StateIndex(parent->StateIndex());
            // The cursor now holds nothing or a record with a greater index, which is what Link
            // asks for, so it does not refuse. Inserting keeps the rest of the chain behind the
            // new record.
            match->Link(*cursor, true);
        }
        switch (mode)
        {
        case eReset:
            match->Reset(parent);
            break;
        case eCopy:
            match->CopyFrom(parent);
            break;
        case eCopyItem:
            match->CopyItemState(parent, item);
            break;
        }
        match->IsActive(true);
        cursor = &match->NextLink();
    }
    // Whatever follows the last matched record has no counterpart in the source.
    for (ClientTraversalState* rest = cursor->Get(); rest; rest = rest->Next())
    {
        if (rest->IsActive())
        {
            rest->Clear();
            rest->IsActive(false);
        }
    }
    return whole;
}

// The prototype needs its index before the call, as the search and the insertion go by it. The
// record found may be inactive and hold nothing useful: callers fill it and set it active. Null
// means that Acquire gave nothing.
ClientTraversalState* TraversalState::FindOrAddState(ClientTraversalState* prototype)
{
    ClientLink* link = &mClients;
    while (link->Get() && link->Get()->StateIndex() < prototype->StateIndex())
        link = &link->Get()->NextLink();
    if (link->Get() && link->Get()->StateIndex() == prototype->StateIndex())
        return link->Get();
    ClientTraversalState* made = prototype->Acquire();
    if (!made)
        return nullptr;
    made->StateIndex(prototype->StateIndex());
    made->Link(*link, true);
    return made;
}

// Attaching by name leaves a record that is already active untouched, with the data it has
// gathered.
ClientTraversalState* TraversalState::Attach(UString* className)
{
    ClientTraversalState* prototype = PrototypeOf(className);
    if (!prototype)
        return nullptr;
    prototype->AssignIndex();
    ClientTraversalState* client = FindOrAddState(prototype);
    if (!client || client->IsActive())
        return client;
    client->Reset(prototype);
    client->IsActive(true);
    return client;
}

// Attaching a given prototype resets the record even when it is active, so what it held gives way
// to the prototype's data.
ClientTraversalState* TraversalState::Attach(ClientTraversalState* prototype)
{
    if (!prototype)
        return nullptr;
    prototype->AssignIndex();
    ClientTraversalState* client = FindOrAddState(prototype);
    if (!client)
        return nullptr;
    client->Reset(prototype);
    client->IsActive(true);
    return client;
}

// Names are interned, so comparing pointers is enough. An inactive record counts as absent,
// although it is still linked.
ClientTraversalState* TraversalState::ClientState(UString* className) const
{
    for (ClientTraversalState* client = mClients.Get(); client; client = client->Next())
        if (client->ClassName() == className)
            return client->IsActive() ? client : nullptr;
    return nullptr;
}

void TraversalState::FindSelectionState() const
{
    static UString* const name = Objects::Intern(u"Vyx::Graphics::SelectionState");
    SelectionCache& c = mSelection;
    // The chain's head and the change count are stored with the answer, so that a later use can
    // tell whether it still holds. They are stored when nothing is found, too, which makes a miss
    // as reusable as a hit.
    c.head = mClients.Get();
    c.changes = ClientTraversalState::ChainChanges();
    c.client = nullptr;
    c.record = nullptr;
    // The first client state of that name, active or not: whether it is
    // active is asked at each use.
    for (ClientTraversalState* client = mClients.Get(); client; client = client->Next())
        if (client->ClassName() == name)
        {
            c.client = client;
            c.record =
                static_cast<Devices::NodeState*>(client->GetInterface(Devices::NodeState::InterfaceID()));
            return;
        }
}

// The iterator is a new object for the caller to delete. It starts before the first record, so
// MoveNext or Next comes before Current, and it must not outlive the chain it points into.
ClientStateIterator* TraversalState::GetClientStates()
{
    return new ClientStateIterator(mClients.Get());
}

bool TraversalState::CopyClientStates(ClientLink& destination)
{
    return MirrorChain(mClients.Get(), destination, eCopy, 0);
}

bool TraversalState::CopyItemStates(ClientLink& destination, int item)
{
    return MirrorChain(mClients.Get(), destination, eCopyItem, item);
}

// Works the other way from MirrorChain: records of this state that the source chain lacks stay
// active. A record that cannot be made is skipped without a report.
void TraversalState::Merge(Devices::ADrawContext& dc, TraversalState& other, ClientTraversalState& first)
{
    for (ClientTraversalState* source = &first; source; source = source->Next())
    {
        if (!source->IsActive())
            continue;
        source->AssignIndex();
        ClientTraversalState* client = FindOrAddState(source);
        if (!client)
            continue;
        client->Merge(dc, other, *source);
        client->IsActive(true);
    }
}

// The records stay linked, so that the next node using this state finds them in FindOrAddState or
// MirrorChain without acquiring new ones.
void TraversalState::ClearStateObjects()
{
    for (ClientTraversalState* client = mClients.Get(); client; client = client->Next())
    {
        if (client->IsActive())
        {
            client->Clear();
            client->IsActive(false);
        }
    }
}

// ---------------------------------------------------------------------------
// Drawing support

ARenderNode* TraversalState::LookUpRenderNode() const
{
    ARenderNode* node = nullptr;
    // A spatial node with a spatial cell is not taken for a render node; the answer is then null.
    if (mValues.mSpatialNode && !mValues.mSpatialNode->SpatialCell())
        node = static_cast<ARenderNode*>(mValues.mSpatialNode->GetInterface(ARenderNode::InterfaceID()));
    mValues.mRenderNode = node;
    // Set for a null answer as well, so that a state without a render node is known as such.
    mValues.mRenderNodeKnown = true;
    return node;
}

// The result may be the item's matrix, the state's, a newly made product or null. Callers that are
// done with it pass it to DiscardShared, and none may write to it. For example, an item moved by 2
// along x under a state moved by 3 gets a new matrix moving by 5.
Objects::SharedMatrix* TraversalState::GetItemMatrix(Devices::IRenderItem& item)
{
    Objects::SharedMatrix* own = item.WorldMatrix();
    if (item.IgnoreParentTransform())
        return own;
    // An item without a matrix of its own draws with the state's, whatever
    // the node's is.
    if (!own)
        return mWorldMatrix.Get();
    ARenderNode* node = RenderNode();
    Objects::SharedMatrix* nodeMatrix = node ? node->WorldMatrix() : nullptr;
    Objects::SharedMatrix* state = mWorldMatrix.Get();
    // An item that shares the node's matrix object is placed by the state's matrix alone;
    // multiplying would apply the node's matrix on top of it. The test is on identity, so an equal
    // matrix in another object is still multiplied.
    if (own == nodeMatrix)
        return state;
    if (!state)
        return own;
    if (!own)
        return state;
    return NewSharedMatrix(MultiplyDev(own->Matrix(), state->Matrix()));
}

Objects::SharedMatrix* TraversalState::GetItemMatrix(Devices::IRenderItem& item, Objects::ALocale* locale)
{
    Objects::SharedMatrix* matrix = GetItemMatrix(item);
    // In the state's own locale the matrix is passed through, null included. In another locale a
    // missing matrix is replaced by a default one, since the change of locale has to be worked out
    // even then.
    if (locale == mValues.mWorldLocale)
        return matrix;
    Objects::ADevMatrix base = matrix ? matrix->Matrix() : Objects::ADevMatrix();
    Objects::ADevMatrix moved =
        Objects::ALocaleStrategy::CalculateTransform(base, mValues.mWorldLocale, locale);
    // Shared matrices are never changed in place: the result is a new one.
    DiscardShared(matrix);
    return NewSharedMatrix(moved);
}

void TraversalState::Activate(Devices::ADrawContext& dc)
{
    dc.GeometryLOD(static_cast<float>(mValues.mGeomLOD));
    dc.TextureLOD(static_cast<float>(mValues.mTextureLOD));
    dc.ShaderLOD(static_cast<float>(mValues.mShaderLOD));
    dc.DepthPriority(static_cast<float>(mValues.mDepthPriority));
    // The context holds its scheme and stage set by reference: they are only
    // exchanged when they differ. The state's own are read directly (no class
    // derives from TraversalState), as this runs for every drawn node.
    if (Devices::GraphicScheme* scheme = mLocalGraphicScheme.Get(); scheme != dc.LocalGraphicScheme())
        dc.LocalGraphicScheme(scheme);
    if (Devices::ShaderStageSet* stages = mLocalShaderStageSet.Get(); stages != dc.LocalShaderStageSet())
        dc.LocalShaderStageSet(stages);
    // Asked for after the local scheme is exchanged, so that the shadow flag is compared with and
    // written to the scheme now active.
    if (Devices::GraphicScheme* active = dc.ActiveGraphicScheme())
        if (active->ReceiveShadow() != mValues.mReceiveShadow)
            active->ReceiveShadow(mValues.mReceiveShadow);
    // Without an extra colour the context is not told anything and keeps the one it has.
    if (mExtraColor)
        dc.ExtraColorAndAlpha(*mExtraColor);
    dc.LineWeight(mValues.mLineWeight);
    for (ClientTraversalState* client = mClients.Get(); client; client = client->Next())
        if (client->IsActive())
            client->Activate(dc);
}

void TraversalState::ActivateItem(Devices::ADrawContext& dc, int index)
{
    // An index out of range or an empty entry leaves the context as it was, client states
    // included.
    if (index < 0 || index >= mRenderItems.Count())
        return;
    Devices::IRenderItem* item = mRenderItems[index];
    if (!item)
        return;
    dc.ActiveItem(item);
    Objects::SharedMatrix* matrix = GetItemMatrix(*item);
    dc.WorldMatrix(matrix);
    // The matrix may have been made just for this call, so it is given up once the context has
    // been handed it.
    DiscardShared(matrix);
    for (ClientTraversalState* client = mClients.Get(); client; client = client->Next())
        if (client->IsActive())
            client->ActivateItem(dc, index);
}
} // namespace Graphics
} // namespace Vyx
