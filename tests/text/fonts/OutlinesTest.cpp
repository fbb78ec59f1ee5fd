/*
 * Checks the way from raw TrueType points to curve outlines, and the stroke collector VyxSHDraw.
 * TTCurve gathers points and inserts implied ones, TTRawGlyph closes them into contours and groups
 * contours into components, and TTGlyphOutline turns the result into nested lists: components,
 * then contours, then curves. A contour must be closed before the points of the next one are
 * added. The last test shows that strokes given in double are stored in float until Reset.
 */
#include <gtest/gtest.h>

#include "text/fonts/outlines/TTGlyphOutline.h"
#include "text/fonts/outlines/VyxSHDraw.h"

using namespace Vyx;
using namespace Vyx::Text;

namespace
{
using Outline = TTGlyphOutline<float>;

// Kinds of curves of a contour: 'L' line, 'Q' quadratic.
std::string Kinds(Objects::ListOfCurves<float>* contour)
{
    // Anything that is not a line segment is reported as 'Q'; the string also shows the number and
    // order of the curves.
    std::string s;
    for (int i = 0; i < contour->Count(); ++i)
        s += dynamic_cast<Objects::LineSegment<float>*>((*contour)[i]) ? 'L' : 'Q';
    return s;
}

// The cast is unchecked and holds for the two outer levels only: an outline's entries are
// components and a component's entries are contours. A contour's entries are curves and must not
// be passed through here.
Objects::ListOfCurves<float>* Item(Objects::ListOfCurves<float>* list, int i)
{
    return static_cast<Objects::ListOfCurves<float>*>((*list)[i]);
}
} // namespace

TEST(TTCurve, ImpliedMidpointsClosingAndReverse)
{
    TTCurve curve;
    curve.AddPoint({0, 0, false});
    curve.AddPoint({2, 4, false});
    // Two off-curve points in a row imply an on-curve point halfway between them, so (0,0) and
    // (2,4) bring in (1,2) as a third point.
    ASSERT_EQ(curve.PointsCount(), 3);
    EXPECT_TRUE(curve.GetPoint(1).onCurve);
    EXPECT_FLOAT_EQ(curve.GetPoint(1).x, 1.0f);
    EXPECT_FLOAT_EQ(curve.GetPoint(1).y, 2.0f);
    curve.Reverse();
    EXPECT_FLOAT_EQ(curve.GetPoint(0).x, 2.0f);
    EXPECT_FLOAT_EQ(curve.LastPoint().x, 0.0f);
    curve.Clear();
    EXPECT_TRUE(curve.IsEmpty());

    // One point is dropped, two stay unclosed, an off-curve first and last
    // point get their midpoint and the first point again.
    TTRawGlyph glyph;
    glyph.AddPoint({5, 5, true});
    // The argument tells whether the closed contour is reversed.
    glyph.CloseCurve(false);
    EXPECT_EQ(glyph.CurvesCount(), 0);
    glyph.AddPoint({0, 0, true});
    glyph.AddPoint({1, 0, true});
    glyph.CloseCurve(false);
    ASSERT_EQ(glyph.CurvesCount(), 1);
    EXPECT_EQ(glyph.GetCurve(0)->PointsCount(), 2);
    // First and last are both off the curve, so closing adds their midpoint (2,2) and then (0,0)
    // again: 3 + 2 = 5 points. Reversed they read (0,0) (2,2) (4,4) (4,0) (0,0), which is what the
    // indices below rely on.
    glyph.AddPoint({0, 0, false});
    glyph.AddPoint({4, 0, true});
    glyph.AddPoint({4, 4, false});
    glyph.CloseCurve(true);
    ASSERT_EQ(glyph.CurvesCount(), 2);
    const TTCurve* c = glyph.GetCurve(1);
    ASSERT_EQ(c->PointsCount(), 5); // (0,0) (4,0) (4,4) (2,2) (0,0), reversed
    EXPECT_FLOAT_EQ(c->GetPoint(1).x, 2.0f);
    EXPECT_TRUE(c->GetPoint(1).onCurve);
    EXPECT_FLOAT_EQ(c->GetPoint(2).x, 4.0f);
    EXPECT_FALSE(c->GetPoint(0).onCurve);
    // An index past the last contour gives null.
    EXPECT_EQ(glyph.GetCurve(2), nullptr);
    glyph.Clear();
    EXPECT_EQ(glyph.CurvesCount(), 0);
}

TEST(TTGlyphOutline, ContoursBecomeLinesAndQuadraticsPerComponent)
{
    TTRawGlyph raw;
    // A square of lines, then a contour that starts on-curve with two
    // controls, the last wrapping round to the contour's second point.
    for (auto p : {TTCtrlPoint(0, 0, true), TTCtrlPoint(10, 0, true), TTCtrlPoint(10, 10, true),
                   TTCtrlPoint(0, 10, true)})
        raw.AddPoint(p);
    raw.CloseCurve(false);
    for (auto p : {TTCtrlPoint(2, 2, true), TTCtrlPoint(4, 2, false), TTCtrlPoint(4, 4, true), TTCtrlPoint(2, 4, false)})
        raw.AddPoint(p);
    raw.CloseCurve(false);
    raw.AddPoint({20, 0, true});
    raw.AddPoint({30, 0, true});
    raw.AddPoint({25, 5, true});
    raw.CloseCurve(false);
    // Each number is how many of the following contours belong to a component. 2, 0 and 1 share
    // out the three contours as two and one, and the zero makes no component.
    raw.AddComponent(2);
    raw.AddComponent(0); // skipped
    raw.AddComponent(1);
    raw.SetBoundBox(0, 0, 30, 10);

    Objects::AutoPtr<Outline> outline(new Outline(raw));
    ASSERT_EQ(outline->Count(), 2);
    ASSERT_EQ(Item(outline.Get(), 0)->Count(), 2);
    ASSERT_EQ(Item(outline.Get(), 1)->Count(), 1);
    EXPECT_EQ(Kinds(Item(Item(outline.Get(), 0), 0)), "LLLL");
    // Four points make two curves: (2,2) to (4,4) with control (4,2), and (4,4) back to (2,2) with
    // control (2,4).
    EXPECT_EQ(Kinds(Item(Item(outline.Get(), 0), 1)), "QQ");
    EXPECT_EQ(Kinds(Item(Item(outline.Get(), 1), 0)), "LLL");
    auto* q = dynamic_cast<Objects::BezierCurve<float>*>((*Item(Item(outline.Get(), 0), 1))[1]);
    ASSERT_TRUE(q);
    EXPECT_FLOAT_EQ(q->ControlPoints()[1].x, 2.0f); // (2,4) control
    EXPECT_FLOAT_EQ(q->ControlPoints()[2].y, 2.0f); // back at (2,2)
    // The box is the one set on the raw glyph, not one computed from the curves.
    EXPECT_FLOAT_EQ(outline->Box().mMax.x, 30.0f);

    // A deep copy shares no curve.
    Objects::AutoPtr<Outline> copy(outline->DeepCopy());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->Count(), 2);
    // Compares the first curve of the first contour in both outlines; equal pointers would mean
    // that the copy still shares its leaves.
    EXPECT_NE((*Item(Item(copy.Get(), 0), 0))[0], (*Item(Item(outline.Get(), 0), 0))[0]);
    EXPECT_EQ(Kinds(Item(Item(copy.Get(), 0), 1)), "QQ");
    EXPECT_FLOAT_EQ(copy->Box().mMax.x, 30.0f);

    // No components: an empty outline, the box not copied.
    TTRawGlyph bare;
    // The contour itself is complete, so the empty result comes from the missing component alone.
    bare.AddPoint({0, 0, true});
    bare.AddPoint({1, 0, true});
    bare.AddPoint({1, 1, true});
    bare.CloseCurve(false);
    bare.SetBoundBox(0, 0, 1, 1);
    Objects::AutoPtr<Outline> empty(new Outline(bare));
    EXPECT_EQ(empty->Count(), 0);
    EXPECT_TRUE(empty->Box().IsEmpty());
}

TEST(VyxSHDraw, CollectsStrokesInFloatAndResets)
{
    VyxSHDraw draw;
    EXPECT_EQ(draw.Lines().Count() + draw.Circles().Count() + draw.Arcs().Count(), 0);
    // 1e40 exceeds the largest float, about 3.4e38, and becomes infinity when stored, while 0.1
    // becomes the nearest float.
    const double a[3] = {0.1, 1e40, 0}, b[3] = {1, 2, 0}, n[3] = {0, 0, 1};
    draw.DrawLine(a, b);
    // A negative radius does not keep the circle from being collected.
    draw.DrawCircle(b, -2.0, n);
    draw.DrawArc(b, a, n, 1.5, 0, 0);
    ASSERT_EQ(draw.Lines().Count(), 1);
    EXPECT_EQ(draw.Lines().Data()[0].Start().x, 0.1f);
    EXPECT_TRUE(std::isinf(draw.Lines().Data()[0].Start().y));
    EXPECT_EQ(draw.Circles().Count(), 1);
    EXPECT_EQ(draw.Arcs().Count(), 1);
    draw.Reset();
    EXPECT_EQ(draw.Lines().Count() + draw.Circles().Count() + draw.Arcs().Count(), 0);
    // The ends are swapped, so a start x of 1 shows that the entry is the new line and not the one
    // from before Reset.
    draw.DrawLine(b, a);
    ASSERT_EQ(draw.Lines().Count(), 1);
    EXPECT_EQ(draw.Lines().Data()[0].Start().x, 1.0f);
}
