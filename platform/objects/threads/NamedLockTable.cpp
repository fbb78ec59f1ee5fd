
/*
 * Implements re-entrant locks identified by a name pointer and a scope pointer. Each pair maps to
 * one of 32 shards, whose mutex guards only the bookkeeping and is not held while the caller owns
 * the named lock. An entry lives while its pair is held or awaited.
 */
#include <condition_variable>
#include <map>
#include <utility>

#include "platform/objects/strings/UString.h"
#include "platform/objects/threads/NamedLockTable.h"

namespace Vyx::Objects::Threads
{

namespace
{
struct Holder
{
    std::thread::id owner;
    int depth = 0;
    int waiters = 0;
};

// One table for the process, guarded by one mutex; waiting holders of a
// name sleep on one condition variable per shard.
struct Shard
{
    std::mutex mutex;
    std::condition_variable released;
    std::map<std::pair<const UString*, const void*>, Holder> holders;
};

constexpr size_t kShards = 32;

Shard& ShardOf(const UString* name, const void* scope)
{
    // Never destroyed: named locks may be taken during static destruction.
    static Shard* const shards = new Shard[kShards];
    size_t h = size_t(name->Hash()) ^ (reinterpret_cast<uintptr_t>(scope) >> 4);
    return shards[h % kShards];
}

bool Locks(const UString* name)
{
    // Null and empty names lock nothing. Acquire and Release both ask here, so they stay paired.
    return name && name->Length() > 0;
}
} // namespace

void NamedLockTable::Acquire(const UString* name, const void* scope)
{
    if (!Locks(name))
        return;
    Shard& shard = ShardOf(name, scope);
    std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(shard.mutex);
    Holder& holder = shard.holders[{name, scope}];
    if (holder.depth > 0 && holder.owner == self)
    {
        ++holder.depth;
        return;
    }
    ++holder.waiters;
    // `holder` stays valid during the sleep: map nodes do not move, and Release keeps an entry
    // that has waiters.
    shard.released.wait(lock, [&] { return holder.depth == 0; });
    --holder.waiters;
    holder.owner = self;
    holder.depth = 1;
}

void NamedLockTable::Release(const UString* name, const void* scope)
{
    if (!Locks(name))
        return;
    Shard& shard = ShardOf(name, scope);
    std::unique_lock<std::mutex> lock(shard.mutex);
    auto it = shard.holders.find({name, scope});
    if (it == shard.holders.end() || it->second.depth == 0)
        return;
    if (--it->second.depth > 0)
        return;
    // Read before unlocking, since the entry may change or vanish afterwards.
    bool wake = it->second.waiters > 0;
    if (!wake)
        shard.holders.erase(it);
    lock.unlock();
    // Wakes all, because waiters for other pairs share this condition variable and a single
    // wake-up could reach the wrong one.
    if (wake)
        shard.released.notify_all();
}
} // namespace Vyx::Objects::Threads
