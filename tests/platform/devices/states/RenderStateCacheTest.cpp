/*
 * Checks that render states looked up by name are shared and carry only the kinds of state they
 * should. One test activates two of them on a device, draws, and reads colour and depth back to
 * see that the writes are blocked, with a push and pop around it to restore the device. The other
 * looks up a table of names without a device and compares their kinds, then shows that a clone can
 * change alone.
 */
#include "platform/devices/states/RenderStateCache.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/states/RenderState.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/Formats.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"
#include "platform/os/OS.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

TEST_F(GLDeviceTest, NamedRenderStatesSetOnlyTheirKinds)
{
    ABaseRenderState* colourOff = AcquireRenderState(&Device(), Vyx::Objects::Intern(u"ColorOff"));
    ABaseRenderState* zLessNoW = AcquireRenderState(&Device(), Vyx::Objects::Intern(u"ZLessNoW"));
    ASSERT_NE(colourOff, nullptr);
    ASSERT_NE(zLessNoW, nullptr);
    // Asking again for the same name must give the same object, not an equal one.
    EXPECT_EQ(colourOff, AcquireRenderState(&Device(), Vyx::Objects::Intern(u"ColorOff")));
    EXPECT_EQ(colourOff->DeviceStateType(), eStateBlend);
    // Both kinds are pushed before the states are activated and popped in reverse order
    // afterwards. Without the pair, the blocked writes would stay on the device.
    Device().PushBlendState();
    Device().PushDepthStencilState();
    colourOff->Activate(Device());
    zLessNoW->Activate(Device());
    EXPECT_EQ(Device().DepthStencilState().depthFunction, eCompareLess);
    EXPECT_FALSE(Device().DepthStencilState().depthWrite);
    // Nothing reaches the colour target, and no depth is written.
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f}),
         Solid(Device(), 1, 0, 0));
    // The triangle is red at depth 0.5, so a blue pixel and a depth still at 1 show that neither
    // write got through.
    EXPECT_TRUE(IsColour(At(4, 8), 0, 0, 255));
    float depth = 0.0f;
    ASSERT_TRUE(Device().ReadPixels(Device().DepthStencilTarget(), 4, 8, 1, 1, &depth, 4));
    EXPECT_FLOAT_EQ(depth, 1.0f);
    Device().PopDepthStencilState();
    Device().PopBlendState();
    EXPECT_TRUE(Device().DepthStencilState().depthWrite);
    // 15 is all four channel bits set, so popping has brought back the full colour mask that the
    // colour-off state had replaced.
    EXPECT_EQ(Device().BlendState().targets[0].writeMask, 15);

    // The capture starts just before the failing lookup, so the single report counted below comes
    // from the unknown name.
    ReportCapture capture;
    EXPECT_EQ(AcquireRenderState(&Device(), Vyx::Objects::Intern(u"NoSuchState")), nullptr);
    EXPECT_EQ(capture.reports.size(), 1u);
}

TEST(NamedRenderStateTest, EveryNamedStateExistsAndDefinesWhatItsNameSays)
{
    Sys::Initialize();
    struct
    {
        const char16_t* name;
        // The kinds are bits: 1 for rasterizer, 2 for depth and stencil, 4 for blend. A state that
        // defines all three, such as FillZBlendOverCullCCW, has 1 + 2 + 4 = 7.
        int kinds;
    } cases[] = {{u"ZAlways", 2},
                 {u"ZOff", 2},
                 {u"ZLessNoW", 2},
                 {u"ZLessEqualNoW", 2},
                 {u"FillNoCull", 1},
                 {u"FillNoCullScissor", 1},
                 {u"FillCullCCW", 1},
                 {u"FillCullFront", 1},
                 {u"FillNoZNoBlendNoCull", 7},
                 {u"FillZNoBlendCullCCW", 7},
                 {u"FillZBlendOverCullCCW", 7},
                 {u"FillZBlendOverCullCW", 7},
                 {u"ColorOff", 4},
                 {u"ColorOn", 4},
                 {u"BlendOff", 4},
                 {u"BlendOver", 4},
                 {u"BlendAdd", 4},
                 {u"BlendMultOver", 4}};
    for (const auto& c : cases)
    {
        ABaseRenderState* s = AcquireRenderState(Vyx::Objects::Intern(c.name));
        ASSERT_NE(s, nullptr) << Vyx::OS::Utf16ToUtf8(c.name);
        EXPECT_EQ(s->DeviceStateType(), c.kinds) << Vyx::OS::Utf16ToUtf8(c.name);
    }
    // The kinds alone do not show what a state does, so one value is checked for each of the
    // three.
    EXPECT_FALSE(AcquireRenderState(Vyx::Objects::Intern(u"ZOff"))->DepthStencilState().depthEnable);
    EXPECT_TRUE(AcquireRenderState(Vyx::Objects::Intern(u"BlendOver"))->BlendState().targets[0].enable);
    EXPECT_TRUE(
        AcquireRenderState(Vyx::Objects::Intern(u"FillNoCullScissor"))->RasterizerState().scissorEnable);
    // A private copy can change without touching the shared state.
    Vyx::Objects::AutoPtr<ABaseRenderState> copy = AcquireRenderState(Vyx::Objects::Intern(u"ZOff"))->Clone();
    // Looking the name up again after this write must still give the disabled depth test. A write
    // to the shared object instead would reach each user of that name.
    copy->DepthStencilState().depthEnable = true;
    EXPECT_FALSE(AcquireRenderState(Vyx::Objects::Intern(u"ZOff"))->DepthStencilState().depthEnable);
    // The clone is owned by the test, unlike the shared states held by plain pointers, and is
    // released before the shutdown.
    copy = nullptr;
    Sys::Shutdown();
}

} // namespace DeviceTests
