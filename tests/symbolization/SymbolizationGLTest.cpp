/*
 * Draws strokes and hairlines on a GL device and judges them by the pixels read back from a 64 by
 * 64 image. DrawStroke draws one fixed stroke with a chosen renderer; the geometry renderer's
 * image is checked against the stroke's known outline and also serves as the reference for the
 * hybrid and shader renderers. The hairline test likewise compares a split mesh with a whole one.
 * Two further tests look at effect instances and line strips without drawing.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/stylization/LineBuffer.h"
#include "platform/devices/meshes/CoherentSplitMesh.h"
#include "symbolization/engine/StylizationEngine.h"
#include "symbolization/fragments/LineWeightFragment.h"
#include "symbolization/renderers/LineStyleEffectInstance.h"
#include "symbolization/renderers/ShaderRenderer.h"
#include "symbolization/renderers/ShaderRendererItem.h"
#include "symbolization/resources/LineBufferWrapper.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace Vyx::Graphics
{
namespace
{
using DeviceTests::IsColour;

class SymbolizationGLTest : public DeviceTests::GLDeviceTest
{
protected:
    // Draws a stroke of weight 8, round caps, from (16, 32) to (48, 32) in
    // pixels with the renderer of the type, over a white background or the
    // colour given.
    void DrawStroke(ERendererType type, const float* background = nullptr)
    {
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        Device().Clear(Devices::eClearAll, background ? background : white, 1.0f, 0);
        StylizationEngine engine;
        engine.ActivateRenderer(type);
        Devices::ADrawContext context(&Device());
        context.ViewportSize(64, 64);
        auto* lines = new Symbols::LineBuffer(2, 3, true);
        lines->MoveTo(16, 32, 0);
        lines->LineTo(48, 32, 0);
        auto* stroke = new LineStroke();
        stroke->LineWeightInDeviceUnits(8);
        stroke->LineColor(0xffff0000u);
        Objects::AutoPtr<Devices::SolidEffectInstance> red(DeviceTests::Solid(Device(), 1, 0, 0));
        Objects::AutoPtr<LineBufferWrapper> wrapper(
            new LineBufferWrapper(lines, stroke, red.Get(), nullptr, new Devices::RenderItem()));
        Objects::AutoPtr<Objects::SharedMatrix> pixels(new Objects::SharedMatrix());
        StylizationEngine::AddScreenToNDCTransform(context, pixels.Get());
        Devices::RenderItem* item = nullptr;
        engine.Render(context, wrapper.Get(), pixels.Get(), item, true, nullptr);
        // A fatal assertion leaves only this function, so the calling test would still go on to
        // its own checks. On success the item comes with a reference, which is released after
        // drawing.
        ASSERT_NE(item, nullptr);
        item->Draw(context);
        item->ReleaseRef();
    }

    bool Red(int x, int y) { return IsColour(At(x, y), 255, 0, 0, 2); }
    bool Background(int x, int y) { return IsColour(At(x, y), 255, 255, 255, 2); }
};

TEST_F(SymbolizationGLTest, ARoundCappedStrokeCoversItsBandAndRoundEnds)
{
    DrawStroke(eRendererGeometry);
    // With VYX_DUMP set, the area around the stroke is printed: # for red, . for white and ? for
    // another colour, such as a blended edge.
    if (std::getenv("VYX_DUMP"))
        for (int y = 24; y < 40; ++y)
        {
            std::string row;
            for (int x = 8; x < 56; ++x)
                row += Red(x, y) ? '#' : (Background(x, y) ? '.' : '?');
            std::printf("%s\n", row.c_str());
        }
    // The band: rows 28 to 35, across the whole length.
    for (int x : {16, 24, 32, 40, 47})
    {
        // Weight 8 centred on y = 32 spans 28 to 36, so rows 28 and 35 are the outermost full
        // ones. Rows 27 and 36, right beside the edge, aren't sampled.
        EXPECT_TRUE(Red(x, 28)) << x;
        EXPECT_TRUE(Red(x, 35)) << x;
        EXPECT_TRUE(Background(x, 26)) << x;
        EXPECT_TRUE(Background(x, 37)) << x;
    }
    // The ends reach beyond the points, rounded (three arc segments: the tip
    // is 3.46 pixels out): the corners of a square cap stay clear.
    EXPECT_TRUE(Red(13, 32));
    // Three segments of 60 degrees put a flat side at the tip, 4 * cos(30 degrees) = 3.46 from the
    // point. The ends then lie at 12.54 and 51.46: columns 13 and 50 are covered, 11 and 52 clear.
    EXPECT_TRUE(Red(50, 31));
    EXPECT_TRUE(Background(11, 32));
    EXPECT_TRUE(Background(52, 32));
    EXPECT_TRUE(Background(12, 28));
    EXPECT_TRUE(Background(51, 35));
}

TEST_F(SymbolizationGLTest, HybridAndShaderRenderersGiveTheGeometryRenderersPixels)
{
    DrawStroke(eRendererGeometry);
    // A copy, because SetUp runs again before each of the other renderers draws.
    const std::vector<uint8_t> geometry = Image();
    for (ERendererType type : {eRendererHybrid, eRendererShader})
    {
        SetUp();
        DrawStroke(type);
        const std::vector<uint8_t> other = Image();
        ASSERT_EQ(other.size(), geometry.size());
        // Pixels may differ on the outline only: each differing pixel has a
        // neighbour that differs from it in the geometry renderer's image.
        int differing = 0, inside = 0;
        for (int y = 1; y < 63; ++y)
            for (int x = 1; x < 63; ++x)
            {
                // 64 pixels a row and 4 bytes a pixel. The loops leave out the border so that the
                // 3 by 3 neighbourhood stays inside the image.
                const size_t i = (static_cast<size_t>(y) * 64 + x) * 4;
                // Red (255, 0, 0) and white differ by 255 in green and not at all in red; a summed
                // difference below 24 counts as equal.
                if (std::abs(int(other[i]) - int(geometry[i])) + std::abs(int(other[i + 1]) - int(geometry[i + 1])) < 24)
                    continue;
                ++differing;
                bool edge = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        const size_t j = (static_cast<size_t>(y + dy) * 64 + (x + dx)) * 4;
                        // Well inside the stroke or the background all nine green values are the
                        // same, so edge stays false and a difference there counts as inside.
                        edge = edge || geometry[j + 1] != geometry[i + 1];
                    }
                if (!edge)
                    ++inside;
            }
        EXPECT_EQ(inside, 0) << "renderer " << type;
        EXPECT_LT(differing, 24) << "renderer " << type;
        // And the stroke is there.
        EXPECT_TRUE(Red(32, 32)) << type;
        EXPECT_TRUE(Red(14, 32)) << type;
        EXPECT_TRUE(Background(12, 28)) << type;
    }
}

// The shader renderer's items keep their colour over any background, and
// the parts its effect cuts away (the corners of the round caps) leave the
// background as it was.
TEST_F(SymbolizationGLTest, ShaderRenderedLinesKeepTheirColourOverAnyBackground)
{
    const float teal[4] = {0.0f, 0.5f, 0.5f, 1.0f};
    DrawStroke(eRendererShader, teal);
    for (int x : {16, 24, 32, 40, 47})
    {
        EXPECT_TRUE(Red(x, 29)) << x;
        EXPECT_TRUE(Red(x, 34)) << x;
        // The clear colour's 0.5 * 255 is 127.5, hence 128.
        EXPECT_TRUE(IsColour(At(x, 26), 0, 128, 128, 2)) << x;
    }
    // Round ends: the tips are red, the cut corners of the cap squares teal.
    EXPECT_TRUE(Red(13, 32));
    EXPECT_TRUE(Red(50, 31));
    EXPECT_TRUE(IsColour(At(12, 28), 0, 128, 128, 2));
    EXPECT_TRUE(IsColour(At(51, 35), 0, 128, 128, 2));
    EXPECT_TRUE(IsColour(At(11, 32), 0, 128, 128, 2));
}

TEST_F(SymbolizationGLTest, ShaderLineInstancesKeepTheirColours)
{
    ShaderRenderer renderer;
    Symbols::SE_LineStroke red, green;
    // The top byte is the opacity: 0x80 gives 128 / 255 and a transparent instance, 0xff gives 1
    // and an opaque one.
    red.color = 0x80ff0000u;
    green.color = 0xff00ff00u;
    Objects::AutoPtr<Devices::EffectInstance> a(renderer.AcquireEffectInst(Device(), red));
    Objects::AutoPtr<Devices::EffectInstance> b(renderer.AcquireEffectInst(Device(), green));
    // AutoPtr holds a reference of its own, so the one AcquireEffectInst handed out is given back
    // here, before a failed assertion can end the test. The null checks are needed because the
    // pointers are only asserted afterwards.
    if (a)
        a->ReleaseRef();
    if (b)
        b->ReleaseRef();
    ASSERT_TRUE(a && b);
    auto* la = static_cast<LineStyleEffectInstance*>(a->GetInterface(LineStyleEffectInstance::InterfaceID()));
    auto* lb = static_cast<LineStyleEffectInstance*>(b->GetInterface(LineStyleEffectInstance::InterfaceID()));
    ASSERT_TRUE(la && lb);
    EXPECT_NE(la, lb);
    EXPECT_FLOAT_EQ(la->Color().x, 1.0f);
    EXPECT_FLOAT_EQ(la->Opacity(), 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(lb->Color().y, 1.0f);
    EXPECT_FLOAT_EQ(lb->Opacity(), 1.0f);
    Devices::ADrawContext context(&Device());
    EXPECT_TRUE(la->IsTransparent(context));
    EXPECT_FALSE(lb->IsTransparent(context));
    EXPECT_NE(la->Name(), lb->Name());
    // One effect per device.
    EXPECT_EQ(la->Effect(), lb->Effect());
}

// Hairlines past the device's primitive limit come as a split mesh that
// draws the same pixels as the whole one.
TEST_F(SymbolizationGLTest, HairlinesPastThePrimitiveLimitAreSplitAndDrawTheSame)
{
    // Seven vertices leave a remainder: 7 / 2 = 3 lines and 7 / 3 = 2 triangles, with the spare
    // vertex dropped. Strips give 7 - 1 and 7 - 2, and a fan is expected to count 0.
    EXPECT_EQ(LineWeightFragment::PrimitiveCountOf(Objects::EPRIMITIVE_POINTLIST, 7), 7);
    EXPECT_EQ(LineWeightFragment::PrimitiveCountOf(Objects::EPRIMITIVE_LINELIST, 7), 3);
    EXPECT_EQ(LineWeightFragment::PrimitiveCountOf(Objects::EPRIMITIVE_LINESTRIP, 7), 6);
    EXPECT_EQ(LineWeightFragment::PrimitiveCountOf(Objects::EPRIMITIVE_TRIANGLELIST, 7), 2);
    EXPECT_EQ(LineWeightFragment::PrimitiveCountOf(Objects::EPRIMITIVE_TRIANGLESTRIP, 7), 5);
    EXPECT_EQ(LineWeightFragment::PrimitiveCountOf(Objects::EPRIMITIVE_TRIANGLEFAN, 7), 0);
    const int limit = Device().Caps().maxPrimitiveCount;
    std::vector<uint8_t> images[2];
    // Pass 0 draws under the device's own limit, pass 1 under a limit of 5, one less than the 6
    // segments, which forces the split.
    for (int pass = 0; pass < 2; ++pass)
    {
        SetUp();
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        Device().Clear(Devices::eClearAll, white, 1.0f, 0);
        // Six segments: a zigzag across the target.
        auto* lines = new Symbols::LineBuffer(7, 3, true);
        lines->MoveTo(4.5, 10.5, 0);
        for (int i = 1; i <= 6; ++i)
            lines->LineTo(4.5 + 9.0 * i, i % 2 ? 50.5 : 10.5, 0);
        Objects::AutoPtr<Devices::SolidEffectInstance> red(DeviceTests::Solid(Device(), 1, 0, 0));
        Objects::AutoPtr<LineBufferWrapper> wrapper(
            new LineBufferWrapper(lines, new LineStroke(), red.Get(), nullptr, new Devices::RenderItem()));
        Devices::ADrawContext context(&Device());
        context.ViewportSize(64, 64);
        Objects::AutoPtr<Objects::SharedMatrix> pixels(new Objects::SharedMatrix());
        StylizationEngine::AddScreenToNDCTransform(context, pixels.Get());
        Device().EditCaps().maxPrimitiveCount = pass == 0 ? limit : 5;
        wrapper->ExtraDots(false);
        LineWeightFragment::HairlineItems made = LineWeightFragment::Hairlines(context, *wrapper, pixels.Get(), true);
        // The limit is put back before the assertions, since a failing one would end the test with
        // the cap still lowered.
        Device().EditCaps().maxPrimitiveCount = limit;
        ASSERT_NE(made.lines.Get(), nullptr);
        EXPECT_EQ(made.points.Get(), nullptr);
        Devices::RenderItem* item = made.lines.Get();
        Devices::IRenderGeom* geometry = item->RenderGeometry();
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(geometry->GetInterface(Devices::CoherentSplitMesh::InterfaceID()) != nullptr, pass == 1);
        // The split mesh reports the primitives of its parts together, so the count is 6 in both
        // passes.
        EXPECT_EQ(geometry->PrimitiveCount(), 6);
        item->Draw(context);
        images[pass] = Image();
    }
    int lit = 0;
    // A green value under 128 marks a line pixel: white has 255, red 0.
    for (size_t i = 0; i < images[0].size(); i += 4)
        lit += images[0][i + 1] < 128;
    // Two blank images would also be equal, so a minimum of drawn pixels is asked for. Each of the
    // 6 segments is steep and crosses about 40 rows, some 240 pixels in all.
    EXPECT_GT(lit, 150);
    EXPECT_EQ(images[0], images[1]);
}

TEST_F(SymbolizationGLTest, LineStripsOfPoints)
{
    Objects::ListOfPoints3D<float> points;
    points.Add(vec3<float>{0, 0, 0});
    points.Add(vec3<float>{1, 1, 0});
    points.Add(vec3<float>{2, 0, 0});
    Objects::AutoPtr<Devices::IRenderGeom> strip(StylizationEngine::Tessellate<float>(Device(), points));
    ASSERT_TRUE(strip);
    // AutoPtr keeps the strip alive after the returned reference is given back.
    strip->ReleaseRef();
    EXPECT_EQ(strip->VertexCount(), 3);
    EXPECT_EQ(strip->PrimitiveType(), Objects::EPRIMITIVE_LINESTRIP);
    Objects::ListOfPoints3D<float> one;
    one.Add(vec3<float>{0, 0, 0});
    // One point makes no segment, so there is no geometry to return.
    EXPECT_EQ(StylizationEngine::Tessellate<float>(Device(), one), nullptr);
}
} // namespace
} // namespace Vyx::Graphics
