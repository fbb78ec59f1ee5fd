// The global-illumination renderer on the OpenGL device with the packed
// fragment library, found through the file handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/nodes/GeometryNode.h"
#include "illumination/GIRenderer.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/BasicMaterialEffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/ObjModel.h"
#include "renderers/scene/VyxScene.h"
#include "script/fragments/AScriptProcFragment.h"
#include "script/fragments/ScriptFragment.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "serialization/libraries/FragmentManager.h"
#include "tests/renderers/RendererGLSupport.h"
#include "tests/script/ScriptTestSupport.h"

namespace GIRendererGLTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Devices::AParameter;
using Objects::ADevMatrix;
using Objects::AutoPtr;

constexpr int kWidth = 96;
constexpr int kHeight = 72;

float HalfToFloat(uint16_t h)
{
    const int sign = (h >> 15) & 1, exponent = (h >> 10) & 31, mantissa = h & 1023;
    float v;
    if (exponent == 0)
        v = std::ldexp(float(mantissa), -24);
    else if (exponent == 31)
        v = mantissa ? NAN : INFINITY;
    else
        v = std::ldexp(float(mantissa + 1024), exponent - 25);
    return sign ? -v : v;
}

// An image read back from a target, four floats per pixel, rows top first.
struct Image
{
    int width = 0, height = 0;
    std::vector<float> texels;

    bool Read(Devices::AVirtualDevice& device, Devices::ATarget* target)
    {
        width = target->Width();
        height = target->Height();
        texels.assign(size_t(width) * height * 4, 0.0f);
        if (target->Format() == Objects::EFORMAT_R16G16B16A16_FLOAT)
        {
            std::vector<uint16_t> halves(texels.size());
            if (!device.ReadPixels(target, 0, 0, width, height, halves.data(), size_t(width) * 8))
                return false;
            for (size_t i = 0; i < halves.size(); ++i)
                texels[i] = HalfToFloat(halves[i]);
            return true;
        }
        if (target->Format() == Objects::EFORMAT_R32G32B32A32_FLOAT)
            return device.ReadPixels(target, 0, 0, width, height, texels.data(), size_t(width) * 16);
        std::vector<uint8_t> bytes(texels.size());
        if (!device.ReadPixels(target, 0, 0, width, height, bytes.data(), size_t(width) * 4))
            return false;
        for (size_t i = 0; i < bytes.size(); ++i)
            texels[i] = float(bytes[i]) / 255.0f;
        return true;
    }
    bool Empty() const { return texels.empty(); }
    // The mean colour of the 3 x 3 pixels around (x, y).
    vec3<float> At(int x, int y) const
    {
        vec3<float> sum{0, 0, 0};
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int px = x + dx, py = y + dy;
                if (px < 0 || py < 0 || px >= width || py >= height)
                    continue;
                const float* t = &texels[(size_t(py) * width + px) * 4];
                sum = {sum.x + t[0], sum.y + t[1], sum.z + t[2]};
                ++n;
            }
        return n ? vec3<float>{sum.x / n, sum.y / n, sum.z / n} : sum;
    }
};

float Luminance(const vec3<float>& c)
{
    return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z;
}

// What the stand-ins of the post passes saw: the high-dynamic-range image
// the main pass left (read when tone mapping runs).
Image gHdr;

// Stand-ins for the passes of the library that another part of it provides
// (sky, inverse and forward tone mapping, bloom, edge blending), for the
// tests of the main, shadow and voxel passes on their own: the sky and
// inverse passes clear what they draw into, tone mapping reads back its input.
class PostStandIn : public AScriptProcFragment
{
public:
    explicit PostStandIn(Objects::UString* name)
    {
        Name(name);
        FragmentType(17);
        for (const char16_t* n : {u"final", u"input"})
            Inputs().Add(new AParameter(Objects::Intern(n), AParameter::eTarget));
    }
    Objects::IClone* Clone() override { return new PostStandIn(Name()); }
    bool Run(void* context) override
    {
        auto* interpreter = static_cast<ScriptInterpreter*>(context);
        Devices::AVirtualDevice* device = interpreter->DrawContext()->VirtualDevice();
        const std::u16string name = Name()->Text();
        Devices::ATarget* final = Input(0)->AsTarget();
        Devices::ATarget* input = Input(1)->AsTarget();
        if (name == u"VE_PhotographicToneMapping" || name == u"VE_AutomaticPhotographicToneMapping")
            return input && gHdr.Read(*device, input);
        if ((name == u"VE_PhysicalSkyGraph" || name == u"VE_PhotographicInverse") && final)
        {
            Devices::ATarget* only[1] = {final};
            device->BindTargets(1, only, nullptr);
            const float sky[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            device->Clear(Devices::eClearColor, sky, 1.0f, 0);
        }
        return true;
    }
};

const char16_t* const kPostNames[] = {
    u"VE_PhysicalSkyGraph",
    u"VE_PhotographicToneMapping",
    u"VE_PhotographicInverse",
    u"VE_AutomaticPhotographicToneMapping",
    u"VE_Bloom",
    u"VE_SubpixelMorphologicalAntialiasing",
};

// A box with one normal per face.
Devices::IRenderGeom* Box(const vec3<float>& lo, const vec3<float>& hi)
{
    Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFNormal));
    Devices::IndexBufferBuilder ib;
    const float c[2][3] = {{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}};
    vb.SetVertexCount(24);
    int v = 0;
    std::vector<uint32_t> indices;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
        {
            const int u = (axis + 1) % 3, w = (axis + 2) % 3;
            float n[3] = {0, 0, 0};
            n[axis] = side ? 1.0f : -1.0f;
            for (int k = 0; k < 4; ++k)
            {
                float p[3];
                p[axis] = c[side][axis];
                p[u] = c[(k == 1 || k == 2) ? 1 : 0][u];
                p[w] = c[k >= 2 ? 1 : 0][w];
                vb.SetPosition(v + k, p[0], p[1], p[2]);
                vb.SetNormal(v + k, n[0], n[1], n[2]);
            }
            for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
                indices.push_back(uint32_t(v) + i);
            v += 4;
        }
    ib.AddIndices(int(indices.size()), indices.data(), 0);
    return new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(), ib.ToIndexBuffer());
}

class GIRendererGLTest : public RendererGLTests::RendererGLTest
{
protected:
    void SetUp() override
    {
        RendererGLTest::SetUp();
        gHdr = Image();
        final = new Devices::ATarget(sDevice, kWidth, kHeight, Objects::EFORMAT_R8G8B8A8_UNORM);
        depth = new Devices::ATarget(sDevice, kWidth, kHeight, Objects::EFORMAT_D24_UNORM_S8_UINT);
        scene = std::make_unique<VyxScene>(sDevice);
    }
    void TearDown() override
    {
        scene.reset();
        for (const char16_t* name : kPostNames)
            Objects::ObjModel::Factory()->RemoveObject(Objects::Intern(name));
    }
    static void RegisterPostStandIns()
    {
        for (const char16_t* name : kPostNames)
        {
            Objects::UString* n = Objects::Intern(name);
            Objects::ObjModel::Factory()->ReplaceObject(n, new PostStandIn(n));
        }
    }

    void AddBox(const vec3<float>& lo, const vec3<float>& hi, const vec3<float>& colour)
    {
        Devices::ARenderEffect* effect =
            sDevice->Caches().Effects().Acquire(Objects::Intern(u"Stock_BasicMaterial"));
        ASSERT_NE(effect, nullptr);
        auto* material = static_cast<Devices::BasicMaterialEffectInstance*>(
            effect->NewInstance()->GetInterface(Devices::BasicMaterialEffectInstance::InterfaceID()));
        ASSERT_NE(material, nullptr);
        material->DiffuseColor(colour);
        AutoPtr<GeometryNode> node = Objects::MakeShared<GeometryNode>();
        node->RenderItem(new Devices::RenderItem(material, Box(lo, hi)));
        scene->ObjectManager()->AddNode(node.Get());
    }
    // A grey ground of 10 x 10 around the origin, its top at z = 0.
    void AddGround() { AddBox({-5.0f, -5.0f, -0.2f}, {5.0f, 5.0f, 0.0f}, {0.5f, 0.5f, 0.5f}); }
    // A white unit box on the grey ground, seen from above its sunlit side.
    void WhiteBoxOnTheGround()
    {
        AddGround();
        AddBox({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f}, {0.9f, 0.9f, 0.9f});
        LookAt({3.5f, -6.0f, 3.5f}, {0.0f, 0.0f, 0.5f});
    }

    void LookAt(const vec3<float>& eye, const vec3<float>& at)
    {
        const vec3<float> d{at.x - eye.x, at.y - eye.y, at.z - eye.z};
        const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        view = ADevMatrix::ComputeViewMatrix(eye, {d.x / l, d.y / l, d.z / l}, {0.0f, 0.0f, 1.0f});
        projection =
            ADevMatrix::ComputeFOVProjection(0.9f, float(kWidth) / float(kHeight), 0.5f, 60.0f, true);
        scene->Camera()->ViewMatrix(new Objects::SharedMatrix(view));
        scene->Camera()->ProjectionMatrix(new Objects::SharedMatrix(projection));
    }
    // The pixel a world point lands on (rows top first).
    void Pixel(const vec3<float>& p, int& x, int& y) const
    {
        const ADevMatrix vp = ADevMatrix::Multiply(view, projection);
        const float* m = vp.Data();
        float clip[4];
        for (int j = 0; j < 4; ++j)
            clip[j] = p.x * m[j] + p.y * m[4 + j] + p.z * m[8 + j] + m[12 + j];
        x = int((clip[0] / clip[3] * 0.5f + 0.5f) * kWidth);
        y = int((0.5f - clip[1] / clip[3] * 0.5f) * kHeight);
    }
    // The host's image after the frame.
    Image Final() const
    {
        Image image;
        EXPECT_TRUE(image.Read(*sDevice, final.Get()));
        return image;
    }
    vec3<float> At(const Image& image, const vec3<float>& p) const
    {
        int x, y;
        Pixel(p, x, y);
        return image.At(x, y);
    }
    vec3<float> HdrAt(const vec3<float>& p) const
    {
        int x, y;
        Pixel(p, x, y);
        return gHdr.At(x, y);
    }

    // Renders the scene once; false when the renderer refused or failed.
    bool Render(int quality, bool voxelConeTracing, std::string* note = nullptr, bool smaa = true)
    {
        scene->ObjectManager()->SyncChanges();
        AutoPtr<GIRenderer> renderer = new GIRenderer(sDevice);
        if (!renderer->Initialize())
        {
            if (note)
                *note = "Initialize refused";
            return false;
        }
        GIParameters p;
        p.finalTarget = final.Get();
        p.depthStencilTarget = depth.Get();
        p.quality = quality;
        p.enableVoxelConeTracing = voxelConeTracing;
        p.enableSSAO = false;
        p.enableSMAA = smaa;
        // A fixed exposure, so that frames compare.
        p.automaticExposure = false;
        p.exposureValue = exposureValue;
        renderer->SetParameters(p);
        sDevice->BeginFrame(nullptr);
        sDevice->BeginDraw();
        // The host's targets are bound, with a viewport and scissor over them.
        Devices::ATarget* colour[1] = {final.Get()};
        sDevice->BindTargets(1, colour, depth.Get());
        sDevice->Viewport(nullptr);
        sDevice->Scissor(nullptr);
        renderer->RenderScene(scene.get());
        sDevice->EndDraw(false);
        sDevice->EndFrame();
        return true;
    }

    AutoPtr<Devices::ATarget> final;
    AutoPtr<Devices::ATarget> depth;
    std::unique_ptr<VyxScene> scene;
    ADevMatrix view;
    ADevMatrix projection;
    float exposureValue = 14.0f;
};

TEST_F(GIRendererGLTest, TheLibraryIsFoundThroughTheFileHandlerWithItsEffectFolder)
{
    FragmentManager library(eOperationLoad, nullptr);
    ASSERT_TRUE(library.IsOpen()) << "no VyxFragmentsLibrary.vyxf where the file handler looks";
    for (const char16_t* name :
         {u"VE_PreDepth_Fragment", u"VE_WeightedAverageFragment", u"VE_VoxelConeTracing_Voxelization_Pass",
          u"VE_SharpShadowMap", u"VE_SoftShadows_Map", u"shadowerPCF4", u"shadowerCSM4",
          u"shadowerExpVar4WrapDepth", u"VE_ShaderFileContainer"})
    {
        AutoPtr<Devices::AFragment> fragment = library.LoadFragment(Objects::Intern(name));
        ASSERT_NE(fragment.Get(), nullptr) << "missing " << OS::Utf16ToUtf8(name);
        EXPECT_NE(fragment->GetInterface(ScriptFragment::InterfaceID()), nullptr);
    }
    Objects::UString* effects = FragmentManager::ShaderFilePath();
    ASSERT_NE(effects, nullptr);
}

// A white box on a grey ground under the default sun (from +x, +y, high),
// seen from the -y side: the +x face and the top face the sun, the -y face
// does not; the box's shadow lies on the ground towards -x, -y.
class GIRendererGLShadowTest : public GIRendererGLTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(GIRendererGLShadowTest, SunlitFacesOutshineTheFarFaceAndTheShadowFallsAwayFromTheSun)
{
    RegisterPostStandIns();
    AddGround();
    AddBox({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f}, {0.9f, 0.9f, 0.9f});
    LookAt({3.5f, -6.0f, 3.5f}, {0.0f, 0.0f, 0.5f});
    std::string note;
    ASSERT_TRUE(Render(GetParam(), false, &note)) << note;
    ASSERT_FALSE(gHdr.Empty()) << "tone mapping never ran";

    const float top = Luminance(HdrAt({0.0f, 0.0f, 1.0f}));
    const float sunSide = Luminance(HdrAt({0.5f, 0.0f, 0.5f}));
    const float farSide = Luminance(HdrAt({0.0f, -0.5f, 0.5f}));
    EXPECT_GT(top, 2.0f * farSide) << top << " " << farSide;
    EXPECT_GT(sunSide, 1.5f * farSide) << sunSide << " " << farSide;

    // Ground away from the sun behind the box against open ground beside it.
    const float shadowed = Luminance(HdrAt({-0.85f, -0.75f, 0.0f}));
    const float open = Luminance(HdrAt({1.4f, -1.2f, 0.0f}));
    const float sunward = Luminance(HdrAt({0.9f, 0.8f, 0.0f}));
    EXPECT_LT(shadowed, 0.5f * open) << shadowed << " " << open;
    EXPECT_GT(sunward, 0.8f * open) << "no shadow towards the sun: " << sunward << " " << open;
}

// Quality 2 draws four cascades, quality 1 a soft variance map.
INSTANTIATE_TEST_SUITE_P(Qualities, GIRendererGLShadowTest, ::testing::Values(2, 1));

// A multisampled host image is drawn multisampled and resolved before the
// post passes: its faces and shadow are lit as a single-sampled one's.
TEST_F(GIRendererGLTest, AMultisampledImageIsLitAsASingleSampledOne)
{
    RegisterPostStandIns();
    AddGround();
    AddBox({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f}, {0.9f, 0.9f, 0.9f});
    LookAt({3.5f, -6.0f, 3.5f}, {0.0f, 0.0f, 0.5f});
    const vec3<float> points[] = {
        {0.0f, 0.0f, 1.0f}, {0.0f, -0.5f, 0.5f}, {-0.85f, -0.75f, 0.0f}, {1.4f, -1.2f, 0.0f}};
    ASSERT_TRUE(Render(2, false));
    ASSERT_FALSE(gHdr.Empty());
    std::vector<float> single;
    for (const vec3<float>& p : points)
        single.push_back(Luminance(HdrAt(p)));
    final = new Devices::ATarget(sDevice, kWidth, kHeight, Objects::EFORMAT_R8G8B8A8_UNORM, 4);
    depth = new Devices::ATarget(sDevice, kWidth, kHeight, Objects::EFORMAT_D24_UNORM_S8_UINT, 4);
    gHdr = Image();
    ASSERT_TRUE(Render(2, false));
    ASSERT_FALSE(gHdr.Empty()) << "no resolved image reached tone mapping";
    for (size_t i = 0; i < single.size(); ++i)
        EXPECT_NEAR(Luminance(HdrAt(points[i])), single[i], 0.05f * single[i] + 0.05f) << "point " << i;
}

// Two tiles side by side, each drawn with the projection of its half of the
// view, give the picture the whole frame gives.
TEST_F(GIRendererGLTest, TilesPutTogetherGiveTheWholeFrame)
{
    RegisterPostStandIns();
    WhiteBoxOnTheGround();
    ASSERT_TRUE(Render(2, true));
    ASSERT_FALSE(gHdr.Empty());
    const Image whole = gHdr;

    scene->ObjectManager()->SyncChanges();
    AutoPtr<GIRenderer> renderer = new GIRenderer(sDevice);
    ASSERT_TRUE(renderer->Initialize());
    AutoPtr<Devices::ATarget> tileColour =
        new Devices::ATarget(sDevice, kWidth / 2, kHeight, Objects::EFORMAT_R8G8B8A8_UNORM);
    AutoPtr<Devices::ATarget> tileDepth =
        new Devices::ATarget(sDevice, kWidth / 2, kHeight, Objects::EFORMAT_D24_UNORM_S8_UINT);
    GIParameters p;
    p.finalTarget = tileColour.Get();
    p.depthStencilTarget = tileDepth.Get();
    p.quality = 2;
    p.enableSSAO = false;
    p.automaticExposure = false;
    renderer->SetParameters(p);
    sDevice->BeginFrame(nullptr);
    sDevice->BeginDraw();
    Devices::ATarget* colour[1] = {tileColour.Get()};
    sDevice->BindTargets(1, colour, tileDepth.Get());
    sDevice->Viewport(nullptr);
    sDevice->Scissor(nullptr);
    ASceneRenderer::TileRenderTask task{kWidth, kHeight, 2, 1, 0, 0};
    ScriptTests::Reports reports;
    gHdr = Image();
    renderer->TiledRenderBegin(scene.get(), &task);
    // The set-up draws the whole view at up to 1024 pixels a side.
    ASSERT_FALSE(gHdr.Empty());
    EXPECT_EQ(gHdr.width, 1024);
    EXPECT_GT(Luminance(gHdr.At(gHdr.width / 2, gHdr.height / 2)), 1.0f) << "the set-up drew nothing";
    Image tiles[2];
    for (int column = 0; column < 2; ++column)
    {
        // Column c covers x from c - 1 to c in the view's clip space.
        ADevMatrix shift;
        shift(0, 0) = 2.0f;
        shift(3, 0) = 1.0f - 2.0f * float(column);
        AutoPtr<Objects::SharedMatrix> tileProjection =
            new Objects::SharedMatrix(ADevMatrix::Multiply(projection, shift));
        ASceneRenderer::TileDescription tile;
        tile.column = column;
        tile.row = 0;
        tile.projection = tileProjection.Get();
        gHdr = Image();
        renderer->TiledRender(&tile);
        ASSERT_FALSE(gHdr.Empty()) << "tile " << column;
        tiles[column] = gHdr;
    }
    ASceneRenderer::TileRenderResult result;
    renderer->TiledRenderEnd(&result);
    sDevice->EndDraw(false);
    sDevice->EndFrame();
    EXPECT_TRUE(result.done);
    EXPECT_EQ(reports.errors, 0) << reports.Joined();

    for (const vec3<float>& point :
         {vec3<float>{0.0f, 0.0f, 1.0f}, vec3<float>{0.5f, 0.0f, 0.5f}, vec3<float>{0.0f, -0.5f, 0.5f},
          vec3<float>{1.4f, -1.2f, 0.0f}, vec3<float>{-1.6f, -0.8f, 0.0f}})
    {
        int x, y;
        Pixel(point, x, y);
        const int column = x < kWidth / 2 ? 0 : 1;
        const float want = Luminance(whole.At(x, y));
        const float got = Luminance(tiles[column].At(x - column * (kWidth / 2), y));
        EXPECT_NEAR(got, want, 0.1f * want + 0.2f) << "at (" << x << ", " << y << ")";
    }
}

TEST_F(GIRendererGLTest, TheConeTracedBounceReddensTheGroundBesideARedBox)
{
    RegisterPostStandIns();
    AddGround();
    AddBox({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f}, {0.9f, 0.05f, 0.05f});
    LookAt({3.5f, -6.0f, 3.5f}, {0.0f, 0.0f, 0.5f});
    // Ground beside the box's sunlit +x face.
    const vec3<float> beside{0.75f, 0.0f, 0.0f};
    ASSERT_TRUE(Render(2, false));
    ASSERT_FALSE(gHdr.Empty());
    const vec3<float> off = HdrAt(beside);
    gHdr = Image();
    ASSERT_TRUE(Render(2, true));
    ASSERT_FALSE(gHdr.Empty());
    const vec3<float> on = HdrAt(beside);
    const float redOff = off.x / std::max(off.y, 1e-6f);
    const float redOn = on.x / std::max(on.y, 1e-6f);
    EXPECT_GT(redOn, redOff * 1.05f) << "off (" << off.x << ", " << off.y << ", " << off.z << ") on (" << on.x
                                     << ", " << on.y << ", " << on.z << ")";
}
} // namespace GIRendererGLTests

namespace GIRendererGLTests
{
// The whole library: sky, tone mapping, bloom and edge blending too.
TEST_F(GIRendererGLTest, ThroughTheWholeLibraryTheBounceStillReddensTheGround)
{
    AddGround();
    AddBox({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f}, {0.9f, 0.05f, 0.05f});
    LookAt({3.5f, -6.0f, 3.5f}, {0.0f, 0.0f, 0.5f});
    const vec3<float> beside{0.75f, 0.0f, 0.0f};
    // Three stops darker than the default, so that the sunlit ground is not white.
    exposureValue = 17.0f;
    ASSERT_TRUE(Render(2, false));
    const vec3<float> off = At(Final(), beside);
    ASSERT_TRUE(Render(2, true));
    const vec3<float> on = At(Final(), beside);
    EXPECT_GT(on.x / std::max(on.y, 1e-6f), off.x / std::max(off.y, 1e-6f) * 1.03f)
        << "off (" << off.x << ", " << off.y << ", " << off.z << ") on (" << on.x << ", " << on.y << ", "
        << on.z << ")";
}

// The bounce on the box's flat far face changes smoothly with height: the
// cones step through the voxels one voxel at a time, so none of them meets
// the ground's thin layer at one height and misses it at the next.
TEST_F(GIRendererGLTest, TheBounceOnAFlatWallHasNoBands)
{
    RegisterPostStandIns();
    WhiteBoxOnTheGround();
    ASSERT_TRUE(Render(2, true));
    ASSERT_FALSE(gHdr.Empty());
    std::vector<float> wall;
    for (float z = 0.2f; z <= 0.81f; z += 0.05f)
        wall.push_back(Luminance(HdrAt({0.0f, -0.5f, z})));
    const auto [lo, hi] = std::minmax_element(wall.begin(), wall.end());
    EXPECT_GT(*lo, 0.0f);
    EXPECT_LT(*hi, 1.3f * *lo) << "from " << *lo << " to " << *hi;
}

TEST_F(GIRendererGLTest, AFrameOfAWhiteBoxOnAGreyGroundUnderTheDefaultSun)
{
    AddGround();
    AddBox({-0.5f, -0.5f, 0.0f}, {0.5f, 0.5f, 1.0f}, {0.9f, 0.9f, 0.9f});
    LookAt({3.5f, -6.0f, 3.5f}, {0.0f, 0.0f, 0.5f});
    // Three stops darker than the default, so that the sunlit top is not
    // clipped to white: faces are compared as they are shown.
    exposureValue = 17.0f;
    std::string note;
    ASSERT_TRUE(Render(2, true, &note, false)) << note;
    const Image plain = Final();
    const float top = Luminance(At(plain, {0.0f, 0.0f, 1.0f}));
    const float sunSide = Luminance(At(plain, {0.5f, 0.0f, 0.5f}));
    const float farSide = Luminance(At(plain, {0.0f, -0.5f, 0.5f}));
    EXPECT_GT(top, farSide * 1.2f) << top << " " << farSide;
    EXPECT_GT(sunSide, farSide * 1.1f) << sunSide << " " << farSide;
    const float shadowed = Luminance(At(plain, {-0.85f, -0.75f, 0.0f}));
    const float open = Luminance(At(plain, {1.4f, -1.2f, 0.0f}));
    EXPECT_LT(shadowed, open * 0.85f) << shadowed << " " << open;

    // Edge blending changes pixels at the box's outline only.
    ASSERT_TRUE(Render(2, true, &note, true)) << note;
    const Image blended = Final();
    auto luma = [](const Image& image, int x, int y)
    {
        const float* t = &image.texels[(size_t(y) * image.width + x) * 4];
        return 0.2126f * t[0] + 0.7152f * t[1] + 0.0722f * t[2];
    };
    int changed = 0, atEdges = 0;
    for (int y = 1; y + 1 < kHeight; ++y)
        for (int x = 1; x + 1 < kWidth; ++x)
        {
            if (std::abs(luma(blended, x, y) - luma(plain, x, y)) <= 2.5f / 255.0f)
                continue;
            ++changed;
            float step = 0.0f;
            for (const auto& [dx, dy] :
                 {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}})
                step = std::max(step, std::abs(luma(plain, x + dx, y + dy) - luma(plain, x, y)));
            atEdges += step > 0.05f;
        }
    EXPECT_GE(changed, 5) << "no edge was blended";
    EXPECT_GE(atEdges * 10, changed * 9) << atEdges << " of " << changed << " changed pixels lie at edges";
}

// Towards the sun's azimuth the sky is brighter than away from it.
TEST_F(GIRendererGLTest, TheSkyBrightensTowardsTheSun)
{
    AddGround();
    auto skyLuminance = [this](float azimuth)
    {
        const vec3<float> eye{0.0f, 0.0f, 1.0f};
        LookAt(eye, {eye.x + std::cos(azimuth), eye.y + std::sin(azimuth), eye.z + 0.45f});
        std::string note;
        EXPECT_TRUE(Render(2, false, &note)) << note;
        const Image image = Final();
        float sum = 0.0f;
        for (int y = 0; y < kHeight / 4; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const float* t = &image.texels[(size_t(y) * kWidth + x) * 4];
                sum += 0.2126f * t[0] + 0.7152f * t[1] + 0.0722f * t[2];
            }
        return sum / float(kWidth * (kHeight / 4));
    };
    // The default sun stands towards (0.3, 0.229) on the ground plane.
    const float sunAzimuth = std::atan2(0.229271f, 0.3f);
    const float towards = skyLuminance(sunAzimuth);
    const float away = skyLuminance(sunAzimuth + 3.14159265f);
    EXPECT_GT(towards, away * 1.1f) << towards << " " << away;
    EXPECT_GT(away, 0.02f) << "no sky drawn";
}
} // namespace GIRendererGLTests
