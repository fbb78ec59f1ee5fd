/*
 * Runs Draw3dShadowsStage on a recording device and checks how its shadow, opaque and transparent
 * children work together. The children share some parameters with the outer stage and keep others
 * to themselves, and the log shows the shadow map bound, cleared and drawn before the scene. A
 * second test follows the device's cull mode, which the stage may flip for the shadow pass and
 * must put back. Both rely on the order of log lines, so the log is cleared after setup and before
 * the run under test.
 */
#include "pipeline/stages/draw/Draw3dShadowsStage.h"
#include "pipeline/stages/draw/OpaqueStage.h"
#include "pipeline/stages/draw/ShadowMapStage.h"
#include "pipeline/stages/draw/TransparentStage.h"
#include "platform/devices/textures/TextureInstance.h"
#include "tests/pipeline/stages/SceneRig.h"

namespace StageTests
{
namespace
{
// The index of the first log line at or after `from` that starts with `prefix`, or -1.
int Find(const std::vector<std::string>& log, const std::string& prefix, int from = 0)
{
    // An empty log, or a start at its end, gives -1. Passing an earlier result as the start makes
    // the search check the order of the lines as well as their presence.
    for (int i = from; i < int(log.size()); ++i)
        if (log[size_t(i)].rfind(prefix, 0) == 0)
            return i;
    return -1;
}
} // namespace

TEST(Draw3dShadowsStage, ShadowOpaqueTransparentChildrenKeepTheirOwnTargetsAndTheMapIsHandedOver)
{
    SceneRig rig;
    rig.scene.Add(-2, -2, 2, 2, 4, PipelineTests::SolidOn(*rig.device, 1, 0, 0));
    rig.scene.Add(-1, -1, 1, 1, 0, PipelineTests::SolidOn(*rig.device, 0, 1, 0, 0.5f));
    Objects::AutoPtr<Draw3dShadowsStage> stage(new Draw3dShadowsStage(rig.device.Get()));
    ASSERT_TRUE(stage->Initialize(true));
    EXPECT_STREQ(Narrow(stage->GetStageName()).c_str(), "Draw3dShadowsStage");
    ShadowMapStage* shadow = stage->GetShadowStage();
    OpaqueStage* opaque = stage->GetOpaqueStage();
    TransparentStage* transparent = stage->GetTransparentStage();
    ASSERT_EQ(stage->Children()->Count(), 3);
    EXPECT_EQ(stage->Children()->GetAt(0), static_cast<IStage*>(shadow));
    EXPECT_EQ(stage->Children()->GetAt(1), static_cast<IStage*>(opaque));
    EXPECT_EQ(stage->Children()->GetAt(2), static_cast<IStage*>(transparent));

    Devices::AParameterSet& args = stage->Arguments();
    rig.Feed(args);
    args[N(u"Light View")]->AsCamera(rig.camera.Get());
    EXPECT_EQ(args[N(u"Shadow Map Resolution")]->AsInt(), 512);
    EXPECT_TRUE(args[N(u"Shadow Map Second Depth")]->AsBool());
    // Parameters are compared by address. A shared one is the same object in parent and child, so
    // a value set on the stage reaches the child without copying. The shadow pass needs its own
    // target and viewport, or it would draw into the stage's picture.
    for (const wchar* own : {u"Target", u"DepthStencil", u"Override Effect Instance", u"Viewport"})
        EXPECT_NE(shadow->Arguments()[N(own)], args[N(own)]) << Narrow(own) << " stays the shadow pass's own";
    EXPECT_EQ(shadow->Arguments()[StageNames::World()], args[StageNames::World()]);
    EXPECT_EQ(opaque->Arguments()[StageNames::Target()], args[StageNames::Target()]);
    EXPECT_NE(transparent->Arguments()[StageNames::World()], args[StageNames::World()]);

    Objects::AutoPtr<Devices::EffectInstance> depthEffect;
    depthEffect = PipelineTests::SolidOn(*rig.device, 0, 0, 0);
    args[N(u"Shadow Map Effect Instance")]->AsEffectInstance(depthEffect.Get());
    // Differs from the default of 512 and from the stage's 256 x 256 targets, so a 128 x 128 bind
    // in the log can belong to the shadow map alone.
    args[N(u"Shadow Map Resolution")]->AsInt(128);
    Objects::AutoPtr<Devices::TextureInstance> map = Objects::MakeShared<Devices::TextureInstance>();
    args[N(u"Shadow Map Texture")]->AsTexture(map.Get());
    rig.device->ClearLog();
    EXPECT_TRUE(stage->Run(0.0, nullptr));

    const std::vector<std::string> log = rig.device->Log();
    const int shadowBind = Find(log, "BindTargets 1 128x128:38 depth");
    const int shadowClear = Find(log, "Clear 7 1 1 1 1 1 0", shadowBind);
    const int opaqueBind = Find(log, "BindTargets 1 256x256:46 depth", shadowClear);
    ASSERT_GE(shadowBind, 0) << "the shadow targets are bound first";
    ASSERT_GE(shadowClear, 0) << "and cleared white";
    ASSERT_GE(opaqueBind, 0) << "then the opaque pass binds the stage's targets";
    const std::vector<Devices::RecordingDevice::DrawRecord> draws = rig.device->Draws();
    ASSERT_EQ(draws.size(), 4u) << "both quads into the shadow map with the opaque shadow effect, then the "
                                   "opaque and the transparent pass";
    // The four draws are two for the shadow map, one opaque and one transparent. Index 2 is
    // therefore the first draw after the shadow pass, and it must be back to an effect of the
    // scene.
    EXPECT_EQ(draws[0].instance, depthEffect.Get());
    EXPECT_NE(draws[2].instance, depthEffect.Get());
    // The map was the 128 x 128 float target bound first; it went back to the
    // target cache after the run, and the host's texture lets it go.
    EXPECT_EQ(map->Target(), nullptr);
    EXPECT_NE(transparent->Arguments()[StageNames::TransparencyList()]->AsCountedObject(), nullptr);
    for (const wchar* clean : {u"Target", u"DepthStencil", u"Override Effect Instance"})
        EXPECT_FALSE(shadow->Arguments()[N(clean)]->IsDirty()) << Narrow(clean);
    EXPECT_FALSE(transparent->Arguments()[StageNames::TransparencyList()]->IsDirty());

    // A resolution the target cache refuses leaves the map out; the scene is drawn.
    DeviceTests::ReportCapture reports;
    args[N(u"Shadow Map Resolution")]->AsInt(0);
    // Clearing the log drops the draw records too. Without the map the two shadow draws fall away,
    // and 4 - 2 = 2 are left for the opaque and transparent passes.
    rig.device->ClearLog();
    EXPECT_TRUE(stage->Run(0.0, nullptr));
    EXPECT_EQ(rig.device->Draws().size(), 2u);
    EXPECT_FALSE(reports.reports.empty()) << "the cache reports the size";
}

TEST(Draw3dShadowsStage, SecondDepthFlipsFaceCullingForTheShadowPassAsFirstRecorded)
{
    // Front and back swap places, no culling has nothing to swap, and with second depth off the
    // mode is left alone.
    struct Case
    {
        bool secondDepth;
        int deviceCull;
        int flipped; // 0: no change of culling
    } cases[] = {{true, Devices::eCullFront, Devices::eCullBack},
                 {true, Devices::eCullBack, Devices::eCullFront},
                 {true, Devices::eCullNone, 0},
                 {false, Devices::eCullFront, 0}};
    for (const Case& c : cases)
    {
        SceneRig rig;
        rig.scene.Add(-2, -2, 2, 2, 4, PipelineTests::SolidOn(*rig.device, 1, 0, 0));
        Objects::AutoPtr<Draw3dShadowsStage> stage(new Draw3dShadowsStage(rig.device.Get()));
        ASSERT_TRUE(stage->Initialize(true));
        rig.Feed(stage->Arguments());
        stage->Arguments()[N(u"Light View")]->AsCamera(rig.camera.Get());
        stage->Arguments()[N(u"Shadow Map Second Depth")]->AsBool(c.secondDepth);
        Devices::ARasterizerState raster;
        raster.cullMode = static_cast<Devices::ECull>(c.deviceCull);
        // The mode must be set before the first run, because the stage records its flip then. For
        // the same reason each case builds a new rig and stage.
        rig.device->SetRasterizerState(raster);
        const std::string what = std::to_string(c.secondDepth) + " " + std::to_string(c.deviceCull);
        for (int run = 0; run < 2; ++run)
        {
            // Drops the log line of the SetRasterizerState call made in setup, which would
            // otherwise pass for one made by the stage.
            rig.device->ClearLog();
            EXPECT_TRUE(stage->Run(0.0, nullptr));
            const std::vector<std::string> log = rig.device->Log();
            const int shadowClear = Find(log, "Clear 7 1 1 1 1 1 0");
            ASSERT_GE(shadowClear, 0);
            const int flip = Find(log, "SetRasterizerState cull " + std::to_string(c.flipped));
            if (c.flipped)
            {
                EXPECT_GE(flip, 0) << what;
                EXPECT_LT(flip, shadowClear) << what << ": the flip comes before the shadow pass";
                EXPECT_GT(Find(log, "SetRasterizerState cull " + std::to_string(c.deviceCull), shadowClear),
                          shadowClear)
                    << what << ": and is undone after it";
            }
            else
            {
                EXPECT_EQ(Find(log, "SetRasterizerState"), -1) << what;
            }
            EXPECT_EQ(rig.device->RasterizerState().cullMode, c.deviceCull) << what;
        }
    }

    // The flip is recorded on first use: a later change of the device's mode
    // keeps the mode recorded first.
    SceneRig rig;
    Objects::AutoPtr<Draw3dShadowsStage> stage(new Draw3dShadowsStage(rig.device.Get()));
    ASSERT_TRUE(stage->Initialize(true));
    rig.Feed(stage->Arguments());
    Devices::ARasterizerState raster;
    raster.cullMode = Devices::eCullFront;
    rig.device->SetRasterizerState(raster);
    stage->Run(0.0, nullptr);
    raster.cullMode = Devices::eCullBack;
    rig.device->SetRasterizerState(raster);
    // The stage recorded its flip with front culling on the device, so it keeps switching to back,
    // logged as 3. Had it recorded again after the change to back, it would switch to front and
    // log 2. The log is cleared first because the two setup calls above put both numbers in it.
    rig.device->ClearLog();
    stage->Run(0.0, nullptr);
    const std::vector<std::string> log = rig.device->Log();
    EXPECT_LT(Find(log, "SetRasterizerState cull 3"), Find(log, "Clear 7 1 1 1 1 1 0"));
    EXPECT_EQ(Find(log, "SetRasterizerState cull 2"), -1);
}
} // namespace StageTests
