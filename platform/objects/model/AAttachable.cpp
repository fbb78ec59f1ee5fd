#include "platform/objects/model/AAttachable.h"

#include <cstring>
#include <mutex>

#include "platform/objects/IFixedBlockAllocator.h"
#include "platform/objects/IFixedBlockAllocatorCreator.h"
#include "platform/objects/Memory.h"
#include "platform/objects/model/ObjModel.h"

namespace Vyx::Objects
{
namespace
{
// Nearly every object that has attachments has one or two (a scene node in a
// world: its notifier list and its consolidation mapping). The storage of the
// first two entries comes from a pool, made once for the process; larger
// storage, and the first when the pool cannot be had, from the default
// allocator.
constexpr int kFirstCapacity = 2;

IFixedBlockAllocator* FirstEntriesPool(size_t blockSize)
{
    static IFixedBlockAllocator* const pool =
        ObjModel::mConcurrentFixedBlockAllocatorCreator
            ? ObjModel::mConcurrentFixedBlockAllocatorCreator->Create(HeapManager::mDefaultHeapHandle, blockSize,
                                                                       64, -1)
            : nullptr;
    return pool;
}
} // namespace

void* AAttachable::AllocateEntries(int capacity, bool& pooled)
{
    pooled = false;
    if (capacity == kFirstCapacity)
        if (IFixedBlockAllocator* pool = FirstEntriesPool(sizeof(Entry) * kFirstCapacity))
            if (void* block = pool->Allocate())
            {
                pooled = true;
                return block;
            }
    return ::operator new(sizeof(Entry) * size_t(capacity), ObjModel::mDefaultAllocator);
}

void AAttachable::FreeEntries(void* entries, bool pooled)
{
    if (pooled)
        FirstEntriesPool(sizeof(Entry) * kFirstCapacity)->Free(entries);
    else
        VyxDelete(entries);
}

AAttachable::AAttachable(const AAttachable& other)
{
    CopyFrom(other);
}

AAttachable& AAttachable::operator=(const AAttachable& other)
{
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
    FreeEntries(mEntries, mPooledEntries);
}

void AAttachable::CopyFrom(const AAttachable& other)
{
    std::lock_guard<Threads::SpinMutex> guard(other.mLock);
    for (int i = 0; i < other.mCount; ++i)
    {
        const Entry& e = other.mEntries[i];
        if (e.kind == eIDelete)
            continue;
        Add(e.key, e.data, e.kind);
    }
}

void AAttachable::Drop(const Entry& entry)
{
    if (!entry.data)
        return;
    if (entry.kind == eIDelete)
        static_cast<IDelete*>(entry.data)->Delete();
    else if (entry.kind == eRefCounted)
        static_cast<ARefCounted*>(entry.data)->ReleaseRef();
}

int AAttachable::Find(UString* key) const
{
    for (int i = 0; i < mCount; ++i)
        if (mEntries[i].key == key)
            return i;
    return -1;
}

bool AAttachable::Add(UString* key, void* data, EAttachmentKind kind)
{
    if (!key)
        return false;
    {
        std::lock_guard<Threads::SpinMutex> guard(mLock);
        if (Find(key) >= 0)
            return false;
        if (mCount == mCapacity)
        {
            int capacity = mCapacity * 2 + 2;
            bool pooled = false;
            Entry* grown = static_cast<Entry*>(AllocateEntries(capacity, pooled));
            if (!grown)
                return false;
            if (mCount)
                std::memcpy(grown, mEntries, sizeof(Entry) * size_t(mCount));
            if (mEntries)
                FreeEntries(mEntries, mPooledEntries);
            mEntries = grown;
            mCapacity = capacity;
            mPooledEntries = pooled;
        }
        mEntries[mCount++] = Entry{key, data, kind};
        if (kind == eRefCounted && data)
            static_cast<ARefCounted*>(data)->AddRef();
    }
    return true;
}

bool AAttachable::Set(UString* key, void* data, EAttachmentKind kind)
{
    Entry old{};
    {
        std::lock_guard<Threads::SpinMutex> guard(mLock);
        int i = Find(key);
        if (i < 0 || !key)
            return false;
        if (mEntries[i].kind == kind && mEntries[i].data == data)
            return true; // setting what is held changes nothing
        if (kind == eRefCounted && data)
            static_cast<ARefCounted*>(data)->AddRef();
        old = mEntries[i];
        mEntries[i].data = data;
        mEntries[i].kind = kind;
    }
    // The old data is given up outside the lock: its destructor may touch
    // this object's attachments.
    Drop(old);
    return true;
}

void* AAttachable::Get(UString* key, EAttachmentKind kind) const
{
    std::lock_guard<Threads::SpinMutex> guard(mLock);
    int i = Find(key);
    if (i < 0 || mEntries[i].kind != kind)
        return nullptr;
    return mEntries[i].data;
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
        std::lock_guard<Threads::SpinMutex> guard(mLock);
        int i = Find(key);
        if (i < 0 || !key)
            return false;
        old = mEntries[i];
        // Keep the order of the others.
        for (int k = i + 1; k < mCount; ++k)
            mEntries[k - 1] = mEntries[k];
        --mCount;
    }
    Drop(old);
    return true;
}

void AAttachable::RemoveAllAttachments()
{
    for (;;)
    {
        Entry old{};
        {
            std::lock_guard<Threads::SpinMutex> guard(mLock);
            if (mCount == 0)
                return;
            old = mEntries[--mCount];
        }
        Drop(old);
    }
}

bool AAttachable::HasAttachment(UString* key) const
{
    std::lock_guard<Threads::SpinMutex> guard(mLock);
    return Find(key) >= 0;
}

AAttachable::EAttachmentKind AAttachable::AttachmentKind(UString* key) const
{
    std::lock_guard<Threads::SpinMutex> guard(mLock);
    int i = Find(key);
    return i < 0 ? eNone : mEntries[i].kind;
}

int AAttachable::AttachmentCount() const
{
    std::lock_guard<Threads::SpinMutex> guard(mLock);
    return mCount;
}
} // namespace Vyx::Objects
