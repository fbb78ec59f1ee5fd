#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/nodes/AttributeLODList.h"
#include "core/style/StyleGraphContext.h"
#include "library/GFXToolkit.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/stylization/SE_RenderPrimitives.h"
#include "platform/stylization/StylizationParameter.h"
#include "stylization/items/StylizedLineItem.h"
#include "symbolization/fragments/SymbolizationFragment.h"
#include "symbolization/renderers/GeometryRenderer.h"
#include "symbolization/resources/LineBufferWrapper.h"
#include "symbolization/resources/LineStroke.h"
#include "symbolization/resources/LineStyleCache.h"
#include "tests/platform/devices/DeviceTestSupport.h"
#include "tests/stylization/lines/LineTestSupport.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/system/TextSystem.h"
#include "text/nodes/SingleTextNode.h"

namespace Vyx::Graphics
{
namespace
{
template <class F> class Open : public F
{
public:
    using F::ProcessAttribute;
};

struct Output
{
    AttributeLODList list;
    CacheContainer container;
    Output() { list.AddCacheContainer(container, nullptr, Objects::Intern(u"out"), 0, 1); }
};

// An "H" 8 mm high (15.1 pixels at 48 dpi) 2 mm along the line, once.
const char kLabelXML[] = R"(<SymbolDefinition name="Label" units="device">
  <LineStyle repeat="200" startOffset="0" endOffset="0">
    <Text text="H" x="2" y="0" height="8" font="DejaVu Sans" color="ff00ff00" bold="1" italic="1"/>
  </LineStyle>
</SymbolDefinition>)";

Text::SingleTextNode* AsTextNode(Objects::ARefCounted* object)
{
    return object ? static_cast<Text::SingleTextNode*>(object->GetInterface(Text::SingleTextNode::InterfaceID()))
                  : nullptr;
}

// A placed text becomes a label node: its text, its style from the render
// text, and the placement as its world matrix.
TEST(SymbolTextNodes, APlacedTextBecomesALabelNodeWithItsStyleAndPlacement)
{
    GeometryRenderer r;
    Symbols::StylizationParameter parameter;
    parameter.screenSpace = true;
    Symbols::SE_RenderText text;
    text.text = L"A\U0001F600";
    text.height = 12;
    text.font = L"DejaVu Sans";
    text.styleFlags = GeometryRenderer::kTextBold | GeometryRenderer::kTextOverline;
    text.color[0] = 255, text.color[1] = 0, text.color[2] = 51, text.color[3] = 255;
    text.angleDegrees = 90;
    Symbols::SE_Matrix at;
    at.m[3] = 10;
    at.m[7] = 20;
    r.DrawScreenText(text, &at, 0, 0, 0, true, &parameter);
    ASSERT_EQ(parameter.TextNodeCount(), 1);
    Objects::ARefCounted* detached = parameter.DetachTextNode();
    EXPECT_EQ(parameter.TextNodeCount(), 0);
    Objects::AutoPtr<Objects::ARefCounted> hold(detached);
    detached->ReleaseRef();
    Text::SingleTextNode* node = AsTextNode(detached);
    ASSERT_NE(node, nullptr);
    // The text in UTF-16: the character beyond the basic plane is a pair.
    const std::u16string markup(node->TextData());
    EXPECT_EQ(markup, std::u16string(u"A\U0001F600"));
    const Text::TextStyle style = node->DefaultTextStyle();
    EXPECT_EQ(style.Height, 12.0f);
    EXPECT_EQ(std::u16string(style.Typeface.TextData()), u"DejaVu Sans");
    EXPECT_EQ(style.Weight, 700u);
    EXPECT_FALSE(style.Italic);
    EXPECT_TRUE(style.Overline);
    EXPECT_FALSE(style.Underline);
    EXPECT_NEAR(style.Color.x, 1.0f, 1e-6f);
    EXPECT_NEAR(style.Color.z, 0.2f, 1e-6f);
    // x axis of the text: flipped about x, then turned 90 degrees: (0, 1);
    // y axis: flipped to (0, -1), turned to (1, 0); at the point.
    ASSERT_NE(node->WorldMatrix(), nullptr);
    const Objects::ADevMatrix& m = node->WorldMatrix()->Matrix();
    EXPECT_NEAR(m(0, 0), 0.0f, 1e-6f);
    EXPECT_NEAR(m(0, 1), 1.0f, 1e-6f);
    EXPECT_NEAR(m(1, 0), 1.0f, 1e-6f);
    EXPECT_NEAR(m(3, 0), 10.0f, 1e-6f);
    EXPECT_NEAR(m(3, 1), 20.0f, 1e-6f);

    // A parameter that is destroyed with nodes still in it lets them go.
    Symbols::StylizationParameter kept;
    r.DrawScreenText(text, nullptr, 0, 0, 0, false, &kept);
    ASSERT_EQ(kept.TextNodeCount(), 1);
}

// Texts of a line style drawn through the symbolization fragment on the
// OpenGL device: the style's text becomes a text node whose items land on
// the line, in the style's colour or the stroke's.
class SymbolTextGLTest : public DeviceTests::GLDeviceTest
{
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(GFXToolkit::Initialize());
        GLDeviceTest::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        GLDeviceTest::TearDownTestSuite();
        GFXToolkit::Shutdown();
    }
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Text::TextSystem::Instance()->Initialize(&Device()));
        Device().EditCaps().dualSourceBlending = true;
        Devices::ABlendState blend;
        blend.targets[0].enable = true;
        blend.targets[0].source = Devices::eBlendSrcAlpha;
        blend.targets[0].destination = Devices::eBlendInvSrcAlpha;
        Device().SetBlendState(blend);
        Devices::ARasterizerState raster;
        raster.cullMode = Devices::eCullNone;
        Device().SetRasterizerState(raster);
        const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        Device().Clear(Devices::eClearAll, clear, 1.0f, 0);
    }
    void TearDown() override
    {
        Text::TextSystem::Release();
        Text::FontDeviceCache::Release();
    }

    // Symbolizes a screen-space line from (4, 40) to (60, 40) in pixels with
    // the label style and draws what comes out; answers the items drawn.
    // With `perspective` the line is a model-space one, from (-3, -0.8, 0)
    // to (3, -0.8, 0), seen by a perspective camera from (0, 0, -10).
    int DrawLabelledLine(LineStroke* stroke, bool perspective = false)
    {
        Objects::AutoPtr<Devices::SimpleMesh> mesh =
            perspective ? Testing::LineMesh({-3, -0.8f, 0, 3, -0.8f, 0}) : Testing::LineMesh({4, 40, 0, 60, 40, 0});
        Objects::AutoPtr<Devices::RenderItem> source(new Devices::RenderItem());
        source->RenderGeometry(mesh.Get());
        Objects::AutoPtr<StylizedLineItem<float>> item(new StylizedLineItem<float>(*source, nullptr, nullptr));
        LineStyleCache cache;
        LineStyle* style =
            cache.Acquire<char>(kLabelXML, sizeof kLabelXML - 1, 1.0, 1.0, eSymbolWrapUnchanged, true);
        EXPECT_NE(style, nullptr);
        if (!style)
            return 0;
        Open<SymbolizationFragment> fragment;
        fragment.Input(SymbolizationFragment::LineStyleName())->AsCountedObject(style);
        style->ReleaseRef();
        if (stroke)
            fragment.Input(SymbolizationFragment::LineStrokeName())->AsCountedObject(stroke);

        // Text nodes hold the context they are realized in: it lives on the heap.
        Objects::AutoPtr<Devices::ADrawContext> held(Objects::MakeShared<Devices::ADrawContext>(&Device()));
        Devices::ADrawContext& dc = *held;
        dc.ViewportSize(64, 64);
        Objects::AutoPtr<Objects::SharedMatrix> view(new Objects::SharedMatrix(
            Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f})));
        Objects::AutoPtr<Objects::SharedMatrix> projection(
            new Objects::SharedMatrix(Objects::ADevMatrix::ComputeFOVProjection(0.8f, 1.0f, 1.0f, 50.0f, true)));
        if (perspective)
        {
            dc.ViewMatrix(view.Get());
            dc.ProjMatrix(projection.Get());
        }
        StyleGraphContext context;
        context.drawContext = &dc;
        context.isScreenSpace = !perspective;
        Output out;
        EXPECT_TRUE(fragment.ProcessAttribute(context, item.Get(), out.container));
        int drawn = 0;
        for (int i = 0; i < out.container.Count(); ++i)
        {
            auto* rendered = static_cast<Devices::IRenderItem*>(
                out.container[i]->GetInterface(Devices::IRenderItem::InterfaceID()));
            if (!rendered)
                continue;
            EXPECT_TRUE(rendered->IgnoreParentTransform());
            rendered->Draw(dc);
            ++drawn;
        }
        return drawn;
    }

    // Lit pixels in the colour, inside the box and outside it.
    void Count(int x0, int y0, int x1, int y1, bool red, int& inside, int& outside)
    {
        inside = outside = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const DeviceTests::Pixel p = At(x, y);
                const bool lit = red ? (p.r > 150 && p.g < 80) : (p.g > 150 && p.r < 80);
                if (!lit)
                    continue;
                if (x >= x0 && x <= x1 && y >= y0 && y <= y1)
                    ++inside;
                else
                    ++outside;
            }
    }
};

// The "H" stands upright on the line, centred on it, starting 3.8 pixels
// along; it is drawn in the style's green.
TEST_F(SymbolTextGLTest, ALineStylesTextIsDrawnCentredOnTheLineInItsColour)
{
    ASSERT_GE(DrawLabelledLine(nullptr), 1);
    if (std::getenv("VYX_DUMP"))
        for (int y = 24; y < 56; ++y)
        {
            std::string row;
            for (int x = 0; x < 32; ++x)
                row += At(x, y).g > 150 ? '#' : (At(x, y).g > 60 ? '+' : '.');
            std::printf("%2d %s\n", y, row.c_str());
        }
    int inside = 0, outside = 0;
    // 15 pixels high centred on y 40; about 11 pixels wide from x 7.8.
    Count(6, 30, 22, 50, false, inside, outside);
    EXPECT_GT(inside, 25);
    EXPECT_EQ(outside, 0);
    // Upright and centred on the line: the lit rows run from about 5 above
    // it to 5 below, and an "H" has its two posts lit on either side of its
    // bar, above and below it.
    int top = 64, bottom = -1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x)
            if (At(x, y).g > 150)
                top = std::min(top, y), bottom = std::max(bottom, y);
    EXPECT_NEAR((top + bottom) / 2.0, 39.5, 1.5);
    EXPECT_GT(bottom - top, 8);
    for (int y : {36, 43})
    {
        int runs = 0;
        bool lit = false;
        for (int x = 4; x <= 24; ++x)
        {
            const bool now = At(x, y).g > 150;
            runs += now && !lit;
            lit = now;
        }
        EXPECT_EQ(runs, 2) << "row " << y;
    }
}

// Model-space lines seen in perspective: the text still stands upright,
// centred on where the line is seen (row 40 of the target: y -0.8 at
// distance 10 under a 0.8-radian field of view).
TEST_F(SymbolTextGLTest, TextsOfModelSpaceLinesSeenInPerspectiveStandOnTheLine)
{
    ASSERT_GE(DrawLabelledLine(nullptr, true), 1);
    const double row = 32.0 + 0.8 / (10.0 * std::tan(0.4)) * 32.0;
    int top = 64, bottom = -1, lit = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (At(x, y).g > 150)
            {
                top = std::min(top, y), bottom = std::max(bottom, y);
                ++lit;
            }
    EXPECT_GT(lit, 25);
    EXPECT_NEAR((top + bottom) / 2.0, row - 0.5, 1.5);
    EXPECT_GT(bottom - top, 8);
}

// With a "LineStroke" input the text takes the stroke's colour.
TEST_F(SymbolTextGLTest, AStrokeInputColoursTheText)
{
    Objects::AutoPtr<LineStroke> stroke(new LineStroke());
    stroke->LineColor(0xffff0000u);
    ASSERT_GE(DrawLabelledLine(stroke.Get()), 1);
    int red = 0, redOutside = 0, green = 0, greenOutside = 0;
    Count(6, 30, 22, 50, true, red, redOutside);
    Count(0, 0, 63, 63, false, green, greenOutside);
    EXPECT_GT(red, 25);
    EXPECT_EQ(redOutside, 0);
    EXPECT_EQ(green, 0);
}

// Bounds of a style's texts come from the laid-out extent: the box moved to
// the text's position, its vertical centre as the centring; once.
TEST_F(SymbolTextGLTest, StyleBoundsComeFromTheLaidOutTextAndAreRealizedOnce)
{
    GeometryRenderer r;
    Symbols::SE_RenderLineStyle style;
    Symbols::SE_RenderText a;
    a.text = L"Hi";
    a.height = 16;
    a.font = L"DejaVu Sans";
    a.x = 5;
    a.y = -2;
    Symbols::SE_RenderText b = a;
    b.text = L"Much longer";
    b.x = 40;
    style.texts = {a, b};
    r.RealizeStyleBounds(&style);
    ASSERT_TRUE(style.boundsRealized);
    Objects::AutoPtr<Text::SingleTextNode> node(new Text::SingleTextNode());
    Text::TextStyle measured;
    measured.Height = 16;
    measured.Typeface = u"DejaVu Sans";
    node->TextData(u"Hi");
    node->DefaultTextStyle(measured);
    const Objects::_Box2 e = node->Extent();
    ASSERT_FALSE(e.IsEmpty());
    const Symbols::SE_RenderText& t = style.texts[0];
    EXPECT_NEAR(t.bounds[0].x, 5 + e.mMin.x, 1e-4);
    EXPECT_NEAR(t.bounds[0].y, -2 + e.mMin.y, 1e-4);
    EXPECT_NEAR(t.bounds[2].x, 5 + e.mMax.x, 1e-4);
    EXPECT_NEAR(t.bounds[2].y, -2 + e.mMax.y, 1e-4);
    EXPECT_NEAR(t.verticalCentring, (e.mMin.y + e.mMax.y) / 2, 1e-4);
    EXPECT_GT(e.mMax.y - e.mMin.y, 8.0f);
    // The style spans both: from the first's left to the longer one's right.
    EXPECT_NEAR(style.bounds[0].x, t.bounds[0].x, 1e-9);
    EXPECT_NEAR(style.bounds[1].x, style.texts[1].bounds[1].x, 1e-9);
    EXPECT_GT(style.texts[1].bounds[1].x - style.texts[1].bounds[0].x, 3 * (e.mMax.x - e.mMin.x));
    // A second realization changes nothing.
    style.texts[0].x = 100;
    const double before = style.bounds[1].x;
    r.RealizeStyleBounds(&style);
    EXPECT_EQ(style.bounds[1].x, before);
    EXPECT_NEAR(style.texts[0].bounds[0].x, 5 + e.mMin.x, 1e-4);
}
} // namespace
} // namespace Vyx::Graphics
