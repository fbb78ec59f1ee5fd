#include "utilities/tiling/FragmentTileRender.h"

#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/ImageHandler.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/math/ADevMatrix.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "tests/platform/devices/DeviceTestSupport.h"
#include "platform/objects/IMemoryAllocator.h"
#include "platform/objects/model/ObjModel.h"
#include "utilities/margins/effects/VE_ExposureMarginFragment.h"
#include "utilities/margins/effects/VE_GaussianBlurPassMarginFragment.h"

#include <cmath>
#include <memory>
#include <vector>

using namespace Vyx;
using namespace Vyx::Graphics;
using Devices::AParameter;
using Objects::AutoPtr;
using Objects::Intern;
using Utilities::FragmentTileRender;

namespace
{
// The colour of an image pixel: its position, coded into B, G and R.
uint32_t Expected(int x, int y)
{
    return 0xff000000u | (static_cast<uint32_t>((x >> 8) * 16 + (y >> 8)) << 16) |
           (static_cast<uint32_t>(y & 255) << 8) | static_cast<uint32_t>(x & 255);
}

// A pass that reads its neighbours: it writes every pixel of its target with
// the code of that pixel's place in the whole image (of `image` pixels),
// found from the tile offset, and checks the scale against "maxTileSize"
// while the tile is smaller than the image; except within `Reach`
// pixels of the target's edge, where a blur would miss its neighbours: those
// pixels are left 0. A tiled render without a border of `Reach` shows them.
class PositionPass : public Devices::AProcFragment
{
public:
    static constexpr int Reach = 5;

    PositionPass()
    {
        Name(Intern(u"PositionPass"));
        for (auto [name, type] :
             {std::pair{u"final", AParameter::eTarget}, std::pair{u"camera", AParameter::eCamera},
              std::pair{u"cameraFull", AParameter::eCamera}, std::pair{u"maxTileSize", AParameter::eFloat2}})
        {
            AutoPtr<Devices::InParameter> in = new Devices::InParameter(this, Intern(name), type);
            Inputs().Add(in.Get());
        }
        AutoPtr<Devices::OutParameter> out =
            new Devices::OutParameter(this, Intern(u"done"), AParameter::eBool);
        Outputs().Add(out.Get());
    }
    Objects::IClone* Clone() override { return new PositionPass(*this); }

    bool Run(void* context) override
    {
        auto* interpreter = static_cast<ScriptInterpreter*>(context);
        Devices::ATarget* target = EffectiveInput(Intern(u"final"))->AsTarget();
        if (!interpreter || !target)
            return false;
        const Devices::ADrawContext& dc = *interpreter->DrawContext();
        const vec2<float> tile = EffectiveInput(Intern(u"maxTileSize"))->AsFloat2();
        scales.push_back(dc.TileScale());
        offsets.push_back(dc.TileOffset());
        fullCameraBound = EffectiveInput(Intern(u"cameraFull"))->AsCamera() != nullptr;
        const float imageW = static_cast<float>(image.x), imageH = static_cast<float>(image.y);
        if (tile.x < imageW && std::fabs(tile.x / dc.TileScale().x - imageW) > 0.01f)
            return false;
        const int left = static_cast<int>(std::lround(dc.TileOffset().x * imageW));
        const int top = static_cast<int>(std::lround(dc.TileOffset().y * imageH));
        const int w = target->Width(), h = target->Height();
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0u);
        for (int y = Reach; y < h - Reach; ++y)
            for (int x = Reach; x < w - Reach; ++x)
                pixels[static_cast<size_t>(y) * w + x] = Expected(left + x, top + y);
        return interpreter->VirtualDevice()->WritePixels(target, pixels.data(), static_cast<size_t>(w) * 4);
    }

    vec2<int> image{0, 0};
    std::vector<vec2<float>> scales, offsets;
    bool fullCameraBound = false;
};

class FragmentTileRenderGLTest : public DeviceTests::GLDeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTests::GLDeviceTest::SetUp();
        mContext = new Devices::ADrawContext(&Device());
        mInterpreter =
            std::make_unique<ScriptInterpreter>(mContext.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
        mCamera = new Devices::ARenderCamera(
            new Objects::SharedMatrix(Objects::ADevMatrix::LookAtMatrix({0, 0, -5}, {0, 0, 0}, {0, 1, 0})),
            new Objects::SharedMatrix(
                Objects::ADevMatrix::ComputeFOVProjection(0.9f, 1.5f, 0.5f, 20.0f, true)));
    }
    void TearDown() override
    {
        mInterpreter.reset();
        mContext = nullptr;
    }

    // The position pass in a graph, with a "TileMargin" output of (x, y) when asked.
    AutoPtr<Devices::FragmentGraph> Graph(PositionPass*& pass, vec2<int> image, bool withMargin, float x,
                                          float y)
    {
        pass = new PositionPass();
        pass->image = image;
        AutoPtr<Devices::FragmentGraph> graph = new Devices::FragmentGraph();
        EXPECT_TRUE(graph->AddGraph(static_cast<Devices::OutParameter*>(
                                        pass->Output(0)->GetInterface(Devices::OutParameter::InterfaceID())),
                                    false));
        if (withMargin)
        {
            auto* margin = new Utilities::VE_ExposureMarginFragment();
            margin->Input(0)->AsFloat2(x, y);
            EXPECT_TRUE(graph->AddGraph(static_cast<Devices::OutParameter*>(margin->Output(0)->GetInterface(
                                            Devices::OutParameter::InterfaceID())),
                                        false));
        }
        return graph;
    }

    // Pixels of the image whose colour is not the code of their place.
    static int Wrong(Devices::IImage& image)
    {
        int wrong = 0;
        const auto* p = reinterpret_cast<const uint32_t*>(image.Pixels());
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                wrong += p[static_cast<size_t>(y) * image.Width() + x] != Expected(x, y);
        return wrong;
    }

    AutoPtr<Devices::ADrawContext> mContext;
    std::unique_ptr<ScriptInterpreter> mInterpreter;
    AutoPtr<Devices::ARenderCamera> mCamera;
};
} // namespace

// Four tiles or more: with the graph's margin the image is whole, each tile
// placed by its scale and offset; without it the tile borders show.
TEST_F(FragmentTileRenderGLTest, TilesWithTheGraphsMarginAssembleOneSeamlessImage)
{
    const vec2<int> size{1300, 1100};
    PositionPass* pass = nullptr;
    // The vertical margin is the larger: (3.5, 7.8) gives 7.
    AutoPtr<Devices::FragmentGraph> graph = Graph(pass, size, true, 3.5f, 7.8f);
    FragmentTileRender renderer(Device());
    ASSERT_TRUE(renderer.Initialize(*mCamera, size, graph.Get(), mInterpreter.get()));
    EXPECT_EQ(renderer.TileMargin(), 7);
    const vec2<int> tile = renderer.TileSize();
    ASSERT_LT(tile.x, size.x);
    ASSERT_LT(tile.y, size.y);
    EXPECT_EQ(renderer.GetFinalImage(), nullptr) << "no image before the run";
    ASSERT_TRUE(renderer.Run(nullptr));
    ASSERT_NE(renderer.GetFinalImage(), nullptr);
    ASSERT_GE(pass->offsets.size(), 4u);
    EXPECT_TRUE(pass->fullCameraBound);
    EXPECT_FLOAT_EQ(pass->scales[0].x, static_cast<float>(tile.x) / size.x);
    EXPECT_FLOAT_EQ(pass->offsets[0].x, -7.0f / size.x);
    EXPECT_FLOAT_EQ(pass->offsets[0].y, -7.0f / size.y);
    EXPECT_FLOAT_EQ(pass->offsets[1].x, (tile.x - 7.0f) / size.x);
    EXPECT_EQ(Wrong(*renderer.GetFinalImage()), 0);

    // A second run draws nothing.
    const size_t drawn = pass->offsets.size();
    EXPECT_TRUE(renderer.Run(nullptr));
    EXPECT_EQ(pass->offsets.size(), drawn);

    // The same pass with margin 0: the tile borders show as seams.
    PositionPass* bare = nullptr;
    AutoPtr<Devices::FragmentGraph> seamed = Graph(bare, size, false, 0, 0);
    FragmentTileRender plain(Device());
    ASSERT_TRUE(plain.Initialize(*mCamera, size, seamed.Get(), mInterpreter.get()));
    EXPECT_EQ(plain.TileMargin(), 0);
    ASSERT_TRUE(plain.Run(nullptr));
    const int wrong = Wrong(*plain.GetFinalImage());
    EXPECT_GT(wrong, 2 * PositionPass::Reach * (size.x + size.y)) << "seams along every tile edge";
}

// A new Initialize starts a new frame; a failed one keeps the previous state
// whole; a moved-from renderer refuses to work.
TEST_F(FragmentTileRenderGLTest, ReinitializingStartsAFrameAndAFailureKeepsThePreviousOne)
{
    const vec2<int> size{200, 100};
    PositionPass* pass = nullptr;
    AutoPtr<Devices::FragmentGraph> graph = Graph(pass, size, true, 6, 2);
    FragmentTileRender renderer(Device());
    ASSERT_TRUE(renderer.Initialize(*mCamera, size, graph.Get(), mInterpreter.get()));
    EXPECT_FLOAT_EQ(graph->Input(Intern(u"maxTileSize"))->AsFloat2().x, 200.0f);
    EXPECT_FLOAT_EQ(graph->Input(Intern(u"maxTileSize"))->AsFloat2().y, 100.0f);
    ASSERT_TRUE(renderer.Run(nullptr));
    EXPECT_EQ(pass->offsets.size(), 1u);
    EXPECT_EQ(Wrong(*renderer.GetFinalImage()), 0);

    // Initialize again: the next Run draws again.
    ASSERT_TRUE(renderer.Initialize(*mCamera, size, graph.Get(), mInterpreter.get()));
    EXPECT_EQ(renderer.GetFinalImage(), nullptr);
    ASSERT_TRUE(renderer.Run(nullptr));
    EXPECT_EQ(pass->offsets.size(), 2u);

    // A failing Initialize (an empty image size) answers false and keeps the margin and frame.
    ASSERT_TRUE(renderer.Initialize(*mCamera, size, graph.Get(), mInterpreter.get()));
    PositionPass* other = nullptr;
    AutoPtr<Devices::FragmentGraph> wide = Graph(other, size, true, 30, 30);
    DeviceTests::ReportCapture reports;
    EXPECT_FALSE(renderer.Initialize(*mCamera, vec2<int>{0, 100}, wide.Get(), mInterpreter.get()));
    EXPECT_FALSE(renderer.Initialize(*mCamera, size, nullptr, mInterpreter.get()));
    EXPECT_FALSE(renderer.Initialize(*mCamera, size, wide.Get(), nullptr));
    EXPECT_EQ(reports.reports.size(), 3u);
    EXPECT_TRUE(renderer.IsInitialized());
    EXPECT_EQ(renderer.TileMargin(), 6);
    ASSERT_TRUE(renderer.Run(nullptr));
    EXPECT_EQ(pass->offsets.size(), 3u) << "the previous graph drew";
    EXPECT_TRUE(other->offsets.empty());
    EXPECT_EQ(Wrong(*renderer.GetFinalImage()), 0);

    // A plain fragment renders with margin 0.
    AutoPtr<PositionPass> lone = new PositionPass();
    ASSERT_TRUE(renderer.Initialize(*mCamera, size, lone.Get(), mInterpreter.get()));
    EXPECT_EQ(renderer.TileMargin(), 0);

    FragmentTileRender moved(std::move(renderer));
    EXPECT_TRUE(moved.IsInitialized());
    EXPECT_FALSE(renderer.Run(nullptr));
    EXPECT_FALSE(renderer.Initialize(*mCamera, size, graph.Get(), mInterpreter.get()));
}

// While it lives, the default allocator refuses the blocks of targets (the
// size of an ATarget) and serves every other block.
class RefuseTargets final : public Objects::IMemoryAllocator
{
public:
    RefuseTargets() : mPrevious(Objects::ObjModel::mDefaultAllocator) { Objects::ObjModel::mDefaultAllocator = this; }
    ~RefuseTargets() override { Objects::ObjModel::mDefaultAllocator = mPrevious; }
    void* Allocate(size_t size) override
    {
        if (size == sizeof(Devices::ATarget))
        {
            ++refused;
            return nullptr;
        }
        return mPrevious->Allocate(size);
    }
    void Free(void* block) override { mPrevious->Free(block); }
    int refused = 0;

private:
    Objects::IMemoryAllocator* mPrevious;
};

// A tile without a colour target (the allocator refuses it) stops the run
// with a warning; the renderer refuses to run until it is initialized again.
TEST_F(FragmentTileRenderGLTest, ATileWithoutATargetStopsTheRunUntilTheNextInitialize)
{
    // A size no other test's target has, so that the cache must make one.
    const vec2<int> size{173, 91};
    PositionPass* pass = nullptr;
    AutoPtr<Devices::FragmentGraph> graph = Graph(pass, size, true, 6, 6);
    FragmentTileRender renderer(Device());
    ASSERT_TRUE(renderer.Initialize(*mCamera, size, graph.Get(), mInterpreter.get()));
    {
        DeviceTests::ReportCapture reports;
        {
            RefuseTargets refuse;
            EXPECT_FALSE(renderer.Run(nullptr));
            EXPECT_GT(refuse.refused, 0);
        }
        ASSERT_EQ(reports.reports.size(), 1u) << reports.Joined();
        EXPECT_TRUE(reports.reports[0].isWarning);
        EXPECT_EQ(reports.reports[0].message, u"invalid tile context");
        EXPECT_FALSE(renderer.IsInitialized());
        EXPECT_FALSE(renderer.Run(nullptr)) << "the allocator serves again, but the frame is broken";
        EXPECT_EQ(reports.reports.size(), 1u);
    }
    EXPECT_TRUE(pass->offsets.empty());

    ASSERT_TRUE(renderer.Initialize(*mCamera, size, graph.Get(), mInterpreter.get()));
    ASSERT_TRUE(renderer.Run(nullptr));
    EXPECT_EQ(pass->offsets.size(), 1u);
    EXPECT_EQ(Wrong(*renderer.GetFinalImage()), 0);
}

namespace
{
// A 7 x 7 box blur in our effect format: each pixel averages the texels
// within 3 of it (clamped at the texture's edge).
const char kBlurEffect[] = R"(@effect TileTestBlur
@parameter texture gTex

@common
uniform mat4 WorldViewProjection;
uniform sampler2D gTex;

@technique Main
@pass P0
@vertex
layout(location = 0) in vec3 POSITION;
layout(location = 6) in vec2 TEXCOORD0;
out vec2 vTexCoord;
void main()
{
    gl_Position = WorldViewProjection * vec4(POSITION, 1.0);
    vTexCoord = TEXCOORD0;
}
@fragment
in vec2 vTexCoord;
layout(location = 0) out vec4 FragColor;
void main()
{
    ivec2 size = textureSize(gTex, 0);
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 sum = vec4(0.0);
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            sum += texelFetch(gTex, clamp(p + ivec2(dx, dy), ivec2(0), size - ivec2(1)), 0);
    FragColor = sum / 49.0;
}
)";

// Draws a scene (squares of 16 pixels in four colours, placed in the whole
// image by the tile offset) into a target of its own and blurs it into
// "final": a pass that reads its neighbours.
class BlurPass : public Devices::AProcFragment
{
public:
    BlurPass()
    {
        Name(Intern(u"BlurPass"));
        for (auto [name, type] :
             {std::pair{u"final", AParameter::eTarget}, std::pair{u"camera", AParameter::eCamera}})
        {
            AutoPtr<Devices::InParameter> in = new Devices::InParameter(this, Intern(name), type);
            Inputs().Add(in.Get());
        }
        AutoPtr<Devices::OutParameter> out =
            new Devices::OutParameter(this, Intern(u"done"), AParameter::eBool);
        Outputs().Add(out.Get());
    }
    Objects::IClone* Clone() override { return new BlurPass(*this); }

    bool Run(void* context) override
    {
        auto* interpreter = static_cast<ScriptInterpreter*>(context);
        Devices::ATarget* final = EffectiveInput(Intern(u"final"))->AsTarget();
        if (!interpreter || !final)
            return false;
        Devices::AVirtualDevice& device = *interpreter->VirtualDevice();
        Devices::ADrawContext& dc = *interpreter->DrawContext();
        const int left = static_cast<int>(std::lround(dc.TileOffset().x * image.x));
        const int top = static_cast<int>(std::lround(dc.TileOffset().y * image.y));
        const int w = final->Width(), h = final->Height();
        std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
        const uint32_t colours[4] = {0xff2040e0u, 0xffe0c020u, 0xff30b060u, 0xff101010u};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const int gx = (left + x + 4096) / 16, gy = (top + y + 4096) / 16;
                pixels[static_cast<size_t>(y) * w + x] = colours[(gx + 3 * gy) % 4];
            }
        Devices::ATarget* scene = device.Caches().Targets().AcquireTarget(w, h, final->Format());
        if (!scene || !device.WritePixels(scene, pixels.data(), static_cast<size_t>(w) * 4))
            return false;
        Devices::ARenderEffect* blur = Devices::AcquireEffect(&device, kBlurEffect, sizeof kBlurEffect - 1,
                                                              Intern(u"TileTestBlur"), nullptr, 0);
        if (!blur)
            return false;
        AutoPtr<Devices::EffectInstance> instance = blur->NewInstance();
        AutoPtr<Devices::TextureInstance> texture = Objects::MakeShared<Devices::TextureInstance>(scene);
        instance->Parameter(Intern(u"gTex"))->AsCountedObject(texture.Get());
        device.BindTargets(1, &final, nullptr);
        device.Viewport(nullptr);
        Devices::Sys::mDrawManager->DrawScreenQuad(dc, instance.Get());
        device.BindTargets(0, nullptr, nullptr);
        texture->TheTexture(nullptr);
        scene->Release();
        return true;
    }

    vec2<int> image{0, 0};
};

// The blur graph, with a Gaussian-blur-pass margin of radius 3 feeding the
// graph's "TileMargin" when asked.
AutoPtr<Devices::FragmentGraph> BlurGraph(vec2<int> image, bool withMargin)
{
    auto* pass = new BlurPass();
    pass->image = image;
    AutoPtr<Devices::FragmentGraph> graph = new Devices::FragmentGraph();
    auto out = [](Devices::AFragment* f)
    {
        return static_cast<Devices::OutParameter*>(
            f->Output(0)->GetInterface(Devices::OutParameter::InterfaceID()));
    };
    EXPECT_TRUE(graph->AddGraph(out(pass), false));
    if (withMargin)
    {
        auto* margin = new Utilities::VE_GaussianBlurPassMarginFragment();
        margin->Input(Intern(u"gaussBlurRadius"))->AsInt(3);
        EXPECT_TRUE(graph->AddGraph(out(margin), false));
    }
    return graph;
}

// Pixels, inside a frame of `frame` along the image's edges, whose colour
// differs from the reference by more than one step in a channel.
int Differ(const Devices::IImage& a, const Devices::IImage& b, int frame)
{
    int differ = 0;
    for (int y = frame; y < a.Height() - frame; ++y)
        for (int x = frame; x < a.Width() - frame; ++x)
        {
            const uint8_t* p = a.Pixels() + (static_cast<size_t>(y) * a.Width() + x) * 4;
            const uint8_t* q = b.Pixels() + (static_cast<size_t>(y) * b.Width() + x) * 4;
            bool same = true;
            for (int c = 0; c < 4; ++c)
                same &= std::abs(int(p[c]) - int(q[c])) <= 1;
            differ += !same;
        }
    return differ;
}
} // namespace

// The blur graph rendered in four tiles or more equals one render of the
// whole image; with its margin forced to 0, the tile edges show as seams.
TEST_F(FragmentTileRenderGLTest, TiledBlurMatchesOneRenderAndWithoutMarginShowsSeams)
{
    const vec2<int> size{1300, 1100};
    // One render of the whole image: a single target, offset 0.
    AutoPtr<Devices::FragmentGraph> whole = BlurGraph(size, true);
    Devices::ATarget* full =
        Device().Caches().Targets().AcquireTarget(size.x, size.y, Objects::EFORMAT_B8G8R8A8_UNORM);
    ASSERT_NE(full, nullptr);
    mContext->TileOffset(vec2<float>{0, 0});
    mContext->TileScale(vec2<float>{1, 1});
    mInterpreter->SetupRender(whole.Get(), mCamera.Get(), nullptr, full);
    ASSERT_TRUE(mInterpreter->RenderFrame(whole.Get()));
    AutoPtr<Devices::IImage> reference = Devices::Sys::ImageHandler()->ReadTargetImage(Device(), full);
    full->Release();
    ASSERT_TRUE(reference);

    AutoPtr<Devices::FragmentGraph> graph = BlurGraph(size, true);
    FragmentTileRender renderer(Device());
    ASSERT_TRUE(renderer.Initialize(*mCamera, size, graph.Get(), mInterpreter.get()));
    EXPECT_EQ(renderer.TileMargin(), 3);
    ASSERT_LT(renderer.TileSize().x, size.x);
    ASSERT_LT(renderer.TileSize().y, size.y);
    ASSERT_TRUE(renderer.Run(nullptr));
    // The image's own edge is blurred against clamped texels in one render and
    // against the tile's outer border when tiled: it is left out.
    const int interior = (size.x - 6) * (size.y - 6);
    EXPECT_LE(Differ(*renderer.GetFinalImage(), *reference, 3), interior / 1000);

    AutoPtr<Devices::FragmentGraph> bare = BlurGraph(size, false);
    FragmentTileRender seamed(Device());
    ASSERT_TRUE(seamed.Initialize(*mCamera, size, bare.Get(), mInterpreter.get()));
    EXPECT_EQ(seamed.TileMargin(), 0);
    ASSERT_TRUE(seamed.Run(nullptr));
    EXPECT_GT(Differ(*seamed.GetFinalImage(), *reference, 3), size.x + size.y)
        << "seams along the tile edges";
}
