#include "utilities/interaction/InteractionHelper.h"

#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/TransformHelper.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vyx;
using namespace Vyx::Graphics::Utilities;
using V3 = vec3<float>;

namespace
{
constexpr float kHalfPi = 1.5707964f;

// A 100 × 100 viewport seen by an eye at world (0, 0, 10) looking down world
// -z (view space looks down +z, so z is flipped), x to the right and y up;
// a 90° perspective with near 1 and far 100, or an orthographic projection.
class View
{
public:
    explicit View(bool orthographic = false)
    {
        Objects::ADevMatrix view;
        view.M33(-1.0f);
        view.M43(10.0f);
        Objects::ADevMatrix proj;
        const float n = 1.0f, f = 100.0f;
        if (orthographic)
        {
            proj.M11(0.1f);
            proj.M22(0.1f);
            proj.M33(1.0f / (f - n));
            proj.M43(-n / (f - n));
        }
        else
        {
            proj.M33(f / (f - n));
            proj.M34(1.0f);
            proj.M43(-n * f / (f - n));
            proj.M44(0.0f);
        }
        Objects::AutoPtr<Objects::SharedMatrix> v = new Objects::SharedMatrix(view);
        Objects::AutoPtr<Objects::SharedMatrix> p = new Objects::SharedMatrix(proj);
        dc.ViewportSize(100, 100);
        dc.ViewMatrix(v.Get());
        dc.ProjMatrix(p.Get());
    }
    Devices::ADrawContext dc;
};

void ExpectNear(const V3& a, const V3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
} // namespace

TEST(InteractionHelper, LinePlaneQueriesAnswerEachCase)
{
    const V3 n{0, 0, 1};
    V3 point{7, 7, 7};
    float t = -1;
    EXPECT_EQ(InteractionHelper::IntersectLineAndPlane(V3{0, 0, -1}, V3{0, 0, 1}, n, 0.0f, point, t),
              eSegmentIntersects);
    ExpectNear(point, V3{0, 0, 0});
    EXPECT_FLOAT_EQ(t, 0.5f);
    // Reversed segment, plane through a point: the same point, t from the other end.
    EXPECT_EQ(InteractionHelper::IntersectLineAndPlane(V3{0, 0, 3}, V3{0, 0, -1}, n, V3{5, 5, 0}, point, t),
              eSegmentIntersects);
    EXPECT_FLOAT_EQ(t, 0.75f);

    point = {7, 7, 7};
    t = -1;
    EXPECT_EQ(InteractionHelper::IntersectLineAndPlane(V3{0, 0, 1}, V3{0, 0, 2}, n, 0.0f, point, t),
              eOutsideSegment);
    EXPECT_EQ(InteractionHelper::IntersectLineAndPlane(V3{0, 0, -2}, V3{0, 0, -1}, n, 0.0f, point, t),
              eOutsideSegment);
    EXPECT_EQ(InteractionHelper::IntersectLineAndPlane(V3{0, 0, 0}, V3{1, 1, 0}, n, 0.0f, point, t),
              eDegenerate);
    EXPECT_EQ(InteractionHelper::IntersectLineAndPlane(V3{0, 0, 1}, V3{1, 1, 1}, n, 0.0f, point, t),
              eParallel);
    ExpectNear(point, V3{7, 7, 7});
    EXPECT_EQ(t, -1.0f) << "outputs untouched unless the segment meets the plane";
}

TEST(InteractionHelper, ClosestApproachAndAngleAnswerEachCase)
{
    float s0 = 9, s1 = 9;
    EXPECT_EQ(InteractionHelper::ComputeLineLineClosestApproach(V3{0, 0, 0}, V3{1, 0, 0}, V3{0, 1, 1},
                                                                V3{0, 1, 0}, s0, s1),
              eSolved);
    EXPECT_NEAR(s0, 0.0f, 1e-6f);
    EXPECT_NEAR(s1, -1.0f, 1e-6f);
    s0 = s1 = 9;
    EXPECT_EQ(InteractionHelper::ComputeLineLineClosestApproach(V3{0, 0, 0}, V3{1, 0, 0}, V3{0, 1, 0},
                                                                V3{-2, 0, 0}, s0, s1),
              eParallel);
    EXPECT_EQ(InteractionHelper::ComputeLineLineClosestApproach(V3{0, 0, 0}, V3{0, 0, 0}, V3{0, 1, 0},
                                                                V3{1, 0, 0}, s0, s1),
              eDegenerateDirection);
    EXPECT_EQ(s0, 9.0f);

    V3 pa, pb;
    float s = 0, u = 0;
    EXPECT_EQ(InteractionHelper::ComputeLineLineClosestApproach(V3{0, 0, 0}, V3{1, 0, 0}, V3{5, 1, 0},
                                                                V3{5, 2, 0}, pa, s, pb, u),
              eSolved);
    ExpectNear(pa, V3{5, 0, 0});
    ExpectNear(pb, V3{5, 0, 0});
    EXPECT_FLOAT_EQ(s, 5.0f);
    EXPECT_FLOAT_EQ(u, -1.0f);

    struct AngleCase
    {
        V3 a, b, c;
        EIntersectionState state;
        float angle;
    };
    const AngleCase angles[] = {
        {{2, 1, 0}, {1, 1, 0}, {0, 3, 0}, eSolved, kHalfPi},
        {{2, 1, 0}, {1, 1, 0}, {-4, 0, 0}, eSolved, 3.1415927f},
        {{2, 1, 0}, {1, 1, 0}, {2, 0, 0}, eSolved, 0.0f},
        {{1, 1, 0}, {1, 1, 0}, {2, 0, 0}, eDegenerate, -1.0f},
        {{2, 1, 0}, {1, 1, 0}, {0, 0, 0}, eDegenerate, -1.0f},
    };
    for (const AngleCase& c : angles)
    {
        float angle = -1.0f;
        EXPECT_EQ(InteractionHelper::ComputeAngleOnPlane(c.a, c.b, c.c, angle), c.state);
        EXPECT_NEAR(angle, c.angle, 1e-6f);
    }

    V3 at;
    InteractionHelper::ComputeLineLocation(V3{0, 2, 4}, V3{2, 4, 0}, 0.25f, at);
    ExpectNear(at, V3{0.5f, 2.5f, 3.0f});
    EXPECT_FLOAT_EQ(InteractionHelper::ComputeDistance(V3{1, 2, 3}, V3{4, 6, 3}), 5.0f);

    InteractionHelper::Radius(3.0f);
    EXPECT_FLOAT_EQ(InteractionHelper::SQUARE_RADIUS, 9.0f);
    EXPECT_FLOAT_EQ(InteractionHelper::RADIUS, 3.0f);
    InteractionHelper::Radius(1.0f);
}

TEST(InteractionHelper, EyeRaysRunFromTheNearPlaneToTheFarPlane)
{
    View perspective;
    V3 n, f;
    InteractionHelper::GetEyeRay(perspective.dc, vec2<float>{50, 50}, n, f);
    ExpectNear(n, V3{0, 0, 9});
    ExpectNear(f, V3{0, 0, -90}, 1e-3f); // far - near beyond the near point
    // The right edge, at 45°: the ray leaves the eye along (1, 0, -1).
    InteractionHelper::GetEyeRay(perspective.dc, vec2<float>{100, 50}, n, f);
    ExpectNear(n, V3{1, 0, 9});
    EXPECT_NEAR(f.x / (10.0f - f.z), 1.0f, 1e-4f);

    View ortho(true);
    InteractionHelper::GetEyeRay(ortho.dc, vec2<float>{100, 0}, n, f);
    ExpectNear(n, V3{10, 10, 9});
    ExpectNear(f, V3{10, 10, -90}, 1e-3f);
}

// Quarter-turn drags about an axis facing the viewer: counterclockwise on
// the screen is +π/2, the reverse drag -π/2; drags on the center are refused.
TEST(InteractionHelper, QuarterTurnDragsRotateByAQuarter)
{
    for (bool orthographic : {false, true})
    {
        View view(orthographic);
        const V3 center{0, 0, 0}, towardViewer{0, 0, 1};
        const vec2<float> right{80, 50}, up{50, 20}, middle{50, 50};
        float angle = 0;
        ASSERT_TRUE(InteractionHelper::MouseAxisRotation(view.dc, right, up, center, towardViewer, angle));
        EXPECT_NEAR(angle, kHalfPi, 1e-4f);
        ASSERT_TRUE(InteractionHelper::MouseAxisRotation(view.dc, up, right, center, towardViewer, angle));
        EXPECT_NEAR(angle, -kHalfPi, 1e-4f);
        // About the axis pointing away, the same drag turns the other way.
        ASSERT_TRUE(InteractionHelper::MouseAxisRotation(view.dc, right, up, center, V3{0, 0, -1}, angle));
        EXPECT_NEAR(angle, -kHalfPi, 1e-4f);
        angle = 7;
        EXPECT_FALSE(InteractionHelper::MouseAxisRotation(view.dc, middle, up, center, towardViewer, angle));
        EXPECT_EQ(angle, 7.0f);
    }
}

// Translations follow the mouse: the point stays under it, in its plane or
// on its axis, and parallel to the screen for a pan.
TEST(InteractionHelper, TranslationsFollowTheMouse)
{
    View view;
    const V3 origin{0, 0, 0};
    const vec2<float> from{50, 50}, to{60, 40}; // 10 pixels right and up
    V3 move;
    ASSERT_TRUE(InteractionHelper::MousePlaneTranslation(view.dc, from, to, origin, V3{0, 0, 1}, move));
    ExpectNear(move, V3{2, 2, 0}); // 0.2 of the half-width at depth 10
    const vec2<float> landed = Utilities::TransformHelper::WorldToTarget(view.dc, origin + move);
    EXPECT_NEAR(landed.x, 60.0f, 1e-3f);
    EXPECT_NEAR(landed.y, 40.0f, 1e-3f);

    ASSERT_TRUE(InteractionHelper::MousePanTranslation(view.dc, from, to, origin, move));
    ExpectNear(move, V3{2, 2, 0});

    // A plane seen edge-on is missed.
    EXPECT_FALSE(InteractionHelper::MousePlaneTranslation(view.dc, from, to, origin, V3{1, 0, 0}, move));

    float t = 0;
    const vec2<float> across{60, 50}; // the ray meets the x axis
    ASSERT_TRUE(InteractionHelper::MouseAxisTranslation(view.dc, from, across, origin, V3{1, 0, 0},
                                                        vec2<float>{-10, 10}, move, t));
    EXPECT_NEAR(t, 2.0f, 1e-4f);
    ExpectNear(move, V3{2, 0, 0});
    EXPECT_FALSE(InteractionHelper::MouseAxisTranslation(view.dc, from, across, origin, V3{1, 0, 0},
                                                         vec2<float>{-1, 1}, move, t));
    EXPECT_NEAR(t, 2.0f, 1e-4f) << "t is written before the range test";
}

// A translation stops in front of the near plane (perspective: the plane
// through the eye, moved forward by DELTA).
TEST(InteractionHelper, TranslationsStopInFrontOfTheNearPlane)
{
    View view;
    const V3 point{0, 0, 0}; // 10 in front of the eye
    V3 move{0, 0, 15};
    float scale = 1;
    ASSERT_TRUE(InteractionHelper::ClipTranslationByNearPlane(view.dc, point, move, scale));
    EXPECT_NEAR(scale, 10.0f / 15.0f, 1e-4f);
    EXPECT_NEAR(move.z, 10.0f, 1e-3f);
    EXPECT_LT(move.z, 10.0f);

    move = {0, 0, -15};
    scale = 1;
    EXPECT_FALSE(InteractionHelper::ClipTranslationByNearPlane(view.dc, point, move, scale));
    ExpectNear(move, V3{0, 0, -15});
    move = {3, 0, 5}; // stays in front
    EXPECT_FALSE(InteractionHelper::ClipTranslationByNearPlane(view.dc, point, move, scale));

    // Behind the plane, a move that does not bring it forward is cancelled.
    move = {1, 2, 3};
    ASSERT_TRUE(InteractionHelper::ClipTranslationByNearPlane(view.dc, V3{0, 0, 11}, move, scale));
    EXPECT_EQ(scale, 0.0f);
    ExpectNear(move, V3{0, 0, 0});
    move = {0, 0, -3};
    EXPECT_FALSE(InteractionHelper::ClipTranslationByNearPlane(view.dc, V3{0, 0, 11}, move, scale));

    // Orthographic: the near plane's own offset.
    View ortho(true);
    move = {0, 0, 15};
    ASSERT_TRUE(InteractionHelper::ClipTranslationByNearPlane(ortho.dc, point, move, scale));
    EXPECT_NEAR(move.z, 9.0f, 1e-3f);
}
