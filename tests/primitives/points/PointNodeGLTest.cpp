/*
 * Draws a point with a circle style on the fixture's device and reads back single pixels: the
 * centre dot, eight places on the circle, and places inside and outside it. The same node is then
 * moved and drawn again, so the second pass checks that the marker follows the position. Device
 * reports are captured throughout and must stay empty.
 */
#include <cmath>

#include "platform/devices/effects/SolidEffectInstance.h"
#include "primitives/points/PointNode.h"
#include "primitives/points/PointStyle.h"
#include "tests/primitives/nodes/PrimitiveNodeGLTest.h"

namespace PrimitiveTests
{
namespace
{
using Objects::AutoPtr;

// One world unit per pixel: world (x, y) lies in pixel column 32 + x and row
// 32 - y, rounded down.
class PointNodeGLTest : public PrimitiveNodeGLTest
{
protected:
    PointNodeGLTest() { mViewWidth = 64.0f; }
};

TEST_F(PointNodeGLTest, ACircleMarkerLightsItsCentreAndItsCircleAlsoAfterPositionMovedIt)
{
    DeviceTests::ReportCapture reports;
    AutoPtr<PointNode<double>> node(new PointNode<double>(new Objects::Point<double>(0.5, 0.5, 0.0)));
    AutoPtr<PointStyle> style(new PointStyle(PointStyle::eCircle));
    node->Style(style.Get());
    AutoPtr<Devices::SolidEffectInstance> red(DeviceTests::Solid(Device(), 1.0f, 0.0f, 0.0f));
    ASSERT_NE(red.Get(), nullptr);
    node->EffectInst(red.Get());

    for (const vec2<float> c : {vec2<float>{0.5f, 0.5f}, vec2<float>{-9.5f, 5.5f}})
    {
        // The check after the loop needs the first marker gone, so the target is cleared between
        // the two draws.
        if (c.x != 0.5f)
        {
            node->Position(vec3<float>{c.x, c.y, 0.0f});
            const float clear[4] = {0.0f, 0.0f, 1.0f, 1.0f};
            Device().Clear(Devices::eClearAll, clear, 1.0f, 0);
        }
        DrawNodes({node.Get()});
        EXPECT_TRUE(DeviceTests::IsColour(AtWorld(c.x, c.y), 255, 0, 0)) << "the centre dot at " << c.x;
        for (int k = 0; k < 8; ++k)
        {
            const float a = float(k) * 0.7853982f;
            EXPECT_TRUE(Covered(c.x + 10.0f * std::cos(a), c.y + 10.0f * std::sin(a)))
                << "the circle at " << k * 45 << " degrees around " << c.x;
            EXPECT_FALSE(Drawn(c.x + 5.0f * std::cos(a), c.y + 5.0f * std::sin(a)))
                << "nothing between centre and circle at " << k * 45 << " degrees around " << c.x;
            EXPECT_FALSE(Drawn(c.x + 14.0f * std::cos(a), c.y + 14.0f * std::sin(a))) << "nor outside it";
        }
    }
    // The old centre lies 10 to the right of and 5 below the new one, about 11.2 away, so the
    // moved circle of radius 10 does not reach it.
    EXPECT_FALSE(Drawn(0.5f, 0.5f)) << "nothing left at the old place";
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}
} // namespace
} // namespace PrimitiveTests
