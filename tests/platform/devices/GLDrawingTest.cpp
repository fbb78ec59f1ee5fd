#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

TEST_F(GLDeviceTest, AnswersItsClassNameAndRendersOnMesa)
{
    EXPECT_EQ(Device().ClassName(), Vyx::Objects::Intern(u"VirtualDeviceGLCore"));
    EXPECT_TRUE(Device().Caps().multiThreadedTraversal);
    EXPECT_EQ(Device().RenderTarget(0)->Width(), 64);
    EXPECT_EQ(Device().RenderTarget(0)->Kind(), 2);
}

TEST_F(GLDeviceTest, TriangleShowsItsColourInsideAndTheClearColourOutside)
{
    // A triangle covering the upper-left half of the target (NDC y up = top rows).
    IRenderGeom* tri =
        MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f});
    Draw(tri, Solid(Device(), 1, 0, 0));
    EXPECT_TRUE(IsColour(At(4, 8), 255, 0, 0));   // near the top-left corner
    EXPECT_TRUE(IsColour(At(60, 56), 0, 0, 255)); // bottom-right stays clear
}

} // namespace DeviceTests
