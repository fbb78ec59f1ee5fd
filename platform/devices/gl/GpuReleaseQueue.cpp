/*
 * Collects GL names from whichever thread drops them, under one process-wide lock, until the
 * device that made them drains its share or forgets it.
 */
#include "platform/devices/gl/GpuReleaseQueue.h"

#include <mutex>
#include <vector>

namespace Vyx::Devices
{

namespace
{
struct Pending
{
    uint64_t owner;
    int kind;
    unsigned name;
};

std::mutex& QueueLock()
{
    // Made at first use, so the queue also works while other files' statics are still being built.
    static std::mutex lock;
    return lock;
}

std::vector<Pending>& Queue()
{
    static std::vector<Pending> queue;
    return queue;
}
} // namespace

void GpuReleaseQueue::Push(uint64_t owner, int kind, unsigned name)
{
    std::lock_guard<std::mutex> guard(QueueLock());
    try
    {
        Queue().push_back(Pending{owner, kind, name});
    }
    catch (...)
    {
        // Out of memory: the name leaks until its context goes, which frees it.
    }
}

void GpuReleaseQueue::Drain(uint64_t owner, void (*release)(int kind, unsigned name))
{
    std::vector<Pending> mine;
    {
        std::lock_guard<std::mutex> guard(QueueLock());
        std::vector<Pending>& q = Queue();
        for (size_t i = 0; i < q.size();)
        {
            if (q[i].owner == owner)
            {
                mine.push_back(q[i]);
                // The last entry fills the gap and i stays, so that the moved entry is tested
                // next; the order of the queue is not kept.
                q[i] = q.back();
                q.pop_back();
            }
            else
                ++i;
        }
    }
    // The lock is free again here, so release may take its time in GL or push further names
    // without a deadlock.
    for (const Pending& p : mine)
        release(p.kind, p.name);
}

void GpuReleaseQueue::Forget(uint64_t owner)
{
    std::lock_guard<std::mutex> guard(QueueLock());
    std::vector<Pending>& q = Queue();
    for (size_t i = 0; i < q.size();)
    {
        if (q[i].owner == owner)
        {
            q[i] = q.back();
            q.pop_back();
        }
        else
            ++i;
    }
}

} // namespace Vyx::Devices
