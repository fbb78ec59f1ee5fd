/*
 * Follows a camera's matrices into a draw context and checks what the context derives from them:
 * the eye, its axes and the six view planes. It then checks how a context chooses between its two
 * graphic schemes, and that copying a context shares them by reference count.
 */
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/objects/Memory.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/math/Vector.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

TEST(DrawContextTest, CameraActivationGivesTheEyeAxesAndViewPlanes)
{
    ADrawContext dc;
    Vyx::Objects::AutoPtr<ARenderCamera> camera = Vyx::Objects::MakeShared<ARenderCamera>(
        new Vyx::Objects::SharedMatrix(Vyx::Objects::ADevMatrix::LookAtMatrix(
            {0.0f, 0.0f, -5.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f})),
        new Vyx::Objects::SharedMatrix(
            Vyx::Objects::ADevMatrix::ComputeFOVProjection(1.0f, 1.0f, 1.0f, 100.0f, true)));
    camera->Activate(dc);
    EXPECT_NEAR(dc.ViewPosition().z, -5.0f, 1e-5f);
    EXPECT_NEAR(dc.ViewDirection().z, 1.0f, 1e-5f);
    EXPECT_NEAR(dc.ViewUp().y, 1.0f, 1e-5f);
    EXPECT_FALSE(dc.IsOrthographic());
    EXPECT_NEAR(camera->NearClip(), 1.0f, 1e-4f);
    EXPECT_NEAR(camera->FarClip(), 100.0f, 1e-2f);
    // The planes face inwards, so a point is inside when no plane gives it a negative distance.
    // The eye is at z = -5: the origin has depth 5, z = 200 has depth 205, beyond 100, and at
    // depth 5 the half width is only 5 * tan(0.5), about 2.7.
    auto inside = [&](float x, float y, float z)
    {
        for (int i = 0; i < 6; ++i)
        {
            const Vyx::vec4<float>& p = dc.ViewPlanes()[i];
            if (p.x * x + p.y * y + p.z * z + p.w < 0.0f)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(inside(0, 0, 0));
    EXPECT_FALSE(inside(0, 0, -10)); // behind the eye
    EXPECT_FALSE(inside(0, 0, 200)); // beyond the far plane
    EXPECT_FALSE(inside(50, 0, 0));  // far to the side
    // A copy holds the same matrices and schemes; the local scheme wins over the global one.
    GraphicScheme* global = new GraphicScheme();
    GraphicScheme* local = new GraphicScheme();
    dc.GlobalGraphicScheme(global);
    EXPECT_EQ(dc.ActiveGraphicScheme(), global);
    dc.LocalGraphicScheme(local);
    EXPECT_EQ(dc.ActiveGraphicScheme(), local);
    // The context holds the only counted reference to the local scheme, so the raw pointer must
    // not be followed once that scheme is replaced.
    EXPECT_EQ(local->RefCount(), 1);
    {
        ADrawContext copy(dc);
        EXPECT_EQ(copy.ProjMatrix(), camera->ProjectionMatrix());
        EXPECT_EQ(copy.ActiveGraphicScheme(), local);
        EXPECT_EQ(local->RefCount(), 2);
    }
    EXPECT_EQ(local->RefCount(), 1);
    // Clearing the local scheme uncovers the global one, which stayed set all along.
    dc.LocalGraphicScheme(nullptr);
    EXPECT_EQ(dc.ActiveGraphicScheme(), global);
    camera = nullptr;
}

} // namespace DeviceTests
