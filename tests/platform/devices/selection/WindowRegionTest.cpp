/*
 * Checks the common face of the window regions: their kind, the two-dimensional interface they
 * give out and the bounding box of their outline. It then checks how a region gets its window
 * size, from the viewport or from a size set beforehand, and how a point region converts between
 * normalized and pixel positions using that size. The conversion needs the region to be
 * initialized first.
 */
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/selection/SelectionRegion2D.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{
using Vyx::vec2;
namespace Objects = Vyx::Objects;

TEST(WindowRegionTest, EveryWindowKindAnswersTheTwoDimensionalInterfaceAndItsBox)
{
    // The larger corner is given first on purpose for this case, because the bounding box must
    // still come back with its minimum and maximum in order.
    RectangleRegion rectangle({30.0f, 40.0f}, {10.0f, 20.0f});
    PolygonRegion polygon, polyline(false);
    // Each bound comes from a different point than its neighbour: the minimum x from the second,
    // the minimum y from the third and the maximum y from the first, so the box has to be built
    // per axis.
    for (vec2<float> p : {vec2<float>{5.0f, 9.0f}, vec2<float>{-3.0f, 2.0f}, vec2<float>{7.0f, -4.0f}})
    {
        polygon.AddPoint(p);
        polyline.AddPoint(p);
    }
    LassoRegion lasso;
    lasso.AddVertex({1.0f, 1.0f});
    lasso.AddVertex({4.0f, 8.0f});
    CircleRegion circle({50.0f, 60.0f}, 5.0f);
    struct Case
    {
        ISelectionRegion* region;
        int kind;
        vec2<float> min, max;
    } cases[] = {
        {&rectangle, eRegionRectangle, {10.0f, 20.0f}, {30.0f, 40.0f}},
        {&polygon, eRegionPolygon, {-3.0f, -4.0f}, {7.0f, 9.0f}},
        {&polyline, eRegionPolyline, {-3.0f, -4.0f}, {7.0f, 9.0f}},
        {&lasso, eRegionLasso, {1.0f, 1.0f}, {4.0f, 8.0f}},
        {&circle, eRegionCircle, {45.0f, 55.0f}, {55.0f, 65.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // The type is masked before the comparison, so any bits outside the kind do not matter.
        EXPECT_EQ(c.region->RegionType() & kRegionKindMask, c.kind);
        auto* r2 =
            static_cast<ISelectionRegion2D*>(c.region->GetInterface(ISelectionRegion2D::InterfaceID()));
        ASSERT_NE(r2, nullptr);
        vec2<float> lo, hi;
        r2->BoundingBox(lo, hi);
        EXPECT_EQ(lo.x, c.min.x);
        EXPECT_EQ(lo.y, c.min.y);
        EXPECT_EQ(hi.x, c.max.x);
        EXPECT_EQ(hi.y, c.max.y);
    }
}

TEST(WindowRegionTest, InitializeTakesTheViewportUnlessTheHostGaveAWindowSize)
{
    Objects::AutoPtr<RecordingDevice> device = Objects::MakeShared<RecordingDevice>();
    Objects::AutoPtr<ADrawContext> dc = Objects::MakeShared<ADrawContext>(device.Get());
    dc->ViewportSize(640, 480);
    SelectionContext sc;
    RectangleRegion own, given;
    // Set before initializing, this size must win over the 640 x 480 viewport.
    given.WindowSize({100.0f, 50.0f});
    own.Initialize(*dc, sc);
    given.Initialize(*dc, sc);
    EXPECT_EQ(own.WindowSize().x, 640.0f);
    EXPECT_EQ(own.WindowSize().y, 480.0f);
    EXPECT_EQ(given.WindowSize().x, 100.0f);
    EXPECT_FLOAT_EQ(given.InverseWindowSize().y, 1.0f / 50.0f);

    // A point region's window pixel follows its normalized position, y downward.
    PointRegion point(0.5f, 0.5f);
    point.Initialize(*dc, sc);
    // The pixel is (0.5 + 1) / 2 * 640 = 480 across and, with y flipped, (1 - 0.5) / 2 * 480 = 120
    // down.
    EXPECT_FLOAT_EQ(point.WindowPoint().x, 480.0f);
    EXPECT_FLOAT_EQ(point.WindowPoint().y, 120.0f);
    // The way back gives 160 / 640 * 2 - 1 = -0.5 and 1 - 360 / 480 * 2 = -0.5.
    point.WindowPoint({160.0f, 360.0f});
    EXPECT_FLOAT_EQ(point.Point().x, -0.5f);
    EXPECT_FLOAT_EQ(point.Point().y, -0.5f);
}

} // namespace DeviceTests
