#pragma once

namespace Vyx::Text
{

// A control point of a TrueType contour; off-curve points are quadratic
// controls.
struct TTCtrlPoint
{
    TTCtrlPoint() = default;
    TTCtrlPoint(float px, float py, bool on) : x(px), y(py), onCurve(on) {}
    float x = 0.0f;
    float y = 0.0f;
    bool onCurve = true;
};

} // namespace Vyx::Text
