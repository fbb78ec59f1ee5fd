#pragma once

#include <tbb/blocked_range.h>

#include "hiddenline/intersection/OccurrencePair.h"

namespace Vyx::Graphics::IntersectionEdges
{
class WorldVerticesCache;

// The loop body that intersects the pairs of a range of the pair list: it
// writes only the result slots of its own pairs.
class IntersectPair
{
public:
    explicit IntersectPair(WorldVerticesCache& cache, ListOfOccurrencePairs& pairs)
        : mCache(&cache), mPairs(&pairs)
    {
    }
    void operator()(const tbb::blocked_range<int>& range) const;
    // Computes one pair. Without `wait`, answers false and does nothing when
    // a world-vertices entry the pair needs is being built by another task.
    bool Compute(OccurrencePair& pair, bool wait) const;

    // The segments of two occurrences (the same data twice for its
    // self-intersections) as a new result node with one reference, or null
    // when they give none. Both must be held in the cache.
    static IERenderNode* IntersectOccurrences(OccurrenceNode::OccurrenceData& a,
                                              OccurrenceNode::OccurrenceData& b, float tolerance);
    // 10^-6 of the largest half extent of the two world boxes.
    static float Tolerance(const OccurrenceNode& a, const OccurrenceNode& b);
    // Runs the body over every pair: once over the whole list when serial,
    // else in parallel with grain 1. Parallel tasks take the pairs in list
    // order, so that the occurrences in use at once stay few and their world
    // vertices stay cached; a pair whose occurrence another task is still
    // building is set aside and taken up again later instead of waiting.
    static void Run(WorldVerticesCache& cache, ListOfOccurrencePairs& pairs, bool multiThreaded);
    // Marks the occurrences that take part in exactly one pair of the list
    // (a self pair counts twice): unless they are kept, their trees are made
    // for that pair alone.
    static void MarkSingleUse(ListOfOccurrencePairs& pairs);

private:
    WorldVerticesCache* mCache;
    ListOfOccurrencePairs* mPairs;
};
} // namespace Vyx::Graphics::IntersectionEdges
