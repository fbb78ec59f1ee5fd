#include <cmath>

#include "platform/devices/cameras/CameraList.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/objects/Memory.h"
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
    EXPECT_NEAR(std::tan(camera->HorizontalFieldOfView() / 2), 2.0f * std::tan(0.4f), 1e-5f);
    EXPECT_NEAR(camera->Up().y, 1.0f, 1e-5f);
    EXPECT_NEAR(camera->Right().x, 1.0f, 1e-5f);
    camera->TargetDistance(5.0f);

    Vyx::Objects::AutoPtr<ARenderCamera> other = Vyx::Objects::MakeShared<ARenderCamera>();
    other->CopyView(*camera);
    EXPECT_EQ(other->ViewMatrix(), camera->ViewMatrix());
    EXPECT_FLOAT_EQ(other->TargetDistance(), 5.0f);
    EXPECT_NE(other->ProjectionMatrix(), camera->ProjectionMatrix()) << "the projection stays";

    CameraList list(2);
    list.Add(camera);
    list.Add(nullptr);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], camera);
    EXPECT_EQ(list[1], nullptr);
    EXPECT_EQ(camera->RefCount(), 2);
    list.Clear();
    EXPECT_EQ(camera->RefCount(), 1);
    other = nullptr;
    camera = nullptr;
}

} // namespace DeviceTests
