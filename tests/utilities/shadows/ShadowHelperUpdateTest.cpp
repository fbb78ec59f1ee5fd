/*
 * Renders small box scenes into cube shadow maps through ShadowHelper and compares the texels read
 * back with depths worked out in the tests. The GL tests build a BoxScene, wrap its nodes in a
 * ListWorld, call the fixture's Update and fetch the faces with Read, all on a device that the
 * suite sets up once. The last test uses a recording device instead and inspects its call log, to
 * see that successful and refused updates alike restore the device. Expected depths are linear:
 * distance less near, over far less near, where near is range / 1000 and far is range * sqrt(3).
 */
#include "utilities/shadows/ShadowHelper.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/nodes/GeometryNode.h"
#include "core/worlds/ListWorld.h"
#include "library/GFXToolkit.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/fragments/ShadeFragment.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/schemes/LightInstance.h"
#include "platform/devices/schemes/ShadowMapShadower.h"
#include "platform/devices/schemes/ShadowerFragments.h"
#include "platform/devices/states/SamplerStateCache.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/MappableRaster.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/os/OS.h"
#include "script/library/FragmentLibraryAccess.h"
#include "tests/platform/devices/DeviceTestSupport.h"

#include <gtest/gtest.h>

using namespace Vyx;
using Objects::AutoPtr;
using Objects::SBox3;
using Vyx::Graphics::Utilities::ShadowHelper;

namespace
{
// Tests handle shadow types as plain ints so that they can loop over them and index tables with
// them; the cast checks no range.
ShadowHelper::ShadowType ST(int type)
{
    return static_cast<ShadowHelper::ShadowType>(type);
}

Devices::ELightType LT(int type)
{
    return static_cast<Devices::ELightType>(type);
}

// Side of a cube face in texels for the GL tests. At, Read and TexelCentre all compute with it, so
// a map handed to Read must have been created at this size.
constexpr int kSize = 64;

SBox3 Box(vec3<double> lo, vec3<double> hi)
{
    return SBox3(lo, hi);
}

// Interned strings can be compared by pointer, which is how the tests below check fragment names.
Objects::UString* N(const char16_t* text)
{
    return Objects::Intern(text);
}

// A range of 100 lies far beyond the boxes used here and leaves the scene box to decide the map's
// depth range; a short one, such as 2 in the shadower test, makes the light decide.
Devices::LightInstance Light(vec3<float> at, float range, int type = 1)
{
    Devices::LightInstance light(LT(type), true);
    light.LightProperties().Position(at);
    light.LightProperties().Range(range);
    return light;
}

Devices::ASimpleTexture* CubeOf(Objects::ARefCounted* map)
{
    return map ? static_cast<Devices::ASimpleTexture*>(map->GetInterface(Devices::ASimpleTexture::InterfaceID()))
               : nullptr;
}

// Null while the light has no shadower, so a caller that dereferences the result directly depends
// on an earlier successful update.
Devices::AParameter* ShadowerValue(const Devices::LightInstance& light, const char16_t* name)
{
    return light.Shadower() ? light.Shadower()->Parameters()[N(name)] : nullptr;
}

// The faces of a cube map read back: channels floats per texel.
struct CubeTexels
{
    // Packed by face, then row, then texel, without the row padding that the mapped texture may
    // have.
    std::vector<float> texels;
    // Has to match the map's format: 1 for depth, 2 for variance, 4 for exponential variance.
    int channels = 1;
    // Points at the first channel of a texel. With one channel, face 2 at (32, 32) is float (2 *
    // 64 + 32) * 64 + 32 = 10272. Indexing past the texel's channels runs on into the next texels,
    // which the check for cleared faces uses to walk a whole face.
    const float* At(int face, int x, int y) const
    {
        return texels.data() + ((size_t(face) * kSize + y) * kSize + x) * channels;
    }
};

// Geometry nodes of boxes in a list world, drawn in white.
struct BoxScene
{
    // Holds one reference to each node, given back in the destructor.
    std::vector<Graphics::ARenderNode*> nodes;
    ~BoxScene()
    {
        for (Graphics::ARenderNode* n : nodes)
            n->ReleaseRef();
    }
    bool Add(Devices::AVirtualDevice& device, vec3<float> lo, vec3<float> hi)
    {
        Devices::SolidEffectInstance* solid = DeviceTests::Solid(device, 1, 1, 1);
        if (!solid)
            return false;
        // Detach takes the node out of its smart pointer without releasing it; that reference now
        // belongs to `nodes`.
        Graphics::GeometryNode* node = Objects::MakeShared<Graphics::GeometryNode>().Detach();
        node->RenderItem(new Devices::RenderItem(solid, DeviceTests::BoxMesh(lo, hi)));
        nodes.push_back(node);
        return true;
    }
    // Call this after the last Add: the world receives the array's address and the count as they
    // are now, and a later push_back may move the array.
    Graphics::ListWorld World() { return Graphics::ListWorld(nodes.data(), 0, int(nodes.size())); }
};

// A small box centred on `direction` (from the light at the origin) at
// distance `distance`.
void AddBoxTowards(BoxScene& scene, Devices::AVirtualDevice& device, vec3<float> direction, float distance,
                   float half)
{
    // Dividing by the length makes `distance` exact for a direction of any length except zero,
    // which would divide by zero.
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    const vec3<float> c{direction.x / length * distance, direction.y / length * distance,
                        direction.z / length * distance};
    // ASSERT_TRUE needs a void function and returns from this one only, so the calling test
    // carries on after a failed add.
    ASSERT_TRUE(scene.Add(device, {c.x - half, c.y - half, c.z - half}, {c.x + half, c.y + half, c.z + half}));
}

// The pixel (column, row) of a face that a direction shows.
vec2<float> TexelCentre(int x, int y)
{
    // Maps a texel index in 0..63 to a face coordinate in -1..1, with the half texel aiming at the
    // centre. Column 48 gives 48.5 / 64 * 2 - 1 = 0.515625 and row 16 gives -0.484375.
    return {(float(x) + 0.5f) / kSize * 2.0f - 1.0f, (float(y) + 0.5f) / kSize * 2.0f - 1.0f};
}

class ShadowHelperUpdateGLTest : public DeviceTests::GLDeviceTest
{
protected:
    static void SetUpTestSuite()
    {
        // The toolkit comes up before the device and goes down after it; the teardown below
        // mirrors this order.
        ASSERT_TRUE(Graphics::GFXToolkit::Initialize());
        GLDeviceTest::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        // The pipeline is terminated first, while the device and the toolkit still exist.
        Graphics::APipeline::Terminate();
        GLDeviceTest::TearDownTestSuite();
        Graphics::GFXToolkit::Shutdown();
    }

    AutoPtr<Objects::ARefCounted> Map(int type)
    {
        // Light type 1 with mode 0 yields a cube. Update passes the same mode, and its tests leave
        // the light at type 1.
        AutoPtr<Objects::ARefCounted> map = ShadowHelper::CreateShadowMap(Device(), ST(type), LT(1), kSize, 0);
        EXPECT_TRUE(CubeOf(map.Get()));
        return map;
    }

    // Copies all six faces out of the mapped texture, so the result stays valid after UnMap. The
    // copy assumes 32-bit float channels, as the three rendered shadow types have.
    CubeTexels Read(Objects::ARefCounted* map, int channels)
    {
        CubeTexels out;
        out.channels = channels;
        // -7 is a value no test expects, so texels that were never copied cannot pass for cleared
        // (1) or untouched (0) ones.
        out.texels.assign(size_t(6) * kSize * kSize * channels, -7.0f);
        AutoPtr<Devices::IMappableRaster> view = Devices::IMappableRaster::Create(&Device(), CubeOf(map), 0);
        void* data = nullptr;
        int pitch = 0;
        size_t slice = 0;
        if (!view || !view->Map(1, &data, &pitch, &slice))
        {
            ADD_FAILURE() << "the cube does not read back";
            return out;
        }
        // Rows are copied one at a time because the mapped row pitch may exceed the 64 * channels
        // floats in use; `slice` is the byte step from one face to the next.
        for (int f = 0; f < 6; ++f)
            for (int y = 0; y < kSize; ++y)
                std::memcpy(out.texels.data() + (size_t(f) * kSize + y) * kSize * channels,
                            static_cast<const uint8_t*>(data) + slice * f + size_t(pitch) * y,
                            sizeof(float) * kSize * channels);
        view->UnMap();
        return out;
    }

    bool Update(Objects::ARefCounted& map, Objects::IWorld& world, Devices::LightInstance& light, const SBox3& box,
                int type, int blur = 2, vec2<float> exp = {40.0f, 5.0f})
    {
        // UpdateShadowMap takes the camera by reference, so an object has to exist even though
        // these cube tests set nothing on it.
        AutoPtr<Devices::ARenderCamera> unused = Objects::MakeShared<Devices::ARenderCamera>();
        return ShadowHelper::UpdateShadowMap(Device(), map, world, light, *unused, box, box, ST(type), 0, 0, blur,
                                             exp);
    }
};
} // namespace

TEST_F(ShadowHelperUpdateGLTest, CubeMapsAreMadeInTheFormatOfTheShadowType)
{
    DeviceTests::ReportCapture reports;
    // Indexed by shadow type, 0 to 3.
    const Objects::EFormat formats[] = {Objects::EFORMAT_R32_FLOAT, Objects::EFORMAT_R32G32_FLOAT,
                                        Objects::EFORMAT_R32G32B32A32_FLOAT, Objects::EFORMAT_R8_UNORM};
    for (int type = 0; type < 4; ++type)
        for (const vec2<int> lightAndMode : {vec2<int>{1, 2}, vec2<int>{5, 3}, vec2<int>{7, 0}})
        {
            // Each of the three pairs of light type and mode has to give a cube. Type 5 does so
            // with mode 3, whereas the recording test below expects an update with type 5 and mode
            // 2 to be refused.
            AutoPtr<Objects::ARefCounted> map =
                ShadowHelper::CreateShadowMap(Device(), ST(type), LT(lightAndMode.x), 32, lightAndMode.y);
            Devices::ASimpleTexture* cube = CubeOf(map.Get());
            ASSERT_NE(cube, nullptr) << type << " " << lightAndMode.x;
            EXPECT_EQ(cube->RasterKind(), Devices::eRasterKindCube);
            EXPECT_EQ(cube->Width(), 32);
            EXPECT_EQ(cube->Height(), 32);
            EXPECT_EQ(cube->MipLevels(), 1);
            // The device may replace a format it lacks, so the expectation goes through the same
            // capability query instead of naming the format outright.
            EXPECT_EQ(cube->Format(), Device().Caps().GetCompatibleFormat(formats[type], 1, 1, 0));
            EXPECT_NE(AutoPtr<Devices::ATarget>(cube->Target(0, 5)), nullptr) << "faces are drawn into";
        }
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}

TEST_F(ShadowHelperUpdateGLTest, DepthMapsRenderOnlyTheFacesTheSceneBoxNeeds)
{
    DeviceTests::ReportCapture reports;
    BoxScene scene;
    // One box ahead on +X, off the face's centre (column 48, row 16), and one
    // above the light that only face 2 shows.
    const vec2<float> st = TexelCentre(48, 16);
    // Looking through the centre of texel (48, 16) puts the box over exactly that texel. Column
    // and row differ from each other and from their mirror images, so a swapped or flipped axis
    // would show.
    AddBoxTowards(scene, Device(), Devices::CubeFaceDirection(Devices::eCubeFacePositiveX, st.x, st.y), 2.0f, 0.1f);
    AddBoxTowards(scene, Device(), {0, 1, 0}, 2.0f, 0.5f);
    Graphics::ListWorld world = scene.World();
    Devices::LightInstance light = Light({0, 0, 0}, 100);
    AutoPtr<Objects::ARefCounted> map = Map(ShadowHelper::eDepth);

    // The scene box lies wholly on the +X side, level with the light.
    ASSERT_TRUE(Update(*map, world, light, Box({1, 0, 0}, {3, 0, 0}), ShadowHelper::eDepth));
    CubeTexels t = Read(map.Get(), 1);
    const float range = 3.0f * 1.0001f;
    // The box is centred at distance 2 with half size 0.1, so its near side is taken as 1.9. With
    // range 3.0003 this gives (1.9 - 0.003) / (5.1967 - 0.003), about 0.365; the tolerance of 0.01
    // leaves room for the bias and the box's tilt to the ray.
    const float expected = (1.9f - range / 1000.0f) / (range * 1.7320508f - range / 1000.0f);
    EXPECT_NEAR(t.At(0, 48, 16)[0], expected, 0.01f) << "the box's near side, with a small bias";
    EXPECT_GT(t.At(0, 48, 16)[0], expected) << "the bias moves the depth away from the light";
    // 15 = 63 - 48 and 47 = 63 - 16 are the mirrored column and row. Both must still hold the
    // clear value 1.
    EXPECT_FLOAT_EQ(t.At(0, 15, 16)[0], 1.0f) << "not mirrored across the columns";
    EXPECT_FLOAT_EQ(t.At(0, 48, 47)[0], 1.0f) << "nor across the rows";
    // The box above the light is part of the world, yet it must not appear on face 2, because the
    // faces are chosen from the scene box and not from the nodes.
    for (int face = 1; face < 6; ++face)
        for (int i = 0; i < kSize * kSize; ++i)
            ASSERT_EQ(t.At(face, 0, 0)[i], 1.0f) << "face " << face << " is only cleared";

    // A box reaching above: face 2 shows the box above the light.
    ASSERT_TRUE(Update(*map, world, light, Box({-1, -1, -1}, {3, 3, 1}), ShadowHelper::eDepth));
    t = Read(map.Get(), 1);
    EXPECT_LT(t.At(2, 32, 32)[0], 0.5f);
    EXPECT_LT(t.At(0, 48, 16)[0], 0.5f);
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}

TEST_F(ShadowHelperUpdateGLTest, SoftMapsAreConvertedAndBlurredBothWays)
{
    DeviceTests::ReportCapture reports;
    BoxScene scene;
    // A wall filling the middle of face 0 at distance 2.
    ASSERT_TRUE(scene.Add(Device(), {2.0f, -0.5f, -0.5f}, {2.2f, 0.5f, 0.5f}));
    Graphics::ListWorld world = scene.World();
    const SBox3 box = Box({2, 0, 0}, {2.2, 0, 0});
    Devices::LightInstance light = Light({0, 0, 0}, 100);

    AutoPtr<Objects::ARefCounted> plain = Map(ShadowHelper::eDepth);
    ASSERT_TRUE(Update(*plain, world, light, box, ShadowHelper::eDepth));
    const CubeTexels depth = Read(plain.Get(), 1);
    // The wall covers columns 16 to 47: its first column and the one left of it.
    int edge = -1;
    // Searches row 32 for the first step from the clear value to a nearer depth. Taking the edge
    // from the rendered map keeps the blur checks below free of rasterization rounding.
    for (int x = 1; x < kSize && edge < 0; ++x)
        if (depth.At(0, x - 1, 32)[0] == 1.0f && depth.At(0, x, 32)[0] < 1.0f)
            edge = x;
    // The checks read up to three texels left of the edge, and the blur there reaches two further,
    // so the edge needs at least five columns before it.
    ASSERT_GT(edge, 4);
    const float range = 2.2f * 1.0001f;
    // The mean over a (2 blur + 1) texel square around (x, y) of f(depth),
    // depth being the distance to the wall at x = 2 over the depth range.
    auto mean = [&](int x, int y, int blur, auto f)
    {
        double sum = 0.0;
        for (int j = -blur; j <= blur; ++j)
            for (int i = -blur; i <= blur; ++i)
            {
                const vec2<float> st = TexelCentre(x + i, y + j);
                const vec3<float> dir = Devices::CubeFaceDirection(Devices::eCubeFacePositiveX, st.x, st.y);
                // The ray meets the plane x = 2 once it is scaled by 2 / dir.x, hence the distance
                // 2 * |dir| / dir.x. At texel (32, 32) that is about 2.0005, and with range
                // 2.20022 the depth comes to about 0.525.
                const double distance = 2.0 * std::sqrt(double(dir.x) * dir.x + double(dir.y) * dir.y +
                                                        double(dir.z) * dir.z) / dir.x;
                // f is applied to each depth before the averaging. This matches a map that is
                // converted first and blurred afterwards; the other order would give different
                // values for the squares and exponentials.
                sum += f((distance - range / 1000.0) / (range * 1.7320508 - range / 1000.0));
            }
        return float(sum / ((2 * blur + 1) * (2 * blur + 1)));
    };
    // Blur 0 reduces the mean to the one texel: the wall's own depth, about 0.525.
    const float d = mean(32, 32, 0, [](double z) { return z; });

    AutoPtr<Objects::ARefCounted> variance = Map(ShadowHelper::eVariance);
    ASSERT_TRUE(Update(*variance, world, light, box, ShadowHelper::eVariance, 2));
    const CubeTexels v = Read(variance.Get(), 2);
    EXPECT_NEAR(v.At(0, 32, 32)[0], mean(32, 32, 2, [](double z) { return z; }), 1e-4f)
        << "inside the wall: its depth, blurred";
    EXPECT_NEAR(v.At(0, 32, 32)[1], mean(32, 32, 2, [](double z) { return z * z; }), 1e-4f) << "and its square";
    // Blurred along rows and columns: two texels outside the wall are mixed.
    for (const vec2<int> outside : {vec2<int>{edge - 2, 32}, vec2<int>{edge - 1, 32}, vec2<int>{32, edge - 2}})
    {
        // Beside the wall the depth is 1. Two texels out, one of the five blurred columns lies on
        // the wall at about 0.54, giving (4 + 0.54) / 5 = 0.91; one texel out, two columns do,
        // giving about 0.82. The third point checks the same along a column.
        const float m = v.At(0, outside.x, outside.y)[0];
        EXPECT_GT(m, d + 0.01f) << outside.x << " " << outside.y;
        EXPECT_LT(m, 0.99f) << outside.x << " " << outside.y;
    }
    // With blur 2 the window around edge - 3 ends at edge - 1, one column short of the wall.
    EXPECT_FLOAT_EQ(v.At(0, edge - 3, 32)[0], 1.0f) << "three texels out is beyond the blur";
    // Unlike the depth map's unused faces, which are cleared to 1, this face is not written at all
    // and still reads 0 from the new map.
    EXPECT_FLOAT_EQ(v.At(1, 32, 32)[0], 0.0f) << "a face not needed keeps what it had";

    AutoPtr<Objects::ARefCounted> evsm = Map(ShadowHelper::eExponentialVariance);
    // The factors 10 and 4 are the positive and negative exponents. The four channels are
    // exp(10z), its square exp(20z), -exp(-4z) and its square exp(-8z).
    ASSERT_TRUE(Update(*evsm, world, light, box, ShadowHelper::eExponentialVariance, 1, {10.0f, 4.0f}));
    const CubeTexels e = Read(evsm.Get(), 4);
    const float* c = e.At(0, 32, 32);
    const float p = mean(32, 32, 1, [](double z) { return std::exp(10.0 * z); });
    const float p2 = mean(32, 32, 1, [](double z) { return std::exp(20.0 * z); });
    const float n = mean(32, 32, 1, [](double z) { return -std::exp(-4.0 * z); });
    const float n2 = mean(32, 32, 1, [](double z) { return std::exp(-8.0 * z); });
    // The positive moments are large, about 190 and 36000 at depth 0.525, so their tolerance is
    // relative; the negative ones stay within -1..1 and take an absolute one.
    EXPECT_NEAR(c[0], p, p * 1e-4f);
    EXPECT_NEAR(c[1], p2, p2 * 1e-4f);
    EXPECT_NEAR(c[2], n, 1e-4f);
    EXPECT_NEAR(c[3], n2, 1e-4f);
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}

namespace
{
// The library's callback is a plain function pointer and cannot capture the folder, so the path
// reaches it through this variable.
Objects::UString* gShaderFolder = nullptr;
Objects::UString* TestShaderFolder()
{
    return gShaderFolder;
}
} // namespace

TEST_F(ShadowHelperUpdateGLTest, SoftMapEffectsComeFromTheFragmentLibrarysShaderFolder)
{
    // A moment effect of the shader folder that writes a constant: the map
    // shows it only when the folder is looked in.
    const std::string folder = std::string(VYX_TEST_OUTPUT_DIR) + "/shadow_shaders";
    std::filesystem::create_directories(folder);
    {
        std::ofstream effect(folder + "/SoftShadows_ShadowMap.vyxfx");
        // The parameter names are those the helper's own conversion has to fill. The fragment
        // shader ignores the depth map, so any texel it covers becomes (0.25, 0.5).
        effect << "@effect SoftShadows_ShadowMap\n@parameter texture gDepthMapTex\n@parameter sampler gDepthMapSamp\n"
                  "@parameter float2 gExpFactor 40 5\n@common\nuniform mat4 WorldViewProjection;\n"
                  "@technique Main\n@pass P0\n@vertex\nlayout(location = 0) in vec3 POSITION;\n"
                  "void main() { gl_Position = WorldViewProjection * vec4(POSITION, 1.0); }\n@fragment\n"
                  "layout(location = 0) out vec4 FragColor;\nvoid main() { FragColor = vec4(0.25, 0.5, 0.0, 1.0); }\n";
    }
    const Graphics::FragmentLibraryAccess* installed = Graphics::FragmentLibrary();
    // Starting from a copy keeps the other callbacks of the installed access and replaces only the
    // folder lookup.
    Graphics::FragmentLibraryAccess access = installed ? *installed : Graphics::FragmentLibraryAccess{};
    gShaderFolder = Objects::Intern(OS::Utf8ToUtf16(folder).c_str());
    access.shaderFilePath = &TestShaderFolder;
    Graphics::FragmentLibrary(&access);

    BoxScene scene;
    ASSERT_TRUE(scene.Add(Device(), {2.0f, -0.5f, -0.5f}, {2.2f, 0.5f, 0.5f}));
    Graphics::ListWorld world = scene.World();
    const SBox3 box = Box({2, 0, 0}, {2.2, 0, 0});
    Devices::LightInstance light = Light({0, 0, 0}, 100);
    AutoPtr<Objects::ARefCounted> variance = Map(ShadowHelper::eVariance);
    const bool done = Update(*variance, world, light, box, ShadowHelper::eVariance, 1);
    // Restored before `done` is asserted: a failing ASSERT returns at once and would leave the
    // test folder in place for later tests.
    Graphics::FragmentLibrary(installed);
    ASSERT_TRUE(done);
    const CubeTexels v = Read(variance.Get(), 2);
    // (32, 32) lies on the wall and (2, 60) beside it. Converted depths would differ there,
    // whereas a constant stays the same everywhere, blurred or not.
    for (const vec2<int> at : {vec2<int>{32, 32}, vec2<int>{2, 60}})
    {
        EXPECT_FLOAT_EQ(v.At(0, at.x, at.y)[0], 0.25f) << at.x << " " << at.y;
        EXPECT_FLOAT_EQ(v.At(0, at.x, at.y)[1], 0.5f) << at.x << " " << at.y;
    }
}

TEST_F(ShadowHelperUpdateGLTest, TheLightGetsTheShadowerAndANewMap)
{
    DeviceTests::ReportCapture reports;
    BoxScene scene;
    ASSERT_TRUE(scene.Add(Device(), {2, -1, -1}, {3, 1, 1}));
    Graphics::ListWorld world = scene.World();
    Devices::LightInstance light = Light({0.5f, 0, 0}, 2);
    AutoPtr<Objects::ARefCounted> map = Map(ShadowHelper::eExponentialVariance);
    const SBox3 box = Box({2, -1, -1}, {3, 1, 1});

    ASSERT_TRUE(Update(*map, world, light, box, ShadowHelper::eExponentialVariance));
    // Holding a reference keeps the first shadower alive, so the later pointer comparisons cannot
    // be misled by a new object at a reused address.
    AutoPtr<Devices::AShadower> first = light.Shadower();
    ASSERT_TRUE(first);
    ASSERT_NE(first->GetInterface(Devices::ShadowMapShadower::InterfaceID()), nullptr);
    ASSERT_NE(first->ShaderFragment(), nullptr);
    EXPECT_EQ(first->ShaderFragment()->InternalName(), N(u"shadowerExpVar4Cube"));
    Devices::AParameter* sampler = first->ShaderFragment()->Input(N(u"shadowSamp"));
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->AsSampler(), Devices::AcquireSamplerState(&Device(), N(u"PointClamp")))
        << "linear filtering only on the Direct3D device classes";
    // The light's range is shorter than the box's reach.
    const float range = 2.0f * 1.0001f;
    ASSERT_NE(ShadowerValue(light, u"shadowMapSize"), nullptr);
    EXPECT_EQ(ShadowerValue(light, u"shadowMapSize")->AsInt(), kSize);
    EXPECT_EQ(ShadowerValue(light, u"lightPosition")->AsFloat3().x, 0.5f);
    EXPECT_FLOAT_EQ(ShadowerValue(light, u"range")->AsFloat2().x, range / 1000.0f);
    EXPECT_FLOAT_EQ(ShadowerValue(light, u"range")->AsFloat2().y, range * 1.7320508f);
    AutoPtr<Devices::TextureInstance> firstMap = light.LightProperties().ShadowMap();
    ASSERT_TRUE(firstMap);
    EXPECT_EQ(firstMap->TheTexture(), CubeOf(map.Get()));

    // Again with the same type: the shadower stays and takes the new values;
    // the map is a new texture instance.
    light.LightProperties().Position({1.0f, 0, 0});
    // Only the light's position has changed since the first update; the shadower's parameter must
    // follow it.
    ASSERT_TRUE(Update(*map, world, light, box, ShadowHelper::eExponentialVariance));
    EXPECT_EQ(light.Shadower(), first.Get());
    EXPECT_EQ(ShadowerValue(light, u"lightPosition")->AsFloat3().x, 1.0f);
    ASSERT_TRUE(light.LightProperties().ShadowMap());
    EXPECT_NE(light.LightProperties().ShadowMap(), firstMap.Get());

    // Another type: another shadower.
    AutoPtr<Objects::ARefCounted> plain = Map(ShadowHelper::eDepth);
    ASSERT_TRUE(Update(*plain, world, light, box, ShadowHelper::eDepth));
    ASSERT_NE(light.Shadower(), first.Get());
    EXPECT_EQ(light.Shadower()->ShaderFragment()->InternalName(), N(u"shadowerOmni"));
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}

namespace
{
// Calls of the recording device that must come in balanced pairs.
void ExpectBalanced(const std::vector<std::string>& log, const char* what)
{
    // Counts the log lines that begin with the prefix, since an entry may carry arguments after
    // its name. Only totals are compared, not how the pairs nest.
    auto count = [&](const std::string& prefix)
    {
        int n = 0;
        for (const std::string& line : log)
            n += line.rfind(prefix, 0) == 0;
        return n;
    };
    for (const char* kind : {"RasterizerState", "BlendState", "DepthStencilState"})
        EXPECT_EQ(count(std::string("Push") + kind), count(std::string("Pop") + kind)) << what << " " << kind;
    EXPECT_EQ(count("BeginFrame"), count("EndFrame")) << what;
    EXPECT_EQ(count("BeginDraw"), count("EndDraw")) << what;
}

// One call of UpdateShadowMap with its expected outcome. `done` and `pushed` differ in a single
// case: without a shadower fragment the device state is already changed when the update gives up,
// and it must still be put back.
struct RecordingCase
{
    const char* what;
    int type, lightType, mode;
    bool cube;
    bool shadowers; // the shadower fragments are known to the class factory
    bool done;
    bool pushed;    // gets as far as changing device state
};
} // namespace

TEST(ShadowHelperUpdate, EveryReturnLeavesTheDeviceAsItWas)
{
    // This test does not use the GL fixture, so it starts and stops the device system itself.
    Devices::Sys::Initialize();
    const RecordingCase cases[] = {
        {"rendered", 1, 1, 0, true, true, true, true},
        {"light type 5, mode 3: a cube", 0, 5, 3, true, true, true, true},
        {"shadow type 3", 3, 1, 0, true, true, false, false},
        {"a spot light", 0, 2, 0, true, true, false, false},
        {"light type 5, mode 2", 0, 5, 2, true, true, false, false},
        {"no cube map", 0, 1, 0, false, true, false, false},
        {"no shadower fragment", 2, 1, 0, true, false, false, true},
    };
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    for (const RecordingCase& c : cases)
    {
        AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>(u"VirtualDeviceDx11");
        device->EditCaps().topOrigin = false;
        for (int kind = 0; kind < 3; ++kind)
        {
            // The class factory outlives a case, so fragments left by the previous one are removed
            // first. A case with `shadowers` false then finds none.
            factory->RemoveObject(Devices::ShadowerFragmentName(kind));
            if (c.shadowers)
            {
                AutoPtr<Devices::ShadeFragment> prototype = Devices::MakeShadowerFragment(kind);
                ASSERT_TRUE(factory->AddObject(Devices::ShadowerFragmentName(kind), prototype.Get()));
            }
        }
        // For shadow type 3 a type 0 map is made, so that the refusal stems from the type passed
        // to the update. The case without a cube gets its map from light type 2.
        AutoPtr<Objects::ARefCounted> map =
            c.cube ? ShadowHelper::CreateShadowMap(*device, ST(c.type == 3 ? 0 : c.type), LT(1), 32, 0)
                   : ShadowHelper::CreateShadowMap(*device, ST(0), LT(2), 32, 0);
        ASSERT_TRUE(map) << c.what;
        // The world is empty: the passes and state changes are under test here, not the image.
        Graphics::ListWorld world(nullptr, 0, 0);
        Devices::LightInstance light = Light({0, 0, 0}, 10, c.lightType);
        AutoPtr<Devices::ARenderCamera> camera = Objects::MakeShared<Devices::ARenderCamera>();
        // Unusual numbers, unlikely to match a viewport that the update sets for the 32 texel
        // faces.
        const float viewport[4] = {3, 4, 20, 30};
        device->Viewport(viewport);
        Devices::ATarget* boundBefore = device->RenderTarget(0);
        // Drops the setup calls, so the log holds only what UpdateShadowMap does.
        device->ClearLog();

        // The second box is left at its default, and the two cube cases have to succeed all the
        // same.
        const bool done = ShadowHelper::UpdateShadowMap(*device, *map, world, light, *camera,
                                                        Box({-1, -1, -1}, {1, 1, 1}), SBox3(), ST(c.type), 0, c.mode, 1,
                                                        {1.0f, 1.0f});
        EXPECT_EQ(done, c.done) << c.what;
        const std::vector<std::string> log = device->Log();
        ExpectBalanced(log, c.what);
        float after[4];
        device->GetViewport(after);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(after[i], viewport[i]) << c.what;
        EXPECT_EQ(device->RenderTarget(0), boundBefore) << c.what;
        bool pushed = false, cullFront = false;
        for (const std::string& line : log)
        {
            pushed = pushed || line == "PushRasterizerState";
            cullFront = cullFront || line.rfind("SetRasterizerState cull 2", 0) == 0;
        }
        EXPECT_EQ(pushed, c.pushed) << c.what;
        if (c.pushed)
        {
            EXPECT_TRUE(cullFront) << c.what << ": a bottom-origin device culls front faces";
        }
        // A refused update must leave the light without a shadower and without a map, never with
        // only one of them.
        EXPECT_EQ(light.Shadower() != nullptr, c.done) << c.what;
        EXPECT_EQ(light.LightProperties().ShadowMap() != nullptr, c.done) << c.what;
        if (c.done)
        {
            Devices::AParameter* sampler = light.Shadower()->ShaderFragment()->Input(N(u"shadowSamp"));
            ASSERT_NE(sampler, nullptr);
            EXPECT_EQ(sampler->AsSampler(),
                      Devices::AcquireSamplerState(device.Get(), N(c.type == 0 ? u"PointClamp" : u"LinearClamp")))
                << c.what << ": a Direct3D class samples soft maps linearly";
        }
    }
    for (int kind = 0; kind < 3; ++kind)
        factory->RemoveObject(Devices::ShadowerFragmentName(kind));
    Devices::Sys::Shutdown();
}
