/*
 * Checks when a GIShadowMapPass redraws its map, where it puts its cascades and focus window, and
 * what it leaves on the script fragment and the light. The fixture builds a world of one node, a
 * sun light with a map shadower, a fragment with three inputs and a camera. A test hands these to
 * Setup, calls Prepare, then reads results from the pass, the fragment or the light's properties.
 * The pass keeps state from one Prepare to the next, even across a new Setup, so the order of
 * calls within a test matters.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

#include "core/nodes/ARenderNode.h"
#include "core/worlds/ListWorld.h"
#include "illumination/GIShadowMapPass.h"
#include "library/GFXToolkit.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/schemes/ShadowMapShadower.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/devices/textures/Target.h"
#include "script/fragments/AScriptProcFragment.h"

namespace GIShadowMapPassTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::ADevMatrix;
using Objects::AutoPtr;
using Objects::SBox3;

// Gives the world an extent and nothing more: it has a box, no matrix, and nothing to realize.
class Leaf : public ARenderNode
{
public:
    explicit Leaf(const SBox3& box) : mBox(box) {}
    // Overriding one WorldBox hides base overloads of the same name, so the using declaration
    // below brings them back into view. WorldMatrix is treated the same way.
    SBox3 WorldBox() override { return mBox; }
    using ARenderNode::WorldBox;
    Objects::SharedMatrix* WorldMatrix() override { return nullptr; }
    using ARenderNode::WorldMatrix;
    void RealizeNode(Devices::ADrawContext&, TraversalState&, Objects::IWorldIterator**) override {}
    SBox3 mBox;
};

// Returns a new camera for the caller to take into an AutoPtr. Two results differ only in the eye;
// the clip distances stay 1 and 400, which the split test relies on.
Devices::ARenderCamera* ViewCamera(vec3<float> eye)
{
    return new Devices::ARenderCamera(
        new Objects::SharedMatrix(ADevMatrix::ComputeViewMatrix(eye, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f})),
        new Objects::SharedMatrix(ADevMatrix::ComputeFOVProjection(1.0f, 1.0f, 1.0f, 400.0f, true)));
}

// A fragment with the inputs the pass binds.
class Inputs : public AScriptProcFragment
{
public:
    Objects::IClone* Clone() override { return new Inputs(); }
    bool Run(void*) override { return true; }
};

class GIShadowMapPassTest : public ::testing::Test
{
protected:
    // The toolkit starts once for the whole suite, while SetUp builds fresh objects for each test.
    // A test may therefore change the light or the camera without affecting the next one.
    static void SetUpTestSuite() { GFXToolkit::Initialize(); }
    static void TearDownTestSuite() { GFXToolkit::Shutdown(); }
    void SetUp() override
    {
        device = new Devices::RecordingDevice(u"RecordingDevice", false, 64, 64);
        // The box is 1000 wide in x and y but only 20 in z. A focus window 400 wide fits inside it
        // on two axes and exceeds it on the third, so the soft map test meets both cases.
        leaf = new Leaf(SBox3({-500.0, -500.0, -10.0}, {500.0, 500.0, 10.0}));
        nodes[0] = leaf.Get();
        world.reset(new ListWorld(nodes, 0, 1));
        // A fatal failure here keeps the test body from running, so no test works with a world
        // that has no extent.
        ASSERT_FALSE(world->WorldBox(0.0, 0).IsEmpty());
        light = new Devices::LightInstance(Devices::BasicLightProperties::kSunLight);
        light->LightProperties().Direction({0.3f, 0.2f, -0.9f});
        AutoPtr<Devices::ShadowMapShadower> shadower = new Devices::ShadowMapShadower();
        map = new Devices::ATarget(device.Get(), 256, 256, Objects::EFORMAT_D16_UNORM);
        shadower->ShadowMap(new Devices::TextureInstance(map.Get()));
        light->Shadower(shadower.Get());
        fragment = new Inputs();
        // The tests look these inputs up by name and read them back as an int4, a camera and a
        // target, so the names must match those lookups exactly.
        fragment->Inputs().Add(new Devices::AParameter(Objects::Intern(u"cascadeMask"), 43));
        fragment->Inputs().Add(new Devices::AParameter(Objects::Intern(u"lightCamera"), 25));
        fragment->Inputs().Add(new Devices::AParameter(Objects::Intern(u"shadowMapTarget"), 32));
        camera = ViewCamera({0.0f, 0.0f, 0.0f});
    }

    AutoPtr<Devices::RecordingDevice> device;
    AutoPtr<Leaf> leaf;
    // Holds plain pointers; leaf is what keeps the node alive. Members are destroyed in reverse
    // order of declaration, so the world goes before this array and before the leaf. Keep that
    // order.
    ARenderNode* nodes[1] = {};
    // A list world does no reference counting (it is meant for the stack):
    // the fixture owns it outright.
    std::unique_ptr<ListWorld> world;
    AutoPtr<Devices::LightInstance> light;
    AutoPtr<Devices::ATarget> map;
    AutoPtr<Devices::AFragment> fragment;
    AutoPtr<Devices::ARenderCamera> camera;
};

TEST_F(GIShadowMapPassTest, TenUnforcedFramesRefreshTheNearCascadesMostOften)
{
    GIShadowMapPass pass;
    pass.Setup(fragment.Get(), world.get(), light.Get(), camera.Get(), 1, GIShadowMapPass::eCascaded, 1.0f);
    // A forced Prepare refreshes all the cascades at once. No single index describes that, hence
    // -1 below, and the four mask components add up to 4.
    ASSERT_TRUE(pass.Prepare(true));
    EXPECT_EQ(pass.RefreshedCascade(), -1);
    const vec4<int> all = fragment->Input(Objects::Intern(u"cascadeMask"))->AsInt4();
    EXPECT_EQ(all.x + all.y + all.z + all.w, 4);
    const float* s = pass.Splits();
    EXPECT_LT(s[0], s[1]);
    EXPECT_LT(s[3], s[4]);
    // Kept as a plain pointer to compare identity: while cascade 3 is not refreshed, the pass must
    // go on returning this same camera object.
    Devices::ARenderCamera* far = pass.CascadeCamera(3);
    int counts[4] = {};
    for (int frame = 0; frame < 10; ++frame)
    {
        ASSERT_TRUE(pass.Prepare(false));
        // Has to be fatal, because an index of -1 on the next line would write outside counts.
        ASSERT_GE(pass.RefreshedCascade(), 0);
        ++counts[pass.RefreshedCascade()];
        const vec4<int> mask = fragment->Input(Objects::Intern(u"cascadeMask"))->AsInt4();
        EXPECT_EQ(mask.x + mask.y + mask.z + mask.w, 1);
        EXPECT_TRUE(pass.Redraw());
        if (frame < 6)
        {
            EXPECT_EQ(pass.CascadeCamera(3), far) << "cascade 3 waits for the seventh frame";
        }
    }
    // The shares 4, 3, 2 and 1 add up to the ten frames, so one full round of the schedule is
    // covered.
    EXPECT_EQ(counts[0], 4);
    EXPECT_EQ(counts[1], 3);
    EXPECT_EQ(counts[2], 2);
    EXPECT_EQ(counts[3], 1);
}

// Cascade splits are distances from the viewer, logarithmic in part for
// perspective views, whichever way the projection looks (+z or -z).
TEST_F(GIShadowMapPassTest, CascadeSplitsAreDistancesWhateverTheHandedness)
{
    for (const bool leftHanded : {true, false})
    {
        // Replaces the projection on the fixture's camera before Setup; the eye and view stay as
        // they were, so only the handedness differs between the two rounds.
        camera->ProjectionMatrix(
            new Objects::SharedMatrix(ADevMatrix::ComputeFOVProjection(1.0f, 1.0f, 1.0f, 400.0f, leftHanded)));
        GIShadowMapPass pass;
        pass.Setup(fragment.Get(), world.get(), light.Get(), camera.Get(), 1, GIShadowMapPass::eCascaded, 1.0f);
        ASSERT_TRUE(pass.Prepare(true));
        const float* s = pass.Splits();
        EXPECT_NEAR(s[0], 1.0f, 1e-3f) << leftHanded;
        EXPECT_NEAR(s[4], 400.0f, 0.5f) << leftHanded;
        // Half uniform (n + (f - n) / 4), half logarithmic (n (f / n)^(1/4)).
        const float first = 0.5f * (1.0f + 399.0f / 4.0f) + 0.5f * std::pow(400.0f, 0.25f);
        // With near 1 and far 400 the uniform part is 100.75 and the logarithmic part about 4.47,
        // so the first split lies near 52.61.
        EXPECT_NEAR(s[1], first, 0.05f) << leftHanded;
        EXPECT_LT(s[1], s[2]);
        EXPECT_LT(s[2], s[3]);
        EXPECT_LT(s[3], s[4]);
    }
}

TEST_F(GIShadowMapPassTest, ASoftMapIsRedrawnOnlyWhenItsCameraMoves)
{
    // The first number, 200, reaches to each side and so gives the width of 400 checked below. The
    // second, 100, is the threshold: a move of 50 stays under it and one of 300 exceeds it.
    GIShadowMapPass pass(200.0f, 100.0f);
    pass.Setup(fragment.Get(), world.get(), light.Get(), camera.Get(), 1, GIShadowMapPass::eSoft, 1.0f);
    ASSERT_TRUE(pass.Prepare(false));
    EXPECT_TRUE(pass.Redraw()) << "the first map is drawn";
    const SBox3 focus = pass.FocusBox();
    EXPECT_EQ(focus.mMax.x - focus.mMin.x, 400.0);
    EXPECT_EQ(focus.mMax.z - focus.mMin.z, 20.0) << "an axis shorter than the window is taken whole";
    EXPECT_EQ(fragment->Input(Objects::Intern(u"lightCamera"))->AsCamera(), pass.LightCamera());
    EXPECT_EQ(fragment->Input(Objects::Intern(u"shadowMapTarget"))->AsTarget(), map.Get());

    ASSERT_TRUE(pass.Prepare(false));
    EXPECT_FALSE(pass.Redraw()) << "the same light camera draws nothing new";

    AutoPtr<Devices::ARenderCamera> near = ViewCamera({50.0f, 0.0f, 0.0f});
    // The same pass is set up again with another camera, so the focus and the drawn map must
    // survive Setup for the next Prepare to find nothing to redraw.
    pass.Setup(fragment.Get(), world.get(), light.Get(), near.Get(), 2, GIShadowMapPass::eSoft, 1.0f);
    ASSERT_TRUE(pass.Prepare(false));
    EXPECT_FALSE(pass.Redraw()) << "a move below the threshold keeps the focus";
    EXPECT_EQ(pass.FocusBox(), focus);

    AutoPtr<Devices::ARenderCamera> away = ViewCamera({300.0f, 0.0f, 0.0f});
    pass.Setup(fragment.Get(), world.get(), light.Get(), away.Get(), 3, GIShadowMapPass::eSoft, 1.0f);
    ASSERT_TRUE(pass.Prepare(false));
    EXPECT_TRUE(pass.Redraw());
    // Centred on the eye at x = 300 the window would span 100 to 500 only by being pushed back:
    // unclamped it runs from 100 to 500.
    EXPECT_EQ(pass.FocusBox().mMax.x, 500.0) << "the window keeps inside the world";
    EXPECT_EQ(pass.FocusBox().mMin.x, 100.0);
}

// The first three setups each break one condition: the kind of light, the kind of shadower, or the
// presence of a camera. The last, on the same pass, shows that earlier refusals do not stick.
TEST_F(GIShadowMapPassTest, OnlySunLightsWithMapShadowersAreValid)
{
    GIShadowMapPass pass;
    AutoPtr<Devices::LightInstance> lamp = new Devices::LightInstance(Devices::BasicLightProperties::kPointLight);
    lamp->Shadower(light->Shadower());
    pass.Setup(fragment.Get(), world.get(), lamp.Get(), camera.Get(), 1, GIShadowMapPass::eSoft, 1.0f);
    EXPECT_FALSE(pass.Prepare(true));
    AutoPtr<Devices::LightInstance> plain = new Devices::LightInstance(Devices::BasicLightProperties::kSunLight);
    plain->Shadower(new Devices::AShadower());
    pass.Setup(fragment.Get(), world.get(), plain.Get(), camera.Get(), 1, GIShadowMapPass::eSoft, 1.0f);
    EXPECT_FALSE(pass.Prepare(true));
    pass.Setup(fragment.Get(), world.get(), light.Get(), nullptr, 1, GIShadowMapPass::eSoft, 1.0f);
    EXPECT_FALSE(pass.Prepare(true));
    pass.Setup(fragment.Get(), world.get(), light.Get(), camera.Get(), 1, GIShadowMapPass::eSoft, 1.0f);
    EXPECT_TRUE(pass.Prepare(true));
}

TEST_F(GIShadowMapPassTest, TheLightCarriesHowItsMapWasDrawn)
{
    GIShadowMapPass pass(200.0f, 100.0f);
    pass.Setup(fragment.Get(), world.get(), light.Get(), camera.Get(), 1, GIShadowMapPass::eSoft, 1.0f);
    ASSERT_TRUE(pass.Prepare(true));
    const Devices::BasicLightProperties& props = light->LightProperties();
    auto* shadower = static_cast<Devices::ShadowMapShadower*>(light->Shadower());
    EXPECT_EQ(props.ShadowMap(), shadower->ShadowMap());
    Devices::ARenderCamera* lightCamera = pass.LightCamera();
    ASSERT_NE(lightCamera, nullptr);
    const ADevMatrix& view = lightCamera->ViewMatrix()->Matrix();
    const ADevMatrix& projection = lightCamera->ProjectionMatrix()->Matrix();
    for (int i = 0; i < 16; ++i)
    {
        // The view matrix is compared bit for bit as a plain copy, while the product is computed
        // again here and so is allowed a few units of rounding. View comes first in the product,
        // then projection.
        EXPECT_EQ(props.ShadowMapViewTransform().Data()[i], view.Data()[i]) << i;
        EXPECT_FLOAT_EQ(props.ShadowMapTransform().Data()[i],
                        ADevMatrix::Multiply(view, projection).Data()[i])
            << i;
    }
    EXPECT_EQ(props.ShadowMapRange().x, lightCamera->NearClip());
    EXPECT_EQ(props.ShadowMapRange().y, lightCamera->FarClip());
    EXPECT_LT(props.ShadowMapRange().x, props.ShadowMapRange().y);
    // The focus window's centre, on the ground, lies in the map and within
    // its depth range.
    const vec3<double> c = pass.FocusBox().Center();
    const vec3<float> centre{float(c.x), float(c.y), float(c.z)};
    const vec3<float> inMap = props.ShadowMapTransform().TransformPoint(centre);
    EXPECT_LE(std::fabs(inMap.x), 1.0f);
    EXPECT_LE(std::fabs(inMap.y), 1.0f);
    EXPECT_GE(inMap.z, 0.0f);
    EXPECT_LE(inMap.z, 1.0f);
    // The sign of the view-space z depends on the handedness of the light camera, so its magnitude
    // is compared with the clip range.
    const float depth = std::fabs(props.ShadowMapViewTransform().TransformPoint(centre).z);
    EXPECT_GE(depth, props.ShadowMapRange().x);
    EXPECT_LE(depth, props.ShadowMapRange().y);

    // Cascaded maps give the light their texture too.
    AutoPtr<Devices::LightInstance> sun =
        new Devices::LightInstance(Devices::BasicLightProperties::kSunLight);
    // A new light is needed because the soft pass has already put the texture on the fixture's
    // light, where the check would succeed without the cascaded pass doing anything.
    sun->LightProperties().Direction({0.3f, 0.2f, -0.9f});
    sun->Shadower(shadower);
    GIShadowMapPass cascaded;
    cascaded.Setup(fragment.Get(), world.get(), sun.Get(), camera.Get(), 1, GIShadowMapPass::eCascaded, 1.0f);
    ASSERT_TRUE(cascaded.Prepare(true));
    EXPECT_EQ(sun->LightProperties().ShadowMap(), shadower->ShadowMap());
}
} // namespace GIShadowMapPassTests
