#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/math/SharedMatrix.h"
#include "script/standard/StdScriptFragments.h"
#include "tests/script/ScriptRenderTestSupport.h"

namespace ScriptTests
{
namespace
{
using DeviceTests::IsColour;
using DeviceTests::Pixel;

struct Rgba
{
    int r, g, b, a;
};

// The standard post-process and scene passes run on the OpenGL device, each
// on input images of known texels; their outputs are read back.
class StdPassesGLTest : public ScriptGLTest
{
protected:
    static void SetUpTestSuite()
    {
        ScriptGLTest::SetUpTestSuite();
        CreateStdScriptFragments();
    }
    void SetUp() override
    {
        DeviceTests::GLDeviceTest::SetUp();
        mContext = new Devices::ADrawContext(&Device());
        mInterpreter =
            std::make_unique<ScriptInterpreter>(mContext.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    }
    void TearDown() override
    {
        if (mRunning)
            mInterpreter->EndFrame();
        mInterpreter->ReleaseAll();
        mInterpreter.reset();
        mFragment = nullptr;
        mContext = nullptr;
        mScene.reset();
        for (Devices::ATarget* t : mImages)
            t->Release();
        DeviceTests::GLDeviceTest::TearDown();
    }

    // A w x h image target whose texel (x, y) (row 0 at the top) is colour(x, y).
    Devices::ATarget* Image(int w, int h, const std::function<Rgba(int, int)>& colour)
    {
        Devices::ATarget* t =
            Device().Caches().Targets().AcquireTarget(w, h, Objects::EFORMAT_R8G8B8A8_UNORM);
        EXPECT_NE(t, nullptr);
        if (!t)
            return nullptr;
        std::vector<uint8_t> bytes(size_t(w) * size_t(h) * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const Rgba c = colour(x, y);
                uint8_t* p = &bytes[(size_t(y) * size_t(w) + size_t(x)) * 4];
                p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = uint8_t(c.a);
            }
        EXPECT_TRUE(Device().WritePixels(t, bytes.data(), size_t(w) * 4));
        mImages.push_back(t);
        return t;
    }
    Devices::ATarget* Solid(int r, int g, int b, int a = 255)
    {
        return Image(64, 64, [=](int, int) { return Rgba{r, g, b, a}; });
    }

    // A copy of the standard fragment `name`, its target inputs set, run in a
    // frame of its own; its output target (read it before the test ends).
    Devices::ATarget* Run(const wchar* name,
                          std::initializer_list<std::pair<const wchar*, Devices::ATarget*>> inputs,
                          Objects::IWorld* world = nullptr, Devices::IRenderCamera* camera = nullptr)
    {
        mFragment =
            dynamic_cast<ScriptFragment*>(Objects::ObjModel::Factory()->Create(Objects::Intern(name)));
        EXPECT_NE(mFragment.Get(), nullptr) << Utf8(name);
        if (!mFragment)
            return nullptr;
        for (const auto& in : inputs)
        {
            Devices::AParameter* p = mFragment->Input(Objects::Intern(in.first));
            EXPECT_NE(p, nullptr) << Utf8(in.first);
            if (p)
                p->AsTarget(in.second);
        }
        return RunFragment(world, camera);
    }
    Devices::ATarget* RunFragment(Objects::IWorld* world = nullptr, Devices::IRenderCamera* camera = nullptr)
    {
        mInterpreter->SetupRender(mFragment.Get(), camera, world, nullptr);
        mInterpreter->BeginFrame();
        mRunning = true;
        EXPECT_TRUE(mFragment->Render(mInterpreter.get()))
            << Utf8(mInterpreter->LastError().Message()) << " at "
            << Utf8(mInterpreter->LastError().Location()) << "\n"
            << mReports.Joined();
        Devices::ATarget* out = mFragment->Output(0)->AsTarget();
        EXPECT_NE(out, nullptr);
        return out;
    }
    // A copy of "TwoPassFilter" run on a 64 x 64 image of one white column
    // (x = 32), with that filter and width when a filter is given; its output.
    Devices::ATarget* FilterALine(const wchar* filter, float width)
    {
        Devices::ATarget* input = Image(64, 64,
                                        [](int x, int) {
                                            return x == 32 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
                                        });
        mFragment = dynamic_cast<ScriptFragment*>(
            Objects::ObjModel::Factory()->Create(Objects::Intern(u"TwoPassFilter")));
        EXPECT_NE(mFragment.Get(), nullptr);
        if (!mFragment)
            return nullptr;
        mFragment->Input(Objects::Intern(u"input"))->AsTarget(input);
        if (filter)
            mFragment->Input(Objects::Intern(u"filter"))->AsString(filter);
        if (filter && width > 0.0f)
            mFragment->Input(Objects::Intern(u"width"))->AsFloat(width);
        return RunFragment();
    }

    // Two triangles facing opposite ways, kept until the fragment that draws them is gone.
    Objects::IWorld* Scene()
    {
        mScene = std::make_unique<TwoTriangles>(Device());
        return mScene->world.Get();
    }

    Reports mReports;
    std::unique_ptr<TwoTriangles> mScene;
    Objects::AutoPtr<Devices::ADrawContext> mContext;
    std::unique_ptr<ScriptInterpreter> mInterpreter;
    Objects::AutoPtr<ScriptFragment> mFragment;
    std::vector<Devices::ATarget*> mImages;
    bool mRunning = false;
};
} // namespace

// Each texel of the half-size output averages the 2 x 2 input texels beneath it.
TEST_F(StdPassesGLTest, DownSampleAveragesEachTwoByTwoBlock)
{
    Devices::ATarget* input = Image(8, 8,
                                    [](int x, int y) {
                                        return Rgba{x % 2 ? 200 : 0, x < 4 ? 255 : 0, y % 2 ? 100 : 0, 255};
                                    });
    Devices::ATarget* out = Run(u"DownSample", {{u"input", input}});
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->Width(), 4);
    ASSERT_EQ(out->Height(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_TRUE(IsColour(At(x, y, out), 100, x < 2 ? 255 : 0, 50)) << x << ", " << y;
}

// The bright half survives the bright pass, the dark red one does not, and
// the two blur passes soften the edge between them symmetrically.
TEST_F(StdPassesGLTest, BloomBrightKeepsTheBrightAreasBlurred)
{
    Devices::ATarget* input = Image(64, 64,
                                    [](int x, int) {
                                        return x < 32 ? Rgba{255, 255, 255, 255} : Rgba{200, 0, 0, 255};
                                    });
    Devices::ATarget* out = Run(u"BloomBright", {{u"input", input}});
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(IsColour(At(2, 30, out), 255, 255, 255)) << "far inside the bright half";
    EXPECT_TRUE(IsColour(At(60, 30, out), 0, 0, 0)) << "the dark red is below the threshold";
    const int left = At(31, 30, out).g, right = At(32, 30, out).g;
    EXPECT_NEAR(left + right, 255, 3) << "the blur is symmetric about the edge";
    EXPECT_GT(At(26, 30, out).g, left);
    EXPECT_LT(At(26, 30, out).g, 250) << "the blur reaches six texels in";
    EXPECT_GT(right, At(37, 30, out).g);
    EXPECT_GT(At(37, 30, out).g, 0);
    EXPECT_EQ(At(31, 5, out).g, At(31, 58, out).g) << "rows of equal texels stay equal down the image";
}

// The two-pass filter takes its weights from ComputeFilterCoeffs: a one-texel
// line spreads over the filter's width, the weights adding up to one.
TEST_F(StdPassesGLTest, TwoPassFilterSpreadsALineByItsFilter)
{
    struct Case
    {
        const wchar* filter; // null: the inputs' defaults (gaussianFilter, 8)
        float width;
        int first, last; // the texels the line reaches
    };
    const Case cases[] = {
        {nullptr, 0.0f, 28, 36},
        {u"boxFilter", 6.0f, 29, 35},
        {u"boxFilter", 1.0f, 32, 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.filter ? Utf8(c.filter) + " " + std::to_string(c.width) : std::string("defaults"));
        Devices::ATarget* out = FilterALine(c.filter, c.width);
        ASSERT_NE(out, nullptr);
        int sum = 0;
        for (int x = 0; x < 64; ++x)
        {
            const int v = At(x, 20, out).r;
            sum += v;
            if (x < c.first || x > c.last)
                EXPECT_EQ(v, 0) << x;
            else
                EXPECT_GT(v, 0) << x;
            if (x > 0)
            {
                EXPECT_EQ(v, At(64 - x, 20, out).r) << "symmetric about the line, at " << x;
            }
        }
        EXPECT_NEAR(sum, 255, 4) << "the weights add up to one";
        if (!c.filter)
        {
            // Gaussian of standard deviation 8 / 6: neighbour over centre.
            const double expected = std::exp(-0.5 * 36.0 / 64.0);
            EXPECT_NEAR(double(At(33, 20, out).r) / double(At(32, 20, out).r), expected, 0.03);
        }
        else if (c.width == 6.0f)
        {
            EXPECT_NEAR(At(30, 20, out).r, 255.0 / 7.0, 1.0) << "seven even taps";
        }
        EXPECT_EQ(At(32, 5, out).r, At(32, 60, out).r) << "the vertical pass keeps equal rows equal";
        mInterpreter->EndFrame();
        mRunning = false;
    }
}

// A filter ComputeFilterCoeffs does not know is reported; the effect keeps
// its own weights, which pass the image through.
TEST_F(StdPassesGLTest, TwoPassFilterWithAnUnknownFilterIsReported)
{
    Devices::ATarget* out = FilterALine(u"sincFilter", 0.0f);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(mReports.Has("unknown filter")) << mReports.Joined();
    EXPECT_EQ(At(32, 20, out).r, 255);
    EXPECT_EQ(At(33, 20, out).r, 0);
}

// The z pass writes the depth of what it draws (back faces culled) into a
// one-channel float target shaped like the reference target.
TEST_F(StdPassesGLTest, ZPassWritesTheDepthOfTheFrontFaces)
{
    Objects::AutoPtr<Devices::ARenderCamera> camera = IdentityCamera();
    Devices::ATarget* out = Run(u"ZPass", {{u"refTarget", Solid(0, 0, 0)}}, Scene(), camera.Get());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Format(), Objects::EFORMAT_R32_FLOAT);
    EXPECT_EQ(out->Width(), 64);
    auto depthAt = [&](int x, int y)
    {
        float d = -1.0f;
        EXPECT_TRUE(Device().ReadPixels(out, x, y, 1, 1, &d, sizeof d));
        return d;
    };
    EXPECT_NEAR(depthAt(56, 32), 0.5f, 1e-4f) << "the green triangle at z = 0.5";
    EXPECT_EQ(depthAt(8, 32), 0.0f) << "the red triangle faces away";
    EXPECT_EQ(depthAt(32, 4), 0.0f) << "the clear value";
}

// The Gooch pass finds its effect through the climbing path the script
// carries and shades the world with it, whatever the items' own colours.
TEST_F(StdPassesGLTest, GoochToMainPassShadesTheWorldIntoTheGivenTarget)
{
    Objects::AutoPtr<Devices::ARenderCamera> camera = IdentityCamera();
    Devices::ATarget* final = Solid(0, 0, 0);
    Devices::ATarget* out = Run(u"GoochToMainPass", {{u"final", final}}, Scene(), camera.Get());
    EXPECT_EQ(out, final);
    // The device gives items without normals the normal (0, 0, 1), facing away
    // from the effect's light at the eye: the cool tone, 0.55 blue and a quarter
    // of the 0.75 grey surface.
    EXPECT_TRUE(IsColour(At(56, 32, final), 48, 48, 188, 2)) << "the green triangle, Gooch shaded";
    EXPECT_TRUE(IsColour(At(8, 32, final), 255, 230, 204)) << "the red one is culled";
    EXPECT_TRUE(IsColour(At(32, 4, final), 255, 230, 204)) << "the clear colour";
}

// Depth of field mixes the sharp scene into the blurred one by the distance
// of the depth from the centre of focus.
TEST_F(StdPassesGLTest, ApplyDOFBlursByDistanceFromFocus)
{
    Devices::ATarget* z = Image(64, 64,
                                [](int x, int) {
                                    return Rgba{x < 20 ? 128 : (x < 40 ? 160 : 255), 0, 0, 255};
                                });
    Devices::ATarget* out =
        Run(u"ApplyDOF",
            {{u"sharpScene", Solid(255, 0, 0)}, {u"blurredScene", Solid(0, 0, 255)}, {u"sceneZ", z}});
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(IsColour(At(10, 30, out), 253, 0, 2, 2)) << "in focus";
    EXPECT_TRUE(IsColour(At(30, 30, out), 125, 0, 130, 2)) << "half way out of focus";
    EXPECT_TRUE(IsColour(At(50, 30, out), 0, 0, 255)) << "out of focus";
}

// A over B with premultiplied alpha.
TEST_F(StdPassesGLTest, CompositeOverPutsAOverB)
{
    Devices::ATarget* a = Image(64, 64,
                                [](int x, int y)
                                {
                                    if (x < 32)
                                        return Rgba{255, 0, 0, 255};
                                    return y < 32 ? Rgba{0, 0, 0, 0} : Rgba{128, 0, 0, 128};
                                });
    Devices::ATarget* out = Run(u"CompositeOver", {{u"A", a}, {u"B", Solid(0, 255, 0)}});
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(IsColour(At(10, 10, out), 255, 0, 0)) << "opaque A";
    EXPECT_TRUE(IsColour(At(50, 10, out), 0, 255, 0)) << "transparent A shows B";
    EXPECT_TRUE(IsColour(At(50, 50, out), 128, 127, 0)) << "half of each";
}

// The main image fills the target; each buffer given shows as a thumbnail a
// fifth wide and high down the left edge, in its own place.
TEST_F(StdPassesGLTest, DebugCompositeShowsTheBuffersGivenAsThumbnails)
{
    Devices::ATarget* final = Solid(0, 0, 0);
    Devices::ATarget* out = Run(u"DebugComposite", {{u"main", Solid(255, 0, 0)},
                                                    {u"buf0", Solid(0, 255, 0)},
                                                    {u"buf2", Solid(0, 0, 255)},
                                                    {u"final", final}});
    EXPECT_EQ(out, final);
    EXPECT_TRUE(IsColour(At(6, 6, final), 0, 255, 0)) << "buf0 in the first place";
    EXPECT_TRUE(IsColour(At(6, 19, final), 255, 0, 0)) << "no buf1: main shows";
    EXPECT_TRUE(IsColour(At(6, 32, final), 0, 0, 255)) << "buf2 in the third place";
    EXPECT_TRUE(IsColour(At(6, 58, final), 255, 0, 0));
    EXPECT_TRUE(IsColour(At(20, 6, final), 255, 0, 0)) << "right of the thumbnails";
    EXPECT_TRUE(IsColour(At(50, 50, final), 255, 0, 0));
}
} // namespace ScriptTests

namespace ScriptTests
{
namespace
{
// The fragment of that name among a graph's fragments.
Devices::AFragment* Member(Devices::FragmentGraph& graph, const char16_t* name)
{
    for (int i = 0; i < graph.FragmentCount(); ++i)
        if (graph.Fragment(i) && graph.Fragment(i)->Name() == Objects::Intern(name))
            return graph.Fragment(i);
    return nullptr;
}
} // namespace

// The graphs run their passes in order on one interpreter: "BeautyOnly" shows
// the beauty pass through the debug view, and "BloomOverDOF" runs all eight
// passes, its thumbnails showing the beauty pass and its filtered copy.
TEST_F(StdPassesGLTest, TheStandardGraphsRunTheirPassesInOrder)
{
    Objects::AutoPtr<Devices::ARenderCamera> camera = IdentityCamera();
    Objects::IWorld* world = Scene();
    for (const char16_t* name : {u"BeautyOnly", u"BloomOverDOF"})
    {
        SCOPED_TRACE(Utf8(name));
        Objects::AutoPtr<Devices::FragmentGraph> graph = dynamic_cast<Devices::FragmentGraph*>(
            Objects::ObjModel::Factory()->Create(Objects::Intern(name)));
        ASSERT_NE(graph.Get(), nullptr);
        Devices::ATarget* final = Solid(0, 0, 0);
        for (const char16_t* pass : {u"BeautyPass", u"ZPass"})
            if (Devices::AFragment* f = Member(*graph, pass))
            {
                f->Input(Objects::Intern(u"world"))->AsWorld(world);
                f->Input(Objects::Intern(u"camera"))->AsCamera(camera.Get());
            }
        Member(*graph, u"BeautyPass")->Input(Objects::Intern(u"final"))->AsTarget(Solid(0, 0, 0));
        if (Devices::AFragment* z = Member(*graph, u"ZPass"))
            z->Input(Objects::Intern(u"refTarget"))->AsTarget(final);
        Member(*graph, u"DebugComposite")->Input(Objects::Intern(u"final"))->AsTarget(final);

        mInterpreter->BeginFrame();
        mRunning = true;
        EXPECT_TRUE(graph->Interpret(mInterpreter.get()))
            << Utf8(mInterpreter->LastError().Message()) << " at "
            << Utf8(mInterpreter->LastError().Location());
        EXPECT_FALSE(mInterpreter->LastError().mErrorFlag);
        if (std::u16string(name) == u"BeautyOnly")
        {
            EXPECT_TRUE(IsColour(At(56, 32, final), 0, 255, 0)) << "the beauty pass in the main view";
            EXPECT_TRUE(IsColour(At(32, 4, final), 255, 230, 204));
        }
        else
        {
            // The beauty pass's clear colour in the first thumbnail, and in the
            // second its filtered copy.
            EXPECT_TRUE(IsColour(At(6, 2, final), 255, 230, 204)) << "the beauty pass";
            EXPECT_TRUE(IsColour(At(6, 15, final), 255, 230, 204)) << "the filtered beauty pass";
        }
        mInterpreter->EndFrame();
        mRunning = false;
    }
    EXPECT_TRUE(mReports.messages.empty()) << mReports.Joined();
}
} // namespace ScriptTests
