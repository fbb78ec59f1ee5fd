#include "core/changes/ChangePacket.h"

#include "core/changes/ItemChangePacket.h"
#include "core/nodes/ARenderNode.h"
#include "core/nodes/Billboard.h"
#include "foundation/PooledAllocation.h"

#include <atomic>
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
// One pool per pooled packet size. A block goes back to the pool of its size
// (the deleting destructor passes the size of the packet's own class); a
// block taken from the default allocator while no pool could be made may end
// up in a pool too, which is harmless since it has the pool's block size.
struct PacketPool
{
    size_t size;
    std::atomic<Objects::IFixedBlockAllocator*> pool{nullptr};
    std::atomic<int> generation{-1};
};

constexpr int kPacketsPerChunk = 256;
PacketPool gPacketPools[] = {{sizeof(ChangePacket)}, {sizeof(ItemChangePacket)}};

PacketPool* PoolFor(size_t size)
{
    for (PacketPool& pool : gPacketPools)
        if (pool.size == size)
            return &pool;
    return nullptr;
}
} // namespace

void* ChangePacket::operator new(size_t size) noexcept
{
    if (PacketPool* pool = PoolFor(size))
        if (void* block = Objects::PoolAllocate(pool->pool, pool->generation, size, kPacketsPerChunk))
            return block;
    return Objects::HeapOperators::operator new(size);
}

void ChangePacket::operator delete(void* block, size_t size) noexcept
{
    if (!block)
        return;
    if (PacketPool* pool = PoolFor(size))
    {
        if (Objects::IFixedBlockAllocator* allocator = pool->pool.load(std::memory_order_acquire))
        {
            allocator->Free(block);
            return;
        }
    }
    Objects::HeapOperators::operator delete(block);
}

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
    // The shadow pairs belong here too: otherwise an earlier "clear" would
    // survive a later "set" and, since clear wins in the update, undo it.
    static const unsigned int kExclusive[] = {0x30,
                                              0x300,
                                              0xC0,
                                              0x80010000,
                                              ChangeFlag::ClearNoCastShadow | ChangeFlag::SetNoCastShadow,
                                              ChangeFlag::ClearNoReceiveShadow |
                                                  ChangeFlag::SetNoReceiveShadow};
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
} // namespace Graphics
} // namespace Vyx
