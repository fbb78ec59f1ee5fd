/*
 * Checks what a camera derives from its view and projection matrices: fields of view, axes, split
 * distances, the box around a slice of its volume, and what it reports when activated. Cameras are
 * built from a pair of SharedMatrix objects, some through a small helper, and asked for values
 * that can be worked out by hand. The last test also needs a recording device and a draw context,
 * and drops them before it shuts Sys down.
 */
#include <cmath>

#include "platform/devices/cameras/CameraList.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/objects/Memory.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/SharedMatrix.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

TEST(RenderCameraTest, FieldsOfViewAspectAndViewCopies)
{
    Vyx::Objects::AutoPtr<ARenderCamera> camera = Vyx::Objects::MakeShared<ARenderCamera>(
        new Vyx::Objects::SharedMatrix(Vyx::Objects::ADevMatrix::LookAtMatrix(
            {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f})),
        new Vyx::Objects::SharedMatrix(
            Vyx::Objects::ADevMatrix::ComputeFOVProjection(0.8f, 2.0f, 1.0f, 50.0f, true)));
    EXPECT_TRUE(camera->IsPerspective());
    EXPECT_NEAR(camera->VerticalFieldOfView(), 0.8f, 1e-5f);
    EXPECT_NEAR(camera->AspectRatio(), 2.0f, 1e-5f);
    // The aspect ratio scales the tangents of the half angles, not the angles. With tan(0.4) about
    // 0.423 the horizontal half tangent is 0.846, which gives about 1.40 radians and not 2 * 0.8 =
    // 1.6.
    EXPECT_NEAR(std::tan(camera->HorizontalFieldOfView() / 2), 2.0f * std::tan(0.4f), 1e-5f);
    EXPECT_NEAR(camera->Up().y, 1.0f, 1e-5f);
    EXPECT_NEAR(camera->Right().x, 1.0f, 1e-5f);
    camera->TargetDistance(5.0f);

    Vyx::Objects::AutoPtr<ARenderCamera> other = Vyx::Objects::MakeShared<ARenderCamera>();
    other->CopyView(*camera);
    EXPECT_EQ(other->ViewMatrix(), camera->ViewMatrix());
    EXPECT_FLOAT_EQ(other->TargetDistance(), 5.0f);
    EXPECT_EQ(other->ProjectionMatrix(), camera->ProjectionMatrix()) << "the view volume comes along";
    EXPECT_NEAR(other->VerticalFieldOfView(), 0.8f, 1e-5f);

    CameraList list(2);
    list.Add(camera);
    list.Add(nullptr);
    // A null camera takes up a slot like any other entry, and the 2 given to the constructor adds
    // no entries of its own.
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], camera);
    EXPECT_EQ(list[1], nullptr);
    // One reference is the local pointer's, the other the list's; Clear must give the latter back.
    EXPECT_EQ(camera->RefCount(), 2);
    list.Clear();
    EXPECT_EQ(camera->RefCount(), 1);
    other = nullptr;
    camera = nullptr;
}

} // namespace DeviceTests

namespace DeviceTests
{
namespace
{
// Wraps each matrix in a new SharedMatrix, so cameras made from the same eye matrix still have
// separate matrix objects.
Vyx::Objects::AutoPtr<ARenderCamera> CameraOf(const Vyx::Objects::ADevMatrix& view,
                                              const Vyx::Objects::ADevMatrix& projection)
{
    return Vyx::Objects::MakeShared<ARenderCamera>(new Vyx::Objects::SharedMatrix(view),
                                                   new Vyx::Objects::SharedMatrix(projection));
}
} // namespace

TEST(RenderCamera, SplitLocationsMixUniformAndLogarithmicSplitsOnlyWhereBothAreDefined)
{
    using Vyx::Objects::ADevMatrix;
    const ADevMatrix eye = ADevMatrix::LookAtMatrix({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
    // Filled with a value that no split can have, so an entry left unwritten shows up. Five
    // locations bound four slices, both ends included.
    float splits[5] = {-7, -7, -7, -7, -7};
    auto perspective = CameraOf(eye, ADevMatrix::ComputeFOVProjection(1.0f, 1.0f, 1.0f, 100.0f, true));
    ASSERT_TRUE(perspective->ComputeSplitLocations(5, splits));
    EXPECT_NEAR(splits[0], 1.0f, 1e-3f);
    EXPECT_NEAR(splits[4], 100.0f, 1e-2f);
    for (int i = 1; i < 4; ++i)
    {
        // The logarithmic split is near * (far / near)^f, which is 100^f for a near plane at 1.
        // For i = 2, f is 0.5: uniform 50.5, logarithmic 10, and the expected split is their mean,
        // 30.25.
        const float uniform = 1.0f + 99.0f * float(i) / 4.0f, logarithmic = std::pow(100.0f, float(i) / 4.0f);
        EXPECT_NEAR(splits[i], 0.5f * (uniform + logarithmic), 1e-2f) << i;
    }
    auto orthographic = CameraOf(eye, ADevMatrix::ComputeOrthoProjection(10.0f, 10.0f, 2.0f, 10.0f, true));
    // Without perspective only the uniform term counts: 2 to 10 in four equal steps gives 2, 4, 6,
    // 8, 10.
    ASSERT_TRUE(orthographic->ComputeSplitLocations(5, splits));
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(splits[i], 2.0f + 2.0f * float(i), 1e-3f) << i;
    // A perspective volume from the eye itself (its far plane cannot be told
    // from such a projection): the logarithmic term has no value there, and
    // the splits stay finite.
    auto fromTheEye = CameraOf(eye, ADevMatrix::ComputeFOVProjection(1.0f, 1.0f, 0.0f, 8.0f, true));
    // With the near plane at 0 the ratio far / near has no value, so only finiteness is asked of
    // the splits.
    ASSERT_TRUE(fromTheEye->ComputeSplitLocations(5, splits));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(std::isfinite(splits[i])) << i;
    float untouched[1] = {-7};
    // One location cannot hold both ends of the range, so the call is refused and the array must
    // stay as it was. A null array is refused too.
    EXPECT_FALSE(perspective->ComputeSplitLocations(1, untouched));
    EXPECT_EQ(untouched[0], -7);
    EXPECT_FALSE(perspective->ComputeSplitLocations(3, nullptr));
}

TEST(RenderCamera, TheBoundingBoxOfASliceIsTakenIntoTheGivenViewSpace)
{
    using Vyx::Objects::ADevMatrix;
    // A 90° square frustum at the origin looking down +z.
    auto camera = CameraOf(ADevMatrix::LookAtMatrix({0, 0, 0}, {0, 0, 1}, {0, 1, 0}),
                           ADevMatrix::ComputeFOVProjection(1.5707964f, 1.0f, 1.0f, 100.0f, true));
    // Null asks for the box in the camera's own view space. At 90 degrees the half width equals
    // the depth, so the far face at depth 4 sets the x and y limits to 4 on either side.
    const Vyx::Objects::SBox3 own = camera->ComputeBoundingBox(nullptr, 2.0f, 4.0f);
    EXPECT_NEAR(own.mMin.x, -4.0, 1e-3);
    EXPECT_NEAR(own.mMax.x, 4.0, 1e-3);
    EXPECT_NEAR(own.mMin.y, -4.0, 1e-3);
    EXPECT_NEAR(own.mMin.z, 2.0, 1e-3);
    EXPECT_NEAR(own.mMax.z, 4.0, 1e-3);
    // Seen by a camera 10 units above, looking down (its z is world -y, its
    // y world +z).
    Vyx::Objects::SharedMatrix above(ADevMatrix::LookAtMatrix({0, 10, 0}, {0, 0, 0}, {0, 0, 1}));
    const Vyx::Objects::SBox3 seen = camera->ComputeBoundingBox(&above, 2.0f, 4.0f);
    // View depth is 10 - y here. The slice spans world y from -4 to 4, which gives depths from 6
    // to 14, while its world z range of 2 to 4 becomes the y range.
    EXPECT_NEAR(seen.mMin.z, 6.0, 1e-3);
    EXPECT_NEAR(seen.mMax.z, 14.0, 1e-3);
    EXPECT_NEAR(seen.mMin.y, 2.0, 1e-3);
    EXPECT_NEAR(seen.mMax.y, 4.0, 1e-3);
    EXPECT_NEAR(seen.mMax.x - seen.mMin.x, 8.0, 1e-3);
}
} // namespace DeviceTests

namespace DeviceTests
{

// A view that is not finite meets nothing: activating it says so, once for
// the matrices the camera holds (copies of it included), and again for new
// matrices that are not finite either.
TEST(RenderCameraTest, AViewThatIsNotFiniteIsReportedOnceWhenActivated)
{
    using Vyx::Objects::ADevMatrix;
    using Vyx::Objects::SharedMatrix;
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    Vyx::Objects::AutoPtr<ADrawContext> context = new ADrawContext(device.Get());
    ADevMatrix broken = ADevMatrix::LookAtMatrix({0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    // A single element that is not a number is enough to make the whole matrix count as not
    // finite.
    broken(3, 2) = std::nanf("");
    const ADevMatrix projection = ADevMatrix::ComputeFOVProjection(0.8f, 2.0f, 1.0f, 50.0f, true);
    Vyx::Objects::AutoPtr<ARenderCamera> camera =
        Vyx::Objects::MakeShared<ARenderCamera>(new SharedMatrix(broken), new SharedMatrix(projection));
    // Has to exist before the first activation, or the report under test would not be captured.
    ReportCapture capture;
    camera->Activate(*context);
    camera->Activate(*context);
    Vyx::Objects::AutoPtr<ARenderCamera> copy = Vyx::Objects::MakeShared<ARenderCamera>(*camera);
    copy->Activate(*context);
    // Three activations, two by the camera and one by its copy, give one report: the copy holds
    // the same matrices, so it does not start afresh.
    ASSERT_EQ(capture.reports.size(), 1u) << capture.Joined();
    EXPECT_FALSE(capture.reports[0].isWarning);
    EXPECT_NE(Vyx::OS::Utf16ToUtf8(capture.reports[0].texts[0]).find("the view matrix of the camera"),
              std::string::npos);
    EXPECT_EQ(context->ViewMatrix(), camera->ViewMatrix()) << "the camera is activated all the same";

    // A finite view says nothing; a projection that is not finite is named.
    camera->ViewMatrix(new SharedMatrix(ADevMatrix::LookAtMatrix({0, 0, -5}, {0, 0, 0}, {0, 1, 0})));
    camera->Activate(*context);
    EXPECT_EQ(capture.reports.size(), 1u);
    ADevMatrix infinite = projection;
    infinite(0, 0) = INFINITY;
    // Replacing the matrix is what allows another report. The first activation after it raises the
    // total from 1 to 2, and the second adds nothing.
    camera->ProjectionMatrix(new SharedMatrix(infinite));
    camera->Activate(*context);
    camera->Activate(*context);
    ASSERT_EQ(capture.reports.size(), 2u) << capture.Joined();
    EXPECT_NE(Vyx::OS::Utf16ToUtf8(capture.reports[1].texts[0]).find("the projection of the camera"),
              std::string::npos);
    // The context was built on the device, so it goes first and the device last, all before Sys is
    // shut down.
    context = nullptr;
    camera = nullptr;
    copy = nullptr;
    device = nullptr;
    Sys::Shutdown();
}

} // namespace DeviceTests
