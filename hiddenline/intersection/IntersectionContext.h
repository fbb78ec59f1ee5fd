#pragma once

#include <vector>

#include "hiddenline/intersection/IntersectTriangles.h"

namespace Vyx::Graphics::IntersectionEdges
{
// What the tree walks of one pair share: the positions of the first (A) and
// second (B) occurrence, B's in A's frame, the offset added to every box of
// B before it is compared with a box of A, the distance below which a vertex
// lies in the other triangle's plane, and the sink of the segments.
struct IntersectionContext
{
    const float* mPositionsA = nullptr;
    const float* mPositionsB = nullptr;
    const float* mOffset = nullptr; // three floats, or none
    bool mSameOccurrence = false;
    float mTolerance = 0.0f; // plane snap distance (IntersectPair::Tolerance)
    std::vector<float>* mSink = nullptr; // segment end points, three floats each
    float mLastP[3] = {0, 0, 0};
    float mLastQ[3] = {0, 0, 0};

    // Tests an A triangle against a B triangle, by vertex indices.
    void Test(const uint32_t* a, const uint32_t* b)
    {
        const float* pa = mPositionsA;
        const float* pb = mPositionsB;
        if (IntersectTriangles(pa + 3 * static_cast<size_t>(a[0]), pa + 3 * static_cast<size_t>(a[1]),
                               pa + 3 * static_cast<size_t>(a[2]), pb + 3 * static_cast<size_t>(b[0]),
                               pb + 3 * static_cast<size_t>(b[1]), pb + 3 * static_cast<size_t>(b[2]), mTolerance,
                               mLastP, mLastQ))
            Emit();
    }

    // Appends the last segment to the sink.
    void Emit()
    {
        mSink->insert(mSink->end(), mLastP, mLastP + 3);
        mSink->insert(mSink->end(), mLastQ, mLastQ + 3);
    }
};
} // namespace Vyx::Graphics::IntersectionEdges
