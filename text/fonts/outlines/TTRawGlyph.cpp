/*
 * Collects a glyph's contours point by point: points go to the current contour until it is closed,
 * which moves it into the owned list and starts a fresh one.
 */
#include "text/fonts/outlines/TTRawGlyph.h"

#include <new>

namespace Vyx::Text
{

TTRawGlyph::TTRawGlyph() : mCurrent(new (std::nothrow) TTCurve()) {}

TTRawGlyph::~TTRawGlyph()
{
    for (int i = 0; i < mCurves.Count(); ++i)
        delete mCurves.Data()[i];
    delete mCurrent;
}

void TTRawGlyph::AddPoint(const TTCtrlPoint& p)
{
    if (!mCurrent)
        mCurrent = new (std::nothrow) TTCurve();
    if (mCurrent)
        mCurrent->AddPoint(p);
}

void TTRawGlyph::CloseCurve(bool reverse)
{
    TTCurve* curve = mCurrent;
    mCurrent = new (std::nothrow) TTCurve();
    if (!curve)
        return;
    const int n = curve->PointsCount();
    if (n < 2)
    {
        delete curve;
        return;
    }
    if (n > 2)
    {
        // Copied by value, because AddPoint may grow the list and move the point a reference
        // names.
        const TTCtrlPoint first = curve->GetPoint(0);
        curve->AddPoint(first);
    }
    if (reverse)
        curve->Reverse();
    // A contour the list refuses is still owned here.
    if (!mCurves.Add(curve))
        delete curve;
}

void TTRawGlyph::Clear()
{
    for (int i = 0; i < mCurves.Count(); ++i)
        delete mCurves.Data()[i];
    mCurves.Clear();
    if (mCurrent)
        mCurrent->Clear();
    mComponents.Clear();
}

} // namespace Vyx::Text
