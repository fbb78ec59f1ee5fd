/*
 * Checks how ShadowHelper::FitLight fits orthographic light cameras around a view camera's depth
 * range, in the overload that fills a list of cascade cameras and in the one that changes the
 * light camera itself. Each test builds a fresh Scene, calls FitLight and judges the result by
 * projecting known world points with Clip. The expected points are computed from the view's field
 * of view and position, independently of the helper. The last test passes unusable arguments and
 * checks that cameras and split values stay as they were.
 */
#include "utilities/shadows/ShadowHelper.h"

#include <cmath>
#include <limits>

#include "platform/devices/cameras/CameraList.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/SharedMatrix.h"

#include <gtest/gtest.h>

using namespace Vyx;
using Devices::ARenderCamera;
using Objects::ADevMatrix;
using Objects::SBox3;
using Vyx::Graphics::Utilities::ShadowHelper;

namespace
{
// Each camera gets newly made matrix objects, so changing one camera's matrices cannot affect
// another's.
Objects::AutoPtr<ARenderCamera> CameraOf(const ADevMatrix& view, const ADevMatrix& projection)
{
    return Objects::MakeShared<ARenderCamera>(new Objects::SharedMatrix(view),
                                              new Objects::SharedMatrix(projection));
}

// The view: at (0, 0, -10) looking down +z. The light: orthographic, from
// above, looking down -y.
struct Scene
{
    // The vertical field of view is 0.9 and the aspect ratio 1.5. The tests repeat these numbers
    // as tan(0.45) and the factor 1.5, so they must be changed together.
    Objects::AutoPtr<ARenderCamera> view =
        CameraOf(ADevMatrix::LookAtMatrix({0, 0, -10}, {0, 0, 0}, {0, 1, 0}),
                 ADevMatrix::ComputeFOVProjection(0.9f, 1.5f, 1.0f, 1000.0f, true));
    // The up vector is +z because the light looks along -y; an up vector along y would be parallel
    // to that direction and give no valid view matrix.
    Objects::AutoPtr<ARenderCamera> light =
        CameraOf(ADevMatrix::LookAtMatrix({0, 50, 0}, {0, 0, 0}, {0, 0, 1}),
                 ADevMatrix::ComputeOrthoProjection(2.0f, 2.0f, 1.0f, 2.0f, true));
    SBox3 first{vec3<double>{-5, -1, -5}, vec3<double>{5, 1, 5}};
    // Seen from the view at z = -10, this box spans depths 18 to 28, the numbers that the
    // equal-range test expects.
    SBox3 second{vec3<double>{-3, 0, 8}, vec3<double>{3, 4, 18}};
};

// Where a world point lands in a camera's clip space (x, y in [-1, 1] and
// depth in [0, 1] inside).
vec3<double> Clip(const ARenderCamera& camera, const vec3<double>& p)
{
    // Points are row vectors here, so the view matrix comes first and the sum below runs over the
    // rows k for each column c.
    const ADevMatrix m =
        ADevMatrix::Multiply(camera.ViewMatrix()->Matrix(), camera.ProjectionMatrix()->Matrix());
    const double in[4] = {p.x, p.y, p.z, 1.0};
    double r[4] = {};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k)
            r[c] += in[k] * double(m(k, c));
    // The division by w matters only for a perspective camera; an orthographic one leaves w at 1.
    return {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
}

// Bits 0, 1 and 2 of i choose the maximum in x, y and z, so 0 to 7 visit all corners. For i = 5
// the result is max x, min y, max z.
vec3<double> Corner(const SBox3& b, int i)
{
    return {i & 1 ? b.mMax.x : b.mMin.x, i & 2 ? b.mMax.y : b.mMin.y, i & 4 ? b.mMax.z : b.mMin.z};
}
} // namespace

TEST(ShadowHelperFit, EachCascadeCameraFramesItsSliceAndSeesBothBoxesInDepth)
{
    Scene scene;
    Devices::CameraList cameras(3);
    // Keeps the cameras reachable by index for the checks after the fit.
    Objects::AutoPtr<ARenderCamera> made[3];
    for (auto& camera : made)
        camera = Objects::MakeShared<ARenderCamera>(), cameras.Add(camera.Get());
    // One more value than there are cameras: camera i covers the depths from splits[i] to splits[i
    // + 1].
    float splits[4];
    ASSERT_TRUE(ShadowHelper::FitLight(*scene.light, *scene.view, scene.first, scene.second, cameras, splits,
                                       {1.0f, 40.0f}));
    EXPECT_NEAR(splits[0], 1.0f, 1e-3f);
    EXPECT_NEAR(splits[3], 40.0f, 1e-2f);
    // Only the order of the inner splits is checked, so the way the range is divided may change
    // without breaking the test.
    EXPECT_LT(splits[1], splits[2]);
    SBox3 all = scene.first;
    all.IncludeBox(scene.second);
    for (int i = 0; i < 3; ++i)
    {
        const ARenderCamera& camera = *made[i];
        EXPECT_FALSE(camera.IsPerspective());
        EXPECT_NEAR(camera.Direction().y, -1.0f, 1e-5f) << "the light's direction";
        // The corners of its slice of the view volume fill the camera's
        // square: inside, and reaching its sides in x and y.
        double reachX = 0, reachY = 0;
        // The two bits of c choose the signs of x and y; with both depths this gives the eight
        // corners of the slice.
        for (int c = 0; c < 4; ++c)
            for (float depth : {splits[i], splits[i + 1]})
            {
                // The view volume's edge at that depth, in world space.
                const float halfY = depth * std::tan(0.45f), halfX = halfY * 1.5f;
                // The view stands at z = -10 and looks along +z, so a depth d lies at world z = d
                // - 10. At depth 40 the half height is 40 * tan(0.45), about 19.3, and the half
                // width about 29.
                const vec3<double> p{c & 1 ? halfX : -halfX, c & 2 ? halfY : -halfY, depth - 10.0};
                const vec3<double> q = Clip(camera, p);
                EXPECT_LE(std::fabs(q.x), 1.0 + 1e-4) << i;
                EXPECT_LE(std::fabs(q.y), 1.0 + 1e-4) << i;
                reachX = std::max(reachX, std::fabs(q.x));
                reachY = std::max(reachY, std::fabs(q.y));
            }
        // The bounds above would also accept a camera that is far too wide. A reach of 1 shows
        // that the fit is tight, with some corner on the border in each axis.
        EXPECT_NEAR(reachX, 1.0, 1e-3) << i;
        EXPECT_NEAR(reachY, 1.0, 1e-3) << i;
        for (int c = 0; c < 8; ++c)
        {
            // Only the depth of the boxes is checked. In x and y they may lie outside the slice,
            // but whatever they contain must fall between the near and far planes.
            const double depth = Clip(camera, Corner(all, c)).z;
            EXPECT_GE(depth, -1e-5) << i;
            EXPECT_LE(depth, 1.0 + 1e-5) << i;
        }
    }
}

TEST(ShadowHelperFit, EqualRangeValuesTakeTheViewRangeFromTheSecondBox)
{
    Scene scene;
    Devices::CameraList cameras(2);
    Objects::AutoPtr<ARenderCamera> a = Objects::MakeShared<ARenderCamera>(),
                                    b = Objects::MakeShared<ARenderCamera>();
    cameras.Add(a.Get()), cameras.Add(b.Get());
    float splits[3];
    // Equal values mean that no range is given. The expected ends are then the second box's z
    // limits plus 10: 8 + 10 = 18 and 18 + 10 = 28.
    ASSERT_TRUE(ShadowHelper::FitLight(*scene.light, *scene.view, scene.first, scene.second, cameras, splits,
                                       {10.0f, 10.0f}));
    // The second box lies 18 to 28 in front of the view.
    EXPECT_NEAR(splits[0], 18.0f, 1e-3f);
    EXPECT_NEAR(splits[2], 28.0f, 1e-3f);
    EXPECT_NEAR(scene.view->FarClip(), 1000.0f, 0.5f) << "the view camera is not changed";
}

TEST(ShadowHelperFit, TheSingleFitGivesTheLightCameraTheFittedViewAndVolume)
{
    Scene scene;
    // This overload has no camera list; the result is written into scene.light, which the checks
    // below read.
    ASSERT_TRUE(ShadowHelper::FitLight(*scene.light, *scene.view, scene.first, scene.second, {1.0f, 40.0f}));
    EXPECT_NEAR(scene.light->Direction().y, -1.0f, 1e-5f);
    for (int c = 0; c < 4; ++c)
        for (float depth : {1.0f, 40.0f})
        {
            const float halfY = depth * std::tan(0.45f), halfX = halfY * 1.5f;
            const vec3<double> q =
                Clip(*scene.light, {c & 1 ? halfX : -halfX, c & 2 ? halfY : -halfY, depth - 10.0});
            EXPECT_LE(std::fabs(q.x), 1.0 + 1e-4);
            EXPECT_LE(std::fabs(q.y), 1.0 + 1e-4);
        }
}

TEST(ShadowHelperFit, RefusalsChangeNoCamera)
{
    Scene scene;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Objects::AutoPtr<ARenderCamera> held = Objects::MakeShared<ARenderCamera>();
    // The matrix objects are remembered by address, so the later comparisons notice when a camera
    // has been given a new matrix.
    Objects::SharedMatrix* before = held->ViewMatrix();
    Objects::SharedMatrix* lightBefore = scene.light->ViewMatrix();
    Objects::SharedMatrix* lightProjection = scene.light->ProjectionMatrix();
    Devices::CameraList one(1), none(0), withNull(2);
    one.Add(held.Get());
    // The usable camera comes first, so the check on it also shows that nothing is written before
    // the null entry is found.
    withNull.Add(held.Get()), withNull.Add(nullptr);
    const SBox3 empty;
    struct Case
    {
        const char* what;
        Devices::CameraList* cameras;
        const SBox3 *first, *second;
        vec2<float> range;
    };
    const Case cases[] = {
        {"empty first box", &one, &empty, &scene.second, {1, 40}},
        {"empty second box", &one, &scene.first, &empty, {1, 40}},
        {"no camera", &none, &scene.first, &scene.second, {1, 40}},
        {"a null camera", &withNull, &scene.first, &scene.second, {1, 40}},
        {"near beyond far", &one, &scene.first, &scene.second, {40, 1}},
        {"not a number", &one, &scene.first, &scene.second, {nan, 40}},
        {"not a number far", &one, &scene.first, &scene.second, {1, nan}},
    };
    // A marker value that a fit would not leave behind, used to see that a refusal writes no
    // splits.
    float splits[3] = {-7, -7, -7};
    for (const Case& c : cases)
    {
        EXPECT_FALSE(ShadowHelper::FitLight(*scene.light, *scene.view, *c.first, *c.second, *c.cameras,
                                            splits, c.range))
            << c.what;
        EXPECT_EQ(held->ViewMatrix(), before) << c.what;
        EXPECT_EQ(splits[0], -7) << c.what;
        // The rows with an empty list or a null camera are left out here: their boxes and range
        // are valid, so the fit without a list would succeed and change the light.
        if (c.cameras == &one)
        {
            EXPECT_FALSE(ShadowHelper::FitLight(*scene.light, *scene.view, *c.first, *c.second, c.range))
                << "single fit: " << c.what;
        }
    }
    // Everything but the missing split array is valid in this call.
    EXPECT_FALSE(
        ShadowHelper::FitLight(*scene.light, *scene.view, scene.first, scene.second, one, nullptr, {1, 40}));
    // Checked after all the refusals, so one comparison covers every call made with this light.
    EXPECT_EQ(scene.light->ViewMatrix(), lightBefore);
    EXPECT_EQ(scene.light->ProjectionMatrix(), lightProjection);
    // A perspective light cannot frame a slice with an orthographic box.
    auto spot = CameraOf(ADevMatrix::LookAtMatrix({0, 50, 0}, {0, 0, 0}, {0, 0, 1}),
                         ADevMatrix::ComputeFOVProjection(0.5f, 1.0f, 1.0f, 100.0f, true));
    Objects::SharedMatrix* spotView = spot->ViewMatrix();
    EXPECT_FALSE(ShadowHelper::FitLight(*spot, *scene.view, scene.first, scene.second, {1, 40}));
    EXPECT_EQ(spot->ViewMatrix(), spotView);
}
