#pragma once

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"
#include "text/fonts/outlines/TTCtrlPoint.h"

namespace Vyx::Text
{

// One contour of a raw glyph. Never stores two off-curve points in a row:
// the on-curve point implied between them is stored explicitly.
class VYX_GRAPHICS_API TTCurve
{
public:
    TTCurve() = default;
    TTCurve(const TTCurve& other) = default;
    TTCurve& operator=(const TTCurve& other) = default;

    // Resets every stored point to (0, 0, on-curve) and empties the contour,
    // keeping its storage.
    void Clear();
    // Appends p, after the implied midpoint when p and the last point are
    // both off-curve. A point that cannot be stored is dropped.
    void AddPoint(const TTCtrlPoint& p);
    const TTCtrlPoint& GetPoint(int i) const { return mPoints.Data()[i]; }
    const TTCtrlPoint& LastPoint() const { return mPoints.Data()[mPoints.Count() - 1]; }
    bool IsEmpty() const { return mPoints.Count() == 0; }
    int PointsCount() const { return mPoints.Count(); }
    void Reverse();

private:
    Objects::_ArrayList<TTCtrlPoint> mPoints;
};

} // namespace Vyx::Text
