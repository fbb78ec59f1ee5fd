#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "illumination/GIRenderer.h"
#include "illumination/GIShadowMapPass.h"
#include "library/GFXToolkit.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "renderers/scene/VyxScene.h"
#include "script/fragments/AScriptProcFragment.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "tests/script/ScriptTestSupport.h"

namespace GIRendererTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Devices::AParameter;
using Objects::AutoPtr;

// The inputs every stand-in declares (the union of what the renderer sets).
struct InputDecl
{
    const char16_t* name;
    int type;
    // Zero declares a plain value; the bloom weights (11) and the cascade cameras (4) are the
    // inputs that carry a length.
    int arraySize;
};
const InputDecl kInputs[] = {
    {u"final", 32, 0}, {u"finalDesc", 32, 0}, {u"input", 32, 0}, {u"depthstencil", 32, 0},
    {u"camera", 25, 0}, {u"world", 27, 0}, {u"skyMap", 14, 0}, {u"VoxelTexture", 14, 0}, {u"Voxels", 14, 0},
    {u"skyColor", 7, 0}, {u"VoxelizationBoxCenter", 7, 0}, {u"VoxelizationBoxSize", 5, 0}, {u"quality", 3, 0},
    {u"drawAgents", 20, 0}, {u"multiThreaded", 2, 0}, {u"occlusionStatus", 19, 0},
    {u"EnableVoxelConeTracing", 2, 0}, {u"expectedConeTraceTime", 5, 0}, {u"noClipping", 2, 0},
    {u"depthBufferOnly", 2, 0}, {u"GroundShadowDensity", 5, 0}, {u"EnableGroundShadow", 2, 0},
    {u"physicalSkyOn", 2, 0}, {u"physicalSkySunDirection", 7, 0}, {u"physicalSkyMultiplier", 5, 0},
    {u"physicalSkyGroundColor", 8, 0}, {u"physicalSkyYIsUp", 2, 0}, {u"viewIndependentGround", 2, 0},
    {u"physicalSkyIlluminance", 2, 0}, {u"physicalSkyNightColor", 8, 0}, {u"active", 2, 0},
    {u"camera_shutter", 5, 0}, {u"cm2_factor", 5, 0}, {u"whitepoint", 8, 0}, {u"gamma_only", 2, 0},
    {u"autoexposeTarget", 32, 0}, {u"hasAlpha", 2, 0}, {u"camera_shutter_from_exposure", 2, 0},
    {u"exposure_texture", 32, 0}, {u"exposure", 5, 0}, {u"burn_highlights_inv", 5, 0},
    {u"white_color", 7, 0}, {u"gaussArrayBloom", 5, 11}, {u"gaussBlurRadiusBloom", 3, 0},
    {u"level4Bloom", 2, 0}, {u"clearTarget", 2, 0}, {u"shadowMapTarget", 32, 0}, {u"lightCamera", 25, 0},
    {u"lightCameras", 25, 4}, {u"cascadeMask", 43, 0}, {u"useCascades", 2, 0}, {u"GaussianSoft", 2, 0},
    {u"shadowMapAgents", 20, 0}, {u"shadowMapSize", 3, 0}, {u"border", 5, 0},
};

// SetUp registers these names and TearDown removes them. A fragment the renderer needs must be
// listed, because Initialize refuses to succeed when one is absent from the factory.
const char16_t* const kAllNames[] = {
    u"VE_PhysicalSkyGraph", u"VE_VoxelConeTracing_Voxelization_Pass", u"VE_WeightedAverageFragment",
    u"shadowerPCF4", u"shadowerCSM4", u"shadowerExpVar4WrapDepth", u"VE_PreDepth_Fragment",
    u"VE_PhotographicToneMapping", u"VE_PhotographicInverse", u"VE_AutomaticPhotographicToneMapping",
    u"VE_Bloom", u"VE_SubpixelMorphologicalAntialiasing", u"VE_SoftShadows_Map", u"VE_SharpShadowMap",
};

// One run of a stand-in: its name, a copy of its inputs and the device's
// scissor rectangle at that moment.
struct PassRun
{
    std::u16string name;
    // Copies and not the live parameters: the renderer clears its bindings when the frame ends, so
    // the fragment's own inputs no longer show what the pass was given.
    std::vector<AutoPtr<AParameter>> inputs;
    float scissor[4];

    // Names are compared as interned pointers, so the text has to go through Intern first. The
    // result belongs to this run and dies with it; an undeclared name gives null.
    AParameter* In(const char16_t* input) const
    {
        for (const AutoPtr<AParameter>& p : inputs)
            if (p->Name() == Objects::Intern(input))
                return p.Get();
        return nullptr;
    }
};
// Runs in the order they happened, across all renderers and frames until a test clears it. Tests
// that look at a single frame clear it just before rendering.
std::vector<PassRun> gRuns;
// Name of the pass that answers false. It stays in force for later frames until it is overwritten
// or cleared, and SetUp clears it so that a failure does not reach the next test.
std::u16string gFailing;

// A fragment standing for one of the renderer's passes: records what it was
// given and answers true, or false when it is the one told to fail.
class StandIn : public AScriptProcFragment
{
public:
    // The interned name is both the factory key and what Run records, so a run can be matched to
    // its entry in the table of names.
    explicit StandIn(Objects::UString* name)
    {
        Name(name);
        FragmentType(17);
        for (const InputDecl& d : kInputs)
            Inputs().Add(new AParameter(Objects::Intern(d.name), d.type, d.arraySize));
    }
    // A clone starts from freshly declared inputs under the same name; values set on the source
    // are not carried over.
    Objects::IClone* Clone() override { return new StandIn(Name()); }
    // The context has to be a ScriptInterpreter, since the cast is unchecked. The device is
    // reached through its draw context, so the scissor recorded is the one in force while the pass
    // runs.
    bool Run(void* context) override
    {
        auto* interpreter = static_cast<ScriptInterpreter*>(context);
        PassRun run;
        run.name = Name()->Text();
        for (int i = 0; i < InputCount(); ++i)
            run.inputs.push_back(AutoPtr<AParameter>(new AParameter(*Input(i))));
        interpreter->DrawContext()->VirtualDevice()->GetScissor(run.scissor);
        // Decided before the run is moved into the list, because its name may not be read after
        // the move. A failing pass is recorded too, which is why it shows up as the last name of a
        // broken frame.
        const bool ok = run.name != gFailing;
        gRuns.push_back(std::move(run));
        return ok;
    }
};

// Owns the device, targets, scene and renderer for one test. The renderer is handed over with its
// parameters set but not initialized.
class GIRendererTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { GFXToolkit::Initialize(); }
    static void TearDownTestSuite() { GFXToolkit::Shutdown(); }

    void SetUp() override
    {
        // Has to come before any Initialize call, which looks the fragments up by name.
        for (const char16_t* name : kAllNames)
            Register(name);
        gRuns.clear();
        gFailing.clear();
        // The 64 by 64 size is shared with both targets, and it is the limit that the tile test
        // sees when a region is clipped.
        device = new Devices::RecordingDevice(u"RecordingDevice", false, 64, 64);
        final = new Devices::ATarget(device.Get(), 64, 64, Objects::EFORMAT_R8G8B8A8_UNORM);
        depth = new Devices::ATarget(device.Get(), 64, 64, Objects::EFORMAT_D24_UNORM_S8_UINT);
        scene = std::make_unique<VyxScene>(device.Get());
        renderer = new GIRenderer(device.Get());
        GIParameters p;
        p.finalTarget = final.Get();
        p.depthStencilTarget = depth.Get();
        renderer->SetParameters(p);
    }
    void TearDown() override
    {
        renderer = nullptr;
        scene.reset();
        for (const char16_t* name : kAllNames)
            Objects::ObjModel::Factory()->RemoveObject(Objects::Intern(name));
        // The list is global and would outlive the fixture, so the recorded parameters are dropped
        // here while the device and its targets still exist.
        gRuns.clear();
    }
    static void Register(const char16_t* name)
    {
        Objects::UString* n = Objects::Intern(name);
        Objects::ObjModel::Factory()->ReplaceObject(n, new StandIn(n));
    }
    // Edits a copy of the current parameters and hands it back, so fields the callback leaves
    // alone, such as the two targets, keep their values. Tests use it both before and after
    // Initialize.
    void Set(const std::function<void(GIParameters&)>& edit)
    {
        GIParameters p = renderer->Parameters();
        edit(p);
        renderer->SetParameters(p);
    }
    static std::vector<std::u16string> Names()
    {
        std::vector<std::u16string> names;
        for (const PassRun& r : gRuns)
            names.push_back(r.name);
        return names;
    }
    // Searches from the end, so the latest run wins when a pass ran several times. The pointer
    // refers into the global list: it is valid only until the list is cleared or another pass
    // runs, so tests fetch it again after each frame. Null means the pass did not run.
    static const PassRun* Last(const char16_t* name)
    {
        for (auto it = gRuns.rbegin(); it != gRuns.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }
    static int Count(const char16_t* name)
    {
        int n = 0;
        for (const PassRun& r : gRuns)
            n += r.name == name;
        return n;
    }

    // Declared first and therefore destroyed last, after the targets, scene and renderer that were
    // created on it.
    AutoPtr<Devices::RecordingDevice> device;
    AutoPtr<Devices::ATarget> final;
    AutoPtr<Devices::ATarget> depth;
    std::unique_ptr<VyxScene> scene;
    AutoPtr<GIRenderer> renderer;
};

TEST_F(GIRendererTest, InitializeGivesEveryPassItsDefaults)
{
    ASSERT_TRUE(renderer->Initialize());
    Devices::AFragment* main = renderer->PassFragment(eGIMain);
    Devices::AFragment* pre = renderer->PassFragment(eGIPreDepth);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(pre, main) << "each pass has a fragment of its own";
    auto in = [](Devices::AFragment* f, const char16_t* n) { return f->Input(Objects::Intern(n)); };
    EXPECT_EQ(std::u16string(in(main, u"drawAgents")->AsString()),
              u"DrawFilterAgent,RasterOcclusionCullAgent,RealizeBoxAgent,FrustumAgent,LODAgent,ImposterAgent,"
              u"SwapAgent,TextureAgent,TransparencyAgent,DrawAgent");
    ASSERT_NE(in(main, u"occlusionStatus")->AsCountedObject(), nullptr);
    // Both passes must hold the very same status object, not two equal ones.
    EXPECT_EQ(in(main, u"occlusionStatus")->AsCountedObject(), in(pre, u"occlusionStatus")->AsCountedObject());
    EXPECT_FLOAT_EQ(in(main, u"expectedConeTraceTime")->AsFloat(), 40.0f);
    EXPECT_TRUE(in(main, u"expectedConeTraceTime")->Flags() & 0x10000040u);
    EXPECT_TRUE(in(pre, u"noClipping")->AsBool());
    EXPECT_TRUE(in(renderer->PassFragment(eGIVoxelization), u"drawAgents")->IsNotSharableParam());

    Devices::AFragment* sky = renderer->PassFragment(eGISkyGraph);
    EXPECT_FLOAT_EQ(in(sky, u"physicalSkyMultiplier")->AsFloat(), 0.3f);
    // 0.19607843 is 50 / 255.
    EXPECT_FLOAT_EQ(in(sky, u"physicalSkyNightColor")->AsFloat4().y, 0.19607843f);
    // The sky graph has its world from Initialize on, before a scene has been rendered.
    EXPECT_NE(in(sky, u"world")->AsWorld(), nullptr);

    // Automatic exposure: shutter 2^14 / 256 and cm2 1500.
    Devices::AFragment* automatic = renderer->PassFragment(eGIAutoToneMap);
    EXPECT_FLOAT_EQ(in(automatic, u"camera_shutter")->AsFloat(), 64.0f);
    EXPECT_NE(in(automatic, u"autoexposeTarget")->AsTarget(), nullptr);
    const vec4<float> white = in(automatic, u"whitepoint")->AsFloat4();
    EXPECT_GT(white.x, 0.95f);
    EXPECT_GT(white.z, 0.9f) << "6500 K is nearly white";
    Devices::AFragment* inverse = renderer->PassFragment(eGIInverseToneMap);
    // Worked through: 100 / 64 = 1.5625, times 0.16981132 is 0.26533, times 1500 / 3942.4 gives
    // about 0.10095. The 64 is the shutter and the 1500 the cm2 value checked above, so the
    // inverse has to follow the automatic exposure's settings.
    EXPECT_NEAR(in(inverse, u"exposure")->AsFloat(), (100.0f / 64.0f) * 0.16981132f * 1500.0f / 3942.4f, 1e-6f);
    EXPECT_FLOAT_EQ(in(inverse, u"burn_highlights_inv")->AsFloat(), 1.0f);

    const float* weights = in(renderer->PassFragment(eGIBloom), u"gaussArrayBloom")->AsFloatArray();
    ASSERT_NE(weights, nullptr);
    // The weights follow a Gaussian of sigma 2 scaled by 0.2, where 2.5066283 is the square root
    // of 2 pi. Index 4 is the centre, matching the radius of 4, and comes to about 0.0399.
    EXPECT_NEAR(weights[4], 0.2f / (2.0f * 2.5066283f), 1e-7f);
    // Four steps from the centre the exponent is -(4 * 4) / (2 * 2 * 2) = -2, which leaves about
    // 0.0054.
    EXPECT_NEAR(weights[0], std::exp(-2.0f) * 0.2f / (2.0f * 2.5066283f), 1e-7f);
    EXPECT_EQ(in(renderer->PassFragment(eGIBloom), u"gaussBlurRadiusBloom")->AsInt(), 4);
}

TEST_F(GIRendererTest, BurnHighlightsZeroInvertsToTheCap)
{
    // Zero has no reciprocal, so the inverse is expected to stop at 100000 and not become
    // infinite.
    Set([](GIParameters& p) { p.burnHighlights = 0.0f; });
    ASSERT_TRUE(renderer->Initialize());
    EXPECT_FLOAT_EQ(renderer->PassFragment(eGIInverseToneMap)->Input(Objects::Intern(u"burn_highlights_inv"))->AsFloat(),
                    100000.0f);
}

TEST_F(GIRendererTest, MissingFragmentsAreNamedAndRefused)
{
    // Two names are removed so that the test can tell whether Initialize reports each missing
    // fragment or gives up at the first one.
    Objects::ObjModel::Factory()->RemoveObject(Objects::Intern(u"VE_Bloom"));
    Objects::ObjModel::Factory()->RemoveObject(Objects::Intern(u"VE_SharpShadowMap"));
    {
        ScriptTests::Reports reports;
        EXPECT_FALSE(renderer->Initialize());
        EXPECT_TRUE(reports.Has("VE_Bloom"));
        EXPECT_TRUE(reports.Has("VE_SharpShadowMap"));
        // A fragment that is present must not be named, which rules out a report that simply lists
        // them all.
        EXPECT_FALSE(reports.Has("VE_PreDepth_Fragment"));
    }
    ScriptTests::Reports reports;
    renderer->RenderScene(scene.get());
    EXPECT_TRUE(gRuns.empty()) << "no pass of an incomplete renderer runs";
    EXPECT_FALSE(renderer->RenderFrame());
}

TEST_F(GIRendererTest, AFrameRunsThePassesInOrderWithTheirInputs)
{
    ASSERT_TRUE(renderer->Initialize());
    // Only the colour target is bound, without a depth target. This is the state the end of the
    // test expects back, although the passes themselves use a depth target.
    Devices::ATarget* bound[1] = {final.Get()};
    device->BindTargets(1, bound, nullptr);
    renderer->RenderScene(scene.get());
    // The first six sky runs fill the faces of the sky cube. The seventh, after the inverse tone
    // mapping, draws the sky into the frame itself and so has to precede the main pass.
    const std::vector<std::u16string> expected = {
        u"VE_PhysicalSkyGraph", u"VE_PhysicalSkyGraph", u"VE_PhysicalSkyGraph", u"VE_PhysicalSkyGraph",
        u"VE_PhysicalSkyGraph", u"VE_PhysicalSkyGraph", u"VE_SharpShadowMap",
        u"VE_VoxelConeTracing_Voxelization_Pass", u"VE_SoftShadows_Map", u"VE_PreDepth_Fragment",
        u"VE_PhotographicInverse", u"VE_PhysicalSkyGraph", u"VE_WeightedAverageFragment", u"VE_Bloom",
        u"VE_AutomaticPhotographicToneMapping", u"VE_SubpixelMorphologicalAntialiasing"};
    EXPECT_EQ(Names(), expected);

    const PassRun* inverse = Last(u"VE_PhotographicInverse");
    const PassRun* main = Last(u"VE_WeightedAverageFragment");
    const PassRun* tone = Last(u"VE_AutomaticPhotographicToneMapping");
    const PassRun* smaa = Last(u"VE_SubpixelMorphologicalAntialiasing");
    const PassRun* pre = Last(u"VE_PreDepth_Fragment");
    // The intermediate target the chain shares: the inverse writes it, the main pass draws over
    // it, and bloom and tone mapping read it. It must differ from the host's target, which is the
    // source of the first step and the destination of the last.
    Devices::ATarget* hdr = main->In(u"final")->AsTarget();
    ASSERT_NE(hdr, nullptr);
    EXPECT_NE(hdr, final.Get());
    EXPECT_EQ(inverse->In(u"input")->AsTarget(), final.Get()) << "what the host drew is read back";
    EXPECT_EQ(inverse->In(u"final")->AsTarget(), hdr);
    EXPECT_EQ(Last(u"VE_Bloom")->In(u"input")->AsTarget(), hdr);
    EXPECT_EQ(tone->In(u"input")->AsTarget(), hdr);
    // With edge blending on, the tone-mapped image needs a place of its own, because the blending
    // reads one target while writing the final one.
    EXPECT_EQ(tone->In(u"final")->AsTarget(), smaa->In(u"input")->AsTarget());
    EXPECT_NE(smaa->In(u"input")->AsTarget(), final.Get());
    EXPECT_EQ(smaa->In(u"final")->AsTarget(), final.Get());
    EXPECT_EQ(pre->In(u"depthstencil")->AsTarget(), depth.Get());
    // The pre-depth pass lays down depth only, into the same depth target the main pass uses
    // later.
    EXPECT_EQ(pre->In(u"final")->AsTarget(), nullptr);
    EXPECT_EQ(main->In(u"camera")->AsCamera(), scene->Camera());
    EXPECT_EQ(main->In(u"depthstencil")->AsTarget(), depth.Get());
    EXPECT_NE(main->In(u"Voxels")->AsTexture(), nullptr);
    EXPECT_EQ(main->In(u"skyMap")->AsTexture(), renderer->SkyMap());
    EXPECT_TRUE(main->In(u"EnableGroundShadow")->AsBool());
    EXPECT_FLOAT_EQ(main->In(u"GroundShadowDensity")->AsFloat(), 0.8f);

    // The device is as the host left it, the bindings are cleared, and the
    // work targets went back to the cache: the next frame gets them again.
    EXPECT_EQ(device->BoundTargetCount(), 1);
    EXPECT_EQ(device->BoundTarget(0), final.Get());
    EXPECT_EQ(device->BoundDepthStencil(), nullptr);
    EXPECT_EQ(renderer->PassFragment(eGIMain)->Input(Objects::Intern(u"final"))->AsTarget(), nullptr);
    gRuns.clear();
    renderer->RenderScene(scene.get());
    EXPECT_EQ(Last(u"VE_WeightedAverageFragment")->In(u"final")->AsTarget(), hdr);
}

TEST_F(GIRendererTest, OptionalPassesFollowTheParameters)
{
    Set([](GIParameters& p) {
        p.enableBloom = false;
        p.enableSMAA = false;
        p.enablePhysicalSky = false;
        p.automaticExposure = false;
        p.enableVoxelConeTracing = false;
        p.enableShadows = false;
    });
    ASSERT_TRUE(renderer->Initialize());
    renderer->RenderScene(scene.get());
    // The six cube runs stay even with the physical sky off; the option removes only the seventh
    // run, the one that draws into the frame.
    const std::vector<std::u16string> expected = {
        u"VE_PhysicalSkyGraph", u"VE_PhysicalSkyGraph", u"VE_PhysicalSkyGraph", u"VE_PhysicalSkyGraph",
        u"VE_PhysicalSkyGraph", u"VE_PhysicalSkyGraph", u"VE_PreDepth_Fragment", u"VE_PhotographicInverse",
        u"VE_WeightedAverageFragment", u"VE_PhotographicToneMapping"};
    EXPECT_EQ(Names(), expected);
    // With no edge blending to follow, tone mapping is the last pass and writes straight to the
    // host's target.
    EXPECT_EQ(Last(u"VE_PhotographicToneMapping")->In(u"final")->AsTarget(), final.Get());
    // Without the traced bounce the sun's ambient light is a grey.
    Devices::GraphicScheme* scheme = renderer->Scheme();
    ASSERT_EQ(scheme->LightCount(), 1);
    const vec3<float> a = scheme->Light(0)->LightProperties().AmbientColor();
    EXPECT_EQ(a.x, a.y);
    EXPECT_EQ(a.y, a.z);
    EXPECT_GT(a.x, 0.0f);
    EXPECT_EQ(scheme->Light(0)->Shadower(), nullptr) << "no shadows asked for";
}

TEST_F(GIRendererTest, ASunSetOffLeavesOnlyTheSceneLights)
{
    ASSERT_TRUE(renderer->Initialize());
    // Switched off after Initialize, so the sun's state has to be read when a frame is rendered.
    // The lamp is then the scheme's single light.
    scene->SunSky()->Enable(false);
    AutoPtr<Devices::LightInstance> lamp = new Devices::LightInstance(Devices::BasicLightProperties::kPointLight);
    ASSERT_TRUE(scene->AddLight(lamp.Get()));
    renderer->RenderScene(scene.get());
    ASSERT_EQ(renderer->Scheme()->LightCount(), 1);
    EXPECT_EQ(renderer->Scheme()->Light(0), lamp.Get());
    EXPECT_EQ(Count(u"VE_SoftShadows_Map"), 0) << "a light without a shadower casts no map";
}

TEST_F(GIRendererTest, AnUnchangedSunDrawsTheSkyCubeOnce)
{
    ASSERT_TRUE(renderer->Initialize());
    renderer->RenderScene(scene.get());
    renderer->RenderScene(scene.get());
    EXPECT_EQ(renderer->SkyRenderCount(), 1);
    // A new unit vector (0.36 + 0.64 = 1). Moving the sun makes the cube stale, so the count goes
    // from 1 to 2.
    scene->SunSky()->SunDirection({0.0f, 0.6f, -0.8f});
    renderer->RenderScene(scene.get());
    EXPECT_EQ(renderer->SkyRenderCount(), 2);

    // A second renderer has a cube of its own to draw.
    AutoPtr<GIRenderer> other = new GIRenderer(device.Get());
    other->SetParameters(renderer->Parameters());
    ASSERT_TRUE(other->Initialize());
    other->RenderScene(scene.get());
    EXPECT_EQ(other->SkyRenderCount(), 1);
}

TEST_F(GIRendererTest, AFailedSkyCubeIsDrawnAgain)
{
    ASSERT_TRUE(renderer->Initialize());
    // The failed attempt counts as the first drawing but must not mark the cube as current. The
    // second frame draws it again and the third reuses it, which makes 2 and not 3.
    gFailing = u"VE_PhysicalSkyGraph";
    renderer->RenderScene(scene.get());
    gFailing.clear();
    renderer->RenderScene(scene.get());
    renderer->RenderScene(scene.get());
    EXPECT_EQ(renderer->SkyRenderCount(), 2);
}

TEST_F(GIRendererTest, AFailingPassEndsTheFrameAndRestoresTheDevice)
{
    const char16_t* const passes[] = {u"VE_VoxelConeTracing_Voxelization_Pass", u"VE_PreDepth_Fragment",
                                      u"VE_PhotographicInverse",                u"VE_WeightedAverageFragment",
                                      u"VE_Bloom",                              u"VE_AutomaticPhotographicToneMapping",
                                      u"VE_SubpixelMorphologicalAntialiasing"};
    ASSERT_TRUE(renderer->Initialize());
    // A complete frame first, so that the sky cube is drawn and the cache already holds the work
    // targets. Without it the cache count taken below would grow for reasons unrelated to a
    // failure.
    renderer->RenderScene(scene.get());
    Devices::ATarget* hdr = Last(u"VE_WeightedAverageFragment")->In(u"final")->AsTarget();
    Devices::ATarget* bound[1] = {final.Get()};
    device->BindTargets(1, bound, nullptr);
    // A rectangle smaller than the target, so a renderer that merely reset the scissor to full
    // size would not pass as having restored it.
    const float scissor[4] = {1, 2, 30, 40};
    device->Scissor(scissor);
    const int cached = device->Caches().Targets().Count();
    for (const char16_t* pass : passes)
    {
        SCOPED_TRACE(std::string(pass, pass + std::char_traits<char16_t>::length(pass)));
        gFailing = pass;
        gRuns.clear();
        // Draws the scene again that the earlier RenderScene call supplied, and returns the
        // outcome that RenderScene itself does not give.
        EXPECT_FALSE(renderer->RenderFrame());
        EXPECT_EQ(Names().back(), pass) << "nothing runs after the failed pass";
        EXPECT_EQ(device->BoundTarget(0), final.Get());
        EXPECT_EQ(device->BoundDepthStencil(), nullptr);
        float now[4];
        device->GetScissor(now);
        EXPECT_EQ(std::vector<float>(now, now + 4), std::vector<float>(scissor, scissor + 4));
        EXPECT_EQ(device->Caches().Targets().Count(), cached) << "work targets went back to the cache";
    }
    // After seven broken frames a normal one must succeed and receive the same intermediate target
    // as before, so no failure kept it.
    gFailing.clear();
    gRuns.clear();
    EXPECT_TRUE(renderer->RenderFrame());
    EXPECT_EQ(Last(u"VE_WeightedAverageFragment")->In(u"final")->AsTarget(), hdr);
}

TEST_F(GIRendererTest, TilesGetScissorProjectionAndTheSetUpsExposure)
{
    ASSERT_TRUE(renderer->Initialize());
    // A 128 by 96 picture in 2 by 2 tiles, so each covers 64 by 48, with a border of 4 on both
    // axes.
    ASceneRenderer::TileRenderTask task{128, 96, 2, 2, 4, 4};
    renderer->TiledRenderBegin(scene.get(), &task);
    EXPECT_EQ(renderer->RenderMode(), GIRenderer::eModeTileSetup);
    const PassRun* setupTone = Last(u"VE_AutomaticPhotographicToneMapping");
    ASSERT_NE(setupTone, nullptr) << "the set-up measures the exposure";
    Devices::ATarget* setupTarget = setupTone->In(u"finalDesc")->AsTarget();
    ASSERT_NE(setupTarget, nullptr);
    // The set-up image keeps the picture's proportions at a width of 1024: 1024 * 96 / 128 = 768.
    EXPECT_EQ(setupTarget->Width(), 1024);
    EXPECT_EQ(setupTarget->Height(), 768);
    EXPECT_NE(Last(u"VE_VoxelConeTracing_Voxelization_Pass"), nullptr);
    // Fetched now because the loop clears the recorded runs, which leaves the pointer to the
    // set-up run dangling.
    Devices::ATarget* exposure = setupTone->In(u"autoexposeTarget")->AsTarget();
    ASSERT_NE(exposure, nullptr);

    // Regions are left, top, right, bottom in pixels of the whole picture, while the scissor
    // counts from the tile's own corner at (60, 44). So {70, 50, 100, 80} becomes {10, 6, 40, 36}.
    // The last case gives {-10, -4, 140, 156}, which is cut to 0 and 64, and a region whose
    // minimum exceeds its maximum means none was given.
    struct Case
    {
        float region[4];
        float scissor[4];
    } cases[] = {
        // Tile (1, 0) starts at x 64 - 4, y (2 - 0 - 1) * 48 - 4.
        {{70, 50, 100, 80}, {10, 6, 40, 36}},
        {{0, 0, 10, 10}, {0, 0, 0, 0}},         // wholly outside the tile
        {{2e30f, 2e30f, -2e30f, -2e30f}, {0, 0, 64, 64}}, // no region: the whole tile
        {{50, 40, 200, 200}, {0, 0, 64, 64}},   // clipped to the tile
    };
    AutoPtr<Objects::SharedMatrix> projection = new Objects::SharedMatrix(
        Objects::ADevMatrix::ComputeOrthoProjection(2.0f, 2.0f, 0.5f, 50.0f, true));
    for (const Case& c : cases)
    {
        gRuns.clear();
        ASceneRenderer::TileDescription tile;
        tile.column = 1;
        tile.row = 0;
        std::copy(c.region, c.region + 4, tile.region);
        tile.projection = projection.Get();
        renderer->TiledRender(&tile);
        const PassRun* main = Last(u"VE_WeightedAverageFragment");
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(std::vector<float>(main->scissor, main->scissor + 4), std::vector<float>(c.scissor, c.scissor + 4));
        // The tile is drawn through a camera of its own that carries the tile's projection, so the
        // scene's camera is not the one bound.
        auto* camera = static_cast<Devices::ARenderCamera*>(main->In(u"camera")->AsCamera());
        EXPECT_NE(camera, scene->Camera());
        EXPECT_EQ(camera->ProjectionMatrix(), projection.Get());
        EXPECT_EQ(Count(u"VE_VoxelConeTracing_Voxelization_Pass"), 0) << "tiles reuse the set-up's voxels";
        EXPECT_EQ(Count(u"VE_AutomaticPhotographicToneMapping"), 0);
        const PassRun* tone = Last(u"VE_PhotographicToneMapping");
        ASSERT_NE(tone, nullptr);
        // Tiles must not measure exposure themselves, or neighbours would differ in brightness.
        // The plain tone mapping runs instead and reads the result the set-up left in its exposure
        // target.
        EXPECT_TRUE(tone->In(u"camera_shutter_from_exposure")->AsBool());
        EXPECT_EQ(tone->In(u"exposure_texture")->AsTarget(), exposure);
    }
    ASceneRenderer::TileRenderResult result;
    renderer->TiledRenderEnd(&result);
    EXPECT_TRUE(result.done);
    EXPECT_EQ(renderer->RenderMode(), GIRenderer::eModeIdle);
}

TEST_F(GIRendererTest, AnEmptyTileGridIsRefused)
{
    ASSERT_TRUE(renderer->Initialize());
    // No columns, no rows and a picture without size: each leaves nothing to divide into tiles.
    for (ASceneRenderer::TileRenderTask task : {ASceneRenderer::TileRenderTask{128, 96, 0, 2, 0, 0},
                                                ASceneRenderer::TileRenderTask{128, 96, 2, 0, 0, 0},
                                                ASceneRenderer::TileRenderTask{0, 0, 2, 2, 0, 0}})
    {
        ScriptTests::Reports reports;
        gRuns.clear();
        renderer->TiledRenderBegin(scene.get(), &task);
        ASceneRenderer::TileDescription tile;
        // Begin returns nothing, so the refusal shows when a tile is asked for anyway: no pass
        // runs, and the two calls report at least two errors between them.
        renderer->TiledRender(&tile);
        EXPECT_TRUE(gRuns.empty());
        EXPECT_GE(reports.errors, 2);
    }
}

TEST_F(GIRendererTest, ItsDrawContextDrawsOnSeveralThreadsAtTheFinestLevels)
{
    // Read without calling Initialize: the context is already there on a renderer that only has
    // its parameters.
    Devices::ADrawContext* dc = renderer->DrawContext();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->VirtualDevice(), device.Get());
    EXPECT_TRUE(dc->IsDrawing());
    EXPECT_TRUE(dc->IsMultiThreaded());
    EXPECT_EQ(dc->Tessellation(), 0);
    EXPECT_EQ(dc->SceneFilter(), Objects::eSceneFilterOriginal);
    EXPECT_EQ(dc->GeometryLOD(), 15.0f);
    EXPECT_EQ(dc->TextureLOD(), 15.0f);
    EXPECT_EQ(dc->ShaderLOD(), 15.0f);
    AutoPtr<GIRenderer> copy = static_cast<GIRenderer*>(renderer->Clone());
    EXPECT_EQ(copy->DrawContext(), dc) << "a copy shares the context";
}

TEST_F(GIRendererTest, AHostContextIsClonedWithoutItsTilePlacementAndKeepsItsSchemes)
{
    ASSERT_TRUE(renderer->Initialize());
    AutoPtr<Devices::ADrawContext> host = new Devices::ADrawContext(device.Get());
    // Values that differ from the neutral scale 1 and offset 0, so a placement carried over into
    // the clone would be noticed. The line weight is the opposite marker: it has to survive the
    // cloning.
    host->TileScale({2.0f, 3.0f});
    host->TileOffset({-0.5f, 0.25f});
    host->LineWeight(4.0f);
    AutoPtr<Devices::GraphicScheme> global = new Devices::GraphicScheme();
    AutoPtr<Devices::GraphicScheme> local = new Devices::GraphicScheme();
    host->GlobalGraphicScheme(global.Get());
    host->LocalGraphicScheme(local.Get());
    Set([&](GIParameters& p) { p.hostDrawContext = host.Get(); });
    renderer->RenderScene(scene.get());
    ASSERT_NE(Last(u"VE_WeightedAverageFragment"), nullptr);
    // Asked for after the frame, since the renderer's context is now derived from the host's and
    // is no longer the one it began with.
    Devices::ADrawContext* dc = renderer->DrawContext();
    ASSERT_NE(dc, host.Get());
    EXPECT_EQ(dc->LineWeight(), 4.0f) << "a clone of the host's context";
    EXPECT_EQ(dc->TileScale().x, 1.0f);
    EXPECT_EQ(dc->TileScale().y, 1.0f);
    EXPECT_EQ(dc->TileOffset().x, 0.0f);
    EXPECT_EQ(dc->TileOffset().y, 0.0f);
    // The clone's global slot takes the renderer's own scheme and its local slot is emptied, while
    // the host keeps both of the schemes it had set.
    EXPECT_EQ(dc->GlobalGraphicScheme(), renderer->Scheme());
    EXPECT_EQ(dc->LocalGraphicScheme(), nullptr);
    EXPECT_EQ(host->TileScale().y, 3.0f) << "the host's context is left as it was";
    EXPECT_EQ(host->TileOffset().x, -0.5f);
    EXPECT_EQ(host->GlobalGraphicScheme(), global.Get());
    EXPECT_EQ(host->LocalGraphicScheme(), local.Get());
    // The renderer lives until TearDown but the host context ends with this body, so it is
    // detached first. The two schemes are declared after the host and go before it, hence the host
    // lets go of them as well.
    Set([&](GIParameters& p) { p.hostDrawContext = nullptr; });
    host->GlobalGraphicScheme(nullptr);
    host->LocalGraphicScheme(nullptr);
}

TEST_F(GIRendererTest, AFinalTargetThatCannotBeSampledIsReadFromACopy)
{
    ASSERT_TRUE(renderer->Initialize());
    final->RasterFlags(Devices::eRasterCopyToRead);
    // Because this frame already needs the copy, the cache count taken in the loop includes it and
    // should stay level in both rounds.
    renderer->RenderScene(scene.get()); // the cache now holds the frame's targets
    for (bool smaa : {true, false})
    {
        SCOPED_TRACE(smaa ? "with edge blending" : "without edge blending");
        Set([&](GIParameters& p) { p.enableSMAA = smaa; });
        gRuns.clear();
        device->ClearLog();
        const int cached = device->Caches().Targets().Count();
        renderer->RenderScene(scene.get());
        const std::vector<std::string> log = device->Log();
        // Exactly one copy per frame, with or without edge blending.
        EXPECT_EQ(std::count(log.begin(), log.end(), std::string("CopyTarget target target")), 1);
        const PassRun* inverse = Last(u"VE_PhotographicInverse");
        ASSERT_NE(inverse, nullptr);
        Devices::ATarget* copy = inverse->In(u"input")->AsTarget();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, final.Get());
        EXPECT_EQ(copy->Width(), final->Width());
        EXPECT_EQ(copy->Height(), final->Height());
        // Size and sample count have to match, since the copy stands in for the final target as
        // the input of the inverse tone mapping.
        EXPECT_EQ(copy->SampleCount(), final->SampleCount());
        const PassRun* tone = Last(u"VE_AutomaticPhotographicToneMapping");
        ASSERT_NE(tone, nullptr);
        if (smaa)
        {
            // The copy takes the tone-mapped image: no other intermediate.
            EXPECT_EQ(tone->In(u"final")->AsTarget(), copy);
            const PassRun* blend = Last(u"VE_SubpixelMorphologicalAntialiasing");
            ASSERT_NE(blend, nullptr);
            EXPECT_EQ(blend->In(u"input")->AsTarget(), copy);
            EXPECT_EQ(blend->In(u"final")->AsTarget(), final.Get());
        }
        else
        {
            // Without edge blending nothing reads the tone-mapped image afterwards, so it goes
            // directly to the host's target and the copy serves only as input.
            EXPECT_EQ(tone->In(u"final")->AsTarget(), final.Get());
        }
        EXPECT_EQ(device->Caches().Targets().Count(), cached) << "the copy went back to the cache";
    }
    // A target that can be sampled is read as it is.
    final->RasterFlags(0);
    gRuns.clear();
    device->ClearLog();
    renderer->RenderScene(scene.get());
    EXPECT_EQ(Last(u"VE_PhotographicInverse")->In(u"input")->AsTarget(), final.Get());
    const std::vector<std::string> log = device->Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string("CopyTarget target target")), 0);
}

TEST_F(GIRendererTest, TheSchemeHoldsTheSunsAmbientShaderAndItsKeyStampsTheFrameOfAChange)
{
    // With the traced bounce off the sun has an ambient colour above zero, which gives the scheme
    // an ambient shader to hold.
    Set([](GIParameters& p) { p.enableVoxelConeTracing = false; });
    ASSERT_TRUE(renderer->Initialize());
    const int firstFrame = device->FrameNumber();
    renderer->RenderScene(scene.get());
    Devices::GraphicScheme* scheme = renderer->Scheme();
    ASSERT_EQ(scheme->LightCount(), 1);
    // Instances without a shader fragment are skipped, and exactly one ambient shader is expected,
    // carrying the same colour as the sun's light.
    std::vector<Devices::AFragment*> ambients;
    for (int i = 0; i < scheme->InstanceCount(); ++i)
        if (Devices::AFragment* f = scheme->Instance(i)->ShaderFragment())
            if (f->Name() == Devices::GraphicScheme::AmbientShaderName())
                ambients.push_back(f);
    ASSERT_EQ(ambients.size(), 1u);
    const vec3<float> colour = ambients[0]->Input(Objects::Intern(u"ambientIn"))->AsFloat3();
    const vec3<float> sunAmbient = scheme->Light(0)->LightProperties().AmbientColor();
    EXPECT_EQ(colour.x, sunAmbient.x);
    EXPECT_EQ(colour.y, sunAmbient.y);
    EXPECT_EQ(colour.z, sunAmbient.z);
    EXPECT_GT(colour.x, 0.0f);
    const uint64_t key = scheme->CompositeKey();
    // The stamp is the number of the frame in which the key last changed, here the first one
    // rendered.
    EXPECT_EQ(scheme->CompositeKeyStamp(), firstFrame);

    // Moves the device on by a frame without rendering. The scheme is then rebuilt with equal
    // contents, so both the key and its old stamp have to stay, or anything keyed on them would
    // look changed in each frame.
    device->BeginFrame();
    device->EndFrame();
    renderer->RenderScene(scene.get());
    EXPECT_EQ(scheme->CompositeKey(), key) << "rebuilt alike";
    EXPECT_EQ(scheme->CompositeKeyStamp(), firstFrame);

    device->BeginFrame();
    device->EndFrame();
    const int changed = device->FrameNumber();
    // Makes sure the frame number really moved; otherwise the last check could not tell a new
    // stamp from the old one.
    ASSERT_NE(changed, firstFrame);
    // Taking the sun away removes its ambient shader from the same scheme object, so the key must
    // differ and be stamped with the current frame.
    scene->SunSky()->Enable(false);
    renderer->RenderScene(scene.get());
    EXPECT_EQ(scheme->InstanceCount(), 0) << "no sun, no ambient shader";
    EXPECT_NE(scheme->CompositeKey(), key);
    EXPECT_EQ(scheme->CompositeKeyStamp(), changed);
}
} // namespace GIRendererTests
