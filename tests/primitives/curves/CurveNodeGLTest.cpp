/*
 * Draws a circle, a filled polyline and an infinite line in one frame, then reads the result back
 * at chosen world positions. Points on a curve or inside the fill must be covered, points inside
 * the unfilled circle or away from the curves must keep the blue background, and nothing may be
 * reported meanwhile.
 */
#include "primitives/curves/CircleNode.h"
#include "primitives/curves/PolylineNode.h"
#include "primitives/curves/XLineNode.h"
#include "tests/primitives/curves/CurveNodeTestSupport.h"
#include "tests/primitives/nodes/PrimitiveNodeGLTest.h"

namespace CurveTests
{
namespace
{
// The empty fixture only gives these tests a suite name of their own.
class CurveNodeGLTest : public PrimitiveTests::PrimitiveNodeGLTest
{
};
} // namespace

TEST_F(CurveNodeGLTest, CurvesCoverThePixelsTheyProjectTo)
{
    // The capture starts before the nodes are built, so reports made while building or drawing
    // reach the last check.
    DeviceTests::ReportCapture reports;
    Objects::AutoPtr<CircleNode<float>> circle(
        new CircleNode<float>(new Objects::Circle<float>({0, 0, 0}, 6, {0, 0, 1})));
    circle->WorldMatrix(Objects::SharedMatrix::Identity(), true);
    auto* square =
        new Objects::Polyline<double>(Points<double>({{-8, 6, 0}, {-4, 6, 0}, {-4, 9, 0}, {-8, 9, 0}}), true);
    // Only a fillable curve covers its interior: (-6, 7.5) is the middle of this 4 by 3 rectangle
    // and touches no edge.
    square->Fillable(true);
    Objects::AutoPtr<PolylineNode<double>> filled(new PolylineNode<double>(square));
    filled->WorldMatrix(Objects::SharedMatrix::Identity(), true);
    Objects::AutoPtr<XLineNode<float>> line(
        new XLineNode<float>(new Objects::XLine<float>({0, -8, 0}, {1, 0, 0})));
    line->WorldMatrix(Objects::SharedMatrix::Identity(), true);
    DrawNodes({circle.Get(), filled.Get(), line.Get()});

    EXPECT_TRUE(Covered(6, 0)) << "on the circle";
    EXPECT_TRUE(Covered(0, 6));
    EXPECT_TRUE(Covered(-6, 0));
    EXPECT_TRUE(DeviceTests::IsColour(AtWorld(0, 0), 0, 0, 255)) << "inside the circle nothing is drawn";
    EXPECT_TRUE(DeviceTests::IsColour(AtWorld(3, 2), 0, 0, 255));
    EXPECT_FALSE(DeviceTests::IsColour(AtWorld(-6, 7.5f), 0, 0, 255, 8)) << "inside the filled square";
    EXPECT_TRUE(Covered(-9.5f, -8)) << "the line reaches the view's left edge";
    EXPECT_TRUE(Covered(9.5f, -8)) << "and its right edge";
    EXPECT_TRUE(DeviceTests::IsColour(AtWorld(5, -4), 0, 0, 255)) << "away from every curve";
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}
} // namespace CurveTests
