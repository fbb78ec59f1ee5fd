#include "platform/devices/drawing/TransformHelper.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/Memory.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/math/Vector.h"
#include "tests/platform/devices/DeviceTestSupport.h"

using Vyx::vec2;
using Vyx::vec3;

namespace DeviceTests
{

TEST(TransformHelperTest, TargetAndWorldPositionsConvertBothWays)
{
    ADrawContext dc;
    dc.ViewportSize(200, 100);
    ARenderCamera camera(new Vyx::Objects::SharedMatrix(Vyx::Objects::ADevMatrix::LookAtMatrix(
                             {0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f})),
                         new Vyx::Objects::SharedMatrix(
                             Vyx::Objects::ADevMatrix::ComputeFOVProjection(0.8f, 2.0f, 1.0f, 50.0f, true)));
    camera.AddRef();
    camera.Activate(dc);
    // The look-at point lands in the middle of the target.
    const vec2<float> centre = Vyx::Utilities::TransformHelper::WorldToTarget(dc, {0.0f, 0.0f, 0.0f});
    EXPECT_NEAR(centre.x, 100.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 50.0f, 1e-3f);
    // A point up and to the right lands up (smaller y) and to the right.
    const vec3<float> world{1.0f, 0.5f, 2.0f};
    const vec2<float> t = Vyx::Utilities::TransformHelper::WorldToTarget(dc, world);
    EXPECT_GT(t.x, 100.0f);
    EXPECT_LT(t.y, 50.0f);
    // Back to world space with the point's projected depth.
    const Vyx::Objects::ADevMatrix& vp = dc.ViewProjMatrix();
    float clip[4];
    for (int c = 0; c < 4; ++c)
        clip[c] = ((world.x * vp(0, c) + world.y * vp(1, c)) + world.z * vp(2, c)) + vp(3, c);
    const vec3<float> back =
        Vyx::Utilities::TransformHelper::TargetToWorld(dc, {t.x, t.y, clip[2] / clip[3]});
    EXPECT_NEAR(back.x, world.x, 1e-3f);
    EXPECT_NEAR(back.y, world.y, 1e-3f);
    EXPECT_NEAR(back.z, world.z, 1e-3f);
    const vec2<float> nf = Vyx::Utilities::TransformHelper::GetNearFarFromProjection(
        Vyx::Objects::ADevMatrix::ComputeOrthoProjection(4.0f, 4.0f, 2.0f, 30.0f, true));
    EXPECT_NEAR(nf.x, 2.0f, 1e-4f);
    EXPECT_NEAR(nf.y, 30.0f, 1e-3f);
    camera.RefCount(0);
}

} // namespace DeviceTests

TEST(TransformHelperTest, PlanesFollowThePointsTheyHold)
{
    using Vyx::Objects::ADevMatrix;
    using Vyx::Objects::XPlane;
    // The plane x = 1 (positive beyond it) through a move by -5 in x: x = -4.
    XPlane<float> moved(Vyx::vec4<float>{1, 0, 0, -1});
    ASSERT_TRUE(Vyx::Utilities::TransformHelper::TransformPlane(moved, ADevMatrix::Translation({-5, 0, 0})));
    EXPECT_FLOAT_EQ(moved.A(), 1.0f);
    EXPECT_FLOAT_EQ(moved.D(), 4.0f);

    // Under a turn, a stretch and a move every point keeps its value on the plane.
    ADevMatrix m = ADevMatrix::Multiply(ADevMatrix::Scaling(2, 0.5f, 3), ADevMatrix::Translation({1, -2, 7}));
    m(0, 1) = 0.4f;
    m(1, 0) = -0.3f;
    const XPlane<float> plane(Vyx::vec4<float>{0.3f, -0.6f, 0.74f, 1.5f});
    XPlane<float> image = plane;
    ASSERT_TRUE(Vyx::Utilities::TransformHelper::TransformPlane(image, m));
    const vec3<float> points[] = {{0, 0, 0}, {1, 2, 3}, {-4, 0.5f, 2}};
    for (const vec3<float>& p : points)
    {
        float q[3];
        for (int c = 0; c < 3; ++c)
            q[c] = p.x * m(0, c) + p.y * m(1, c) + p.z * m(2, c) + m(3, c);
        EXPECT_NEAR(image.Distance({q[0], q[1], q[2]}), plane.Distance(p), 1e-4f);
    }
    // A singular matrix leaves the plane alone.
    XPlane<float> kept = plane;
    EXPECT_FALSE(Vyx::Utilities::TransformHelper::TransformPlane(kept, ADevMatrix::Scaling(1, 0, 1)));
    EXPECT_EQ(kept.D(), plane.D());
}
