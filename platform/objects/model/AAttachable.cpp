/*
 * Keeps a small list of keyed attachments per object and guards it with a spin lock packed into
 * the same atomic word as the list's address. The public calls are thin wrappers that pass a kind
 * to Add, Set or Get; these take the lock through Locked, look the key up with Find and work on
 * the block. Add is the one operation that grows the block, and Locked's destructor publishes the
 * replacement. Data leaving the list is copied out under the lock and handed to Drop after the
 * lock is released. The lock is not recursive, so code holding a Locked must not call back into
 * the same object.
 */
#include "platform/objects/model/AAttachable.h"

#include <cassert>
#include <cstddef>
#include <cstring>
#include <thread>

#include "platform/objects/IFixedBlockAllocator.h"
#include "platform/objects/IFixedBlockAllocatorCreator.h"
#include "platform/objects/Memory.h"
#include "platform/objects/model/ObjModel.h"

namespace Vyx::Objects
{
namespace
{
constexpr uintptr_t kLocked = 1;

// Nearly every object that has attachments has one or two (a scene node in a
// world: its notifier list and its consolidation mapping). The block of the
// first two entries comes from a pool, made once for the process; larger
// blocks, and the first when the pool cannot be had, from the default
// allocator.
constexpr int kFirstCapacity = 2;

IFixedBlockAllocator* FirstBlockPool(size_t blockSize)
{
    // The block size of the first call fixes the pool's size for good, so AllocateBlock and
    // FreeBlock must compute it alike. A null result is remembered too: a creator set later is not
    // consulted.
    static IFixedBlockAllocator* const pool =
        ObjModel::mConcurrentFixedBlockAllocatorCreator
            ? ObjModel::mConcurrentFixedBlockAllocatorCreator->Create(HeapManager::mDefaultHeapHandle, blockSize,
                                                                       64, -1)
            : nullptr;
    return pool;
}
} // namespace

AAttachable::Block* AAttachable::AllocateBlock(int capacity)
{
    static_assert(offsetof(Block, entries) == 2 * sizeof(int), "the pool flag shares the capacity's word");
    const size_t size = offsetof(Block, entries) + sizeof(Entry) * size_t(capacity);
    void* memory = nullptr;
    bool pooled = false;
    // Only this exact capacity may use the pool, whose blocks are too small for more entries.
    if (capacity == kFirstCapacity)
        if (IFixedBlockAllocator* pool = FirstBlockPool(size))
            pooled = (memory = pool->Allocate()) != nullptr;
    // Reached for larger capacities, without a pool, or when the pool gives nothing; pooled stays
    // false then, so FreeBlock picks the matching release.
    if (!memory)
        memory = ::operator new(size, ObjModel::mDefaultAllocator);
    if (!memory)
        return nullptr;
    // The lock takes the address's lowest bit.
    assert((reinterpret_cast<uintptr_t>(memory) & kLocked) == 0);
    auto* block = static_cast<Block*>(memory);
    block->count = 0;
    block->capacity = capacity;
    block->pooled = pooled;
    return block;
}

void AAttachable::FreeBlock(Block* block)
{
    if (!block)
        return;
    if (block->pooled)
        FirstBlockPool(offsetof(Block, entries) + sizeof(Entry) * kFirstCapacity)->Free(block);
    else
        VyxDelete(block);
}

class AAttachable::Locked
{
public:
    // Spins until it swaps the unlocked word for the same word with the lock bit set. The weak
    // exchange may fail without contention, which the loop absorbs. Acquire order makes the
    // previous holder's writes to the block visible here.
    explicit Locked(const AAttachable& owner) : mOwner(owner)
    {
        for (int spins = 0;; ++spins)
        {
            uintptr_t word = mOwner.mWord.load(std::memory_order_relaxed);
            if (!(word & kLocked) &&
                mOwner.mWord.compare_exchange_weak(word, word | kLocked, std::memory_order_acquire,
                                                   std::memory_order_relaxed))
            {
                // The expected word had its lock bit clear, so it is the plain block address, or
                // null.
                block = reinterpret_cast<Block*>(word);
                return;
            }
            // After 64 failed tries each further one gives up the time slice, so a waiting thread
            // does not starve the holder.
            if (spins >= 64)
                std::this_thread::yield();
        }
    }
    // One release store both unlocks and publishes the block, including one that Add has put in
    // place of the old; the address has its lowest bit clear, which is what frees the lock.
    ~Locked() { mOwner.mWord.store(reinterpret_cast<uintptr_t>(block), std::memory_order_release); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    int Count() const { return block ? block->count : 0; }

    Block* block = nullptr;

private:
    const AAttachable& mOwner;
};

AAttachable::AAttachable(const AAttachable& other)
{
    CopyFrom(other);
}

AAttachable& AAttachable::operator=(const AAttachable& other)
{
    // Self-assignment would otherwise drop everything and then wait forever on its own lock in
    // CopyFrom.
    if (this != &other)
    {
        RemoveAllAttachments();
        CopyFrom(other);
    }
    return *this;
}

AAttachable::~AAttachable()
{
    RemoveAllAttachments();
    FreeBlock(reinterpret_cast<Block*>(mWord.load(std::memory_order_relaxed) & ~kLocked));
}

void AAttachable::CopyFrom(const AAttachable& other)
{
    // The source stays locked for the whole loop, so its references cannot be released before Add
    // has taken new ones. Add locks the destination, a different object.
    Locked source(other);
    for (int i = 0; i < source.Count(); ++i)
    {
        const Entry& e = source.block->entries[i];
        if (e.kind == eIDelete)
            continue;
        Add(e.key, e.data, e.kind);
    }
}

// The casts from void* are valid only because the typed public methods convert to exactly IDelete*
// or ARefCounted* before storing. Plain data is left untouched.
void AAttachable::Drop(const Entry& entry)
{
    if (!entry.data)
        return;
    if (entry.kind == eIDelete)
        static_cast<IDelete*>(entry.data)->Delete();
    else if (entry.kind == eRefCounted)
        static_cast<ARefCounted*>(entry.data)->ReleaseRef();
}

// Linear search by pointer, which suffices for interned keys. A null key is never found, since Add
// refuses it; a null block counts as empty.
int AAttachable::Find(const Block* block, UString* key)
{
    for (int i = 0, n = block ? block->count : 0; i < n; ++i)
        if (block->entries[i].key == key)
            return i;
    return -1;
}

bool AAttachable::Add(UString* key, void* data, EAttachmentKind kind)
{
    if (!key)
        return false;
    Locked locked(*this);
    if (Find(locked.block, key) >= 0)
        return false;
    const int count = locked.Count();
    if (!locked.block || count == locked.block->capacity)
    {
        // Capacities run 2, 6, 14: with 2 entries held, 2 * 2 + 2 gives 6. If this fails, the old
        // block and its entries remain as they were.
        Block* grown = AllocateBlock(count * 2 + 2);
        if (!grown)
            return false;
        grown->count = count;
        // The entries move bitwise and the old block is freed without Drop, so ownership and
        // reference counts carry over unchanged.
        if (count)
            std::memcpy(grown->entries, locked.block->entries, sizeof(Entry) * size_t(count));
        FreeBlock(locked.block);
        locked.block = grown;
    }
    locked.block->entries[locked.block->count++] = Entry{key, data, kind};
    // Taken only once the entry is stored, so a refused Add leaves the count alone, and still
    // under the lock, so no other thread can remove the entry and release the reference first.
    if (kind == eRefCounted && data)
        static_cast<ARefCounted*>(data)->AddRef();
    return true;
}

bool AAttachable::Set(UString* key, void* data, EAttachmentKind kind)
{
    Entry old{};
    {
        Locked locked(*this);
        const int i = Find(locked.block, key);
        if (i < 0 || !key)
            return false;
        Entry& e = locked.block->entries[i];
        // Without this return, setting the same IDelete data again would make Drop destroy what
        // the entry still holds.
        if (e.kind == kind && e.data == data)
            return true; // setting what is held changes nothing
        if (kind == eRefCounted && data)
            static_cast<ARefCounted*>(data)->AddRef();
        old = e;
        e.data = data;
        e.kind = kind;
    }
    // The old data is given up outside the lock: its destructor may touch
    // this object's attachments.
    Drop(old);
    return true;
}

// A kind mismatch answers null just like an absent key. No reference is added for the caller, so
// the pointer is only as durable as whatever keeps the data alive.
void* AAttachable::Get(UString* key, EAttachmentKind kind) const
{
    Locked locked(*this);
    const int i = Find(locked.block, key);
    if (i < 0 || locked.block->entries[i].kind != kind)
        return nullptr;
    return locked.block->entries[i].data;
}

bool AAttachable::AddAttachment(UString* key, void* data)
{
    return Add(key, data, ePlain);
}
bool AAttachable::SetAttachment(UString* key, void* data)
{
    return Set(key, data, ePlain);
}
void* AAttachable::GetAttachment(UString* key) const
{
    return Get(key, ePlain);
}

bool AAttachable::AddIDeleteAttachment(UString* key, IDelete* data)
{
    return Add(key, data, eIDelete);
}
bool AAttachable::SetIDeleteAttachment(UString* key, IDelete* data)
{
    return Set(key, data, eIDelete);
}
IDelete* AAttachable::GetAttachmentIDeleteData(UString* key) const
{
    return static_cast<IDelete*>(Get(key, eIDelete));
}

bool AAttachable::AddRefCountedAttachment(UString* key, ARefCounted* data)
{
    return Add(key, data, eRefCounted);
}
bool AAttachable::SetRefCountedAttachment(UString* key, ARefCounted* data)
{
    return Set(key, data, eRefCounted);
}
ARefCounted* AAttachable::GetAttachmentRefCountedData(UString* key) const
{
    return static_cast<ARefCounted*>(Get(key, eRefCounted));
}

bool AAttachable::RemoveAttachment(UString* key)
{
    Entry old{};
    {
        Locked locked(*this);
        const int i = Find(locked.block, key);
        if (i < 0 || !key)
            return false;
        Block& b = *locked.block;
        old = b.entries[i];
        // Keep the order of the others.
        for (int k = i + 1; k < b.count; ++k)
            b.entries[k - 1] = b.entries[k];
        --b.count;
    }
    Drop(old);
    return true;
}

// Takes entries from the end, one per lock, so a destructor run by Drop may use this object;
// anything it attaches is removed in a later pass. The emptied block is kept for reuse until the
// object dies.
void AAttachable::RemoveAllAttachments()
{
    for (;;)
    {
        Entry old{};
        {
            Locked locked(*this);
            if (locked.Count() == 0)
                return;
            old = locked.block->entries[--locked.block->count];
        }
        Drop(old);
    }
}

bool AAttachable::HasAttachment(UString* key) const
{
    Locked locked(*this);
    return Find(locked.block, key) >= 0;
}

AAttachable::EAttachmentKind AAttachable::AttachmentKind(UString* key) const
{
    Locked locked(*this);
    const int i = Find(locked.block, key);
    return i < 0 ? eNone : locked.block->entries[i].kind;
}

int AAttachable::AttachmentCount() const
{
    Locked locked(*this);
    return locked.Count();
}
} // namespace Vyx::Objects
