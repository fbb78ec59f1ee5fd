/*
 * Tests the ground plane, reflected camera, sky and depth-preparation fragments by running them on
 * a headless 64 by 64 OpenGL device and checking their outputs, mostly against values worked out
 * by hand. A suite-wide device is paired with a context and script interpreter made for each test;
 * the fragment tests set inputs by name, call Run with that interpreter, then read outputs or
 * pixels back. The depth tests extend the same fixture with a scene of two planes, so that
 * expected depths are known for each half of the image. Several tests run a fragment twice,
 * because it has to keep its output objects while its inputs are unchanged. The parameter and
 * texture tests at the centre need no device and use plain TEST.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstring>
#include <filesystem>

#include "core/nodes/GeometryNode.h"
#include "library/GFXToolkit.h"
#include "pipeline/lists/ARenderList.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/gl/VirtualDeviceGLCore.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/textures/EXRHandler.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureFunction.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/math/SharedMatrix.h"
#include "primitives/surfaces/base/SurfaceStyle.h"
#include "primitives/surfaces/planes/PlaneNode.h"
#include "renderers/environment/GroundPlaneFragment.h"
#include "renderers/environment/SunAndSkyQuadFragment.h"
#include "renderers/scene/SunAndSkyParameters.h"
#include "renderers/scene/SunAndSkyTexture.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace RendererTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::AutoPtr;

// Holds the device for a whole suite, since creating a GL context is costly, and the context and
// interpreter for one test. A fixture derived from this one inherits the static set-up, which
// googletest then runs again for that suite.
class EnvironmentTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(GFXToolkit::Initialize());
        sDevice = Devices::VirtualDeviceGLCore::Create(64, 64);
        // The static is a raw pointer, so it takes its own reference, given back in
        // TearDownTestSuite. A null device does not fail here; SetUp reports it in each test.
        if (sDevice)
            sDevice->AddRef();
    }
    static void TearDownTestSuite()
    {
        if (sDevice)
            sDevice->ReleaseRef();
        // The next suite shares this static, so it must not be left pointing at a released device.
        // The release also has to come before the toolkit shuts down.
        sDevice = nullptr;
        GFXToolkit::Shutdown();
    }
    void SetUp() override
    {
        ASSERT_NE(sDevice, nullptr) << "no headless OpenGL 4.5 core context";
        context = new Devices::ADrawContext(sDevice);
        interpreter = std::make_unique<ScriptInterpreter>(context.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
        // The device outlives each test, so targets bound by an earlier one are dropped here;
        // Pixel and the drawing tests rely on the device's own target.
        sDevice->BindTargets(0, nullptr, nullptr);
    }
    void TearDown() override
    {
        // The interpreter was built on a raw pointer to the context, so it goes first. googletest
        // calls TearDown even after a fatal failure in SetUp, when both are still null; both lines
        // accept that.
        interpreter.reset();
        context = nullptr;
    }
    // Reads one pixel of the device's first render target as red, green, blue in 0 to 255. The
    // bytes arrive as B, G, R, A, hence the reversed indices; alpha is dropped.
    vec3<int> Pixel(int x, int y)
    {
        uint8_t bgra[4] = {};
        EXPECT_TRUE(sDevice->ReadPixels(sDevice->RenderTarget(0), x, y, 1, 1, bgra, 4));
        return {bgra[2], bgra[1], bgra[0]};
    }
    static Devices::VirtualDeviceGLCore* sDevice;
    AutoPtr<Devices::ADrawContext> context;
    std::unique_ptr<ScriptInterpreter> interpreter;
};
Devices::VirtualDeviceGLCore* EnvironmentTest::sDevice = nullptr;

// A world of one box from (-1, -2, -1) to (1, 5, 1), red.
ARenderList* BoxWorld(Devices::AVirtualDevice& device)
{
    // Returned without a reference of its own, so the caller must take it into an AutoPtr. The
    // local AutoPtrs end at return; from then on the list keeps the node and the node keeps the
    // item.
    auto* list = new ARenderList(nullptr, false);
    AutoPtr<GeometryNode> node = new GeometryNode();
    Devices::IRenderGeom* box = DeviceTests::BoxMesh({-1, -2, -1}, {1, 5, 1});
    AutoPtr<Devices::RenderItem> item = new Devices::RenderItem(DeviceTests::Solid(device, 1, 0, 0), box);
    node->RenderItem(item.Get());
    list->Add(node.Get());
    return list;
}

vec4<float> PlaneOf(GroundPlaneFragment& g)
{
    return g.Output(Objects::Intern(u"Plane"))->AsFloat4();
}

// Returns the style of the single plane in the GroundPlane output, or null when the world is not
// an ARenderList, does not hold exactly one item, or holds something other than a
// PlaneNode<float>. The item may be in either the culled or the non-culled list, so both are
// counted and searched.
SurfaceStyle* StyleOf(GroundPlaneFragment& g)
{
    auto* list = dynamic_cast<ARenderList*>(g.Output(Objects::Intern(u"GroundPlane"))->AsWorld());
    if (!list || list->Items().Count() + list->NoCullingItems().Count() != 1)
        return nullptr;
    auto* plane = dynamic_cast<PlaneNode<float>*>(
        list->Items().Count() ? list->Items()[0].Get() : list->NoCullingItems()[0].Get());
    return plane ? plane->SurfaceStyles() : nullptr;
}

// Covers the plane's position, what triggers a rebuild, the flipped normal, and the refused
// inputs. Each group uses a new fragment where an earlier run could influence the result.
TEST_F(EnvironmentTest, GroundPlaneSitsUnderTheWorldAndRebuildsOnlyOnChange)
{
    AutoPtr<ARenderList> world = BoxWorld(*sDevice);
    // Builds the fragment through the factory, which proves its registration, and sets the two
    // inputs that the cases share.
    auto made = [&](bool flip)
    {
        AutoPtr<GroundPlaneFragment> g = static_cast<GroundPlaneFragment*>(
            dynamic_cast<Devices::AFragment*>(Objects::ObjModel::Factory()->Create(Objects::Intern(u"VE_GroundPlane"))));
        EXPECT_NE(g, nullptr) << "registered at start-up";
        // ASSERT macros can't be used in a lambda that returns a value, so a failed lookup is
        // recorded and a directly built fragment stands in, which keeps the lines below from
        // dereferencing null.
        if (!g)
            g = new GroundPlaneFragment();
        g->Input(Objects::Intern(u"world"))->AsWorld(world.Get());
        g->Input(Objects::Intern(u"FlipGroundPlane"))->AsBool(flip);
        return g;
    };
    AutoPtr<GroundPlaneFragment> g = made(false);
    ASSERT_TRUE(g->Run(interpreter.get()));
    // n = (0, -1, 0), d = 2: the plane -y = 2, stored as (0, -1, 0, -2).
    vec4<float> plane = PlaneOf(*g);
    EXPECT_FLOAT_EQ(plane.y, -1.0f);
    EXPECT_FLOAT_EQ(plane.w, -2.0f);
    EXPECT_EQ(plane.x, 0.0f);
    ASSERT_NE(StyleOf(*g), nullptr);
    // The mask 12 keeps bits 4 and 8. Here only 8 may be set; after ShowSurface is turned off
    // further down, neither may be.
    EXPECT_EQ(StyleOf(*g)->ViewType() & 12u, 8u) << "surface shown, wires not";
    auto* both = dynamic_cast<ARenderList*>(g->Output(Objects::Intern(u"World"))->AsWorld());
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->Items().Count() + both->NoCullingItems().Count(), 2) << "the world's group and the plane";

    // Nothing changed: the very same worlds.
    Objects::IWorld* first = g->Output(Objects::Intern(u"GroundPlane"))->AsWorld();
    ASSERT_TRUE(g->Run(interpreter.get()));
    EXPECT_EQ(g->Output(Objects::Intern(u"GroundPlane"))->AsWorld(), first);
    // A changed input rebuilds, with the offset input now.
    g->Input(Objects::Intern(u"XSegments"))->AsInt(20);
    g->Input(Objects::Intern(u"ShowSurface"))->AsBool(false);
    ASSERT_TRUE(g->Run(interpreter.get()));
    EXPECT_NE(g->Output(Objects::Intern(u"GroundPlane"))->AsWorld(), first);
    // The first run took the offset 2 from the bottom of the box at y = -2. This rebuild no longer
    // does so, and w drops from -2 to 0.
    EXPECT_EQ(PlaneOf(*g).w, 0.0f);
    EXPECT_EQ(StyleOf(*g)->ViewType() & 12u, 0u);

    AutoPtr<GroundPlaneFragment> flipped = made(true);
    ASSERT_TRUE(flipped->Run(interpreter.get()));
    // Flipping negates all four components: (0, 1, 0, 2) means y + 2 = 0, which is still y = -2
    // but facing the other way.
    EXPECT_FLOAT_EQ(PlaneOf(*flipped).y, 1.0f);
    EXPECT_FLOAT_EQ(PlaneOf(*flipped).w, 2.0f);

    // Axis 4 is axis 1; -1 fails, as does a missing world, outputs unchanged.
    AutoPtr<GroundPlaneFragment> four = made(false);
    four->Input(Objects::Intern(u"GroundPlaneAxis"))->AsInt(4);
    ASSERT_TRUE(four->Run(interpreter.get()));
    EXPECT_FLOAT_EQ(PlaneOf(*four).y, -1.0f);
    AutoPtr<GroundPlaneFragment> bad = made(false);
    bad->Input(Objects::Intern(u"GroundPlaneAxis"))->AsInt(-1);
    EXPECT_FALSE(bad->Run(interpreter.get()));
    // This fragment has never run successfully, so unchanged outputs means still null.
    EXPECT_EQ(bad->Output(Objects::Intern(u"GroundPlane"))->AsWorld(), nullptr);
    AutoPtr<GroundPlaneFragment> none = new GroundPlaneFragment();
    EXPECT_FALSE(none->Run(interpreter.get()));
}

// Feeds the plane computed by one fragment into the next, so the two must agree on the sign of w.
// The mirrored camera is checked first by its numbers and then by an actual drawing.
TEST_F(EnvironmentTest, ReflectedCameraMirrorsInTheGroundPlaneAndSeesTheBox)
{
    AutoPtr<ARenderList> world = BoxWorld(*sDevice);
    AutoPtr<GroundPlaneFragment> ground = new GroundPlaneFragment();
    ground->Input(Objects::Intern(u"world"))->AsWorld(world.Get());
    ASSERT_TRUE(ground->Run(interpreter.get()));
    const vec4<float> plane = PlaneOf(*ground);

    AutoPtr<Objects::SharedMatrix> projection = new Objects::SharedMatrix(
        Objects::ADevMatrix::ComputeFOVProjection(1.2f, 1.0f, 0.5f, 50.0f, true));
    // The camera stands at y = 5 looking straight down. The up vector can't be the y axis, which
    // would be parallel to the view direction, so z is used.
    AutoPtr<Objects::SharedMatrix> view =
        new Objects::SharedMatrix(Objects::ADevMatrix::ComputeViewMatrix({0, 5, 0}, {0, -1, 0}, {0, 0, 1}));
    AutoPtr<Devices::ARenderCamera> camera = new Devices::ARenderCamera(view.Get(), projection.Get());
    AutoPtr<ReflectCameraFragment> reflect = new ReflectCameraFragment();
    EXPECT_FALSE(reflect->Run(interpreter.get())) << "no camera";
    EXPECT_EQ(reflect->Output(0)->AsCamera(), nullptr);
    reflect->Input(Objects::Intern(u"camera"))->AsCamera(camera.Get());
    reflect->Input(Objects::Intern(u"reflectionPlane"))->AsFloat4(plane.x, plane.y, plane.z, plane.w);
    ASSERT_TRUE(reflect->Run(interpreter.get()));
    // The output is typed as the camera interface; position, direction and matrices are read
    // through the concrete class, obtained by interface id.
    auto* mirrored = static_cast<Devices::ARenderCamera*>(
        reflect->Output(0)->AsCamera()->GetInterface(Devices::ARenderCamera::InterfaceID()));
    ASSERT_NE(mirrored, nullptr);
    // Mirroring y = 5 in the plane y = -2 gives 2 * (-2) - 5 = -9, and the downward view direction
    // turns upward.
    EXPECT_NEAR(mirrored->Position().y, -9.0f, 1e-4f);
    EXPECT_NEAR(mirrored->Position().x, 0.0f, 1e-5f);
    EXPECT_NEAR(mirrored->Direction().y, 1.0f, 1e-5f);
    EXPECT_EQ(mirrored->ProjectionMatrix(), projection.Get()) << "shared, not copied";
    Devices::IRenderCamera* kept = reflect->Output(0)->AsCamera();
    ASSERT_TRUE(reflect->Run(interpreter.get()));
    EXPECT_EQ(reflect->Output(0)->AsCamera(), kept) << "inputs unchanged";

    // The box, seen from below through the mirrored camera, fills the centre.
    const float black[4] = {0, 0, 0, 1};
    sDevice->Clear(Devices::eClearAll, black, 1.0f, 0);
    // Puts the mirrored camera's matrices into the context, and so must precede the draw. The item
    // is drawn directly, without going through the list.
    mirrored->Activate(*context);
    auto* node = dynamic_cast<GeometryNode*>(world->Items()[0].Get());
    ASSERT_NE(node, nullptr);
    static_cast<Devices::RenderItem*>(node->RenderItem())->Draw(*context);
    // From y = -9 the underside of the box is 7 units away and spans only -1 to 1, so it covers
    // the middle of the image but stays well clear of the corner, which keeps the black of the
    // clear.
    const vec3<int> centre = Pixel(32, 32), corner = Pixel(1, 1);
    EXPECT_EQ(centre.x, 255);
    EXPECT_EQ(centre.y + centre.z, 0);
    EXPECT_EQ(corner.x, 0);
}

// A fragment of inputs only.
class InputsFragment : public Devices::AFragment
{
public:
    Objects::IClone* Clone() override { return new InputsFragment(*this); }
};

// Checks comparison and copying of the parameter set, then that ApplyParameters writes by name, in
// a fixed order, and stops at the first input it can't find.
TEST(SunAndSkyParametersTest, CompareCopyAndApply)
{
    SunAndSkyParameters a, b;
    b.rgbUnitConversion.w = 7.0f;
    EXPECT_TRUE(a.IsEqual(b)) << "the fourth unit-conversion component carries no meaning";
    b.haze = 0.75f;
    EXPECT_FALSE(a.IsEqual(b));
    SunAndSkyParameters nan;
    nan.haze = NAN;
    // NaN differs from itself, so a set holding one is unequal even to itself. This rules out a
    // shortcut that compares addresses.
    EXPECT_FALSE(nan.IsEqual(nan));
    b = b;
    EXPECT_EQ(b.haze, 0.75f);
    SunAndSkyParameters copy(b);
    // b has 7 in the fourth component, yet the copy has 1: that component is reset rather than
    // copied, while haze is carried over.
    EXPECT_EQ(copy.rgbUnitConversion.w, 1.0f);
    EXPECT_EQ(copy.haze, 0.75f);
    // The reference count belongs to the object and not to its value, so a copy starts at zero.
    EXPECT_EQ(copy.RefCount(), 0);

    // The order matters: it is the order in which ApplyParameters writes, and the case with a
    // missing input below depends on it. The types array runs parallel to it; the checks read type
    // 2 as bool, 5 as float, 7 as three floats and 8 as four.
    const char16_t* names[16] = {u"physicalSkyOn", u"physicalSkyMultiplier", u"physicalSkyRGBUnitConversion",
                                 u"physicalSkyHaze", u"physicalSkyRedBlueShift", u"physicalSkySaturation",
                                 u"physicalSkyHorizonHeight", u"physicalSkyHorizonBlur", u"physicalSkyGroundColor",
                                 u"physicalSkyNightColor", u"physicalSkySunDirection", u"physicalSkySunDiskIntensity",
                                 u"physicalSkySunDiskScale", u"physicalSkySunGlowIntensity", u"physicalSkySunColor",
                                 u"physicalSkyYIsUp"};
    const int types[16] = {2, 5, 8, 5, 5, 5, 5, 5, 8, 8, 7, 5, 5, 5, 8, 2};
    // Makes a fragment with all the named inputs except the one at index skip. With -1 no index
    // matches, so all sixteen are present.
    auto fragment = [&](int skip)
    {
        AutoPtr<Devices::AFragment> f = new InputsFragment();
        for (int i = 0; i < 16; ++i)
            if (i != skip)
                f->Inputs().Add(AutoPtr<Devices::InParameter>(
                                    new Devices::InParameter(f.Get(), Objects::Intern(names[i]), types[i]))
                                    .Get());
        return f;
    };
    AutoPtr<Devices::AFragment> all = fragment(-1);
    ASSERT_TRUE(a.ApplyParameters(all));
    EXPECT_FLOAT_EQ(all->Input(Objects::Intern(u"physicalSkyHaze"))->AsFloat(), 0.5f);
    EXPECT_FLOAT_EQ(all->Input(Objects::Intern(u"physicalSkySunDiskScale"))->AsFloat(), 4.0f);
    const vec4<float> unit = all->Input(Objects::Intern(u"physicalSkyRGBUnitConversion"))->AsFloat4();
    EXPECT_FLOAT_EQ(unit.x, 0.000667f);
    EXPECT_FLOAT_EQ(unit.w, 1.0f);
    EXPECT_TRUE(all->Input(Objects::Intern(u"physicalSkyYIsUp"))->AsBool());
    // Comparing with the mask itself requires both bits to be set; a plain non-zero test would
    // pass with just one.
    EXPECT_EQ(all->Input(Objects::Intern(u"physicalSkyHaze"))->Flags() & 0x10000040u, 0x10000040u);
    EXPECT_FLOAT_EQ(all->Input(Objects::Intern(u"physicalSkySunDirection"))->AsFloat3().y, 0.229271f);

    // Index 7 is physicalSkyHorizonBlur. Indices 0 to 6, ending with physicalSkyHorizonHeight, are
    // written before the failure and are not undone; index 8, physicalSkyGroundColor, is never
    // reached.
    AutoPtr<Devices::AFragment> lacking = fragment(7);
    EXPECT_FALSE(a.ApplyParameters(lacking));
    EXPECT_FLOAT_EQ(lacking->Input(Objects::Intern(u"physicalSkyHorizonHeight"))->AsFloat(), 0.001f)
        << "the first seven are written";
    EXPECT_FALSE(lacking->Input(Objects::Intern(u"physicalSkyGroundColor"))->IsSet()) << "then none";
}

TEST(SunAndSkyTextureTest, TheSkyIsBrightestTowardsTheSunAndTakesTheImagesColour)
{
    SunAndSkyParameters p;
    p.sunDirection = {0.3f, 0.9f, 0.3f};
    AutoPtr<SunAndSkyTexture> sky = new SunAndSkyTexture(p, true);
    EXPECT_EQ(sky->FunctionType(), 2);
    EXPECT_EQ(sky->Name(), Objects::Intern(u"SunAndSky"));
    AutoPtr<Devices::ASimpleTexture> cube =
        new Devices::ASimpleTexture(Devices::eRasterKindCube, 16, 16, 1, Objects::EFORMAT_R32G32B32A32_FLOAT);
    // Evaluates the sky function for each texel of the six 16 by 16 faces, stored face after face
    // as four floats per texel.
    ASSERT_TRUE(Devices::FillTexture(*cube, *sky));
    const float* t = reinterpret_cast<const float*>(cube->LevelTexels(0));
    int brightest = 0;
    // Starting below zero lets even a fully black first texel become the initial best.
    float best = -1;
    for (int i = 0; i < 16 * 16 * 6; ++i)
    {
        const float l = 0.2126f * t[i * 4] + 0.7152f * t[i * 4 + 1] + 0.0722f * t[i * 4 + 2];
        if (l > best)
            best = l, brightest = i;
    }
    // A face has 16 * 16 = 256 texels. Index 300, for example, is face 1 with 44 left over, giving
    // row 2 and column 12. Since 256 is a multiple of 16, the column can be taken from the whole
    // index.
    const int face = brightest / 256, y = brightest % 256 / 16, x = brightest % 16;
    // The half step picks the texel's centre and the scaling maps 0 to 15 onto -0.9375 to 0.9375,
    // the face's range of -1 to 1.
    vec3<float> d = Devices::CubeFaceDirection(face, (x + 0.5f) / 8 - 1, (y + 0.5f) / 8 - 1);
    const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Length of the sun direction, which is not normalised: 0.09 + 0.81 + 0.09 = 0.99.
    const float sn = std::sqrt(0.99f);
    // A cosine above 0.98 allows about 11 degrees. Texels on so coarse a cube are up to about 7
    // degrees wide, so an exact match can't be expected.
    EXPECT_GT((d.x * 0.3f + d.y * 0.9f + d.z * 0.3f) / (n * sn), 0.98f) << "towards the sun";
    // Below the horizon: the ground, darker than the sky above.
    const vec4<float> up = sky->Evaluate({0, 1, 0}), down = sky->Evaluate({0, -1, 0});
    EXPECT_GT(up.z, 0.0f);
    EXPECT_NE(up.z, down.z);

    // Off, or no multiplier: black everywhere.
    SunAndSkyParameters off = p;
    off.on = false;
    const vec4<float> black = AutoPtr<SunAndSkyTexture>(new SunAndSkyTexture(off, true))->Evaluate({0, 1, 0});
    EXPECT_EQ(black.x + black.y + black.z, 0.0f);
    EXPECT_EQ(black.w, 1.0f);

    // An image takes over the sky's colour at the sky's luminance: pure red.
    const auto dir = VyxTest::ScratchDir("sky_exr");
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "red.exr").string();
    // An 8 by 4 image of four floats per pixel; the loop sets red and alpha to 1 and leaves green
    // and blue at zero.
    std::vector<float> red(8 * 4 * 4);
    for (size_t i = 0; i < red.size(); i += 4)
        red[i] = 1, red[i + 3] = 1;
    ASSERT_TRUE(Devices::EXRHandler::WriteToFile(path.c_str(), 8, 4, red.data()));
    const Objects::KString exr(OS::Utf8ToUtf16(path).c_str());
    AutoPtr<SunAndSkyTexture> imaged = new SunAndSkyTexture(p, false, &exr);
    ASSERT_TRUE(imaged->ImageLoaded());
    // This direction is above the horizon and about 60 degrees from the sun, so it samples the sky
    // and not the sun or the ground.
    const vec4<float> c = imaged->Evaluate({-0.5f, 0.5f, 0.2f});
    EXPECT_GT(c.x, 0.0f);
    EXPECT_NEAR(c.y, 0.0f, 1e-6f);
    EXPECT_NEAR(c.z, 0.0f, 1e-6f);
    std::filesystem::remove_all(dir);
}

// Replaces the sky effect with plain green, so that the test is about the quad's coverage and not
// about sky colours.
TEST_F(EnvironmentTest, PhysicalSkyQuadBuildsItsWorldOnceAndCoversTheTarget)
{
    Objects::IClone* made = Objects::ObjModel::Factory()->Create(Objects::Intern(u"VE_PhysicalSkyQuad"));
    AutoPtr<SunAndSkyQuadFragment> quad = dynamic_cast<SunAndSkyQuadFragment*>(made);
    ASSERT_NE(quad, nullptr) << "registered at start-up";
    EXPECT_EQ(quad->Depth(), 0.0f);
    ASSERT_TRUE(quad->Run(interpreter.get()));
    Objects::IWorld* world = quad->Output(Objects::Intern(u"Quad"))->AsWorld();
    ASSERT_NE(world, nullptr);
    ASSERT_TRUE(quad->Run(interpreter.get()));
    EXPECT_EQ(quad->Output(Objects::Intern(u"Quad"))->AsWorld(), world);

    auto* node = dynamic_cast<GeometryNode*>(static_cast<ARenderList*>(world)->Items()[0].Get());
    ASSERT_NE(node, nullptr);
    AutoPtr<Devices::SolidEffectInstance> green = DeviceTests::Solid(*sDevice, 0, 1, 0);
    node->RenderItem()->EffectInst(green.Get());
    const float black[4] = {0, 0, 0, 1};
    sDevice->Clear(Devices::eClearAll, black, 1.0f, 0);
    AutoPtr<Objects::SharedMatrix> far = new Objects::SharedMatrix(
        Objects::ADevMatrix::ComputeViewMatrix({0, 0, -5}, {0, 0, 1}, {0, 1, 0}));
    context->ViewMatrix(far.Get()); // the callback draws with identity matrices whatever the context holds
    static_cast<Devices::RenderItem*>(node->RenderItem())->Draw(*context);
    // The four extreme pixels and one near the middle stand for the whole target; a quad even
    // slightly too small would leave a corner black.
    for (const auto& at : {vec2<int>{0, 0}, vec2<int>{63, 0}, vec2<int>{0, 63}, vec2<int>{63, 63}, vec2<int>{32, 32}})
        EXPECT_EQ(Pixel(at.x, at.y).y, 255) << at.x << ", " << at.y;
    // Takes green off the item again before the local reference to it ends; the quad, declared
    // earlier, is destroyed later.
    node->RenderItem()->EffectInst(nullptr);
}
} // namespace RendererTests

#include "platform/devices/system/EffectInstanceCache.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/MappableRaster.h"
#include "platform/devices/textures/TextureInstance.h"
#include "renderers/environment/SAOFragments.h"

namespace RendererTests
{
namespace
{
// z of a packed camera-space depth (B, G, R, A bytes), far plane `far`.
float Unpacked(const uint8_t* bgra, float far)
{
    return (bgra[2] / 255.0f + bgra[1] / 65025.0f + bgra[0] / 16581375.0f) * far;
}
} // namespace

// Adds a colour and a depth target with known contents and a camera that matches them. The depth
// target serves as the usual input of the fragments under test.
class SAOTest : public EnvironmentTest
{
protected:
    void SetUp() override
    {
        EnvironmentTest::SetUp();
        colour = sDevice->Caches().Targets().AcquireTarget(64, 64, Objects::EFORMAT_R8G8B8A8_UNORM);
        depth = sDevice->Caches().Targets().AcquireTarget(64, 64, Objects::EFORMAT_D32_FLOAT);
        projection = new Objects::SharedMatrix(Objects::ADevMatrix::ComputeFOVProjection(1.5f, 1.0f, 1.0f, 100.0f, true));
        view = new Objects::SharedMatrix(Objects::ADevMatrix::ComputeViewMatrix({0, 0, 0}, {0, 0, 1}, {0, 1, 0}));
        camera = new Devices::ARenderCamera(view.Get(), projection.Get());
        // Two planes facing the camera: z = 10 on the left half, z = 20 on the right.
        Devices::ATarget* targets[1] = {colour};
        sDevice->BindTargets(1, targets, depth);
        const float black[4] = {0, 0, 0, 1};
        sDevice->Clear(Devices::eClearAll, black, 1.0f, 0);
        // Device state outlasts a test, so the default is set again to get the planes' depth
        // written.
        sDevice->SetDepthStencilState(Devices::ADepthStencilState());
        camera->Activate(*context);
        // Each triple is left x, right x and z. The planes meet at x = 0, the middle of the image,
        // and reach far enough outward to fill their halves, so no cleared background remains in
        // view.
        for (const auto& q : {std::array<float, 3>{-40, 0, 10}, std::array<float, 3>{0, 40, 20}})
        {
            Devices::IRenderGeom* quad = DeviceTests::MakeMesh(
                Objects::EPRIMITIVE_TRIANGLELIST,
                {q[0], -40, q[2], q[1], -40, q[2], q[1], 40, q[2], q[0], -40, q[2], q[1], 40, q[2], q[0], 40, q[2]});
            AutoPtr<Devices::RenderItem> item = new Devices::RenderItem(DeviceTests::Solid(*sDevice, 1, 1, 1), quad);
            item->Draw(*context);
        }
        // Unbinds the depth target, because the fragments read it as a texture, and GL leaves
        // sampling an attached texture undefined.
        sDevice->BindTargets(0, nullptr, nullptr);
    }
    void TearDown() override
    {
        // The acquired targets go back to the device's cache while the device still exists, before
        // the base class tears down.
        colour->Release();
        depth->Release();
        EnvironmentTest::TearDown();
    }
    // Makes a reconstruction fragment with the scene's camera and depth already set. The callers
    // vary only the final target, the number of mip levels and the small-buffer switch, and
    // override other inputs afterwards.
    AutoPtr<SAOReconstructCameraSpaceZFragment> Fragment(Devices::ATarget* final, int mips, bool small)
    {
        AutoPtr<SAOReconstructCameraSpaceZFragment> f = dynamic_cast<SAOReconstructCameraSpaceZFragment*>(
            Objects::ObjModel::Factory()->Create(Objects::Intern(u"SAO_ReconstructCameraSpaceZ_Fragment")));
        EXPECT_NE(f, nullptr) << "registered at start-up";
        if (!f)
            f = new SAOReconstructCameraSpaceZFragment();
        f->Input(Objects::Intern(u"final"))->AsTarget(final);
        f->Input(Objects::Intern(u"camera"))->AsCamera(camera.Get());
        f->Input(Objects::Intern(u"depthstencil"))->AsTarget(depth);
        f->Input(Objects::Intern(u"SAO_CSZMipLevels"))->AsInt(mips);
        f->Input(Objects::Intern(u"UseSmallAOBuffer"))->AsBool(small);
        return f;
    }
    Devices::ATarget* colour = nullptr;
    Devices::ATarget* depth = nullptr;
    AutoPtr<Objects::SharedMatrix> projection, view;
    AutoPtr<Devices::ARenderCamera> camera;
};

TEST_F(SAOTest, CameraSpaceDepthOfPlanesAndItsMipChain)
{
    AutoPtr<SAOReconstructCameraSpaceZFragment> f = Fragment(colour, 3, false);
    ASSERT_TRUE(f->Run(interpreter.get()));
    EXPECT_EQ(f->Output(Objects::Intern(u"SAO_CSZMipLevels"))->AsInt(), 3);
    Devices::ATarget* csz = f->Output(Objects::Intern(u"CSZTarget"))->AsTarget();
    ASSERT_NE(csz, nullptr);
    EXPECT_EQ(csz->Width(), 64);
    uint8_t bgra[4];
    ASSERT_TRUE(sDevice->ReadPixels(csz, 10, 32, 1, 1, bgra, 4));
    EXPECT_NEAR(Unpacked(bgra, 100), 10.0f, 0.02f);
    ASSERT_TRUE(sDevice->ReadPixels(csz, 54, 32, 1, 1, bgra, 4));
    EXPECT_NEAR(Unpacked(bgra, 100), 20.0f, 0.02f);

    Devices::TextureInstance* mipmapped = f->Output(Objects::Intern(u"MipmapCSZTexture"))->AsTexture();
    ASSERT_NE(mipmapped, nullptr);
    auto* texture = static_cast<Devices::ASimpleTexture*>(mipmapped->TheTexture());
    // Three requested levels come on top of level 0, hence four. This has to stop the test on
    // failure, as the loop below maps levels 1 to 3.
    ASSERT_EQ(texture->MipLevels(), 4);
    EXPECT_EQ(texture->Format(), Objects::EFORMAT_B8G8R8A8_UNORM);
    for (int level = 1; level <= 3; ++level)
    {
        AutoPtr<Devices::IMappableRaster> map = Devices::IMappableRaster::Create(sDevice, texture, level);
        void* data = nullptr;
        int pitch = 0;
        ASSERT_TRUE(map && map->Map(1, &data, &pitch)) << level;
        const int side = 64 >> level;
        // Rows are pitch bytes apart, which may exceed 4 * side, so the middle row is found
        // through pitch.
        const auto* row = static_cast<const uint8_t*>(data) + pitch * (side / 2);
        // The first and last texels stay clear of the seam between the planes. Even at level 3,
        // with 8 texels a row, they cover pixels 0 to 7 and 56 to 63, while the seam is at 32, so
        // no averaging can mix the depths.
        EXPECT_NEAR(Unpacked(row + 4 * 0, 100), 10.0f, 0.02f) << level;
        EXPECT_NEAR(Unpacked(row + 4 * (side - 1), 100), 20.0f, 0.02f) << level;
        map->UnMap();
    }
    // Every fragment on the device shares the reconstruction instance.
    Devices::EffectInstance* shared =
        sDevice->Caches().EffectInstances().Acquire(Objects::Intern(u"RCSZShader_SC1"));
    ASSERT_NE(shared, nullptr);
    AutoPtr<SAOReconstructCameraSpaceZFragment> other = Fragment(colour, 1, false);
    ASSERT_TRUE(other->Run(interpreter.get()));
    // The cache must return the same instance after a second fragment has run, rather than one
    // created for that fragment.
    EXPECT_EQ(sDevice->Caches().EffectInstances().Acquire(Objects::Intern(u"RCSZShader_SC1")), shared);
}

// Covers the half-size buffer, the limit that the target's size puts on the mip count, and inputs
// that make Run fail.
TEST_F(SAOTest, SizesSmallBufferAndRefusals)
{
    AutoPtr<SAOReconstructCameraSpaceZFragment> small = Fragment(colour, 4, true);
    ASSERT_TRUE(small->Run(interpreter.get()));
    auto* texture = static_cast<Devices::ASimpleTexture*>(
        small->Output(Objects::Intern(u"MipmapCSZTexture"))->AsTexture()->TheTexture());
    EXPECT_EQ(texture->Width(), 32);
    // With the small buffer the texture starts at 32 instead of 64, so a request for 4 yields
    // level 0 plus 3 more, and the output reports 3.
    EXPECT_EQ(texture->MipLevels(), 4) << "one level fewer built";
    EXPECT_EQ(small->Output(Objects::Intern(u"SAO_CSZMipLevels"))->AsInt(), 3);
    EXPECT_EQ(small->Output(Objects::Intern(u"CSZTarget"))->AsTarget()->Width(), 64);
    uint8_t bgra[4];
    AutoPtr<Devices::IMappableRaster> level0 = Devices::IMappableRaster::Create(sDevice, texture, 0);
    void* data = nullptr;
    int pitch = 0;
    ASSERT_TRUE(level0->Map(1, &data, &pitch));
    // Column 28 of 32 corresponds to columns 56 and 57 at full size, inside the right half, where
    // z is 20.
    std::memcpy(bgra, static_cast<const uint8_t*>(data) + pitch * 16 + 4 * 28, 4);
    EXPECT_NEAR(Unpacked(bgra, 100), 20.0f, 0.02f);
    level0->UnMap();

    // 2^4 exceeds a height of 8; 2^3 does not.
    Devices::ATarget* wide = sDevice->Caches().Targets().AcquireTarget(16, 8, Objects::EFORMAT_R8G8B8A8_UNORM);
    AutoPtr<SAOReconstructCameraSpaceZFragment> four = Fragment(wide, 4, false);
    Devices::ATarget* narrowDepth = sDevice->Caches().Targets().AcquireTarget(16, 8, Objects::EFORMAT_D32_FLOAT);
    // Replaces the 64 by 64 depth with one of the same size as the final target, so that the mip
    // count is what decides the result.
    four->Input(Objects::Intern(u"depthstencil"))->AsTarget(narrowDepth);
    EXPECT_FALSE(four->Run(interpreter.get()));
    EXPECT_EQ(four->Output(Objects::Intern(u"CSZTarget"))->AsTarget(), nullptr);
    // The same fragment is used again: a refused run must not keep a later one with valid inputs
    // from succeeding.
    four->Input(Objects::Intern(u"SAO_CSZMipLevels"))->AsInt(3);
    EXPECT_TRUE(four->Run(interpreter.get()));

    // Camera-space input depth is what the device reports it cannot take here.
    AutoPtr<SAOReconstructCameraSpaceZFragment> cameraSpace = Fragment(colour, 1, false);
    cameraSpace->Input(Objects::Intern(u"isCameraSpaceDepth"))->AsBool(true);
    EXPECT_FALSE(cameraSpace->Run(interpreter.get()));
    AutoPtr<SAOReconstructCameraSpaceZFragment> noCamera = Fragment(colour, 1, false);
    noCamera->Input(Objects::Intern(u"camera"))->AsCamera(nullptr);
    EXPECT_FALSE(noCamera->Run(interpreter.get()));
    // The fragment has both targets as inputs, so it is let go before they are released.
    four = nullptr;
    wide->Release();
    narrowDepth->Release();
}

// A single-sampled depth is copied in its own format, a multisampled one is reduced to a
// single-sampled float target. One fragment handles all the cases in turn, so it must also notice
// that its depth input has changed.
TEST_F(SAOTest, BackgroundMasksCopyOrReduceTheDepthPerSampleCount)
{
    AutoPtr<SAO_GenerateBackgroundMaskFragment> mask = dynamic_cast<SAO_GenerateBackgroundMaskFragment*>(
        Objects::ObjModel::Factory()->Create(Objects::Intern(u"VE_SAO_GenerateBackgroundMask_Fragment")));
    ASSERT_NE(mask, nullptr);
    EXPECT_FALSE(mask->Run(interpreter.get())) << "no depth";
    mask->Input(Objects::Intern(u"final"))->AsTarget(colour);
    mask->Input(Objects::Intern(u"depthstencil"))->AsTarget(depth);
    ASSERT_TRUE(mask->Run(interpreter.get()));
    EXPECT_EQ(mask->Output(1)->AsTarget(), colour) << "the very final target";
    Devices::ATarget* copy = mask->Output(0)->AsTarget();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Format(), Objects::EFORMAT_D32_FLOAT);
    float a = 0, b = 0;
    ASSERT_TRUE(sDevice->ReadPixels(depth, 10, 32, 1, 1, &a, 4));
    ASSERT_TRUE(sDevice->ReadPixels(copy, 10, 32, 1, 1, &b, 4));
    // Exact equality is intended: a copy in the same format must not alter the value.
    EXPECT_EQ(a, b);

    for (int samples : {4, 2})
    {
        Devices::ATarget* msColour =
            sDevice->Caches().Targets().AcquireTarget(64, 64, Objects::EFORMAT_R8G8B8A8_UNORM, samples);
        Devices::ATarget* msDepth = sDevice->Caches().Targets().AcquireTarget(64, 64, Objects::EFORMAT_D32_FLOAT, samples);
        Devices::ATarget* targets[1] = {msColour};
        ASSERT_TRUE(sDevice->BindTargets(1, targets, msDepth));
        const float black[4] = {0, 0, 0, 1};
        // Nothing is drawn, so every sample holds 0.375 and the expected result does not depend on
        // how samples are combined. The value is 3/8, which a float stores exactly.
        sDevice->Clear(Devices::eClearAll, black, 0.375f, 0);
        mask->Input(Objects::Intern(u"depthstencil"))->AsTarget(msDepth);
        ASSERT_TRUE(mask->Run(interpreter.get())) << samples;
        Devices::ATarget* reduced = mask->Output(0)->AsTarget();
        ASSERT_NE(reduced, nullptr);
        EXPECT_EQ(reduced->Format(), Objects::EFORMAT_R32_FLOAT) << samples;
        EXPECT_EQ(reduced->SampleCount(), 1);
        float v = 0;
        ASSERT_TRUE(sDevice->ReadPixels(reduced, 40, 20, 1, 1, &v, 4));
        EXPECT_FLOAT_EQ(v, 0.375f) << samples;
        // Unbinds the multisampled targets before they are released, so that the device is not
        // left with them bound for the next pass.
        sDevice->BindTargets(0, nullptr, nullptr);
        msColour->Release();
        msDepth->Release();
    }
}
} // namespace RendererTests
