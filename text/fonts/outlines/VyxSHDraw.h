#pragma once

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/geometry/curves/Circle.h"
#include "platform/objects/geometry/curves/CircleArc.h"
#include "platform/objects/geometry/curves/LineSegment.h"
#include "text/fonts/outlines/ASHDraw.h"

namespace Vyx::Text
{

using ListOfLineSegments = Objects::_ArrayList<Objects::LineSegment<float>>;
using ListOfCircles = Objects::_ArrayList<Objects::Circle<float>>;
using ListOfCircleArcs = Objects::_ArrayList<Objects::CircleArc<float>>;

// Collects the strokes of one character in single precision, each kind in
// drawing order. A stroke that cannot be stored is dropped.
class VYX_GRAPHICS_API VyxSHDraw : public ASHDraw
{
public:
    void DrawLine(const double start[3], const double end[3]) override;
    void DrawCircle(const double center[3], double radius, const double normal[3]) override;
    void DrawArc(const double a[3], const double b[3], const double c[3], double d, double e, double f) override;
    // Empties the three lists, keeping their storage for the next character.
    virtual void Reset();

    const ListOfLineSegments& Lines() const { return mLines; }
    const ListOfCircles& Circles() const { return mCircles; }
    const ListOfCircleArcs& Arcs() const { return mArcs; }

private:
    ListOfLineSegments mLines;
    ListOfCircles mCircles;
    ListOfCircleArcs mArcs;
};

} // namespace Vyx::Text
