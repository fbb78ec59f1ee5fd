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
    float sum = 0.0f;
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
        bool kept = false;
        for (size_t c = 0; c < characters && c < count - tab && !kept; ++c)
            kept = clusters->ClusterMap[c] == best;
        if (owner >= 0 && kept)
        {
            const float step = mPositions[int(g) + 1] - mPositions[int(g)];
            sum += step < 0.0f ? -step : step;
        }
    }
    return sum;
}

} // namespace Vyx::Text
