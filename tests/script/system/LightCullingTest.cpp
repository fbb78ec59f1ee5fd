/*
 * Checks how LightCullingFragment switches the lights of a many-light scheme on and off. The
 * fragment builds a world of light volumes, tests them against the camera frustum and the scene
 * box, keeps records of the culled ones and disables as many as the padding to a modulo allows; an
 * occlusion pass can then test the remaining lights against scene depth. Scene supplies the
 * geometry and CullingRig binds a fragment to a scheme, a camera and a target, then reads back
 * enabled flags and cull states. The first fixture covers frustum, box, padding and volumes, and
 * the OpenGL one covers occlusion and the restoring of device state.
 */
#include "core/nodes/SimpleLightNode.h"
#include "pipeline/lists/ARenderList.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/gl/VirtualDeviceGLCore.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/schemes/PhotometricLight.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/spatial/IWorldIterator.h"
#include "script/system/lights/LightCullingFragment.h"
#include "tests/script/ScriptRenderTestSupport.h"

namespace ScriptTests
{
namespace
{
using Devices::GraphicScheme;
using Devices::LightInstance;

// A camera at (0, 0, -10) looking at the origin along +z, 90 degrees wide,
// near 1, far 50.
Objects::AutoPtr<Devices::ARenderCamera> Camera()
{
    // The half angle is 45 degrees, so the view reaches as far sideways as it is deep. At z = 0,
    // 10 units from the camera, x and y from -10 to 10 are visible; a light at x = 15 is outside,
    // one at x = 6 inside.
    auto* view = new Objects::SharedMatrix(
        Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
    auto* projection = new Objects::SharedMatrix(
        Objects::ADevMatrix::ComputeFOVProjection(1.5707964f, 1.0f, 1.0f, 50.0f, true));
    return Objects::MakeShared<Devices::ARenderCamera>(view, projection);
}

Objects::AutoPtr<LightInstance> PointLight(float x, float y, float z, float range)
{
    Objects::AutoPtr<LightInstance> light = new LightInstance(Devices::BasicLightProperties::kPointLight);
    light->LightProperties().Position({x, y, z});
    light->LightProperties().Range(range);
    return light;
}

// The scene: geometry nodes from triangles, in a list world.
struct Scene
{
    // Holds one reference to each node, taken in Add and given back in the destructor.
    std::vector<ARenderNode*> nodes;
    Objects::AutoPtr<ListWorld> world;

    void Add(Devices::AVirtualDevice& device, const std::vector<float>& xyz, float r, float g, float b)
    {
        auto* node = new GeometryNode();
        node->AddRef();
        node->RenderItem(
            new Devices::RenderItem(DeviceTests::Solid(device, r, g, b),
                                    DeviceTests::MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, xyz)));
        nodes.push_back(node);
        // The cached world was built from the shorter node list. Dropping it makes the next
        // World() call build one that contains the new node.
        world = nullptr;
    }
    ListWorld* World()
    {
        // Built on first use and then kept, so repeated calls give the same world until another
        // node is added.
        if (!world)
            world = new ListWorld(nodes.data(), 0, int(nodes.size()));
        return world.Get();
    }
    ~Scene()
    {
        // The world goes before the nodes it lists. The raw pointer is copied first because
        // clearing the smart pointer would lose it.
        ListWorld* list = world.Get();
        world = nullptr;
        delete list;
        for (ARenderNode* n : nodes)
            n->ReleaseRef();
    }
};

// A light-culling fragment with its scene inputs bound; the lights are added
// to a many-light scheme.
struct CullingRig
{
    Objects::AutoPtr<LightCullingFragment> f = new LightCullingFragment();
    Objects::AutoPtr<GraphicScheme> scheme = new GraphicScheme();
    Objects::AutoPtr<Devices::ARenderCamera> camera = Camera();
    Objects::AutoPtr<Devices::ATarget> final;
    // Keeps the lights alive and in the order they were added, so tests can hold raw pointers and
    // use indices.
    std::vector<Objects::AutoPtr<LightInstance>> lights;

    CullingRig(Devices::AVirtualDevice& device, Objects::IWorld* world, int width = 64, int height = 64)
    {
        final = device.Caches().Targets().AcquireTarget(width, height, Objects::EFORMAT_R8G8B8A8_UNORM);
        // Without this the fragment passes the scheme through untouched, so a test of culling
        // would find all lights on.
        scheme->ManyLightEnable(true);
        f->Input(U(u"final"))->AsTarget(final.Get());
        f->Input(U(u"world"))->AsWorld(world);
        f->Input(U(u"camera"))->AsCamera(camera.Get());
        f->Input(U(u"cullingGraphicScheme"))->AsLighting(scheme.Get());
    }
    // The world belongs to a Scene outside the rig. The input lets go of it here, before the
    // fragment itself is destroyed.
    ~CullingRig() { f->Input(U(u"world"))->AsWorld(nullptr); }
    LightInstance* Add(Objects::AutoPtr<LightInstance> light)
    {
        scheme->AddLight(light.Get());
        lights.push_back(light);
        return light.Get();
    }
    void Set(const wchar* name, int value) { f->Input(U(name))->AsInt(value); }
    int Enabled() const
    {
        int n = 0;
        for (const auto& l : lights)
            n += l->Enabled() ? 1 : 0;
        return n;
    }
    // Finds the light's volume node by comparing light instances and returns its cull state. The
    // start value 0xFFFFFFFF remains if no node belongs to the light, as with a sun light, and so
    // cannot be mistaken for 0, fully inside. It needs a light world, so Run has to come first.
    ECullState StateOf(LightInstance* light)
    {
        ECullState state = 0xFFFFFFFF;
        Objects::IWorldIterator* it = f->LightWorld()->GetIterator();
        while (Objects::ISpatialNode* n = it->MoveNext())
            if (auto* node = static_cast<SimpleLightNode*>(n->GetInterface(SimpleLightNode::InterfaceID())))
                if (node->GetLightInstance() == light)
                    state = node->GetCullingState();
        it->Delete();
        return state;
    }
};
} // namespace

class LightCullingTest : public ScriptTest
{
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        // A scene box from (-20, -20, -5) to (20, 20, 5).
        scene.Add(*device, {-20, -20, -5, 20, 20, 5, 20, -20, 0}, 1, 1, 1);
    }
    Scene scene;
};

TEST_F(LightCullingTest, FrustumAndSceneBoxCullingPadsToTheModulo)
{
    CullingRig rig(*device, scene.World());
    std::vector<LightInstance*> visible, culled;
    for (int x = -6; x <= 6; ++x)
        visible.push_back(rig.Add(PointLight(float(x), 0, 0, 0.5f)));
    // Outside the frustum, inside the scene box; then inside the frustum and
    // outside the scene box.
    for (auto p : std::vector<vec3<float>>{
             {15, 0, 0}, {-15, 0, 0}, {0, 15, 0}, {0, -15, 0}, {15, 15, 0}, {0, 0, 20}, {0, 0, 30}})
        culled.push_back(rig.Add(PointLight(p.x, p.y, p.z, 0.5f)));
    ASSERT_EQ(rig.scheme->LightCount(), 20);
    ASSERT_TRUE(rig.f->Run(interpreter));
    EXPECT_EQ(rig.f->Output(0)->AsLighting(), rig.scheme.Get());
    ASSERT_NE(rig.f->LightWorld(), nullptr);
    EXPECT_EQ(rig.f->LightWorld()->Count(), 20);
    // 13 visible, modulo 8: r 5, pad 3, keep 4: four go off, three come back.
    EXPECT_EQ(rig.Enabled(), 16);
    // Records are used in the order in which the lights were added: the first four go off and the
    // last three stay on to fill up. 13 + 3 = 16, a multiple of 8.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(culled[i]->Enabled()) << i;
    for (int i = 4; i < 7; ++i)
        EXPECT_TRUE(culled[i]->Enabled()) << i;
    // State 0 means that no plane cuts the volume and it is fully inside. The culled ones carry
    // Outside whether the frustum or the scene box rejected them, including those that padding
    // left on.
    for (LightInstance* l : visible)
        EXPECT_EQ(rig.StateOf(l), 0u);
    EXPECT_EQ(rig.StateOf(culled[0]), CullState::Outside);
    EXPECT_EQ(rig.StateOf(culled[5]), CullState::Outside) << "outside the scene box, inside the frustum";
    EXPECT_FALSE(rig.f->Input(U(u"lightVolumeInvalid"))->AsBool()) << "cleared after the rebuild";

    // Modulo 0 or below counts as 1: no padding, every culled light goes off.
    for (int modulo : {0, -3, 1})
    {
        // The same rig runs again, so the three lights kept on by the first run have to go off
        // now. A modulo of 0 must not reach a remainder operation, where it would divide by zero.
        rig.Set(u"enabledLightModulo", modulo);
        ASSERT_TRUE(rig.f->Run(interpreter));
        EXPECT_EQ(rig.Enabled(), 13) << modulo;
    }
}

TEST_F(LightCullingTest, PaddingLargerThanTheRecordsSwitchesNothing)
{
    CullingRig rig(*device, scene.World());
    // Twelve visible lights leave a remainder of 4 with modulo 8, so 4 more are wanted to reach
    // 16. Only two culled lights exist, and both have to stay on.
    for (int x = -6; x <= 5; ++x)
        rig.Add(PointLight(float(x), 0, 0, 0.5f));
    LightInstance* a = rig.Add(PointLight(15, 0, 0, 0.5f));
    LightInstance* b = rig.Add(PointLight(-15, 0, 0, 0.5f));
    // There are 14 lights in all, so the threshold is lowered to let the culling start.
    rig.Set(u"lightCullingThreshold", 8);
    ASSERT_TRUE(rig.f->Run(interpreter));
    EXPECT_TRUE(a->Enabled() && b->Enabled()) << "12 visible: pad 4 > 2 records";
    EXPECT_EQ(rig.f->Cache().Count(), 2) << "the records stay until the next run";
}

TEST_F(LightCullingTest, AVolumeAroundTheCameraStaysOnAndIsNoCandidate)
{
    CullingRig rig(*device, scene.World());
    // The light sits at the camera position and its range encloses the near plane. The geometry of
    // such a volume surrounds the viewer and cannot be judged by drawing it, so the light is kept
    // on with the ViewPlanes state.
    LightInstance* around = rig.Add(PointLight(0, 0, -10, 100.0f));
    for (int i = 0; i < 2; ++i)
        rig.Add(PointLight(float(i), 0, 0, 0.5f));
    // Three lights have to exceed the threshold, and modulo 1 rules out padding as the reason why
    // the light stays on.
    rig.Set(u"lightCullingThreshold", 1);
    rig.Set(u"enabledLightModulo", 1);
    ASSERT_TRUE(rig.f->Run(interpreter));
    EXPECT_TRUE(around->Enabled());
    EXPECT_EQ(rig.StateOf(around), CullState::ViewPlanes);
}

TEST_F(LightCullingTest, OtherSchemesAndMissingInputsPassThroughUntouched)
{
    // Each case spoils one condition on a fresh rig that would otherwise cull. The lambdas capture
    // nothing, which lets them convert to plain function pointers.
    const struct
    {
        const char* what;
        void (*prepare)(CullingRig&);
    } cases[] = {
        {"not many-light", [](CullingRig& r) { r.scheme->ManyLightEnable(false); }},
        {"no world", [](CullingRig& r) { r.f->Input(U(u"world"))->AsWorld(nullptr); }},
        {"no camera", [](CullingRig& r) { r.f->Input(U(u"camera"))->AsCamera(nullptr); }},
        {"no final", [](CullingRig& r) { r.f->Input(U(u"final"))->AsTarget(nullptr); }},
        {"culling off", [](CullingRig& r) { r.f->Input(U(u"lightCullingEnable"))->AsBool(false); }},
        {"16 lights or fewer", [](CullingRig& r) { r.Set(u"lightCullingThreshold", 20); }},
    };
    for (const auto& c : cases)
    {
        CullingRig rig(*device, scene.World());
        for (int i = 0; i < 20; ++i)
            rig.Add(PointLight(100.0f + i, 0, 0, 0.5f)); // all outside
        rig.lights[3]->Enabled(false);                   // an earlier run's choice stays
        c.prepare(rig);
        ASSERT_TRUE(rig.f->Run(interpreter)) << c.what;
        EXPECT_EQ(rig.f->Output(0)->AsLighting(), rig.scheme.Get()) << c.what;
        // With all lights outside and none visible there would be no padding, and a working pass
        // would switch all 20 off. 19 means that just the one disabled by hand is off, and that it
        // was not switched on again.
        EXPECT_EQ(rig.Enabled(), 19) << c.what;
    }
    CullingRig rig(*device, scene.World());
    EXPECT_TRUE(rig.f->Run(nullptr)) << "no interpreter";
}

TEST_F(LightCullingTest, CameraArraysGiveTheSecondCameraOrTheOnlyOne)
{
    // The camera input connected to an array: a second camera that sees
    // nothing of the lights, or a single one that sees them.
    Objects::AutoPtr<Devices::ARenderCamera> away = Camera();
    // Same position but looking along -z, so lights around z = 0 are behind this camera.
    away->ViewMatrix(new Objects::SharedMatrix(
        Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, -20.0f}, {0.0f, 1.0f, 0.0f})));
    for (int size : {1, 2})
    {
        CullingRig rig(*device, scene.World());
        // Gives 17 lights from x = -4 to 4, one more than the 16 that are still left alone by
        // default.
        for (int x = -8; x <= 8; ++x)
            rig.Add(PointLight(float(x * 0.5f), 0, 0, 0.2f));
        rig.Set(u"enabledLightModulo", 1);
        Objects::AutoPtr<Devices::OutParameter> cameras =
            new Devices::OutParameter(nullptr, U(u"cameras"), AParameter::eCamera, size);
        cameras->AsCameraArray(0, rig.camera.Get());
        if (size == 2)
            cameras->AsCameraArray(1, away.Get());
        dynamic_cast<Devices::InParameter*>(rig.f->Input(U(u"camera")))->Connection(cameras.Get());
        ASSERT_TRUE(rig.f->Run(interpreter));
        // With one entry the rig's own camera is used and all 17 lights are visible. With two the
        // entry at index 1 is taken, which sees none, and modulo 1 leaves no padding to keep some
        // on.
        EXPECT_EQ(rig.Enabled(), size == 1 ? 17 : 0) << size;
        // The parameter array was created after the rig and is destroyed before it, so the input
        // is disconnected while the array still exists.
        dynamic_cast<Devices::InParameter*>(rig.f->Input(U(u"camera")))->Connection(nullptr);
    }
}

TEST_F(LightCullingTest, VolumesForPointAndSpotLightsFromTheirPlainLights)
{
    CullingRig rig(*device, scene.World());
    rig.Add(PointLight(0, 0, 0, 2.0f));
    Objects::AutoPtr<LightInstance> spot = new LightInstance(Devices::BasicLightProperties::kSpotLight);
    spot->LightProperties().Position({0, 0, 0});
    spot->LightProperties().Direction({0, 0, 1});
    spot->LightProperties().Range(4.0f);
    spot->LightProperties().SpotlightCone({0.2f, 1.0f});
    rig.Add(spot);
    // A sun light has no position or range to bound, so it gets no volume. That is why four lights
    // give three nodes.
    rig.Add(new LightInstance(Devices::BasicLightProperties::kSunLight));
    Devices::BasicLightProperties placement(Devices::BasicLightProperties::kPointLight);
    placement.Position({50, 0, 0});
    placement.Range(1.0f);
    Objects::AutoPtr<Devices::PhotometricLight> photometric = new Devices::PhotometricLight(placement);
    rig.Add(new Devices::PhotometricLightInstance(photometric.Get()));
    rig.Set(u"lightCullingThreshold", 1);
    rig.Set(u"enabledLightModulo", 1);
    ASSERT_TRUE(rig.f->Run(interpreter));
    ASSERT_EQ(rig.f->LightWorld()->Count(), 3) << "a sphere, a cone and the photometric light's sphere";

    Objects::IWorldIterator* it = rig.f->LightWorld()->GetIterator();
    std::vector<Objects::SBox3> boxes;
    // The world lists the volumes in the order the lights were added: sphere, cone, photometric
    // sphere. The indices used below depend on it.
    while (Objects::ISpatialNode* n = it->MoveNext())
        boxes.push_back(static_cast<ARenderNode*>(n->GetInterface(ARenderNode::InterfaceID()))->WorldBox());
    it->Delete();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NEAR(boxes[0].mMin.x, -2.0, 1e-4);
    EXPECT_NEAR(boxes[0].mMax.z, 2.0, 1e-4);
    // The cone: apex at the light, base at 4 along +z, radius 4 tan(0.5).
    EXPECT_NEAR(boxes[1].mMin.z, 0.0, 1e-4);
    EXPECT_NEAR(boxes[1].mMax.z, 4.0, 1e-4);
    // The second cone value is the full outer angle of 1.0, so the half angle is 0.5 and the base
    // radius 4 x 0.546 = 2.185. The tolerance is wider than for the other bounds.
    EXPECT_NEAR(boxes[1].mMax.x, 4.0 * std::tan(0.5), 1e-3);
    // The photometric light is culled (outside the scene box) through its
    // fall-back instance.
    LightInstance* fallBack = photometric->CreateFallBackLightInstance();
    // The call hands back the very instance that the fragment culled; otherwise neither the
    // disabled flag nor the search by pointer below would find it.
    EXPECT_FALSE(fallBack->Enabled());
    EXPECT_EQ(rig.StateOf(fallBack), CullState::Outside);

    // The same scheme keeps its world; a marked one rebuilds it; a clone
    // starts empty with the same fixed settings.
    ARenderList* world = rig.f->LightWorld();
    rig.f->Run(interpreter);
    // The pointer has to stay the same over runs, because rebuilding the volumes for an unchanged
    // scheme would waste the work and lose the cull states.
    EXPECT_EQ(rig.f->LightWorld(), world);
    Objects::AutoPtr<LightCullingFragment> clone = static_cast<LightCullingFragment*>(rig.f->Clone());
    EXPECT_EQ(clone->LightWorld(), nullptr);
    EXPECT_TRUE(clone->DepthPrePass());
    EXPECT_FALSE(clone->LightVolumeColorWrites());
    EXPECT_EQ(clone->InputCount(), rig.f->InputCount());
}

// On the OpenGL device: a wall across the view at z = 0 and a box behind it;
// one light in front of the wall, one behind it, one beside the first. A
// triangle out of view makes the scene box reach the lights in front.
class LightOcclusionGL : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { GFXToolkit::Initialize(); }
    static void TearDownTestSuite() { GFXToolkit::Shutdown(); }
    void SetUp() override
    {
        device = Devices::VirtualDeviceGLCore::Create(64, 64);
        ASSERT_NE(device, nullptr) << "no headless OpenGL 4.5 core context";
        device->AddRef();
        context = new Devices::ADrawContext(device);
        context->AddRef();
        interpreter = new ScriptInterpreter(context, Objects::EFORMAT_D24_UNORM_S8_UINT);
    }
    void TearDown() override
    {
        // The interpreter was built on the context and the context on the device, so they go in
        // the reverse order. The null checks cover a SetUp that stopped at its ASSERT.
        delete interpreter;
        if (context)
            context->ReleaseRef();
        if (device)
            device->ReleaseRef();
    }
    Devices::VirtualDeviceGLCore* device = nullptr;
    Devices::ADrawContext* context = nullptr;
    ScriptInterpreter* interpreter = nullptr;
};

TEST_F(LightOcclusionGL, ALightBehindAWallGoesOffAndOneInFrontStaysOn)
{
    Reports reports;
    Scene scene;
    // Two triangles spanning -30 to 30. At this distance the camera sees -10 to 10, so the wall
    // fills the whole view and nothing behind it can show at the side.
    scene.Add(*device, {-30, -30, 0, 30, -30, 0, -30, 30, 0, -30, 30, 0, 30, -30, 0, 30, 30, 0}, 1, 1, 1);
    scene.Add(*device, {-1, -1, 10, 1, -1, 10, -1, 1, 10}, 0, 1, 0);
    // Moves the front of the scene box to z = -6. Without it the box would begin at the wall, and
    // the lights at z = -5, reaching from -6 to -4, would be culled as outside.
    scene.Add(*device, {-30, -30, -6, -29, -30, -6, -30, -29, -6}, 0, 1, 0); // out of view
    CullingRig rig(*device, scene.World());
    LightInstance* front = rig.Add(PointLight(0, 0, -5, 1.0f));
    LightInstance* behind = rig.Add(PointLight(0, 0, 5, 1.0f));
    LightInstance* beside = rig.Add(PointLight(2, 0, -5, 1.0f));
    // Three lights have to pass both thresholds, and modulo 1 makes each decision visible without
    // padding.
    rig.Set(u"lightCullingThreshold", 1);
    rig.Set(u"lightOcclusionCullingThreshold", 1);
    rig.Set(u"enabledLightModulo", 1);
    rig.f->Input(U(u"lightOcclusionCullingEnable"))->AsBool(true);

    // What the device has bound before the pass.
    Objects::AutoPtr<Devices::ATarget> colour =
        device->Caches().Targets().AcquireTarget(64, 64, Objects::EFORMAT_R8G8B8A8_UNORM);
    Objects::AutoPtr<Devices::ATarget> depth =
        device->Caches().Targets().AcquireTarget(64, 64, Objects::EFORMAT_D24_UNORM_S8_UINT);
    Devices::ATarget* bound = colour.Get();
    device->BindTargets(1, &bound, depth.Get());
    Devices::ABlendState blend;
    // Blending on and a greater-than depth test differ from what a depth pass normally uses. If
    // the fragment failed to put them back, the comparisons below would show it.
    blend.targets[0].enable = true;
    device->SetBlendState(blend);
    Devices::ADepthStencilState depthState;
    depthState.depthFunction = Devices::eCompareGreater;
    device->SetDepthStencilState(depthState);
    Objects::AutoPtr<Devices::EffectInstance> override = DeviceTests::Solid(*device, 0, 0, 1);
    // An override that is not null lets the check tell restoring from merely clearing.
    context->OverrideEffectInstance(override.Get());

    device->BeginFrame();
    ASSERT_TRUE(rig.f->Run(interpreter));
    device->EndFrame();
    EXPECT_TRUE(front->Enabled());
    EXPECT_TRUE(beside->Enabled());
    // Its sphere reaches from z = 4 to 6, wholly behind the wall at 0, so no sample passes the
    // depth test. The frustum and box tests alone would have kept it on.
    EXPECT_FALSE(behind->Enabled());
    EXPECT_EQ(rig.f->Cache().Count(), 0);
    ASSERT_NE(rig.f->DepthTarget(), nullptr);
    // The pass makes its own depth target in the size of final and leaves the depth buffer bound
    // by the caller alone.
    EXPECT_EQ(rig.f->DepthTarget()->Width(), 64);

    // The device's targets, states and override effect are as they were.
    EXPECT_EQ(device->BoundTargetCount(), 1);
    EXPECT_EQ(device->BoundTarget(0), colour.Get());
    EXPECT_EQ(device->BoundDepthStencil(), depth.Get());
    EXPECT_TRUE(device->BlendState() == blend);
    EXPECT_TRUE(device->DepthStencilState() == depthState);
    float viewport[4];
    device->GetViewport(viewport);
    EXPECT_EQ(viewport[2], 64.0f);
    EXPECT_EQ(context->OverrideEffectInstance(), override.Get());
    // Each occlusion query taken from the cache has to be given back; one left outstanding could
    // not be used again.
    EXPECT_EQ(device->Caches().Queries().Outstanding(), 0);
    EXPECT_TRUE(reports.messages.empty()) << reports.Joined();

    // The depth pre-pass draws coarse levels of detail (pixel scale 20), so
    // the views here are large enough for the scene to stay in it.
    // Without the wall the light behind lights the quad behind it again; the
    // one beside, found visible last time, waits four visits before its next
    // test and stays on meanwhile; a resized "final" takes a new depth target.
    Objects::AutoPtr<Devices::ATarget> larger =
        device->Caches().Targets().AcquireTarget(96, 80, Objects::EFORMAT_R8G8B8A8_UNORM);
    rig.f->Input(U(u"final"))->AsTarget(larger.Get());
    Scene behindOnly;
    // This surface is at z = 10, farther away than the light at z = 5, so it no longer hides that
    // light.
    behindOnly.Add(*device, {-30, -30, 10, 60, -30, 10, -30, 60, 10}, 0, 1, 0);
    behindOnly.Add(*device, {-30, -30, -6, -29, -30, -6, -30, -29, -6}, 0, 1, 0); // out of view
    rig.f->Input(U(u"world"))->AsWorld(behindOnly.World());
    device->BeginFrame();
    ASSERT_TRUE(rig.f->Run(interpreter));
    device->EndFrame();
    // Height tells the new target apart from the first one, which was 64 x 64.
    EXPECT_EQ(rig.f->DepthTarget()->Height(), 80);
    // The light was off after the last run, so a disabled light has to be tested again; otherwise
    // it would stay dark for good once hidden.
    EXPECT_TRUE(behind->Enabled());
    EXPECT_TRUE(front->Enabled());
    EXPECT_TRUE(beside->Enabled());
    EXPECT_TRUE(reports.messages.empty()) << reports.Joined();
    // behindOnly was declared after the rig and is destroyed before it. The input has to let go of
    // its world here, as the rig's own destructor would come too late.
    rig.f->Input(U(u"world"))->AsWorld(nullptr);
}
} // namespace ScriptTests

namespace ScriptTests
{
TEST_F(LightOcclusionGL, WithoutALightOcclusionAgentTheOcclusionPassIsLeftOut)
{
    Scene scene;
    scene.Add(*device, {-30, -30, 0, 30, -30, 0, -30, 30, 0, -30, 30, 0, 30, -30, 0, 30, 30, 0}, 1, 1, 1);
    scene.Add(*device, {-1, -1, 10, 1, -1, 10, -1, 1, 10}, 0, 1, 0);
    scene.Add(*device, {-30, -30, -6, -29, -30, -6, -30, -29, -6}, 0, 1, 0);
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    // Has to be created before the class is removed: this instance is what gets registered again
    // further down, and the factory could not supply one afterwards.
    Objects::IClone* prototype = factory->Create(U(u"LightOcclusionAgent"));
    ASSERT_NE(prototype, nullptr);
    // The factory is shared by the whole program, so the removal would reach other tests as well
    // if the agent were not put back.
    factory->RemoveObject(U(u"LightOcclusionAgent"));
    {
        CullingRig rig(*device, scene.World());
        LightInstance* behind = rig.Add(PointLight(0, 0, 5, 1.0f));
        rig.Add(PointLight(0, 0, -5, 1.0f));
        rig.Add(PointLight(2, 0, -5, 1.0f));
        rig.Set(u"lightCullingThreshold", 1);
        rig.Set(u"lightOcclusionCullingThreshold", 1);
        rig.Set(u"enabledLightModulo", 1);
        rig.f->Input(U(u"lightOcclusionCullingEnable"))->AsBool(true);
        // The second run shows that the fragment also copes when it comes back after a run without
        // the agent, and that the first one left no state that switches a light off.
        for (int run = 0; run < 2; ++run)
        {
            device->BeginFrame();
            EXPECT_TRUE(rig.f->Run(interpreter));
            device->EndFrame();
            EXPECT_EQ(rig.Enabled(), 3) << "the frustum pass alone decides, run " << run;
            // This light is hidden by the wall, and only the occlusion pass could find that out.
            // It lies inside both the frustum and the scene box, so it stays on.
            EXPECT_TRUE(behind->Enabled());
        }
        // With the agent back, the next run has its occlusion pass.
        factory->AddObject(U(u"LightOcclusionAgent"), prototype);
        device->BeginFrame();
        EXPECT_TRUE(rig.f->Run(interpreter));
        device->EndFrame();
        // The same fragment found no agent twice and now uses one, so a failed lookup must not be
        // remembered for later runs.
        EXPECT_FALSE(behind->Enabled());
        rig.f->Input(U(u"world"))->AsWorld(nullptr);
    }
}
} // namespace ScriptTests
