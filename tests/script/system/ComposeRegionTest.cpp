/*
 * Runs the ComposeRegionFragment on a headless OpenGL device and judges it by the pixels it leaves
 * in a 32 x 32 final target. The fixture builds a fresh device, context, interpreter, fragment and
 * pair of targets for each test and binds the targets to the fragment's inputs. A test paints both
 * targets with Fill, places the two rectangles with Regions, calls Run and reads single pixels
 * back with At. The cases go from a plain copy through faded and scaled drawing and polygon
 * viewports to inputs that make Run do nothing or fail.
 */
#include "platform/devices/gl/VirtualDeviceGLCore.h"
#include "platform/objects/geometry/Polyline.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/factory/ClassFactory.h"
#include "script/system/regions/ComposeRegionFragment.h"
#include "tests/script/ScriptTestSupport.h"

namespace ScriptTests
{
namespace
{
// The channels are int rather than bytes so that a failure message prints them as numbers; a
// uint8_t would be streamed as a character.
struct Rgba
{
    int r, g, b, a;
};

class ComposeRegionGL : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { GFXToolkit::Initialize(); }
    static void TearDownTestSuite() { GFXToolkit::Shutdown(); }
    // A failed ASSERT returns from SetUp at once, so the members not reached yet stay null.
    // TearDown still runs and relies on those null values.
    void SetUp() override
    {
        device = Devices::VirtualDeviceGLCore::Create(64, 64);
        ASSERT_NE(device, nullptr) << "no headless OpenGL 4.5 core context";
        device->AddRef();
        context = new Devices::ADrawContext(device);
        context->AddRef();
        interpreter = new ScriptInterpreter(context, Objects::EFORMAT_D24_UNORM_S8_UINT);
        source = device->Caches().Targets().AcquireTarget(32, 32, Objects::EFORMAT_R8G8B8A8_UNORM);
        final = device->Caches().Targets().AcquireTarget(32, 32, Objects::EFORMAT_R8G8B8A8_UNORM);
        f = static_cast<ComposeRegionFragment*>(Objects::ObjModel::Factory()->Create(U(u"VE_CopyRegion")));
        ASSERT_NE(f, nullptr) << "registered at start-up";
        f->Input(U(u"srcTarget"))->AsTarget(source.Get());
        f->Input(U(u"final"))->AsTarget(final.Get());
    }
    void TearDown() override
    {
        // The fragment goes first because its inputs were given the two targets. The targets,
        // interpreter and context follow, and the device that made the targets is released last.
        if (f)
            f->Delete();
        source = nullptr;
        final = nullptr;
        delete interpreter;
        if (context)
            context->ReleaseRef();
        if (device)
            device->ReleaseRef();
    }
    // Fills a rectangle of a target with a colour.
    void Fill(Devices::ATarget* target, int x0, int y0, int x1, int y1, float r, float g, float b)
    {
        // ClearRegion takes no target and works on what is bound, so the bind has to come first.
        // The second corner is exclusive: clearing 4 to 8 and then 8 to 12 gives two neighbouring
        // blocks of four pixels without overlap. The target stays bound afterwards.
        device->BindTargets(1, &target, nullptr);
        const float rgba[4] = {r, g, b, 1.0f};
        device->ClearRegion(x0, y0, x1, y1, Devices::eClearColor, rgba, 1.0f, 0);
    }
    Rgba At(Devices::ATarget* target, int x, int y)
    {
        uint8_t p[4] = {};
        device->ReadPixels(target, x, y, 1, 1, p, 4);
        return {p[0], p[1], p[2], p[3]};
    }
    void Regions(float sx0, float sy0, float sx1, float sy1, float dx0, float dy0, float dx1, float dy1)
    {
        // Both regions are corner pairs, left, top, right, bottom, and not an origin with a size.
        // They stay set on the fragment until the next call.
        f->Input(U(u"srcTargetRegion"))->AsFloat4(sx0, sy0, sx1, sy1);
        f->Input(U(u"destTargetRegion"))->AsFloat4(dx0, dy0, dx1, dy1);
    }
    Devices::VirtualDeviceGLCore* device = nullptr;
    Devices::ADrawContext* context = nullptr;
    ScriptInterpreter* interpreter = nullptr;
    Objects::AutoPtr<Devices::ATarget> source, final;
    ComposeRegionFragment* f = nullptr;
};

// Alpha is left out of the comparison. The default tolerance of 3 allows for rounding in blended
// or scaled drawing; tests of exact copies pass 0.
bool Near(const Rgba& p, int r, int g, int b, int tolerance = 3)
{
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}
} // namespace

TEST_F(ComposeRegionGL, EqualRectanglesCopyExactlyWithFractionsTruncated)
{
    Fill(source.Get(), 0, 0, 32, 32, 0, 0, 0);
    Fill(source.Get(), 4, 4, 8, 8, 1, 0, 0);
    Fill(source.Get(), 8, 4, 12, 8, 0, 1, 0);
    Fill(final.Get(), 0, 0, 32, 32, 0, 0, 1);
    f->Input(U(u"fadeAmount"))->AsFloat(1.0f);
    // Truncation gives source 4, 4 to 12, 8 and destination 20, 10 to 28, 14. Before truncation
    // the widths are 8.2 and 8.39, so comparing the raw values would find unequal sizes and miss
    // the plain copy.
    Regions(4.7f, 4.2f, 12.9f, 8.5f, 20.6f, 10.1f, 28.99f, 14.3f); // 8 x 4 both, once truncated
    ASSERT_TRUE(f->Run(interpreter));
    EXPECT_EQ(f->Output(0)->AsTarget(), final.Get());
    EXPECT_TRUE(Near(At(final.Get(), 20, 10), 255, 0, 0, 0));
    // The placement moves pixels by 16 right and 6 down. Pixel 23, 13 comes from 7, 7, the last
    // red one, while 24, 10 comes from 8, 4, the first green one, so an error of one pixel in x
    // shows.
    EXPECT_TRUE(Near(At(final.Get(), 23, 13), 255, 0, 0, 0));
    EXPECT_TRUE(Near(At(final.Get(), 24, 10), 0, 255, 0, 0));
    EXPECT_TRUE(Near(At(final.Get(), 27, 13), 0, 255, 0, 0));
    EXPECT_TRUE(Near(At(final.Get(), 19, 10), 0, 0, 255, 0)) << "outside the rectangle nothing changes";
    EXPECT_TRUE(Near(At(final.Get(), 28, 14), 0, 0, 255, 0));
}

TEST_F(ComposeRegionGL, FadedAndScaledRegionsAreDrawnBlended)
{
    Fill(source.Get(), 0, 0, 32, 32, 1, 0, 0);
    Fill(source.Get(), 0, 0, 4, 8, 0, 1, 0); // left half of the source region green
    Fill(final.Get(), 0, 0, 32, 32, 0, 0, 1);
    // Default fade 0.1: the red source over blue at opacity 0.1.
    Regions(16, 16, 24, 24, 0, 16, 8, 24);
    ASSERT_TRUE(f->Run(interpreter));
    // Red gives 0.1 x 255 = 25.5 and blue keeps 0.9 x 255 = 229.5, hence 26 and 230. The tolerance
    // of 4 leaves room for how the device rounds.
    EXPECT_TRUE(Near(At(final.Get(), 4, 20), 26, 0, 230, 4));
    EXPECT_TRUE(Near(At(final.Get(), 12, 20), 0, 0, 255, 0)) << "outside the rectangle";

    // Unequal sizes at full opacity: the 8 x 8 source region fills 16 x 16.
    f->Input(U(u"fadeAmount"))->AsFloat(1.0f);
    Regions(0, 0, 8, 8, 16, 0, 32, 16);
    ASSERT_TRUE(f->Run(interpreter));
    // The scale is 2, so the centre of pixel 17 falls at (17.5 - 16) / 2 = 0.75 in the source and
    // that of pixel 26 at 5.25. The colours meet at 4, which is destination 24; the samples keep
    // away from it so that filtering across the border cannot change them.
    EXPECT_TRUE(Near(At(final.Get(), 17, 2), 0, 255, 0)) << "the green half, scaled";
    EXPECT_TRUE(Near(At(final.Get(), 22, 13), 0, 255, 0));
    EXPECT_TRUE(Near(At(final.Get(), 26, 2), 255, 0, 0)) << "the red half, scaled";
    EXPECT_TRUE(Near(At(final.Get(), 31, 15), 255, 0, 0));
    EXPECT_TRUE(Near(At(final.Get(), 20, 20), 0, 0, 255, 0));
}

// A closed outline of integer corners (pixel centres are never on an edge).
Objects::AutoPtr<Objects::Polyline<float>> Outline(std::initializer_list<std::pair<float, float>> corners)
{
    Objects::ListOfPoints3D<float> points;
    for (const auto& c : corners)
        points.Add(vec3<float>{c.first, c.second, 0.0f});
    return new Objects::Polyline<float>(points, true);
}

// Even-odd test that serves as the reference for the fragment's own filling. j trails i and starts
// at the last corner, so the closing edge takes part. Horizontal edges fail the first condition,
// which also keeps the division from having a zero divisor.
bool Inside(const std::vector<std::pair<float, float>>& poly, float x, float y)
{
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        if ((poly[i].second > y) != (poly[j].second > y) &&
            x < poly[j].first + (poly[i].first - poly[j].first) * (y - poly[j].second) /
                                    (poly[i].second - poly[j].second))
            in = !in;
    return in;
}

// A concave outline in source pixels, its source region placed 8 pixels
// right and 4 down: exactly the pixels whose centres lie inside are copied,
// each from its own source pixel.
TEST_F(ComposeRegionGL, PolygonViewportCopiesExactlyThePixelsInside)
{
    // Four colours in four quadrants show both axes of the placement.
    Fill(source.Get(), 0, 0, 32, 32, 0, 0, 0);
    Fill(source.Get(), 0, 0, 8, 8, 1, 0, 0);
    Fill(source.Get(), 8, 0, 16, 8, 0, 1, 0);
    Fill(source.Get(), 0, 8, 8, 16, 1, 1, 0);
    Fill(source.Get(), 8, 8, 16, 16, 1, 1, 1);
    Fill(final.Get(), 0, 0, 32, 32, 0, 0, 1);
    // A U shape 12 wide and 12 high, with a notch from x 5 to 10 that runs from y 5 to the edge at
    // 14. Filling the convex hull or a simple triangle fan would colour the notch.
    const std::vector<std::pair<float, float>> u = {{2, 2}, {14, 2}, {14, 14}, {10, 14},
                                                     {10, 5}, {5, 5}, {5, 14}, {2, 14}};
    auto outline = Outline({u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7]});
    f->Input(U(u"useBoundaryList"))->AsBool(true);
    f->Input(U(u"ViewportPolygon"))->AsCountedObject(outline.Get());
    f->Input(U(u"fadeAmount"))->AsFloat(1.0f);
    Regions(0, 0, 16, 16, 8, 4, 24, 20);
    ASSERT_TRUE(f->Run(interpreter));
    EXPECT_EQ(f->Output(0)->AsTarget(), final.Get());
    int wrong = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            // Maps the destination pixel's centre back into the source. Pixel 10, 6 gives 2.5,
            // 2.5, which is inside and in the red quadrant; the half keeps the point off the
            // integer edges.
            const float sx = x - 8 + 0.5f, sy = y - 4 + 0.5f;
            Rgba want{0, 0, 255, 255};
            if (Inside(u, sx, sy))
                want = sy < 8 ? (sx < 8 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255})
                              : (sx < 8 ? Rgba{255, 255, 0, 255} : Rgba{255, 255, 255, 255});
            const Rgba got = At(final.Get(), x, y);
            // The increment sits after the mismatch test, so wrong counts each bad pixel while
            // just the first five are printed.
            if (!Near(got, want.r, want.g, want.b, 0) && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << ", " << y << ": " << got.r << " " << got.g << " " << got.b
                              << " instead of " << want.r << " " << want.g << " " << want.b;
        }
    EXPECT_EQ(wrong, 0);

    // The same outline object changed in place keeps its triangulation.
    Fill(final.Get(), 0, 0, 32, 32, 0, 0, 1);
    *outline = *Outline({{0, 0}, {16, 0}, {16, 16}, {0, 16}});
    ASSERT_TRUE(f->Run(interpreter));
    // This pixel comes from source 7, 10, which the new square contains but the old U does not. It
    // would turn yellow if the changed points were triangulated again; the next one, from 3, 10,
    // lies in both shapes.
    EXPECT_TRUE(Near(At(final.Get(), 8 + 7, 4 + 10), 0, 0, 255, 0)) << "the notch stays uncopied";
    EXPECT_TRUE(Near(At(final.Get(), 8 + 3, 4 + 10), 255, 255, 0, 0));
}

TEST_F(ComposeRegionGL, PolygonThatCannotBeFilledWarnsAndCopiesNothing)
{
    Fill(source.Get(), 0, 0, 32, 32, 1, 0, 0);
    Fill(final.Get(), 0, 0, 32, 32, 0, 0, 1);
    // The first and third edges cross at 8, 8, so the outline intersects itself and is no simple
    // polygon.
    auto bowTie = Outline({{0, 0}, {16, 16}, {16, 0}, {0, 16}});
    f->Input(U(u"useBoundaryList"))->AsBool(true);
    f->Input(U(u"ViewportPolygon"))->AsCountedObject(bowTie.Get());
    f->Input(U(u"fadeAmount"))->AsFloat(1.0f);
    Regions(0, 0, 16, 16, 0, 0, 16, 16);
    Reports reports;
    // The return value is deliberately not asserted: what counts is the reported message and the
    // unchanged target.
    f->Run(interpreter);
    EXPECT_TRUE(reports.Has("could not be filled")) << reports.Joined();
    for (int y = 0; y < 32; y += 3)
        for (int x = 0; x < 32; x += 3)
            ASSERT_TRUE(Near(At(final.Get(), x, y), 0, 0, 255, 0)) << x << ", " << y;
}

TEST_F(ComposeRegionGL, MissingInputsAndWaitingPaths)
{
    Regions(0, 0, 8, 8, 0, 0, 8, 8);
    EXPECT_FALSE(f->Run(nullptr)) << "no interpreter";
    f->Input(U(u"srcTarget"))->AsTarget(nullptr);
    EXPECT_TRUE(f->Run(interpreter)) << "no source: nothing to do";
    // The early way out reports success but leaves the output unset, so a caller cannot take the
    // true result as a sign that a target was published.
    EXPECT_FALSE(f->Output(0)->IsSet());
    f->Input(U(u"srcTarget"))->AsTarget(source.Get());
    f->Input(U(u"useBoundaryList"))->AsBool(true);
    EXPECT_FALSE(f->Run(interpreter)) << "a viewport polygon that is no curve";
    // A render target is a counted object and can be stored in this input, but it is no curve, so
    // the check has to look at the object's kind and not just for null.
    f->Input(U(u"ViewportPolygon"))->AsCountedObject(source.Get());
    EXPECT_FALSE(f->Run(interpreter));
    // A rectangle the device cannot copy (outside the final target) fails.
    f->Input(U(u"useBoundaryList"))->AsBool(false);
    f->Input(U(u"fadeAmount"))->AsFloat(1.0f);
    // Both rectangles are 8 x 8 and the fade is 1, so this is the plain copy. The destination ends
    // at 36 in a target 32 wide.
    Regions(0, 0, 8, 8, 28, 28, 36, 36);
    EXPECT_FALSE(f->Run(interpreter));
    Objects::IClone* clone = f->Clone();
    ASSERT_NE(dynamic_cast<ComposeRegionFragment*>(clone), nullptr);
    // The clone must bring the same number of inputs, and like the fixture's fragment it is
    // disposed of through Delete.
    EXPECT_EQ(dynamic_cast<ComposeRegionFragment*>(clone)->InputCount(), f->InputCount());
    dynamic_cast<ComposeRegionFragment*>(clone)->Delete();
}
} // namespace ScriptTests
