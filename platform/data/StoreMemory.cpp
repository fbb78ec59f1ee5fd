#include "platform/data/StoreMemory.h"

#include <atomic>
#include <cstring>
#include <new>

namespace quorvan::platform::core::storage::datastore
{

namespace
{
uint64_t NextSerial()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

StoreMemory::StoreMemory() : mSerial(NextSerial()) {}

StoreMemory::StoreMemory(core::memory::SharedPtr<StoreMemory> names)
    : mNamesOwner(std::move(names)), mSerial(NextSerial()), mNextBlock(kFirstRecordBlock)
{
}

StoreMemory::~StoreMemory() = default;

void* StoreMemory::allocate(size_t size)
{
    constexpr size_t kAlign = alignof(std::max_align_t);
    size = (size + kAlign - 1) & ~(kAlign - 1);
    if (size > mLeft)
    {
        // Large values get a block of their own; the current block stays.
        // A record's blocks grow from small to the store's size.
        const size_t block = size > mNextBlock / 4 ? size : mNextBlock;
        std::unique_ptr<uint8_t[]> made(new (std::nothrow) uint8_t[block]);
        if (!made)
            return nullptr;
        try
        {
            mBlocks.push_back(std::move(made));
        }
        catch (...)
        {
            // Out of memory: nothing is carved.
            return nullptr;
        }
        if (block != mNextBlock)
            return mBlocks.back().get();
        mNext = mBlocks.back().get();
        mLeft = block;
        if (mNextBlock < kBlockSize)
            mNextBlock *= 2;
    }
    void* out = mNext;
    mNext += size;
    mLeft -= size;
    return out;
}

const PooledName* StoreMemory::name(std::u16string_view text)
{
    if (mNamesOwner)
        return mNamesOwner->name(text);
    // Texts a few kilobytes apart must not share a slot: the address is folded.
    const uintptr_t address = reinterpret_cast<uintptr_t>(text.data());
    if (!mRecent)
    {
        mRecent.reset(new (std::nothrow) Recent[kRecent]);
        if (!mRecent)
            return nullptr;
    }
    Recent& recent = mRecent[((address >> 3) ^ (address >> 9) ^ (address >> 15)) % kRecent];
    if (recent.text == text.data() && recent.length == text.size() &&
        std::memcmp(recent.pooled->text.data(), text.data(), text.size() * sizeof(char16_t)) == 0)
        return recent.pooled;
    const PooledName* pooled = nullptr;
    auto found = mNames.find(text);
    if (found != mNames.end())
        pooled = &*found;
    else
    {
        try
        {
            pooled = &*mNames.insert(PooledName{core::string::WideString(text), {}, false}).first;
        }
        catch (...)
        {
            // Out of memory: no name.
            return nullptr;
        }
    }
    recent = {text.data(), text.size(), pooled};
    return pooled;
}

} // namespace quorvan::platform::core::storage::datastore
