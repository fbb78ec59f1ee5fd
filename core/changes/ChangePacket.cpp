#include "core/changes/ChangePacket.h"

#include "core/changes/ItemChangePacket.h"
#include "core/nodes/ARenderNode.h"
#include "core/nodes/AttributeCache.h"
#include "core/nodes/ItemFlags.h"
#include "core/nodes/Billboard.h"

#include <tbb/spin_mutex.h>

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
// Blocks of the standard packet sizes are kept for reuse: each thread keeps
// the blocks it frees in a list of its own, without any atomic operation, and
// hands them on in batches through a shared depot under one lock per batch.
// The blocks come from the default allocator; a batch the full depot cannot
// take goes back to it.
struct FreeBlock
{
    FreeBlock* next;
    // In the first block of a batch: the next batch and the batch's length.
    FreeBlock* nextBatch;
    size_t length;
};

constexpr size_t kBatch = 256;
// At most 512 batches wait in a depot (131,072 blocks): enough for the edits of
// a large scene between two syncs, a bound on what is kept beyond that.
constexpr int kMaxDepotBatches = 512;
constexpr size_t kPooledSizes[] = {sizeof(ChangePacket), sizeof(ItemChangePacket)};
constexpr int kClasses = sizeof(kPooledSizes) / sizeof(kPooledSizes[0]);
static_assert(sizeof(ChangePacket) >= sizeof(FreeBlock), "a free block must fit in a packet");

struct Depot
{
    tbb::spin_mutex mutex;
    FreeBlock* batches = nullptr;
    int count = 0;
};
Depot gDepots[kClasses];

void FreeBatch(FreeBlock* block)
{
    while (block)
    {
        FreeBlock* next = block->next;
        Objects::HeapOperators::operator delete(block);
        block = next;
    }
}

void Deposit(int c, FreeBlock* batch, size_t length)
{
    if (!batch)
        return;
    batch->length = length;
    {
        tbb::spin_mutex::scoped_lock lock(gDepots[c].mutex);
        if (gDepots[c].count < kMaxDepotBatches)
        {
            batch->nextBatch = gDepots[c].batches;
            gDepots[c].batches = batch;
            ++gDepots[c].count;
            return;
        }
    }
    FreeBatch(batch);
}

FreeBlock* Withdraw(int c, size_t& length)
{
    tbb::spin_mutex::scoped_lock lock(gDepots[c].mutex);
    FreeBlock* batch = gDepots[c].batches;
    if (!batch)
        return nullptr;
    gDepots[c].batches = batch->nextBatch;
    --gDepots[c].count;
    length = batch->length;
    return batch;
}

// One thread's free blocks per class: the list being filled and at most one
// full batch. A thread that ends hands both to the depot.
struct ThreadBlocks
{
    struct Lists
    {
        FreeBlock* current = nullptr;
        size_t count = 0;
        FreeBlock* full = nullptr;
    };
    Lists lists[kClasses];
    // Set once the thread's lists were handed on: blocks freed later in the
    // thread's end go straight back to the default allocator.
    bool ended = false;
    ~ThreadBlocks()
    {
        ended = true;
        for (int c = 0; c < kClasses; ++c)
        {
            Deposit(c, lists[c].current, lists[c].count);
            Deposit(c, lists[c].full, kBatch);
        }
    }
};
thread_local ThreadBlocks tBlocks;

int ClassOf(size_t size)
{
    for (int c = 0; c < kClasses; ++c)
        if (kPooledSizes[c] == size)
            return c;
    return -1;
}
} // namespace

void* ChangePacket::operator new(size_t size) noexcept
{
    const int c = ClassOf(size);
    if (c < 0 || tBlocks.ended)
        return Objects::HeapOperators::operator new(size);
    ThreadBlocks::Lists& lists = tBlocks.lists[c];
    if (!lists.current)
    {
        if (lists.full)
        {
            lists.current = lists.full;
            lists.count = kBatch;
            lists.full = nullptr;
        }
        else
        {
            lists.current = Withdraw(c, lists.count);
        }
    }
    if (FreeBlock* block = lists.current)
    {
        lists.current = block->next;
        --lists.count;
        return block;
    }
    return Objects::HeapOperators::operator new(size);
}

void ChangePacket::operator delete(void* block, size_t size) noexcept
{
    if (!block)
        return;
    const int c = ClassOf(size);
    if (c < 0 || tBlocks.ended)
    {
        Objects::HeapOperators::operator delete(block);
        return;
    }
    ThreadBlocks::Lists& lists = tBlocks.lists[c];
    FreeBlock* freed = static_cast<FreeBlock*>(block);
    freed->next = lists.current;
    lists.current = freed;
    if (++lists.count < kBatch)
        return;
    Deposit(c, lists.full, kBatch);
    lists.full = lists.current;
    lists.current = nullptr;
    lists.count = 0;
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

void ChangePacket::NewStyleGraph(StyleGraph* graph)
{
    mNewStyleGraph = graph;
}

void ChangePacket::ChangedFragment(StyleFragment* fragment)
{
    mChangedFragment = fragment;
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
        // Stylized results were made for the old placement.
        if (applied && node->Test(ItemFlag::HasStyle))
            if (AttributeLODList* list = node->Attributes())
                list->InvalidateAllStylizedData(node->Style());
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

    // 6. Style graph: the stale data first (one fragment's, or all of the
    // graph being replaced), then the new graph.
    if (flags & ChangeFlag::NewStyle)
    {
        if (AttributeLODList* list = node->Attributes())
        {
            if (StyleFragment* fragment = mChangedFragment.Get())
                list->InvalidateStyleFragment(fragment);
            else
                list->InvalidateAllStylizedData(node->Style());
        }
        node->Style(mNewStyleGraph.Get());
    }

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
    if (later->mChangeType & ChangeFlag::NewStyle)
    {
        mNewStyleGraph = later->mNewStyleGraph.Get();
        if (mChangedFragment.Get() != later->mChangedFragment.Get())
            mChangedFragment = nullptr; // two different fragments: all stylized data goes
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
