#include "text/model/ATextRunMetrics.h"

#include "text/model/ATextRun.h"

namespace Vyx::Text
{

float ATextRunMetrics::AdvanceOf(uint32_t count) const
{
    const int n = mPositions.Count();
    const ComplexScriptClusters* clusters = mComplexScript.Get();
    if (!clusters || !mRun)
    {
        if (n == 0 || int64_t(count) >= int64_t(n) - 1)
            return mAdvance;
        return mPositions[int(count)];
    }
    // The cluster map covers the characters after the tab; glyphs stand in
    // visual order, so the characters' glyphs are summed one by one.
    const uint32_t tab = mRun->TabCount();
    const size_t characters = clusters->ClusterMap.size();
    const uint32_t glyphs = clusters->GlyphCount;
    if (count <= tab)
        return 0.0f;
    if (count - tab >= characters || n < int(glyphs) + 1)
        return mAdvance;
    const uint32_t kept = count - tab;
    auto step = [&](uint32_t g) {
        const float d = mPositions[int(g) + 1] - mPositions[int(g)];
        return d < 0.0f ? -d : d;
    };
    float sum = 0.0f;
    // Clusters that run one way along the glyphs (as shapers give them): the
    // kept characters' glyphs are one stretch, left to right from the first
    // cluster's start to the first cluster the kept ones do not hold (summed
    // from the start), right to left from the last kept character's cluster
    // to the end (summed from the end).
    bool forward = true, backward = true;
    for (size_t c = 1; c < characters; ++c)
    {
        forward = forward && clusters->ClusterMap[c - 1] <= clusters->ClusterMap[c];
        backward = backward && clusters->ClusterMap[c - 1] >= clusters->ClusterMap[c];
    }
    if (forward || backward)
    {
        if (!forward)
        {
            for (uint32_t g = glyphs; g > clusters->ClusterMap[kept - 1]; --g)
                sum += step(g - 1);
            return sum;
        }
        uint32_t end = glyphs;
        for (size_t c = kept; c < characters; ++c)
            if (clusters->ClusterMap[c] != clusters->ClusterMap[kept - 1])
            {
                end = clusters->ClusterMap[c];
                break;
            }
        for (uint32_t g = clusters->ClusterMap[0]; g < end && g < glyphs; ++g)
            sum += step(g);
        return sum;
    }
    for (uint32_t g = 0; g < glyphs; ++g)
    {
        // The cluster of glyph g: the largest cluster start at or before it.
        int owner = -1;
        uint16_t best = 0;
        for (size_t c = 0; c < characters; ++c)
        {
            const uint16_t start = clusters->ClusterMap[c];
            if (start <= g && (owner < 0 || start > best))
            {
                best = start;
                owner = int(c);
            }
        }
        bool held = false;
        for (size_t c = 0; c < kept && !held; ++c)
            held = clusters->ClusterMap[c] == best;
        if (owner >= 0 && held)
            sum += step(g);
    }
    return sum;
}

} // namespace Vyx::Text
