/*
 * Exercises the depth-map draw callback: swapping the context's draw method in and out, spreading
 * a cascade mask over four flags, and loading four cascade cameras into a depth-map effect
 * instance. Commands go through Run, and the outcome is read from the context, the variables or
 * the effect instance. Overrides and restores work as a stack, so they have to be paired. The
 * multiview commands are paired too, Prepare switching the mode on and Restore switching it off.
 */
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/effects/DepthMapEffectInstance.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/devices/textures/Target.h"
#include "renderers/effects/shadows/DepthMapDrawCallback.h"
#include "tests/renderers/effects/CallbackTestSupport.h"

namespace RendererTests
{
using Devices::DepthMapEffectInstance;

namespace
{
// Plays the method the host had installed; its body is empty because the tests compare addresses
// and draw nothing.
void HostDraw(Devices::ADrawContext&) {}

// The cameras differ in nothing but the far plane, so a cascade that received the wrong camera
// shows in its matrix. far must lie beyond the near plane at 0, since the projection divides by
// the depth range.
Objects::AutoPtr<Devices::ARenderCamera> OrthoCamera(float far)
{
    Objects::AutoPtr<Devices::ARenderCamera> camera = Objects::MakeShared<Devices::ARenderCamera>();
    camera->ViewMatrix(new Objects::SharedMatrix(Objects::ADevMatrix()));
    camera->ProjectionMatrix(
        new Objects::SharedMatrix(Objects::ADevMatrix::ComputeOrthoProjection(2.0f, 2.0f, 0.0f, far, true)));
    return camera;
}
} // namespace

TEST_F(CallbackTest, DepthMapOverridesNestAndRestoreWhatWasSaved)
{
    SysReports reports;
    DepthMapDrawCallback callback;
    context->OverrideDrawMethod(&HostDraw);
    EXPECT_TRUE(Run(callback, u"OverrideDrawMethod"));
    EXPECT_EQ(context->OverrideDrawMethod(), &DepthMapDrawCallback::DepthMapDraw);
    EXPECT_TRUE(Run(callback, u"RestoreDrawMethod"));
    EXPECT_EQ(context->OverrideDrawMethod(), &HostDraw);
    // A restore without an override hands over no method.
    EXPECT_TRUE(Run(callback, u"RestoreDrawMethod"));
    EXPECT_EQ(context->OverrideDrawMethod(), nullptr);
    // Nested overrides: the inner restore leaves the depth-map routine, the
    // outer one brings the host's method back.
    context->OverrideDrawMethod(&HostDraw);
    // The first call saves HostDraw and the second saves DepthMapDraw on top of it. A single saved
    // pointer would lose HostDraw at the second call.
    EXPECT_TRUE(Run(callback, u"OverrideDrawMethod"));
    EXPECT_TRUE(Run(callback, u"OverrideDrawMethod"));
    EXPECT_TRUE(Run(callback, u"RestoreDrawMethod"));
    EXPECT_EQ(context->OverrideDrawMethod(), &DepthMapDrawCallback::DepthMapDraw);
    EXPECT_TRUE(Run(callback, u"RestoreDrawMethod"));
    EXPECT_EQ(context->OverrideDrawMethod(), &HostDraw);
    // As many restores as overrides leave nothing saved.
    EXPECT_EQ(callback.SavedDrawMethod(), nullptr);
    context->OverrideDrawMethod(nullptr);
    // A clone starts with nothing saved.
    context->OverrideDrawMethod(&HostDraw);
    EXPECT_TRUE(Run(callback, u"OverrideDrawMethod"));
    Objects::AutoPtr<DepthMapDrawCallback> clone = dynamic_cast<DepthMapDrawCallback*>(callback.Clone());
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->SavedDrawMethod(), nullptr);
    EXPECT_EQ(clone->Name(), U(u"DepthMapDrawCallback"));
    // The clone works on the same context but has its own, empty store, so its restore removes the
    // routine and installs null, although the original callback still holds HostDraw.
    EXPECT_TRUE(Run(*clone, u"RestoreDrawMethod"));
    EXPECT_EQ(context->OverrideDrawMethod(), nullptr);
    AParameter* word = Local(u"word", AParameter::eString);
    // The command is read through the string variable, so it is the value Nonsense that gets
    // refused, not the name word.
    word->AsString(u"Nonsense");
    EXPECT_FALSE(Run(callback, u"word"));
    EXPECT_TRUE(reports.Has("Bad ShadowMap call back command."));
}

TEST_F(CallbackTest, TheCascadeMaskSetsTheFourUpdateFlags)
{
    AParameter* mask = Input(u"cascadeMask", AParameter::eInt4);
    // Any nonzero entry counts as true, which is why one of them is 2 and not 1.
    mask->AsInt4(1, 0, 2, 0);
    AParameter* flags[4] = {Local(u"update0", AParameter::eBool), Local(u"update1", AParameter::eBool),
                            Local(u"update2", AParameter::eBool), Local(u"update3", AParameter::eBool)};
    // Set beforehand to show that a 0 in the mask clears its flag instead of leaving it.
    flags[1]->AsBool(true);
    DepthMapDrawCallback callback;
    EXPECT_TRUE(Run(callback, u"UpdateCSM4Mask"));
    EXPECT_TRUE(flags[0]->AsBool());
    EXPECT_FALSE(flags[1]->AsBool());
    EXPECT_TRUE(flags[2]->AsBool());
    EXPECT_FALSE(flags[3]->AsBool());
}

TEST_F(CallbackTest, PrepareLoadsFourCascadesAndRangesOnlyForTypeOne)
{
    Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(U(u"Stock_DepthMap"));
    ASSERT_NE(effect, nullptr);
    AParameter* three = Input(u"three", AParameter::eCamera, 3);
    AParameter* four = Input(u"four", AParameter::eCamera, 4);
    Objects::AutoPtr<Devices::ARenderCamera> cameras[4] = {OrthoCamera(1), OrthoCamera(2), OrthoCamera(3),
                                                          OrthoCamera(4)};
    // Both arrays share the same cameras, so the missing fourth entry is the one reason for @three
    // to be refused.
    for (int i = 0; i < 4; ++i)
    {
        four->AsCameraArray(i, cameras[i].Get());
        if (i < 3)
            three->AsCameraArray(i, cameras[i].Get());
    }
    AParameter* depthVariable = Local(u"depthEffect", AParameter::eCountedObject);
    DepthMapDrawCallback callback;
    for (int type : {0, 1})
    {
        SCOPED_TRACE(type);
        Objects::AutoPtr<DepthMapEffectInstance> depth = Objects::MakeShared<DepthMapEffectInstance>(effect, type);
        depthVariable->AsCountedObject(depth.Get());
        EXPECT_FALSE(Run(callback, u"PrepareCSM4Multiview", u"@three", u"depthEffect"));
        // The refused call must leave the mode off, not half prepared.
        EXPECT_FALSE(depth->IsCSM4MVEnabled());
        EXPECT_FALSE(Run(callback, u"PrepareCSM4Multiview", u"@four", u"noEffect"));
        ASSERT_TRUE(Run(callback, u"PrepareCSM4Multiview", u"@four", u"depthEffect"));
        EXPECT_TRUE(depth->IsCSM4MVEnabled());
        for (int i = 0; i < 4; ++i)
        {
            // The view matrix is the identity, so view times projection is the projection alone.
            // The far plane is i + 1, which gives each cascade an M33 of its own.
            const Objects::ADevMatrix expected = Objects::ADevMatrix::ComputeOrthoProjection(
                2.0f, 2.0f, 0.0f, float(i + 1), true);
            EXPECT_FLOAT_EQ(depth->CSM4MVViewProjMatrix(i).M33(), expected.M33()) << i;
            // Type 1 takes the end of its range from the camera's far clip, while type 0 keeps 1
            // for all four cascades.
            EXPECT_FLOAT_EQ(depth->Range(i).y, type == 1 ? cameras[i]->FarClip() : 1.0f) << i;
        }
        EXPECT_TRUE(Run(callback, u"RestoreCSM4Multiview", u"depthEffect"));
        EXPECT_FALSE(depth->IsCSM4MVEnabled());
    }
}
} // namespace RendererTests
