/*
 * Tests ProjectSymbolLines, which sends double-precision contours through a matrix, divides by W
 * and maps the result to pixels. WIsZ makes W equal to z so that the expected pixels can be worked
 * out by hand, and ExpectPoints compares one output contour with them. The tests cover cuts near W
 * = 0, a viewport without size, and the number triples that travel with segments or contours.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/objects/math/ADevMatrix.h"
#include "platform/stylization/LineBuffer.h"
#include "stylization/fragments/ModelToScreenLineFragment.h"

namespace Vyx::Graphics
{
namespace
{
using Symbols::LineBuffer;

// x, y and z pass; W is z, so points with z < 0 lie behind the eye.
Objects::ADevMatrix WIsZ()
{
    Objects::ADevMatrix m;
    // Points are row vectors, so W = z * m(2, 3) + m(3, 3) = z. The point (-2, 1, 4) gets W = 4.
    m(2, 3) = 1.0f;
    m(3, 3) = 0.0f;
    return m;
}

struct Expected
{
    double x, y, z;
};

void ExpectPoints(const LineBuffer& out, int contour, const std::vector<Expected>& points, const char* what)
{
    // A failed ASSERT leaves just this helper, before a contour or point out of range is read; the
    // calling test carries on.
    ASSERT_LT(contour, out.ContourCount()) << what;
    const LineBuffer::Contour& c = out.ContourAt(contour);
    ASSERT_EQ(c.count, int(points.size())) << what;
    EXPECT_FALSE(c.closed) << what;
    for (int i = 0; i < c.count; ++i)
    {
        const LineBuffer::Point& p = out.PointAt(c.first + i);
        // The tolerance grows with the value, since a cut close to W = 0 lands millions of pixels
        // away: at 2.5e6 it allows an error of about 2.5.
        EXPECT_NEAR(p.x, points[size_t(i)].x, 1e-6 * (1 + std::abs(points[size_t(i)].x))) << what << " point " << i;
        EXPECT_NEAR(p.y, points[size_t(i)].y, 1e-6 * (1 + std::abs(points[size_t(i)].y))) << what << " point " << i;
        EXPECT_NEAR(p.z, points[size_t(i)].z, 1e-9) << what << " point " << i;
    }
}
} // namespace

// Contours through the double-precision projection: divided by W, mapped to
// a 100 x 50 viewport, cut only where W reaches 1e-5.
TEST(SymbolLineProjectionTest, ContoursAreDividedMappedAndCutAtTheNearPlane)
{
    // Pixels of a point of x, y, W: ((x / W + 1) * 50, (1 - y / W) * 25).
    auto pixel = [](double x, double y, double z, double w) -> Expected
    { return {(x / w + 1) * 50, (1 - y / w) * 25, z / w}; };
    // inverse is 1 / near rounded to a double, just below 100000.
    const double near = 1e-5, inverse = 99999.99999999999;
    // The cut of (0, 0, -1) towards (1, 1, 1): t = (1 - 1e-5) / 2 from the front point.
    const double t = (1 - near) / 2;
    // At the cut x = y = 1 - t = 0.500005 and z = 1 - 2t = 1e-5. Divided by W = 1e-5 that is about
    // 50000.5 and 1, so the x pixel is about (50000.5 + 1) * 50 = 2500075.
    const double cx = (1 - t) * inverse, cz = (1 - 2 * t) * inverse;
    const Expected cutPixel{(cx + 1) * 50, (1 - cx) * 25, cz};
    struct Case
    {
        const char* what;
        std::vector<std::vector<Expected>> in; // model points per contour
        std::vector<std::vector<Expected>> out;
    };
    // A contour that dips behind the eye is split in two at the cut. In the one-pixel case the
    // three points divide to (0.5, 0.5) and fall together on pixel (75, 12.5), so one point stays,
    // whereas a contour with a single input point is dropped.
    const Case cases[] = {
        {"in front", {{{0, 0, 1}, {1, 1, 2}, {-2, 1, 4}}},
         {{pixel(0, 0, 1, 1), pixel(1, 1, 2, 2), pixel(-2, 1, 4, 4)}}},
        {"entering from behind", {{{0, 0, -1}, {1, 1, 1}}}, {{cutPixel, pixel(1, 1, 1, 1)}}},
        {"leaving to behind", {{{1, 1, 1}, {0, 0, -1}}}, {{pixel(1, 1, 1, 1), cutPixel}}},
        {"wholly behind", {{{0, 0, -1}, {1, 1, -2}}}, {}},
        {"behind in the middle", {{{1, 1, 1}, {0, 0, -1}, {1, 1, 1}}},
         {{pixel(1, 1, 1, 1), cutPixel}, {cutPixel, pixel(1, 1, 1, 1)}}},
        {"one pixel", {{{0.5, 0.5, 1}, {1, 1, 2}, {1.5, 1.5, 3}}}, {{pixel(0.5, 0.5, 1, 1)}}},
        {"too short to draw", {{{0.5, 0.5, 1}}}, {}},
    };
    for (const Case& c : cases)
    {
        LineBuffer in(0, 0, false);
        for (const auto& contour : c.in)
            for (size_t i = 0; i < contour.size(); ++i)
                i == 0 ? in.MoveTo(contour[i].x, contour[i].y, contour[i].z)
                       : in.LineTo(contour[i].x, contour[i].y, contour[i].z);
        LineBuffer out(in.PointCount(), 0, true);
        ModelToScreenLineFragment::ProjectSymbolLines(WIsZ(), 100.0f, 50.0f, in, out);
        ASSERT_EQ(out.ContourCount(), int(c.out.size())) << c.what;
        for (size_t k = 0; k < c.out.size(); ++k)
            ExpectPoints(out, int(k), c.out[k], c.what);
        EXPECT_FALSE(out.HasSegmentTriples() || out.HasContourTriples()) << c.what;
    }
}

TEST(SymbolLineProjectionTest, WithoutAViewportPointsStayInDeviceUnits)
{
    // Without a size there is no mapping and y is not flipped: (1, 2, 2) gives 0.5, 1, 1 and (-4,
    // 2, 4) gives -1, 0.5, 1. A width of 100 with height 0 still counts as no viewport.
    LineBuffer in(0, 0, false);
    in.MoveTo(1, 2, 2);
    in.LineTo(-4, 2, 4);
    for (float width : {0.0f, 100.0f})
    {
        LineBuffer out(2, 0, true);
        ModelToScreenLineFragment::ProjectSymbolLines(WIsZ(), width, 0.0f, in, out);
        ExpectPoints(out, 0, {{0.5, 1, 1}, {-1, 0.5, 1}}, "no size");
    }
}

// Segment triples follow the segments they belong to over all contours;
// contour triples ride on the contours' first points.
TEST(SymbolLineProjectionTest, AttributeTriplesFollowTheirSegments)
{
    LineBuffer segments(0, 0, false);
    segments.MoveTo(0, 0, 1);
    // The last three numbers are the segment's triple. The list runs on over the contours: two
    // segments in the first and one in the second make three entries, and entry 2 has a = 20.
    segments.LineTo(1, 0, 1, 10, 11, 0);
    segments.LineTo(1, 1, 1, 11, 12, 1);
    segments.MoveTo(0, 0, 1);
    segments.LineTo(0, -1, 1, 20, 21, 2);
    LineBuffer out(0, 0, true);
    ModelToScreenLineFragment::ProjectSymbolLines(WIsZ(), 100.0f, 50.0f, segments, out);
    ASSERT_EQ(out.ContourCount(), 2);
    ASSERT_EQ(out.SegmentTriples().size(), 3u);
    EXPECT_EQ(out.SegmentTriples()[0].c, 0);
    EXPECT_EQ(out.SegmentTriples()[1].c, 1);
    EXPECT_EQ(out.SegmentTriples()[2].c, 2);
    EXPECT_EQ(out.SegmentTriples()[2].a, 20);
    EXPECT_FALSE(out.HasContourTriples());

    LineBuffer contours(0, 0, false);
    contours.MoveTo(0, 0, 1, 1, 2, 3);
    contours.LineTo(1, 0, 1);
    // Starts behind the eye, so the projected contour begins at the cut and not at this point.
    contours.MoveTo(0, 0, -1, 4, 5, 6);
    contours.LineTo(0, 1, 1);
    LineBuffer projected(0, 0, true);
    ModelToScreenLineFragment::ProjectSymbolLines(WIsZ(), 100.0f, 50.0f, contours, projected);
    ASSERT_EQ(projected.ContourCount(), 2);
    ASSERT_EQ(projected.ContourTriples().size(), 2u);
    EXPECT_EQ(projected.ContourTriples()[0].c, 3);
    EXPECT_EQ(projected.ContourTriples()[1].a, 4) << "the cut start of the second contour carries its triple";
    EXPECT_FALSE(projected.HasSegmentTriples());
}
} // namespace Vyx::Graphics
