#include "core/changes/ChangePacket.h"

#include "core/changes/DependencyNotifier.h"
#include "core/nodes/ARenderNode.h"
#include "core/nodes/Billboard.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/GroupNode.h"

#include <new>

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

namespace
{
// Applies a set/clear pair of packet bits to one node flag; `setWins` tells
// which of the two bits decides when both are present.
void ApplyFlagPair(ARenderNode& node, unsigned int flags, unsigned int setBit, unsigned int clearBit,
                   unsigned int nodeFlag, bool setWins)
{
    bool set = (flags & setBit) != 0;
    bool clear = (flags & clearBit) != 0;
    if (set && clear)
    {
        node.SetFlags(nodeFlag, setWins);
        return;
    }
    if (set)
        node.SetFlags(nodeFlag, true);
    else if (clear)
        node.SetFlags(nodeFlag, false);
}
} // namespace

// ---------------------------------------------------------------------------
// PendingPackets

PendingPackets::PendingPackets(const PendingPackets& other) : mFirst(other.mFirst.Get())
{
    if (other.mMore)
        mMore = new (std::nothrow)
            Objects::_ListBase<IChangePacket*, Objects::RefCountedLifetime<IChangePacket*>>(*other.mMore);
}

PendingPackets& PendingPackets::operator=(const PendingPackets& other)
{
    if (this == &other)
        return *this;
    mFirst = other.mFirst.Get();
    delete mMore;
    mMore = other.mMore ? new (std::nothrow)
                              Objects::_ListBase<IChangePacket*, Objects::RefCountedLifetime<IChangePacket*>>(
                                  *other.mMore)
                        : nullptr;
    return *this;
}

void PendingPackets::Set(int i, IChangePacket* packet)
{
    if (i == 0)
        mFirst = packet;
    else
        mMore->SetAt(i - 1, packet);
}

bool PendingPackets::Add(IChangePacket* packet)
{
    if (!mFirst.Get())
    {
        mFirst = packet;
        return true;
    }
    if (!mMore)
        mMore = new (std::nothrow)
            Objects::_ListBase<IChangePacket*, Objects::RefCountedLifetime<IChangePacket*>>();
    return mMore && mMore->Add(packet);
}

// ---------------------------------------------------------------------------
// ChangeListHashTable

ChangeListHashTable::Shard::~Shard()
{
    delete[] slots;
}

bool ChangeListHashTable::Shard::Grow()
{
    size_t grownCapacity = capacity ? capacity * 2 : 64;
    Slot* grown = new (std::nothrow) Slot[grownCapacity];
    if (!grown)
        return false;
    for (size_t i = 0; i < capacity; ++i)
    {
        if (!slots[i].key)
            continue;
        size_t at = NodePointerHash::hash(slots[i].key) & (grownCapacity - 1);
        while (grown[at].key)
            at = (at + 1) & (grownCapacity - 1);
        grown[at].key = slots[i].key;
        grown[at].value = slots[i].value;
    }
    delete[] slots;
    slots = grown;
    capacity = grownCapacity;
    return true;
}

PendingPackets* ChangeListHashTable::Shard::FindOrInsert(ARenderNode* node, bool& inserted)
{
    inserted = false;
    if (capacity)
    {
        size_t at = NodePointerHash::hash(node) & (capacity - 1);
        while (slots[at].key)
        {
            if (slots[at].key == node)
                return &slots[at].value;
            at = (at + 1) & (capacity - 1);
        }
    }
    if ((count + 1) * 2 > capacity && !Grow())
        return nullptr;
    size_t at = NodePointerHash::hash(node) & (capacity - 1);
    while (slots[at].key)
        at = (at + 1) & (capacity - 1);
    slots[at].key = node;
    ++count;
    inserted = true;
    return &slots[at].value;
}

void ChangeListHashTable::Shard::Clear()
{
    if (!count)
        return;
    for (size_t i = 0; i < capacity; ++i)
    {
        if (!slots[i].key)
            continue;
        slots[i].key = nullptr;
        slots[i].value.Reset();
    }
    count = 0;
}

void ChangeListHashTable::Shard::CopyFrom(const Shard& other)
{
    Clear();
    for (size_t i = 0; i < other.capacity; ++i)
    {
        if (!other.slots[i].key)
            continue;
        bool inserted = false;
        if (PendingPackets* entry = FindOrInsert(other.slots[i].key, inserted))
            *entry = other.slots[i].value;
    }
}

ChangeListHashTable::ChangeListHashTable(const ChangeListHashTable& other)
{
    for (int i = 0; i < kShards; ++i)
        mShards[i].CopyFrom(other.mShards[i]);
}

ChangeListHashTable& ChangeListHashTable::operator=(const ChangeListHashTable& other)
{
    if (this != &other)
        for (int i = 0; i < kShards; ++i)
            mShards[i].CopyFrom(other.mShards[i]);
    return *this;
}

ChangeListHashTable::~ChangeListHashTable()
{
    Clear();
}

bool ChangeListHashTable::Erase(ARenderNode* node)
{
    Shard& shard = mShards[ShardOf(node)];
    tbb::spin_mutex::scoped_lock lock(shard.mutex);
    if (!shard.capacity)
        return false;
    size_t mask = shard.capacity - 1;
    size_t at = NodePointerHash::hash(node) & mask;
    while (shard.slots[at].key && shard.slots[at].key != node)
        at = (at + 1) & mask;
    if (!shard.slots[at].key)
        return false;
    shard.slots[at].key = nullptr;
    shard.slots[at].value = PendingPackets();
    --shard.count;
    // Close the gap so that later probes still find their entries.
    for (size_t next = (at + 1) & mask; shard.slots[next].key; next = (next + 1) & mask)
    {
        Slot moved;
        moved.key = shard.slots[next].key;
        moved.value = shard.slots[next].value;
        shard.slots[next].key = nullptr;
        shard.slots[next].value = PendingPackets();
        size_t home = NodePointerHash::hash(moved.key) & mask;
        while (shard.slots[home].key)
            home = (home + 1) & mask;
        shard.slots[home].key = moved.key;
        shard.slots[home].value = moved.value;
    }
    return true;
}

void ChangeListHashTable::Clear()
{
    for (Shard& shard : mShards)
    {
        tbb::spin_mutex::scoped_lock lock(shard.mutex);
        shard.Clear();
    }
}

size_t ChangeListHashTable::Size() const
{
    size_t total = 0;
    for (const Shard& shard : mShards)
        total += shard.count;
    return total;
}

// ---------------------------------------------------------------------------
// IChangePacket

UString* IChangePacket::InterfaceID()
{
    static UString* id = Intern(u"IChangePacket");
    return id;
}

void* IChangePacket::GetInterface(UString* id)
{
    if (id == InterfaceID())
        return this;
    return Objects::ARefCounted::GetInterface(id);
}

UString* IChangePacket::ClassName()
{
    return InterfaceID();
}

int IChangePacket::CurObjectCount()
{
    return NetObjectCount();
}

// ---------------------------------------------------------------------------
// ChangePacket

UString* ChangePacket::InterfaceID()
{
    static UString* id = Intern(u"ChangePacket");
    return id;
}

ChangePacket::ChangePacket(ARenderNode* node) : mNode(node) {}

ChangePacket::~ChangePacket()
{
    delete mNewDoubleMatrix;
}

void* ChangePacket::GetInterface(UString* id)
{
    if (id == InterfaceID())
        return this;
    return IChangePacket::GetInterface(id);
}

UString* ChangePacket::ClassName()
{
    return InterfaceID();
}

ARenderNode* ChangePacket::Node()
{
    return mNode.Get();
}

void ChangePacket::NewMatrix(Objects::SharedMatrix* matrix)
{
    mNewMatrix = matrix;
    delete mNewDoubleMatrix;
    mNewDoubleMatrix = nullptr;
    mLocaleStrategy = nullptr;
}

void ChangePacket::NewDoubleMatrix(const mat4<double>& matrix, Objects::ALocaleStrategy* strategy)
{
    if (!mNewDoubleMatrix)
        mNewDoubleMatrix = new (std::nothrow) mat4<double>;
    if (mNewDoubleMatrix)
        *mNewDoubleMatrix = matrix;
    mLocaleStrategy = strategy;
    mNewMatrix = nullptr;
}

void ChangePacket::NewClipPlanes(Objects::XPlaneSet<float>* planes)
{
    mNewClipPlanes = planes;
}

void ChangePacket::NewBillboard(Billboard* billboard)
{
    mNewBillboard = billboard;
}

void ChangePacket::DrawOrderNode(ARenderNode* node)
{
    mDrawOrderNode = node;
}

bool ChangePacket::UpdateNode()
{
    ARenderNode* node = mNode.Get();
    if (!node)
        return false;
    unsigned int flags = mChangeType;
    bool applied = false;

    // 1. World matrix.
    if (flags & ChangeFlag::NewMatrix)
    {
        if (mNewDoubleMatrix)
        {
            node->WorldMatrix(*mNewDoubleMatrix, mLocaleStrategy);
            applied = true;
        }
        else
        {
            Objects::SharedMatrix* current = node->WorldMatrix();
            Objects::SharedMatrix* next = mNewMatrix.Get();
            if (!current)
                applied = next != nullptr;
            else if (!next)
                applied = true;
            else
                applied = !MatrixEquals(*next, node->WorldMatrixWithoutOrigin());
            if (applied)
                node->WorldMatrix(next, true);
        }
    }

    // 2. Local graphic scheme, only when it differs.
    if (flags & ChangeFlag::NewGraphicScheme)
        node->LocalGraphicScheme(mNewLocalGraphicScheme.Get());

    // 3-5, 8, 9. Node flags driven by pairs of packet bits.
    ApplyFlagPair(*node, flags, ChangeFlag::SetHostBit2, ChangeFlag::ClearHostBit2, ItemFlag::HostBit2, true);
    ApplyFlagPair(*node, flags, ChangeFlag::SetNotDrawn, ChangeFlag::ClearNotDrawn, ItemFlag::NotDrawn, true);
    ApplyFlagPair(*node, flags, ChangeFlag::SetSelectionOff, ChangeFlag::ClearSelectionOff,
                  ItemFlag::SelectionOff, false);

    // 7. Clipping planes.
    if (flags & ChangeFlag::NewClipPlanes)
        node->ClippingPlanes(PlaneSetOf(mNewClipPlanes.Get()));

    ApplyFlagPair(*node, flags, ChangeFlag::SetNoCastShadow, ChangeFlag::ClearNoCastShadow,
                  ItemFlag::NoCastShadow, false);
    ApplyFlagPair(*node, flags, ChangeFlag::SetNoReceiveShadow, ChangeFlag::ClearNoReceiveShadow,
                  ItemFlag::NoReceiveShadow, false);

    // 10. Billboard.
    if (flags & ChangeFlag::NewBillboard)
    {
        Billboard* billboard = mNewBillboard.Get();
        node->SetFlags(ItemFlag::Billboard, billboard != nullptr);
        if (!node->SetRefCountedAttachment(Billboard::InterfaceID(), billboard))
            node->AddRefCountedAttachment(Billboard::InterfaceID(), billboard);
    }
    return applied;
}

IChangePacket& ChangePacket::MergeChanges(IChangePacket& laterPacket)
{
    ChangePacket* later = dynamic_cast<ChangePacket*>(&laterPacket);
    if (!later)
        return *this;

    // 1, 2. Add and remove cancel each other.
    if (later->mChangeType & ChangeFlag::Add)
    {
        if (mChangeType & ChangeFlag::Remove)
        {
            mChangeType &= ~ChangeFlag::Remove;
            later->mChangeType &= ~ChangeFlag::Add;
        }
        else
        {
            mChangeType |= ChangeFlag::Add;
        }
    }
    if (later->mChangeType & ChangeFlag::Remove)
    {
        if (mChangeType & ChangeFlag::Add)
        {
            mChangeType = 0;
            later->mChangeType &= ~ChangeFlag::Remove;
        }
        else
        {
            mChangeType |= ChangeFlag::Remove;
        }
    }
    // 3. A removal makes every other change moot.
    if (mChangeType & ChangeFlag::Remove)
        return *this;

    // 4. Exclusive groups: the later packet's choice replaces the earlier one's.
    static const unsigned int kExclusive[] = {0x30, 0x300, 0xC0, 0x80010000};
    for (unsigned int group : kExclusive)
        if (later->mChangeType & group)
            mChangeType &= ~group;
    mChangeType |= later->mChangeType;

    // 5-9. Values.
    if (later->mChangeType & ChangeFlag::NewMatrix)
    {
        if (later->mNewDoubleMatrix)
            NewDoubleMatrix(*later->mNewDoubleMatrix, later->mLocaleStrategy);
        else
            NewMatrix(later->mNewMatrix.Get());
    }
    if (later->mChangeType & ChangeFlag::NewClipPlanes)
        mNewClipPlanes = later->mNewClipPlanes.Get();
    if (later->mChangeType & ChangeFlag::NewGraphicScheme)
        mNewLocalGraphicScheme = later->mNewLocalGraphicScheme.Get();
    if (later->mChangeType & ChangeFlag::NewBillboard)
        mNewBillboard = later->mNewBillboard.Get();
    return *this;
}

// ---------------------------------------------------------------------------
// ItemChangePacket

UString* ItemChangePacket::InterfaceID()
{
    static UString* id = Intern(u"ItemChangePacket");
    return id;
}

ItemChangePacket::ItemChangePacket(GeometryNode* node) : ChangePacket(node) {}

void* ItemChangePacket::GetInterface(UString* id)
{
    if (id == InterfaceID())
        return this;
    return ChangePacket::GetInterface(id);
}

UString* ItemChangePacket::ClassName()
{
    return InterfaceID();
}

GeometryNode* ItemChangePacket::Item() const
{
    return static_cast<GeometryNode*>(mNode.Get());
}

void ItemChangePacket::NewMesh(Devices::IRenderGeom* mesh)
{
    mNewMesh = mesh;
}

void ItemChangePacket::NewEffectInstance(Devices::EffectInstance* effect)
{
    mNewEffectInstance = effect;
}

bool ItemChangePacket::UpdateNode()
{
    bool result = ChangePacket::UpdateNode();
    GeometryNode* node = Item();
    if (!node)
        return result;
    if (mChangeType & ChangeFlag::NewMesh)
    {
        if (mNewMesh.Get())
            node->RenderGeometry(mNewMesh.Get());
        else
            node->SetFlags(ItemFlag::GeometryRealized, false);
        result = true;
    }
    if (mChangeType & ChangeFlag::NewEffect)
    {
        if (mNewEffectInstance.Get())
            node->EffectInst(mNewEffectInstance.Get());
        else
            node->SetFlags(ItemFlag::EffectRealized, false);
    }
    return result;
}

IChangePacket& ItemChangePacket::MergeChanges(IChangePacket& laterPacket)
{
    ChangePacket::MergeChanges(laterPacket);
    if (mChangeType & ChangeFlag::Remove)
        return *this;
    ItemChangePacket* later = dynamic_cast<ItemChangePacket*>(&laterPacket);
    if (!later)
        return *this;
    if (later->mChangeType & ChangeFlag::NewMesh)
    {
        mNewMesh = later->mNewMesh.Get();
        mNewBoundingBox = later->mNewBoundingBox;
    }
    if (later->mChangeType & ChangeFlag::NewEffect)
        mNewEffectInstance = later->mNewEffectInstance.Get();
    return *this;
}

// ---------------------------------------------------------------------------
// GroupChangePacket

GroupChangePacket::GroupChangePacket(BaseGroupNode* group) : ChangePacket(group) {}

GroupChangePacket::~GroupChangePacket()
{
    for (int i = 0; i < mChildrenToAdd.Count(); ++i)
        if (ARenderNode* child = mChildrenToAdd[i])
            child->SetFlags(ItemFlag::InTransition, false);
}

BaseGroupNode* GroupChangePacket::Group()
{
    ARenderNode* node = mNode.Get();
    return node ? static_cast<BaseGroupNode*>(node->GetInterface(BaseGroupNode::InterfaceID())) : nullptr;
}

void GroupChangePacket::UpdateChangeType()
{
    mChangeType &= ~ChangeFlag::ChildrenBits;
    if (mChildrenToAdd.LiveCount() >= 1)
        mChangeType |= ChangeFlag::ChildrenToAdd;
    if (mChildrenToRemove.LiveCount() >= 1)
        mChangeType |= ChangeFlag::ChildrenToRemove;
}

void GroupChangePacket::MoveInto(RenderNodeList& into, RenderNodeList& cancel, ARenderNode* child)
{
    int at = cancel.IndexOf(child);
    if (at >= 0)
    {
        cancel.SoftRemove(at);
        return;
    }
    if (!into.Contains(child))
        into.Add(child);
}

void GroupChangePacket::ChildToAdd(ARenderNode* child)
{
    if (!child)
        return;
    MoveInto(mChildrenToAdd, mChildrenToRemove, child);
    UpdateChangeType();
}

void GroupChangePacket::ChildToRemove(ARenderNode* child)
{
    if (!child)
        return;
    MoveInto(mChildrenToRemove, mChildrenToAdd, child);
    UpdateChangeType();
}

bool GroupChangePacket::UpdateNode()
{
    BaseGroupNode* group = Group();
    if (group)
    {
        Objects::IWorld* world = group->World();
        if (mChangeType & ChangeFlag::ChildrenToAdd)
        {
            mChildrenToAdd.Compress();
            for (int i = 0; i < mChildrenToAdd.Count(); ++i)
            {
                ARenderNode* child = mChildrenToAdd[i];
                if (!child)
                    continue;
                if (NotifierList* list = NotifierList::GetFromNode(child, true))
                {
                    DependencyNotifier* notifier =
                        DependencyNotifier::New(static_cast<Objects::ARefCounted*>(group));
                    if (notifier && !list->Add(notifier))
                        delete notifier;
                }
                child->SetFlags(ItemFlag::InTransition, true);
                if (world)
                {
                    world->Add(child);
                    group->SetFlags(ItemFlag::WorldBoxValid, false);
                }
            }
        }
        if (mChangeType & ChangeFlag::ChildrenToRemove)
        {
            mChildrenToRemove.Compress();
            for (int i = 0; i < mChildrenToRemove.Count(); ++i)
            {
                ARenderNode* child = mChildrenToRemove[i];
                if (!child)
                    continue;
                NotifierList::CompleteForWorld(child, world);
                if (world && world->Remove(child))
                    group->SetFlags(ItemFlag::WorldBoxValid, false);
            }
            mChildrenToRemove.Clear();
        }
    }
    return ChangePacket::UpdateNode();
}

IChangePacket& GroupChangePacket::MergeChanges(IChangePacket& laterPacket)
{
    mChildrenToAdd.Compress();
    mChildrenToRemove.Compress();
    GroupChangePacket* later = dynamic_cast<GroupChangePacket*>(&laterPacket);
    if (later && (later->mChangeType & ChangeFlag::ChildrenToAdd))
    {
        later->mChildrenToAdd.Compress();
        for (int i = 0; i < later->mChildrenToAdd.Count(); ++i)
            if (ARenderNode* child = later->mChildrenToAdd[i])
                MoveInto(mChildrenToAdd, mChildrenToRemove, child);
        UpdateChangeType();
    }
    if (later && (later->mChangeType & ChangeFlag::ChildrenToRemove))
    {
        later->mChildrenToRemove.Compress();
        for (int i = 0; i < later->mChildrenToRemove.Count(); ++i)
            if (ARenderNode* child = later->mChildrenToRemove[i])
                MoveInto(mChildrenToRemove, mChildrenToAdd, child);
        UpdateChangeType();
    }
    return ChangePacket::MergeChanges(laterPacket);
}
} // namespace Graphics
} // namespace Vyx
