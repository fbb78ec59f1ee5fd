/*
 * Runs the voxel cone tracing callback command by command against a recording device. The fixture
 * declares a setting under the name vct; most commands find it by that name, change it or read it,
 * and the tests check the setting, the script variables, the scheme or the dispatches in the
 * device's log. A clip region manager, shared between clones of the callback, holds the regions
 * and the active level, and commands that need regions fail until it is initialized. The remaining
 * commands work on script variables, targets and lights without naming a setting.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/fragments/ShadeFragment.h"
#include "platform/devices/schemes/LightInstance.h"
#include "platform/devices/schemes/ShadowMapShadower.h"
#include "platform/devices/schemes/ShadowerFragments.h"
#include "platform/devices/states/SamplerState.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/devices/voxels/ClipRegionManager.h"
#include "platform/devices/voxels/VoxelConeTracingSetting.h"
#include "platform/objects/math/SharedMatrix.h"
#include "renderers/effects/voxels/VoxelConeTracingCallback.h"
#include "tests/renderers/effects/CallbackTestSupport.h"

namespace RendererTests
{
using Devices::VoxelConeTracingSetting;
using Utilities::ClipRegionManager;

namespace
{
// Every test starts with a callback and an empty setting already declared as vct. Commands that
// take no setting go through Run directly, the others through Do.
class VoxelConeTracingTest : public CallbackTest
{
protected:
    void SetUp() override
    {
        CallbackTest::SetUp();
        ASSERT_TRUE(Run(callback, u"Declare", u"vct"));
        // The found variable is used without a null check because the assertion above has already
        // ended SetUp if Declare failed.
        setting = dynamic_cast<VoxelConeTracingSetting*>(interpreter->FindParam(U(u"vct"))->AsCountedObject());
        ASSERT_NE(setting, nullptr);
    }
    void TearDown() override
    {
        // The pointer is borrowed from the variable, so it is dropped before the base fixture
        // takes its objects down.
        setting = nullptr;
        CallbackTest::TearDown();
    }
    // Puts the setting's name between the command and its operand, the order in which the callback
    // expects its words.
    bool Do(const char16_t* command, const char16_t* operand = nullptr)
    {
        return Run(callback, command, u"vct", operand);
    }
    // An effect-instance variable of a compute effect.
    Devices::EffectInstance* EffectVariable(const char16_t* name)
    {
        // One name serves both as the effect to acquire and as the variable to hold it, so a
        // command finds its effect under the name the test passes in.
        Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(U(name));
        // GoogleTest's ASSERT macros need a function that returns void, so this one expects and
        // then leaves by hand.
        EXPECT_NE(effect, nullptr);
        if (!effect)
            return nullptr;
        Objects::AutoPtr<Devices::EffectInstance> instance = effect->NewInstance();
        Local(name, AParameter::eEffectInstance)->AsEffectInstance(instance.Get());
        // The local counted pointer ends here; the returned pointer stays good only while the
        // variable holds the instance.
        return instance.Get();
    }
    std::vector<std::string> Dispatches() const
    {
        std::vector<std::string> out;
        // rfind with position 0 matches at the start of a line and nowhere else, so a line such as
        // "PostDispatchReset 0" is not counted as a dispatch.
        for (const std::string& line : recording->Log())
            if (line.rfind("Dispatch ", 0) == 0)
                out.push_back(line);
        return out;
    }
    void Box(float x0, float y0, float z0, float x1, float y1, float z1)
    {
        // Takes the lower corner first, then the upper. All six bounds are expected, not asserted,
        // so one failure still shows the others.
        const Objects::Box3& b = setting->VoxelizationWorldBox();
        EXPECT_FLOAT_EQ(b.mMin.x, x0);
        EXPECT_FLOAT_EQ(b.mMin.y, y0);
        EXPECT_FLOAT_EQ(b.mMin.z, z0);
        EXPECT_FLOAT_EQ(b.mMax.x, x1);
        EXPECT_FLOAT_EQ(b.mMax.y, y1);
        EXPECT_FLOAT_EQ(b.mMax.z, z1);
    }

    VoxelConeTracingCallback callback;
    VoxelConeTracingSetting* setting = nullptr;
};
} // namespace

TEST_F(VoxelConeTracingTest, ModeAndSettingRefusals)
{
    SysReports reports;
    ASSERT_TRUE(Do(u"SetVoxelConeTracingMode", u"4"));
    EXPECT_EQ(setting->mode, 4);
    // Numbers out of range are refused silently and leave the mode at 4; a word that is no number
    // is refused with a message. The check for empty messages therefore has to come before "four"
    // is tried.
    EXPECT_FALSE(Do(u"SetVoxelConeTracingMode", u"5"));
    EXPECT_FALSE(Do(u"SetVoxelConeTracingMode", u"-1"));
    EXPECT_EQ(setting->mode, 4);
    EXPECT_TRUE(reports.messages.empty());
    EXPECT_FALSE(Do(u"SetVoxelConeTracingMode", u"four"));
    EXPECT_TRUE(reports.Has("Bad voxel cone tracing mode parameter of VoxelConeTracingCallback"));
    EXPECT_FALSE(Run(callback, u"SetQuality", u"noSetting", u"q"));
    EXPECT_TRUE(reports.Has("Invalid voxel cone tracing setting name."));
    // The name exists and holds a counted object, but not a setting. This gets its own message,
    // different from that of an unknown name.
    Local(u"notASetting", AParameter::eCountedObject)->AsCountedObject(scheme.Get());
    EXPECT_FALSE(Run(callback, u"SetQuality", u"notASetting", u"q"));
    EXPECT_TRUE(reports.Has("Invalid voxel cone tracing setting parameter value."));
    // A colour is no sky map: the command wants a cube texture, and its refusal uses the same
    // message as SetSkyColor.
    Local(u"sky", AParameter::eFloat3);
    EXPECT_FALSE(Do(u"SetSkyMap", u"sky"));
    EXPECT_TRUE(reports.Has("Bad sky color type of VoxelConeTracingCallback."));
    EXPECT_FALSE(Do(u"NoSuchCommand"));
    EXPECT_TRUE(Do(u"Debug"));
    // A word given through a string variable is the word itself.
    Local(u"word", AParameter::eString)->AsString(u"SetVoxelConeTracingMode");
    EXPECT_TRUE(Run(callback, u"word", u"vct", u"2"));
    EXPECT_EQ(setting->mode, 2);
    // Declaring again keeps the setting; a variable of another kind is refused.
    EXPECT_TRUE(Do(u"Declare"));
    Local(u"number", AParameter::eInt);
    EXPECT_FALSE(Run(callback, u"Declare", u"number"));
    EXPECT_TRUE(reports.Has("Invalid voxel cone tracing setting object."));
}

TEST_F(VoxelConeTracingTest, SkyAndQualityTakeTheirVariablesOfTheRightType)
{
    SysReports reports;
    // Three different channel values, so a swapped or repeated channel would show.
    Local(u"colour", AParameter::eFloat3)->AsFloat3(0.25f, 0.5f, 0.75f);
    ASSERT_TRUE(Do(u"SetSkyColor", u"colour"));
    EXPECT_EQ(setting->SkyColor().y, 0.5f);
    EXPECT_EQ(setting->SkyColor().z, 0.75f);
    Objects::AutoPtr<Devices::ASimpleTexture> faces = Objects::MakeShared<Devices::ASimpleTexture>(
        Devices::eRasterKindCube, 2, 2, 1, Objects::EFORMAT_R8G8B8A8_UNORM);
    Objects::AutoPtr<Devices::TextureInstance> sky = Objects::MakeShared<Devices::TextureInstance>(faces.Get());
    Local(u"cube", AParameter::eTextureCube)->AsTexture(sky.Get());
    ASSERT_TRUE(Do(u"SetSkyMap", u"cube"));
    EXPECT_EQ(setting->SkyMap(), sky.Get());
    Local(u"quality", AParameter::eInt)->AsInt(3);
    ASSERT_TRUE(Do(u"SetQuality", u"quality"));
    EXPECT_EQ(setting->quality, 3);
    EXPECT_TRUE(reports.messages.empty());
    // Literals and variables of other types are refused and change nothing.
    Local(u"flat", AParameter::eTexture)->AsTexture(sky.Get());
    EXPECT_FALSE(Do(u"SetSkyColor", u"flat"));
    // These two commands want a variable, unlike SetVoxelBoundingBoxCenter, which takes numbers
    // written out in the script.
    EXPECT_FALSE(Do(u"SetSkyColor", u"1,1,1"));
    EXPECT_FALSE(Do(u"SetQuality", u"2"));
    EXPECT_TRUE(reports.Has("Bad sky color type of VoxelConeTracingCallback."));
    EXPECT_TRUE(reports.Has("Bad quality type of VoxelConeTracingCallback."));
    // After the refusals, the values of the earlier, successful calls must still be there.
    EXPECT_EQ(setting->SkyColor().x, 0.25f);
    EXPECT_EQ(setting->quality, 3);
    // A "ClipRegionManager" that is no manager is refused, every time.
    Local(u"ClipRegionManager", AParameter::eInt);
    EXPECT_FALSE(Run(callback, u"DeclareClipRegionManager"));
    EXPECT_TRUE(reports.Has("Invalid clip region manager object."));
}

TEST_F(VoxelConeTracingTest, TheBoxMovesWithItsCentreAndResizesAboutIt)
{
    // The size starts at zero, so after a centre alone the box is a single point.
    ASSERT_TRUE(Do(u"SetVoxelBoundingBoxCenter", u"0,0,0"));
    Box(0, 0, 0, 0, 0, 0);
    // Half of each size goes to either side of the centre: 1, 2, 3 about the origin gives 0.5, 1
    // and 1.5 each way.
    ASSERT_TRUE(Do(u"SetVoxelBoundingBoxSize", u"1,2,3"));
    Box(-0.5f, -1, -1.5f, 0.5f, 1, 1.5f);
    // Moving the centre keeps the size: 1 - 0.5 and 1 + 0.5 give 0.5 to 1.5 in x.
    ASSERT_TRUE(Do(u"SetVoxelBoundingBoxCenter", u"1,1,1"));
    Box(0.5f, 0, -0.5f, 1.5f, 2, 2.5f);
    // A single number is the edge of a cube. Edge 2 about the centre 1 gives 0 to 2, and the int
    // variable below, with 4, gives -1 to 3.
    ASSERT_TRUE(Do(u"SetVoxelBoundingBoxSize", u"2"));
    Box(0, 0, 0, 2, 2, 2);
    Local(u"edge", AParameter::eInt)->AsInt(4);
    ASSERT_TRUE(Do(u"SetVoxelBoundingBoxSize", u"edge"));
    Box(-1, -1, -1, 3, 3, 3);
    SysReports reports;
    Local(u"wrong", AParameter::eBool);
    EXPECT_FALSE(Do(u"SetVoxelBoundingBoxSize", u"wrong"));
    EXPECT_TRUE(reports.Has("Bad voxel bounding box size type of VoxelConeTracingCallback"));
    // Two numbers are neither an edge nor a full size. The message differs from the one before,
    // which is about the variable's type.
    EXPECT_FALSE(Do(u"SetVoxelBoundingBoxSize", u"1,2"));
    EXPECT_TRUE(reports.Has("Bad voxel bounding box size of VoxelConeTracingCallback"));
    EXPECT_FALSE(Do(u"SetVoxelBoundingBoxCenter", u"1,2"));
    EXPECT_TRUE(reports.Has("Bad voxel bounding box center of VoxelConeTracingCallback"));
}

TEST_F(VoxelConeTracingTest, TheProgressiveThresholdAdaptsWithinItsBounds)
{
    AParameter* enable = Input(u"enableProgressive", AParameter::eBool);
    AParameter* render = Input(u"renderTime", AParameter::eFloat);
    AParameter* expected = Input(u"expectedConeTraceTime", AParameter::eFloat);
    // The checked values fit a step of 0.01 for each unit of expected minus render time. 20 - 10
    // gives 0.5 + 0.1 = 0.6; 19 - 20 gives 0.6 - 0.01 = 0.59; 100 - 1 would add 0.99 to 0.95 and
    // is cut to 1.
    setting->progressiveThreshold = 0.5f;
    render->AsFloat(10);
    expected->AsFloat(20);
    ASSERT_TRUE(Do(u"CalcuProgressiveThreshold"));
    EXPECT_FLOAT_EQ(setting->progressiveThreshold, 0.5f) << "off until enabled";
    enable->AsBool(true);
    // Carries the input variable over into the setting, after which the next calculation is
    // allowed to move the threshold.
    ASSERT_TRUE(Do(u"SetEnableProgressive"));
    ASSERT_TRUE(Do(u"CalcuProgressiveThreshold"));
    EXPECT_FLOAT_EQ(setting->progressiveThreshold, 0.6f);
    render->AsFloat(20);
    expected->AsFloat(19);
    ASSERT_TRUE(Do(u"CalcuProgressiveThreshold"));
    EXPECT_FLOAT_EQ(setting->progressiveThreshold, 0.59f);
    setting->progressiveThreshold = 0.95f;
    render->AsFloat(1);
    expected->AsFloat(100);
    ASSERT_TRUE(Do(u"CalcuProgressiveThreshold"));
    EXPECT_FLOAT_EQ(setting->progressiveThreshold, 1.0f);
    // A render time of 0 must work as well; from 0.2 the threshold goes straight to the upper
    // bound.
    render->AsFloat(0);
    setting->progressiveThreshold = 0.2f;
    ASSERT_TRUE(Do(u"CalcuProgressiveThreshold"));
    EXPECT_FLOAT_EQ(setting->progressiveThreshold, 1.0f);
}

TEST_F(VoxelConeTracingTest, CommitAndRestorePreviousSwapTheSchemesSetting)
{
    ASSERT_TRUE(Run(callback, u"RestorePrevious"));
    // Restoring with nothing saved still succeeds and leaves the scheme with no setting.
    EXPECT_EQ(scheme->VoxelConeTracing(), nullptr) << "nothing was saved";
    Objects::AutoPtr<VoxelConeTracingSetting> host = Objects::MakeShared<VoxelConeTracingSetting>();
    scheme->VoxelConeTracing(host.Get());
    // The manager has to be declared before Commit, which hands it to the setting.
    ASSERT_TRUE(Run(callback, u"DeclareClipRegionManager"));
    ASSERT_TRUE(Do(u"Commit"));
    // Commit does three things: it puts the setting into the scheme, gives it the manager and
    // saves the scheme's former setting. RestorePrevious undoes all three, as the checks after it
    // show.
    EXPECT_EQ(scheme->VoxelConeTracing(), setting);
    EXPECT_EQ(setting->clipRegionManager.Get(), callback.ClipRegionManager());
    EXPECT_EQ(callback.SavedSetting(), host.Get());
    ASSERT_TRUE(Run(callback, u"RestorePrevious"));
    EXPECT_EQ(scheme->VoxelConeTracing(), host.Get());
    EXPECT_EQ(setting->clipRegionManager.Get(), nullptr);
    EXPECT_EQ(callback.SavedSetting(), nullptr);
}

TEST_F(VoxelConeTracingTest, ClonesShareOneManagerThatOutlivesThemWhileASettingHoldsIt)
{
    // Counted relative to this value because the fixture's own callback is alive already.
    const int before = VoxelConeTracingCallback::LiveCount();
    Objects::AutoPtr<VoxelConeTracingCallback> a = dynamic_cast<VoxelConeTracingCallback*>(callback.Clone());
    // Cloned from a clone, to show that the manager is passed on along the chain and not only from
    // the first callback.
    Objects::AutoPtr<VoxelConeTracingCallback> b = dynamic_cast<VoxelConeTracingCallback*>(a->Clone());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->ClipRegionManager(), callback.ClipRegionManager());
    EXPECT_EQ(b->ClipRegionManager(), callback.ClipRegionManager());
    EXPECT_EQ(VoxelConeTracingCallback::LiveCount(), before + 2);
    EXPECT_EQ(a->Name(), U(u"VoxelConeTracingCallback"));
    // A reference of the test's own keeps the manager alive, so its count can still be read after
    // callbacks have gone.
    Objects::AutoPtr<ClipRegionManager> watched = callback.ClipRegionManager();
    a = nullptr;
    EXPECT_EQ(b->ClipRegionManager(), watched.Get());
    // A committed setting holds the manager too, so it stays valid after
    // every callback is gone.
    ASSERT_TRUE(Run(*b, u"DeclareClipRegionManager"));
    const int held = watched->RefCount();
    ASSERT_TRUE(Run(*b, u"Commit", u"vct"));
    EXPECT_EQ(watched->RefCount(), held + 1);
    b = nullptr;
    // The reference that b had is gone and the one Commit gave to the setting remains: held + 1 -
    // 1.
    EXPECT_EQ(watched->RefCount(), held);
    EXPECT_EQ(setting->clipRegionManager.Get(), watched.Get());
}

TEST_F(VoxelConeTracingTest, TheClipRegionsFollowTheCameraOneLevelPerFrame)
{
    ASSERT_TRUE(Run(callback, u"DeclareClipRegionManager"));
    ClipRegionManager& manager = *callback.ClipRegionManager();
    Objects::AutoPtr<Devices::ARenderCamera> camera = Objects::MakeShared<Devices::ARenderCamera>();
    // A view that shifts the world by -2 along x belongs to a camera standing at x = 2.
    camera->ViewMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({-2.0f, 0.0f, 0.0f})));
    Local(u"cam", AParameter::eCamera)->AsCamera(camera.Get());
    AParameter* oneLevel = Input(u"voxelizeOneLevel", AParameter::eBool);
    ASSERT_TRUE(Do(u"UpdateClipRegionManager", u"cam"));
    // The first update sets up the regions and does not advance the level, so the loop below
    // starts counting from level 0.
    EXPECT_EQ(manager.initScale, 32.0f) << "the first call only initializes";
    EXPECT_EQ(setting->CameraPosition().x, camera->Position().x);
    oneLevel->AsBool(true);
    std::vector<int> order;
    // Seven calls are enough to see the wrap: the level is advanced before it is read, runs from 1
    // to 5, returns to 0 and goes on to 1.
    for (int i = 0; i < 7; ++i)
    {
        ASSERT_TRUE(Do(u"UpdateClipRegionManager", u"cam"));
        order.push_back(manager.activeLevel);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 0, 1}));
    // Only the active level reports regions.
    AParameter* level = Local(u"clipLevel", AParameter::eInt);
    AParameter* flags[3] = {Local(u"isRegionXValid", AParameter::eBool), Local(u"isRegionYValid", AParameter::eBool),
                            Local(u"isRegionZValid", AParameter::eBool)};
    // Sets the regions up afresh about the origin, so the result no longer depends on the camera
    // and the loop above.
    manager.Init({0, 0, 0}, 32.0f);
    manager.activeLevel = 2;
    level->AsInt(1);
    // Set beforehand: asking for level 1 while level 2 is active must clear the flag, not just
    // leave it alone.
    flags[0]->AsBool(true);
    ASSERT_TRUE(Do(u"VerifyRegion"));
    EXPECT_FALSE(flags[0]->AsBool() || flags[1]->AsBool() || flags[2]->AsBool());
    level->AsInt(2);
    ASSERT_TRUE(Do(u"VerifyRegion"));
    EXPECT_TRUE(flags[0]->AsBool());
    EXPECT_FALSE(flags[1]->AsBool());
    // A level without records answers false and writes nothing.
    level->AsInt(9);
    flags[0]->AsBool(true);
    EXPECT_FALSE(Do(u"VerifyRegion"));
    // Both commands refuse the unknown level, and the flag set above must survive the two calls.
    EXPECT_FALSE(Do(u"SetRegionParam"));
    EXPECT_TRUE(flags[0]->AsBool());
}

TEST_F(VoxelConeTracingTest, RegionParametersGiveTheRangeBoxTraceRangeAndCameras)
{
    ASSERT_TRUE(Run(callback, u"DeclareClipRegionManager"));
    ClipRegionManager& manager = *callback.ClipRegionManager();
    manager.Init({0, 0, 0}, 32.0f);
    Local(u"clipLevel", AParameter::eInt)->AsInt(0);
    AParameter* direction = Local(u"updateDir", AParameter::eInt);
    direction->AsInt(0);
    ASSERT_TRUE(Do(u"SetRegionParam"));
    EXPECT_EQ(setting->currentClipLevel, 0);
    // The range box is 32 wide, from -16 to 16, so voxels of 0.25 make 128 of them along x. The
    // trace range of eight voxels is then 2.
    EXPECT_FLOAT_EQ(setting->VoxelWorldSize().x, 0.25f);
    EXPECT_FLOAT_EQ(setting->levelTraceRange, 8 * 0.25f) << "an empty histogram leaves the voxel multiple";
    EXPECT_FLOAT_EQ(setting->CurVoxelizationRangeBox().mMin.x, -16.0f);
    EXPECT_FLOAT_EQ(setting->CurVoxelizationRangeBox().mMax.z, 16.0f);
    using Objects::ADevMatrix;
    // The expected camera stands on the box's face at x = -16, looks at the centre and covers 32
    // by 32 by 32, so it spans the box exactly. The view comes first in the product and the
    // projection second.
    const ADevMatrix alongX = ADevMatrix::Multiply(ADevMatrix::LookAtMatrix({-16, 0, 0}, {0, 0, 0}, {0, 0, 1}),
                                                   ADevMatrix::ComputeOrthoProjection(32, 32, 0, 32, true));
    EXPECT_FLOAT_EQ(setting->VoxelizationWVPMatrices()[0].M11(), alongX.M11());
    EXPECT_FLOAT_EQ(setting->VoxelizationWVPMatrices()[0].M43(), alongX.M43());
    // The Y axis has no region: its cameras are made for a unit cube.
    direction->AsInt(1);
    ASSERT_TRUE(Do(u"SetRegionParam"));
    // For the unit cube the same rule puts the eye half a unit before the centre, with a depth of
    // 0 to 1.
    const ADevMatrix unit = ADevMatrix::Multiply(ADevMatrix::LookAtMatrix({0, 0, -0.5f}, {0, 0, 0}, {0, 1, 0}),
                                                 ADevMatrix::ComputeOrthoProjection(1, 1, 0, 1, true));
    EXPECT_FLOAT_EQ(setting->VoxelizationWVPMatrices()[2].M11(), unit.M11());
    EXPECT_FLOAT_EQ(setting->VoxelizationWVPMatrices()[2].M43(), unit.M43());
}

TEST_F(VoxelConeTracingTest, ComputePassesDispatchTheirSizes)
{
    ASSERT_TRUE(Run(callback, u"DeclareClipRegionManager"));
    ClipRegionManager& manager = *callback.ClipRegionManager();
    AParameter* level = Local(u"clipLevel", AParameter::eInt);
    // The two refusals are taken away one at a time, first by Init and then by the clear effect,
    // so each is seen on its own.
    EXPECT_FALSE(Do(u"ClearClipMap")) << "no regions before Init";
    manager.Init({0, 0, 0}, 32.0f);
    EXPECT_FALSE(Do(u"ClearClipMap")) << "no clear effect";
    EffectVariable(u"VoxelClearEffect");
    AParameter* current = Input(u"voxelsBuffer", AParameter::eBuffer);
    AParameter* last = Input(u"voxelsBufferLastLevel", AParameter::eBuffer);
    // Level 6 clears the whole volume once, also while another level is active.
    manager.activeLevel = 2;
    level->AsInt(6);
    // The log is emptied before each run, so Dispatches sees only the pass under test.
    recording->ClearLog();
    ASSERT_TRUE(Do(u"ClearClipMap"));
    EXPECT_EQ(Dispatches(), (std::vector<std::string>{"Dispatch 1 32 128"}));
    // Both variables were empty until now: the clear makes the buffers itself and hands the
    // current one to the setting.
    ASSERT_NE(current->AsCountedObject(), nullptr);
    ASSERT_NE(last->AsCountedObject(), nullptr);
    EXPECT_EQ(setting->VoxelsBuffer(), current->AsCountedObject());
    // npos means that the last log line does not begin with the reset, so something was recorded
    // after it.
    EXPECT_EQ(recording->Log().back().rfind("PostDispatchReset 0", 0), std::string::npos)
        << "the targets are bound again last";
    // A skipped level clears nothing.
    level->AsInt(1);
    recording->ClearLog();
    ASSERT_TRUE(Do(u"ClearClipMap"));
    EXPECT_TRUE(Dispatches().empty());

    // Remembered before the exchange, which must move the current buffer into the last-level
    // variable.
    Objects::ARefCounted* was = current->AsCountedObject();
    ASSERT_TRUE(Do(u"ExchangeBuffer"));
    EXPECT_EQ(last->AsCountedObject(), was);

    EffectVariable(u"VoxelDownSampleEffect");
    EXPECT_FALSE(Do(u"DownsampleClipMap", u""));
    struct Down
    {
        int level;
        const char16_t* pass;
        const char* dispatch;
    };
    // The dispatch size depends on the level and the pass together. A pass word that is no number
    // behaves like pass 0: "x" and "0" both give 17 17 17 at level 3.
    for (const Down& d : {Down{3, u"1", "Dispatch 2 17 65"}, Down{3, u"7", "Dispatch 65 65 65"},
                          Down{3, u"0", "Dispatch 17 17 17"}, Down{7, u"2", "Dispatch 9 9 9"},
                          Down{3, u"x", "Dispatch 17 17 17"}})
    {
        level->AsInt(d.level);
        recording->ClearLog();
        ASSERT_TRUE(Do(u"DownsampleClipMap", d.pass));
        EXPECT_EQ(Dispatches(), (std::vector<std::string>{d.dispatch})) << OS::Utf16ToUtf8(d.pass);
    }

    EffectVariable(u"VoxelBufferToTextureEffect");
    AParameter* voxels = Input(u"VoxelTexture", AParameter::eTextureVolume);
    EXPECT_FALSE(Do(u"CopyBufferToTextureClipMap")) << "no voxel texture";
    // An instance with no texture inside is enough: the command asks for an instance in the
    // variable, and without one it fails.
    Objects::AutoPtr<Devices::TextureInstance> texture = Objects::MakeShared<Devices::TextureInstance>();
    voxels->AsTexture(texture.Get());
    // This command takes no pass, so the entries leave it null and the level alone decides the
    // size.
    for (const Down& d : {Down{5, nullptr, "Dispatch 3 33 131"}, Down{6, nullptr, "Dispatch 2 17 67"}})
    {
        level->AsInt(d.level);
        recording->ClearLog();
        ASSERT_TRUE(Do(u"CopyBufferToTextureClipMap"));
        EXPECT_EQ(Dispatches(), (std::vector<std::string>{d.dispatch}));
    }
}

TEST_F(VoxelConeTracingTest, FineDiffuseMakesItsBuffersOnceAndDispatchesThreePasses)
{
    // Refused first without the effect and then without a scene target; the target variable exists
    // by then but is empty.
    EXPECT_FALSE(Run(callback, u"FineDiffuseConeTracing"));
    EffectVariable(u"FineCoarseDiffuseConeTracingEffect");
    AParameter* scene = Local(u"localSceneTarg", AParameter::eTarget);
    EXPECT_FALSE(Run(callback, u"FineDiffuseConeTracing")) << "no scene target";
    Objects::AutoPtr<Devices::ATarget> target =
        Objects::MakeShared<Devices::ATarget>(device, 40, 20, Objects::EFORMAT_R8G8B8A8_UNORM);
    scene->AsTarget(target.Get());
    AParameter* pixels = Input(u"diffusePixelBuffer", AParameter::eBuffer);
    AParameter* counter = Input(u"diffuseAtomicBuffer", AParameter::eBuffer);
    AParameter* fine = Input(u"fineDiffuse", AParameter::eTexture);
    recording->ClearLog();
    ASSERT_TRUE(Run(callback, u"FineDiffuseConeTracing"));
    // The three passes must come in this order. The counts are written for the 40 by 20 target
    // above, so a change to its size means working them out again.
    EXPECT_EQ(Dispatches(), (std::vector<std::string>{"Dispatch 1 1 1", "Dispatch 11 6 1", "Dispatch 13 1 1"}));
    ASSERT_NE(fine->AsTexture(), nullptr);
    ASSERT_NE(fine->AsTexture()->Target(), nullptr);
    // The result texture is made by the call and takes its width from the scene target.
    EXPECT_EQ(fine->AsTexture()->Target()->Width(), 40);
    Objects::ARefCounted* buffer = pixels->AsCountedObject();
    ASSERT_NE(buffer, nullptr);
    ASSERT_NE(counter->AsCountedObject(), nullptr);
    // A second run at the same size must find its buffer again, or a script that runs this each
    // frame would allocate each time.
    ASSERT_TRUE(Run(callback, u"FineDiffuseConeTracing"));
    EXPECT_EQ(pixels->AsCountedObject(), buffer) << "the right size is kept";
}

TEST_F(VoxelConeTracingTest, TheVoxelMultiplierIsTheBrightestSunChannelWithItsAmbient)
{
    // The assertion inside leaves just the lambda; the test itself runs on after a light could not
    // be added.
    const auto light = [this](Devices::ELightType type, vec3<float> colour, vec3<float> ambient) {
        Objects::AutoPtr<Devices::LightInstance> l = Objects::MakeShared<Devices::LightInstance>(type, false);
        l->LightProperties().Color(colour);
        l->LightProperties().AmbientColor(ambient);
        ASSERT_TRUE(scheme->AddLight(l.Get()));
    };
    // Starts at 7, so the 1 expected without lights must have been written by the command.
    setting->voxelMultiplier = 7.0f;
    ASSERT_TRUE(Do(u"CalculateVoxelMultiplier"));
    EXPECT_FLOAT_EQ(setting->voxelMultiplier, 1.0f) << "no lights";
    // A bright point light does not count; a dim sun leaves the floor of 1.
    light(Devices::BasicLightProperties::kPointLight, {9, 9, 9}, {0, 0, 0});
    // The sums are 0.4, 0.3 and 0.2, all below the floor.
    light(Devices::BasicLightProperties::kSunLight, {0.3f, 0.2f, 0.1f}, {0.1f, 0.1f, 0.1f});
    ASSERT_TRUE(Do(u"CalculateVoxelMultiplier"));
    EXPECT_FLOAT_EQ(setting->voxelMultiplier, 1.0f);
    // Channels add colour and ambient one by one; the largest of every sun wins.
    light(Devices::BasicLightProperties::kSunLight, {1.0f, 2.5f, 0.5f}, {0.25f, 0.5f, 2.75f});
    light(Devices::BasicLightProperties::kSunLight, {2.0f, 1.0f, 1.0f}, {0.5f, 0.0f, 0.0f});
    ASSERT_TRUE(Do(u"CalculateVoxelMultiplier"));
    EXPECT_FLOAT_EQ(setting->voxelMultiplier, 3.25f);
}

TEST_F(VoxelConeTracingTest, SetVoxelsTakesAVolumeAndMakesTheDitherTableOnce)
{
    SysReports reports;
    Local(u"flat", AParameter::eTexture);
    EXPECT_FALSE(Do(u"SetVoxels", u"flat"));
    EXPECT_FALSE(Do(u"SetVoxels", u"missing"));
    // The wrong type and the missing variable give the same message, so it is counted: each
    // refusal has to report once.
    EXPECT_EQ(std::count(reports.messages.begin(), reports.messages.end(),
                         "Bad voxels type of VoxelConeTracingCallback."),
              2);
    EXPECT_EQ(setting->Voxels(), nullptr);

    AParameter* dither = Input(u"DitherTexture", AParameter::eTexture);
    Objects::AutoPtr<Devices::ASimpleTexture> volume = Objects::MakeShared<Devices::ASimpleTexture>(
        Devices::eRasterKindVolume, 4, 4, 4, Objects::EFORMAT_R8G8B8A8_UNORM);
    Objects::AutoPtr<Devices::TextureInstance> voxels = Objects::MakeShared<Devices::TextureInstance>(volume.Get());
    Local(u"voxels", AParameter::eTextureVolume)->AsTexture(voxels.Get());
    ASSERT_TRUE(Do(u"SetVoxels", u"voxels"));
    EXPECT_EQ(setting->Voxels(), voxels.Get());
    ASSERT_NE(voxels->SamplerState(), nullptr);
    // The sampler is set on the instance that was handed in, so whoever else holds it sees the
    // change too.
    EXPECT_EQ(voxels->SamplerState()->Name(), U(u"LinearClamp"));
    // The table comes from the same call that took the voxels, and the variable and the setting
    // share one instance.
    Devices::TextureInstance* table = dither->AsTexture();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(setting->DitherTable(), table);
    ASSERT_NE(table->SamplerState(), nullptr);
    EXPECT_EQ(table->SamplerState()->Name(), U(u"LinearWrap"));
    auto* texels = dynamic_cast<Devices::ASimpleTexture*>(table->TheTexture());
    ASSERT_NE(texels, nullptr);
    // The two size checks guard the read below, which takes 16 single bytes from the texel
    // pointer.
    ASSERT_EQ(texels->BytesPerPixel(), 1);
    ASSERT_EQ(texels->Width() * texels->Height(), 16);
    const std::vector<int> bayer(texels->Texels(), texels->Texels() + 16);
    EXPECT_EQ(bayer, (std::vector<int>{0, 128, 32, 160, 192, 64, 224, 96, 48, 176, 16, 144, 240, 112, 208, 80}));
    // The table's texture is also registered in the device's cache under its name.
    EXPECT_EQ(device->Caches().Textures().Find(U(u"VCTDitherTexture")), texels);

    // Later calls keep the table; an empty voxel variable clears the voxels.
    Local(u"none", AParameter::eTextureVolume);
    ASSERT_TRUE(Do(u"SetVoxels", u"none"));
    EXPECT_EQ(setting->Voxels(), nullptr);
    EXPECT_EQ(dither->AsTexture(), table);
    EXPECT_EQ(setting->DitherTable(), table);
}

TEST_F(VoxelConeTracingTest, CheckMSAAReportsTheTargetsSampleCount)
{
    AParameter* flag = Local(u"msaa", AParameter::eBool);
    AParameter* target = Local(u"gbuffer", AParameter::eTarget);
    // Nothing to look at: success, the flag untouched.
    flag->AsBool(true);
    EXPECT_TRUE(Run(callback, u"CheckMSAA", u"msaa", u"gbuffer"));
    EXPECT_TRUE(flag->AsBool());
    Objects::AutoPtr<Devices::ATarget> multi =
        Objects::MakeShared<Devices::ATarget>(device, 8, 8, Objects::EFORMAT_R8G8B8A8_UNORM, 4);
    Objects::AutoPtr<Devices::ATarget> single =
        Objects::MakeShared<Devices::ATarget>(device, 8, 8, Objects::EFORMAT_R8G8B8A8_UNORM, 1);
    target->AsTarget(single.Get());
    // Clears the flag bits, so those found after the call were set by it. The comparison with the
    // mask demands both bits.
    flag->Flags(0);
    EXPECT_TRUE(Run(callback, u"CheckMSAA", u"msaa", u"gbuffer"));
    EXPECT_FALSE(flag->AsBool());
    EXPECT_EQ(flag->Flags() & 0x10000040u, 0x10000040u);
    target->AsTarget(multi.Get());
    EXPECT_TRUE(Run(callback, u"CheckMSAA", u"msaa", u"gbuffer"));
    EXPECT_TRUE(flag->AsBool());
    // A flag of another type, or a missing one, is left alone.
    AParameter* number = Local(u"number", AParameter::eInt);
    number->AsInt(5);
    EXPECT_TRUE(Run(callback, u"CheckMSAA", u"number", u"gbuffer"));
    EXPECT_EQ(number->AsInt(), 5);
    EXPECT_TRUE(Run(callback, u"CheckMSAA", u"missing", u"gbuffer"));
    // The single-sample target would turn the flag to false, but the call names another variable,
    // so the flag keeps its true.
    target->AsTarget(single.Get());
    EXPECT_TRUE(Run(callback, u"CheckMSAA", u"msaa", u"missing"));
    EXPECT_TRUE(flag->AsBool());
}

TEST_F(VoxelConeTracingTest, ReleasingTheMSAAGBufferHandsTheSingleSampleTargetsOverOnce)
{
    // Each name has a partner with NoMSAA added, which holds the single-sample target that is to
    // take its place.
    static const char16_t* const kNames[4] = {u"AmbientTarget", u"NormalTarget", u"DiffuseColorTarget",
                                              u"DiffuseCoefTarget"};
    Devices::TargetCache& cache = device->Caches().Targets();
    AParameter* multi[4];
    AParameter* single[4];
    Devices::ATarget* multiTargets[4];
    Devices::ATarget* singleTargets[4];
    for (int i = 0; i < 4; ++i)
    {
        std::u16string name(kNames[i]);
        multi[i] = Local(name.c_str(), AParameter::eTarget);
        single[i] = Local((name + u"NoMSAA").c_str(), AParameter::eTarget);
        multiTargets[i] = cache.AcquireTarget(16, 16, Objects::EFORMAT_R8G8B8A8_UNORM, 4);
        singleTargets[i] = cache.AcquireTarget(16, 16, Objects::EFORMAT_R8G8B8A8_UNORM, 1);
        ASSERT_TRUE(multiTargets[i] && singleTargets[i]);
        multi[i]->AsTarget(multiTargets[i]);
    }
    const auto isOneOf = [](Devices::ATarget* t, Devices::ATarget* const (&set)[4]) {
        return std::find(std::begin(set), std::end(set), t) != std::end(set);
    };
    // One single-sample target missing: nothing changes and nothing is released.
    for (int i = 0; i < 3; ++i)
        single[i]->AsTarget(singleTargets[i]);
    EXPECT_FALSE(Run(callback, u"ReleaseMSAAGBuffer"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(multi[i]->AsTarget(), multiTargets[i]);
    // Probes the cache: had a multi-sample target been released, a request with the same size,
    // format and sample count could be answered with it.
    Devices::ATarget* fresh = cache.AcquireTarget(16, 16, Objects::EFORMAT_R8G8B8A8_UNORM, 4);
    EXPECT_FALSE(isOneOf(fresh, multiTargets)) << "a multi-sample target was given back";
    cache.Release(fresh);

    single[3]->AsTarget(singleTargets[3]);
    ASSERT_TRUE(Run(callback, u"ReleaseMSAAGBuffer"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(multi[i]->AsTarget(), singleTargets[i]) << OS::Utf16ToUtf8(kNames[i]);
    int reused = 0;
    // The acquired targets are not released inside the loop, so the same one cannot be counted
    // twice.
    for (int i = 0; i < 4; ++i)
        reused += isOneOf(cache.AcquireTarget(16, 16, Objects::EFORMAT_R8G8B8A8_UNORM, 4), multiTargets) ? 1 : 0;
    EXPECT_EQ(reused, 4) << "the multi-sample targets go back to the cache";

    // Run again (a script may run it every frame): the names already hold the
    // single-sample targets, which are still in use and stay out of the cache.
    ASSERT_TRUE(Run(callback, u"ReleaseMSAAGBuffer"));
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(multi[i]->AsTarget(), singleTargets[i]);
        // Asks for single-sample targets this time: a second run that released what the names now
        // hold would offer them here while they are still in use.
        EXPECT_FALSE(isOneOf(cache.AcquireTarget(16, 16, Objects::EFORMAT_R8G8B8A8_UNORM, 1), singleTargets))
            << "a single-sample target in use was handed out again";
    }
}

TEST_F(VoxelConeTracingTest, CheckGroundShadowNamesTheFirstLightsShadowMapKind)
{
    EXPECT_FALSE(Run(callback, u"CheckGroundShadow")) << "flags not declared";
    AParameter* enable = Input(u"EnableGroundShadow", AParameter::eBool);
    AParameter* evsm = Local(u"enableEVSMGroundShadow", AParameter::eBool);
    AParameter* csm = Local(u"enableCSMGroundShadow", AParameter::eBool);
    const auto flags = [&](bool e, bool c) {
        EXPECT_EQ(evsm->AsBool(), e);
        EXPECT_EQ(csm->AsBool(), c);
    };
    // Off, or no light: false, and both flags cleared first.
    evsm->AsBool(true);
    csm->AsBool(true);
    evsm->Flags(0);
    EXPECT_FALSE(Run(callback, u"CheckGroundShadow"));
    flags(false, false);
    EXPECT_EQ(evsm->Flags() & 0x10000040u, 0x10000040u);
    enable->AsBool(true);
    EXPECT_FALSE(Run(callback, u"CheckGroundShadow"));

    // An activated light: a switched-off one before it does not count.
    Objects::AutoPtr<Devices::LightInstance> off =
        Objects::MakeShared<Devices::LightInstance>(Devices::eLightSun, true);
    off->Enabled(false);
    Objects::AutoPtr<Devices::LightInstance> light =
        Objects::MakeShared<Devices::LightInstance>(Devices::eLightSun, true);
    // The switched-off light goes in first, so a command that simply took the first light would
    // stop at the wrong one.
    ASSERT_TRUE(scheme->AddLight(off.Get()) && scheme->AddLight(light.Get()));
    // The parts are added one at a time, light, shadower and fragment, and each gap on its own
    // must make the command fail.
    EXPECT_FALSE(Run(callback, u"CheckGroundShadow")) << "no shadower";
    Objects::AutoPtr<Devices::ShadowMapShadower> shadower = Objects::MakeShared<Devices::ShadowMapShadower>();
    light->Shadower(shadower.Get());
    EXPECT_FALSE(Run(callback, u"CheckGroundShadow")) << "no shader fragment";
    Objects::AutoPtr<Devices::ShadeFragment> fragment = Devices::MakeShadowerFragment(Devices::eShadowerOmni);
    ASSERT_NE(fragment, nullptr);
    shadower->ShaderFragment(fragment.Get());
    struct Case
    {
        const char16_t* name;
        bool evsm, csm;
    };
    // The fragment stays the same and just its internal name changes, so the name decides the
    // flags. The last case answers true with both flags false: true means that a shadow map was
    // found, not that it is one of the two kinds.
    for (const Case& c : {Case{u"shadowerExpVar4WrapDepth", true, false}, Case{u"shadowerCSM4", false, true},
                          Case{u"shadowerPCF4", false, false}})
    {
        SCOPED_TRACE(OS::Utf16ToUtf8(c.name));
        fragment->InternalName(U(c.name));
        EXPECT_TRUE(Run(callback, u"CheckGroundShadow"));
        flags(c.evsm, c.csm);
    }
    // A shadower that casts no shadow map is not a ground shadow.
    Objects::AutoPtr<Devices::AShadower> plain = Objects::MakeShared<Devices::AShadower>();
    // Given the same fragment under a name that was accepted above, so the shadower's type is the
    // one thing left to refuse.
    plain->ShaderFragment(fragment.Get());
    light->Shadower(plain.Get());
    fragment->InternalName(U(u"shadowerCSM4"));
    EXPECT_FALSE(Run(callback, u"CheckGroundShadow"));
    flags(false, false);
}
} // namespace RendererTests
