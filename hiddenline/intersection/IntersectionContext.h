#pragma once

#include <vector>

#include "hiddenline/intersection/IntersectTriangles.h"

namespace Vyx::Graphics::IntersectionEdges
{
// What the tree walks of one pair share: the positions of the first (A) and
// second (B) occurrence, B's in A's frame, the offset added to every box of
// B before it is compared with a box of A, and the sink of the segments
// with their bounding box.
struct IntersectionContext
{
    const float* mPositionsA = nullptr;
    const float* mPositionsB = nullptr;
    const float* mOffset = nullptr; // three floats, or none
    bool mSameOccurrence = false;
    std::vector<float>* mSink = nullptr; // segment end points, three floats each
    float mBox[6] = {2e30f, 2e30f, 2e30f, -2e30f, -2e30f, -2e30f};
    float mLastP[3] = {0, 0, 0};
    float mLastQ[3] = {0, 0, 0};

    // Tests an A triangle against a B triangle, by vertex indices.
    void Test(const uint32_t* a, const uint32_t* b)
    {
        const float* pa = mPositionsA;
        const float* pb = mPositionsB;
        if (IntersectTriangles(pa + 3 * static_cast<size_t>(a[0]), pa + 3 * static_cast<size_t>(a[1]),
                               pa + 3 * static_cast<size_t>(a[2]), pb + 3 * static_cast<size_t>(b[0]),
                               pb + 3 * static_cast<size_t>(b[1]), pb + 3 * static_cast<size_t>(b[2]), mLastP,
                               mLastQ))
            Emit();
    }

    // Appends the last segment to the sink and grows the box by it.
    void Emit()
    {
        for (const float* p : {mLastP, mLastQ})
            for (int k = 0; k < 3; ++k)
            {
                mSink->push_back(p[k]);
                if (p[k] < mBox[k])
                    mBox[k] = p[k];
                if (p[k] > mBox[k + 3])
                    mBox[k + 3] = p[k];
            }
    }
};
} // namespace Vyx::Graphics::IntersectionEdges
