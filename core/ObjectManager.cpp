/*
 * Collects changes to render nodes as packets and applies them to the world later, in SyncChanges.
 * Adding, removing and changing a node all end in AddChangePacket, which uses an index by node to
 * fold a new packet into a queued one of the same class where it can. The queue alone decides the
 * order of application. SyncChanges calls the registered callbacks once, then drains the queue,
 * and around each update of a node already in the world it informs either the world itself or the
 * node's notifiers.
 */
#include "core/ObjectManager.h"

#include "core/ARenderNode.h"
#include "core/DependencyNotifier.h"
#include "core/GroupNode.h"

#include <cstring>
#include <new>
#include <typeinfo>

namespace Vyx
{
namespace Graphics
{
namespace
{
bool IsGroup(ARenderNode* node)
{
    // Null counts as no group, so callers need not test first.
    return node && node->GetInterface(BaseGroupNode::InterfaceID()) != nullptr;
}
} // namespace

StandardObjectManager::StandardObjectManager(Objects::IWorld* world)
    : mPacketQueue(new ListOfChangePacket()), mPacketIndex(new ChangeListHashTable()), mWorld(world)
{
}

// The copy starts with an empty queue and index: pending packets stay with the original. The
// callbacks are registered one by one, so that each manager has its own array.
StandardObjectManager::StandardObjectManager(const StandardObjectManager& other)
    : IObjectManager(), mPacketQueue(new ListOfChangePacket()), mPacketIndex(new ChangeListHashTable()),
      mReplaceMode(other.mReplaceMode.load()), mWorld(other.mWorld.Get())
{
    for (int i = 0; i < other.mCallbackCount; ++i)
        RegisterChangedCallback(other.mCallbacks[i].fn, other.mCallbacks[i].context);
}

StandardObjectManager& StandardObjectManager::operator=(const StandardObjectManager& other)
{
    if (this == &other)
        return *this;
    // Only the count is reset; the array is reused and grows if the other list is longer. Packets
    // already queued here stay queued.
    mCallbackCount = 0;
    for (int i = 0; i < other.mCallbackCount; ++i)
        RegisterChangedCallback(other.mCallbacks[i].fn, other.mCallbacks[i].context);
    mReplaceMode.store(other.mReplaceMode.load());
    mWorld = other.mWorld.Get();
    return *this;
}

StandardObjectManager::~StandardObjectManager()
{
    // Packets still waiting are dropped without being applied.
    delete mPacketQueue;
    delete mPacketIndex;
    delete[] mCallbacks;
}

void StandardObjectManager::World(Objects::IWorld* world)
{
    mWorld = world;
}

int StandardObjectManager::ChangePacketCount() const
{
    // The size is only a snapshot while other threads push or pop. It counts queue entries, not
    // nodes: a packet that was replaced in the index is still in the queue, so it and its
    // successor count as 2.
    auto size = mPacketQueue->unsafe_size();
    return size > 0 ? static_cast<int>(size) : 0;
}

void StandardObjectManager::AddNode(ARenderNode* node)
{
    if (!node)
        return;
    IChangePacket* packet = node->NewChangePacket();
    if (!packet)
        return;
    // The type has to be set first, since AddChangePacket reads the flags to choose between
    // merging and replacing.
    packet->ChangeType(ChangeFlag::Add);
    AddChangePacket(packet);
}

void StandardObjectManager::RemoveNode(ARenderNode* node)
{
    if (!node)
        return;
    IChangePacket* packet = node->NewChangePacket();
    if (!packet)
        return;
    packet->ChangeType(ChangeFlag::Remove);
    AddChangePacket(packet);
}

void StandardObjectManager::ChangeNode(IChangePacket* packet)
{
    if (packet)
        AddChangePacket(packet);
}

void StandardObjectManager::AddChangePacket(IChangePacket* packet)
{
    ARenderNode* node = packet->Node();
    // When the packet is merged into another, neither the index nor the queue takes it; this
    // reference keeps it alive until the merge is done.
    RefPtr<IChangePacket> hold(packet);
    unsigned int flags = packet->ChangeType();
    if (flags & ChangeFlag::DrawOrderInsert)
        mReplaceMode.store(1);

    // The accessor keeps the node's entry locked until the function returns, so threads that
    // change the same node take turns and the index and queue are updated together.
    ChangeListHashTable::accessor entry;
    if (mPacketIndex->insert(entry, node))
    {
        entry->second.push_back(RefPtr<IChangePacket>(packet));
        mPacketQueue->push(RefPtr<IChangePacket>(packet));
        return;
    }
    auto& packets = entry->second;
    for (size_t i = 0; i < packets.size(); ++i)
    {
        IChangePacket* queued = packets[i].Get();
        // Packets merge only with their own exact class; a node may have one indexed packet for
        // each class.
        if (!queued || typeid(*queued) != typeid(*packet))
            continue;
        if (mReplaceMode.load() && (flags & ChangeFlag::ReplaceModeTrigger))
        {
            // The new packet takes the old one's place in the index and goes to the end of the
            // queue, while the old one is still applied in its turn. With A queued and B arriving,
            // the queue holds A, B; a merge would leave only A, carrying B's changes at A's
            // earlier position.
            packets[i] = packet;
            mPacketQueue->push(RefPtr<IChangePacket>(packet));
        }
        else
        {
            queued->MergeChanges(*packet);
        }
        return;
    }
    packets.push_back(RefPtr<IChangePacket>(packet));
    mPacketQueue->push(RefPtr<IChangePacket>(packet));
}

void StandardObjectManager::SyncChanges()
{
    RefPtr<IChangePacket> current;
    if (!mPacketQueue->try_pop(current))
    {
        mReplaceMode.store(0);
        return;
    }
    // Runs once per call and before the first packet is applied; with an empty queue the callbacks
    // are not called at all.
    CallChangedCallbacks();
    do
    {
        IChangePacket* packet = current.Get();
        ARenderNode* node = packet ? packet->Node() : nullptr;
        if (node)
        {
            // Removal from the world may drop the last other reference, and the node's flags are
            // still written afterwards.
            RefPtr<ARenderNode> holdNode(node);
            // Erased before the packet is read and applied: a change made from here on starts a
            // new packet, which this same loop picks up, rather than merging into one already
            // being applied.
            mPacketIndex->erase(node);
            unsigned int flags = packet->ChangeType();
            bool group = IsGroup(node);
            // True when the flags have no bit of the mask, which includes flags of 0.
            bool childrenOnly = (flags & ChangeFlag::NotChildrenMask) == 0;
            bool groupChildren = group && childrenOnly;
            node->SetFlags(groupChildren ? ItemFlag::GroupChanging : ItemFlag::InTransition, true);
            // Removal wins over the other flags: such a packet does not update the node.
            if (flags & ChangeFlag::Remove)
            {
                RemoveFromWorld(node);
            }
            else
            {
                // A node that is only now being added is not announced as changing.
                if (!(flags & ChangeFlag::Add))
                    WorldAboutToChange(packet);
                // The mark is lifted just for UpdateNode and set again before WorldChanged, which
                // tests it on groups.
                if (groupChildren)
                    node->SetFlags(ItemFlag::GroupChanging, false);
                packet->UpdateNode();
                if (groupChildren)
                    node->SetFlags(ItemFlag::GroupChanging, true);
                if (flags & ChangeFlag::Add)
                {
                    // The draw order position is known only to a ChangePacket; a packet of another
                    // class gives null here and the node is added without one.
                    ChangePacket* standard =
                        (flags & ChangeFlag::DrawOrderInsert) ? dynamic_cast<ChangePacket*>(packet) : nullptr;
                    if (standard)
                        AddToWorld(node, standard->DrawOrderNode(),
                                   (flags & ChangeFlag::DrawOrderPlacement) != 0);
                    else
                        AddToWorld(node);
                }
                else
                {
                    WorldChanged(packet);
                }
            }
            node->SetFlags(ItemFlag::ApplyingPacket, false);
        }
        current = nullptr;
    } while (mPacketQueue->try_pop(current));
    mReplaceMode.store(0);
}

void StandardObjectManager::AddToWorld(ARenderNode* node, ARenderNode*, bool)
{
    // The order node and placement are not used here, so this adds just as the overload below
    // does. Without a world nothing happens.
    if (Objects::IWorld* world = mWorld.Get())
        world->Add(node);
}

void StandardObjectManager::AddToWorld(ARenderNode* node)
{
    if (Objects::IWorld* world = mWorld.Get())
        world->Add(node);
}

void StandardObjectManager::RemoveFromWorld(ARenderNode* node)
{
    if (Objects::IWorld* world = mWorld.Get())
        world->Remove(node);
}

void StandardObjectManager::WorldAboutToChange(IChangePacket* packet)
{
    ARenderNode* node = packet->Node();
    unsigned int flags = packet->ChangeType();
    Objects::IWorld* world = mWorld.Get();
    // A world without notification support is told directly, and not about groups. With support,
    // or with no world set, the node's own notifiers are told instead.
    if (world && !world->SupportsNotification())
    {
        if (!IsGroup(node))
            world->NodeAboutToChange(node, flags);
        return;
    }
    NotifierList* list = NotifierList::GetFromNode(node, false);
    if (!list)
        return;
    NotifierList::Iterator* it = list->GetIterator();
    if (!it)
        return;
    while (it->MoveNext())
    {
        DependencyNotifier* notifier = it->Current();
        notifier->NodeAboutToChange(node, flags);
        if (notifier->SourceKind() == DependencyNotifier::eGroupNode && flags != 0)
        {
            BaseGroupNode* group = notifier->Group();
            // A group already marked as changing is passed over, so it is not announced again.
            if (group && !group->Test(ItemFlag::GroupChanging))
                DependencyNotifier::GroupAboutToChange(group, flags);
        }
    }
    it->Delete();
}

void StandardObjectManager::WorldChanged(IChangePacket* packet)
{
    ARenderNode* node = packet->Node();
    unsigned int flags = packet->ChangeType();
    Objects::IWorld* world = mWorld.Get();
    if (world && !world->SupportsNotification())
    {
        if (!IsGroup(node))
            world->NodeChanged(node, flags);
        return;
    }
    NotifierList* list = NotifierList::GetFromNode(node, false);
    if (!list)
        return;
    NotifierList::Iterator* it = list->GetIterator();
    if (!it)
        return;
    while (it->MoveNext())
    {
        DependencyNotifier* notifier = it->Current();
        BaseGroupNode* group = notifier->Group();
        // The notification below may release the group, which is tested after it.
        RefPtr<ARenderNode> holdGroup(group);
        notifier->NodeChanged(node, flags);
        if (group && flags != 0 && group->Test(ItemFlag::GroupChanging))
            DependencyNotifier::GroupChanged(group, flags, false);
    }
    it->Delete();
}

bool StandardObjectManager::GrowCallbacks()
{
    // Grows from 0 to 2, 6, 14 and so on when the list is full each time. On failure the old array
    // stays in use.
    int capacity = mCallbackCount * 2 + 2;
    Callback* grown = new (std::nothrow) Callback[capacity];
    if (!grown)
        return false;
    if (mCallbackCount > 0)
        std::memcpy(grown, mCallbacks, sizeof(Callback) * mCallbackCount);
    delete[] mCallbacks;
    mCallbacks = grown;
    mCallbackCapacity = capacity;
    return true;
}

void StandardObjectManager::RegisterChangedCallback(ChangedCallback fn, Objects::IBaseInterface* context)
{
    if (!fn)
        return;
    // The function and context together identify a registration; the same function with another
    // context is a second one.
    for (int i = 0; i < mCallbackCount; ++i)
        if (mCallbacks[i].fn == fn && mCallbacks[i].context == context)
            return;
    if (mCallbackCount >= mCallbackCapacity && !GrowCallbacks())
        return;
    mCallbacks[mCallbackCount++] = {fn, context};
}

bool StandardObjectManager::UnregisterChangedCallback(ChangedCallback fn, Objects::IBaseInterface* context)
{
    for (int i = 0; i < mCallbackCount; ++i)
    {
        if (mCallbacks[i].fn != fn || mCallbacks[i].context != context)
            continue;
        // Closes the gap and keeps the order: removing index 1 of 4 moves the 2 entries behind it.
        // The ranges overlap, hence memmove.
        std::memmove(mCallbacks + i, mCallbacks + i + 1, sizeof(Callback) * (mCallbackCount - i - 1));
        --mCallbackCount;
        return true;
    }
    return false;
}

void StandardObjectManager::CallChangedCallbacks()
{
    // Calls go in order of registration. The count is read on each round, so a callback added by
    // another during the pass is called too.
    for (int i = 0; i < mCallbackCount; ++i)
        mCallbacks[i].fn(mCallbacks[i].context);
}
} // namespace Graphics
} // namespace Vyx
