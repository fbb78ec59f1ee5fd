#pragma once

#include <atomic>
#include <cstdint>

#include "hiddenline/intersection/OccurrenceNode.h"
#include "platform/objects/threads/SpinMutex.h"

namespace Vyx::Graphics::IntersectionEdges
{
class KeptWorldVertices;

// The world vertices of the occurrences of one computation, built on first
// use and kept within a memory budget: least recently used entries that no
// pair task holds are freed first. Given a store of kept entries, an
// occurrence made from the same meshes, revisions and matrices as a kept
// entry takes it over instead of building, and `KeepAll` hands the built
// entries back at the end. Lock order: an entry's mutex, then the
// cache's spin lock; the spin lock is never held while a mutex is awaited.
class WorldVerticesCache
{
public:
    using OccurrenceData = OccurrenceNode::OccurrenceData;
    using WorldVertices = OccurrenceNode::WorldVertices;

    static constexpr uint64_t kDefaultBudget = 16777216;

    explicit WorldVerticesCache(void* pairs = nullptr, uint64_t budget = kDefaultBudget,
                                KeptWorldVertices* kept = nullptr);
    // Frees every entry; no pair task may hold one any more.
    ~WorldVerticesCache();
    WorldVerticesCache(const WorldVerticesCache&) = delete;
    WorldVerticesCache& operator=(const WorldVerticesCache&) = delete;

    // Makes the occurrence's world vertices available, building them when
    // needed, and counts the occurrence as in use. Every call, successful or
    // not, is followed by exactly one ReleaseWorldVertices.
    bool AcquireWorldVertices(OccurrenceData& occurrence, float tolerance);
    // What a non-waiting acquisition found.
    enum class EAcquired
    {
        eHeld,   // available and counted as in use, as AcquireWorldVertices
        eFailed, // cannot be built; counted as in use all the same
        eBusy,   // another task is building it: nothing held, nothing to release
    };
    // As AcquireWorldVertices, but does not wait for another task's build
    // of the same entry.
    EAcquired TryAcquireWorldVertices(OccurrenceData& occurrence, float tolerance);
    void ReleaseWorldVertices(OccurrenceData& occurrence);
    // Frees least recently used entries not in use until `bytes` are freed
    // or none is left.
    void EvictWorldVertices(uint64_t bytes);
    // Frees every entry at the end of a computation.
    void EvictAll() { EvictWorldVertices(UINT64_MAX); }
    // Ends a computation with a store of kept entries: every built entry
    // goes to the store (the rest are freed), and the store frees the kept
    // entries this computation did not take. As EvictAll without a store.
    void KeepAll();

    // Sizes a new entry from the occurrence's meshes (no arrays yet).
    static WorldVertices* CreateEntry(OccurrenceData& occurrence);
    // Fills the entry's arrays from its owner's meshes, welds them and
    // builds the tree; on failure the arrays are released.
    bool BuildWorldVertices(WorldVertices& entry, float tolerance);

    uint64_t BytesInUse() const { return mBytesInUse.load(); }
    uint64_t Budget() const { return mBudget; }
    void* Pairs() const { return mPairs; }
    // The recency list, least recently used first (for inspection).
    WorldVertices* Head() const { return mHead; }

private:
    EAcquired Acquire(OccurrenceData& occurrence, float tolerance, bool wait);
    void Unlink(WorldVertices* entry);
    void Append(WorldVertices* entry);

    void* mPairs;
    KeptWorldVertices* mKept;
    std::atomic<uint64_t> mBytesInUse{0};
    uint64_t mBudget;
    WorldVertices* mHead = nullptr;
    WorldVertices* mTail = nullptr;
    Objects::Threads::SpinMutex mSpin;
};
} // namespace Vyx::Graphics::IntersectionEdges
