/*
 * Runs five screen-effect callbacks and reads their results back from script variables, the scheme
 * or the draw context. Each test declares the variables a callback works on, sets them, calls Run
 * with the command words and then compares what was written. Several tests first give an output
 * the opposite value, so that a callback that writes nothing is caught. Where a refusal should be
 * reported, a SysReports object made beforehand is searched for the message.
 */
#include <cstring>

#include "core/states/TraversalState.h"
#include "pipeline/lists/TraversalStateList.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/textures/Target.h"
#include "renderers/effects/screen/ExposureCallback.h"
#include "renderers/effects/screen/PlanarReflectionCallback.h"
#include "renderers/effects/screen/SSAOMRTCallback.h"
#include "renderers/effects/screen/SetDrawCallback.h"
#include "renderers/effects/screen/SkyBoxRenderGroundCallback.h"
#include "tests/renderers/effects/CallbackTestSupport.h"

namespace RendererTests
{
TEST_F(CallbackTest, PlanarReflectionSwitchesFollowTheBlurSettings)
{
    struct Case
    {
        int intensity, blur, a, b;
        bool main, extra, distance, dilate;
        int dilateAmount;
    };
    AParameter* intensity = Input(u"IntensityType", AParameter::eInt);
    AParameter* blur = Input(u"BlurType", AParameter::eInt);
    AParameter* amount = Input(u"BlurAmount", AParameter::eInt2);
    AParameter* blurAmount = Local(u"_BlurAmount", AParameter::eFloat2);
    AParameter* main = Local(u"_UseBlurMain", AParameter::eBool);
    AParameter* mainAmount = Local(u"_UseBlurMain_Amount", AParameter::eInt);
    AParameter* extra = Local(u"_UseBlurExtra", AParameter::eBool);
    AParameter* distance = Local(u"_UseDistance", AParameter::eBool);
    AParameter* dilate = Local(u"_UseDistanceDilate", AParameter::eBool);
    AParameter* dilateAmount = Local(u"_UseDistanceDilate_Amount", AParameter::eInt);
    PlanarReflectionCallback callback;
    // The two amounts are written even while their switches are off: the first case expects a
    // dilate amount of 6 with dilate false, and the second a main amount of 8 with main false. The
    // main amount is the first number of the pair in every case.
    for (const Case& c : {Case{0, 1, 0, 5, false, false, false, false, 6}, Case{0, 3, 8, 1, false, true, true, true, 12},
                          Case{3, 1, 2, 1, true, false, true, false, 2}, Case{0, 2, 0, 0, false, false, false, false, 2}})
    {
        SCOPED_TRACE(testing::Message() << "B " << c.blur << " (" << c.a << ", " << c.b << ")");
        intensity->AsInt(c.intensity);
        blur->AsInt(c.blur);
        const int ab[2] = {c.a, c.b};
        // The pair goes in as raw bytes, so the array must be two ints in x, y order to match the
        // eInt2 value.
        std::memcpy(amount->Value(), ab, sizeof(ab));
        ASSERT_TRUE(Run(callback, nullptr));
        EXPECT_EQ(blurAmount->AsFloat2().x, float(c.a));
        EXPECT_EQ(blurAmount->AsFloat2().y, float(c.b));
        EXPECT_EQ(main->AsBool(), c.main);
        EXPECT_EQ(mainAmount->AsInt(), c.a);
        EXPECT_EQ(extra->AsBool(), c.extra);
        EXPECT_EQ(distance->AsBool(), c.distance);
        EXPECT_EQ(dilate->AsBool(), c.dilate);
        EXPECT_EQ(dilateAmount->AsInt(), c.dilateAmount);
        // Comparing the masked flags with the mask itself demands every bit of it; a plain nonzero
        // test would pass on a single one.
        EXPECT_EQ(dilate->Flags() & AParameter::kFlagSetAndChanged, AParameter::kFlagSetAndChanged);
    }
}

TEST_F(CallbackTest, TheGroundPlaneNeedsALatLongSkyAndGetsANewListEachCall)
{
    SysReports reports;
    AParameter* technique = Input(u"skytech", AParameter::eString);
    AParameter* item = Input(u"groundRenderItem", AParameter::eCountedObject);
    AParameter* latLong = Local(u"_UseLatLong", AParameter::eBool);
    AParameter* ground = Local(u"_GroundPlane", AParameter::eCountedObject);
    SkyBoxRenderGroundCallback callback;
    technique->AsString(u"RenderSkyCube");
    // Set to true first, so the false seen after the refused call must have been written by it.
    latLong->AsBool(true);
    EXPECT_FALSE(Run(callback, nullptr));
    EXPECT_FALSE(latLong->AsBool());
    EXPECT_TRUE(reports.Has("Virtual Ground Plane: Only support lat-long image layout."));

    technique->AsString(u"RenderSkyLatLong");
    EXPECT_FALSE(Run(callback, nullptr)) << "no render item";
    // The call failed for want of a render item, yet the switch is on: a false answer does not
    // mean that the variables were left alone.
    EXPECT_TRUE(latLong->AsBool());
    Objects::AutoPtr<Devices::RenderItem> groundItem = Objects::MakeShared<Devices::RenderItem>();
    item->AsCountedObject(groundItem.Get());
    ASSERT_TRUE(Run(callback, nullptr));
    auto* first = dynamic_cast<TraversalStateList*>(ground->AsCountedObject());
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->Count(), 1);
    ASSERT_EQ((*first)[0]->RenderItems().Count(), 1);
    // The list holds one state with one render item, and that item is the very object handed in,
    // not a copy.
    EXPECT_EQ((*first)[0]->RenderItems()[0], groundItem.Get());
    ASSERT_TRUE(Run(callback, nullptr));
    // The variable now holds another list, so the old pointer is compared by address and not read
    // again. The cast brings both sides to the same base type.
    EXPECT_NE(ground->AsCountedObject(), static_cast<Objects::ARefCounted*>(first));
}

TEST_F(CallbackTest, SSAOTargetsFollowTheBoolAndDefaultToOff)
{
    SSAOMRTCallback callback;
    AParameter* on = Local(u"useMRT", AParameter::eBool);
    on->AsBool(true);
    EXPECT_TRUE(Run(callback, u"useMRT"));
    EXPECT_TRUE(scheme->SSAOTargets());
    // A name that is not found still answers true but switches the targets off, so the setting of
    // the call before does not linger.
    EXPECT_TRUE(Run(callback, u"missing"));
    EXPECT_FALSE(scheme->SSAOTargets());
}

TEST_F(CallbackTest, ExposureSizesFollowTheRelativeSizeAndTheTwoSwitches)
{
    struct Case
    {
        int w, h;
        const char16_t* relative;
        bool modify, scale;
        float x, y, u, v;
    };
    AParameter* modify = Input(u"modifySize", AParameter::eBool);
    AParameter* factor = Input(u"calcuScaleFactor", AParameter::eBool);
    AParameter* size = Local(u"targetSize", AParameter::eFloat2);
    AParameter* uv = Local(u"uvScaleFactor", AParameter::eFloat2);
    AParameter* target = Local(u"exposureTarget", AParameter::eTarget);
    ExposureCallback callback;
    // A quarter of 1920 by 1080 is 480 by 270, and modifySize turns that into 481 by 271. The uv
    // factor stays 1 unless the second switch is on; then it is the new size over the exact one,
    // 481 / 480 across and 271 / 270 down. In the last case 100 * 0.0001 is 0.01, which is raised
    // to the smallest size of 1.
    for (const Case& c : {Case{1920, 1080, u"0.25,0.25", false, false, 480, 270, 1, 1},
                          Case{1920, 1080, u"0.25,0.25", true, false, 481, 271, 1, 1},
                          Case{1920, 1080, u"0.25,0.25", true, true, 481, 271, 481 / 0.25f / 1920, 271 / 0.25f / 1080},
                          Case{100, 100, u"0.0001,0.0001", false, false, 1, 1, 1, 1}})
    {
        SCOPED_TRACE(OS::Utf16ToUtf8(c.relative));
        Objects::AutoPtr<Devices::ATarget> t =
            Objects::MakeShared<Devices::ATarget>(device, c.w, c.h, Objects::EFORMAT_R8G8B8A8_UNORM);
        target->AsTarget(t.Get());
        modify->AsBool(c.modify);
        factor->AsBool(c.scale);
        ASSERT_TRUE(Run(callback, u"CalculateResolution", u"exposureTarget", c.relative));
        EXPECT_FLOAT_EQ(size->AsFloat2().x, c.x);
        EXPECT_FLOAT_EQ(size->AsFloat2().y, c.y);
        EXPECT_FLOAT_EQ(uv->AsFloat2().x, c.u);
        EXPECT_FLOAT_EQ(uv->AsFloat2().y, c.v);
    }
    SysReports reports;
    EXPECT_FALSE(Run(callback, u"CalculateResolution", u"exposureTarget", u"big"));
    EXPECT_TRUE(reports.Has("(AcquireTarget: Invalid size)"));
    // Any other first word is let through with true, even with a target that does not exist; the
    // same missing name under CalculateResolution is a failure.
    EXPECT_TRUE(Run(callback, u"SomethingElse", u"noTarget"));
    EXPECT_FALSE(Run(callback, u"CalculateResolution", u"noTarget", u"0.5,0.5"));
}

namespace
{
// Does nothing when called; the test needs its address, as a method that cannot be mistaken for
// one of the callback's own.
void OtherDraw(Devices::ADrawContext&) {}
} // namespace

TEST_F(CallbackTest, SetDrawInstallsTheIdDrawsAndPutsTheEarlierMethodBack)
{
    SysReports reports;
    SetDrawCallback callback;
    // 1 and 2 install a draw routine and 3 puts the saved one back. With nothing saved, 3 succeeds
    // and leaves the context without an override.
    EXPECT_TRUE(Run(callback, u"3"));
    EXPECT_EQ(context->OverrideDrawMethod(), nullptr) << "nothing was saved";
    context->OverrideDrawMethod(&OtherDraw);
    EXPECT_TRUE(Run(callback, u"1"));
    EXPECT_EQ(context->OverrideDrawMethod(), &SetDrawCallback::SetObjColorDraw);
    // The method that was replaced stays reachable through the context's chain as well as through
    // the callback's saved pointer, checked below.
    EXPECT_EQ(context->ChainedDrawMethod(), &OtherDraw);
    // Switching modes keeps the method saved first, never the callback's own routine.
    EXPECT_TRUE(Run(callback, u"2"));
    EXPECT_EQ(context->OverrideDrawMethod(), &SetDrawCallback::SetStyleColorDraw);
    EXPECT_EQ(callback.SavedDrawMethod(), &OtherDraw);
    SetDrawCallback other;
    EXPECT_FALSE(other.Execute(nullptr, U(u"1"), nullptr, nullptr)) << "no interpreter";
    // A copy starts with nothing saved: it puts no draw method back.
    SetDrawCallback copy(callback);
    EXPECT_EQ(copy.SavedDrawMethod(), nullptr);
    EXPECT_TRUE(Run(callback, u"3"));
    EXPECT_EQ(context->OverrideDrawMethod(), &OtherDraw);
    // Restoring also empties the chain; otherwise the host's method would be both the override and
    // the chained one.
    EXPECT_EQ(context->ChainedDrawMethod(), nullptr);
    EXPECT_FALSE(Run(callback, u"x"));
    EXPECT_TRUE(reports.Has("bad int"));
}
} // namespace RendererTests
