/*
 * Appends, reverses and clears the points of one contour, filling in implied on-curve points as
 * they arrive.
 */
#include "text/fonts/outlines/TTCurve.h"

#include <utility>

namespace Vyx::Text
{

void TTCurve::Clear()
{
    for (int i = 0; i < mPoints.Count(); ++i)
        mPoints.Data()[i] = TTCtrlPoint(0.0f, 0.0f, true);
    mPoints.SetCount(0);
}

void TTCurve::AddPoint(const TTCtrlPoint& p)
{
    if (!IsEmpty() && !p.onCurve && !LastPoint().onCurve)
    {
        const TTCtrlPoint& last = LastPoint();
        // Off-curve (0, 2) then (4, 6) store on-curve (2, 4) between them; if that fails, p is
        // skipped too.
        if (!mPoints.Add(TTCtrlPoint((p.x + last.x) * 0.5f, (p.y + last.y) * 0.5f, true)))
            return;
    }
    mPoints.Add(p);
}

void TTCurve::Reverse()
{
    const int n = mPoints.Count();
    for (int i = 0; i < n / 2; ++i)
        std::swap(mPoints.Data()[i], mPoints.Data()[n - 1 - i]);
}

} // namespace Vyx::Text
