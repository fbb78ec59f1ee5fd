/*
 * Sums the fragment counts of a run's held pieces, then emits all of them or none.
 */
#include "hiddenline/depthmap/LineCollector.h"

namespace Vyx
{
namespace Graphics
{
void LineCollector::Flush()
{
    long long total = 0, visible = 0;
    const LineSeg* pieces = mPending.Data();
    const int n = mPending.Count();
    for (int i = 0; i < n; ++i)
    {
        total += pieces[i].total;
        visible += pieces[i].visible;
    }
    // With 5 fragments, 2 visible are enough: half of 5 truncates to 2.
    if (Emits(total, visible) && mEmit)
        for (int i = 0; i < n; ++i)
            mEmit(mAgent, pieces[i].start, pieces[i].end);
    mPending.Clear();
}
} // namespace Graphics
} // namespace Vyx
