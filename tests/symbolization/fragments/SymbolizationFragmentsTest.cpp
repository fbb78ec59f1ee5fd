#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/nodes/AttributeLODList.h"
#include "core/states/TraversalState.h"
#include "core/style/StyleGraphContext.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/selection/LineMappings.h"
#include "picking/SelectionState.h"
#include "symbolization/renderers/GeometryRenderer.h"
#include "platform/stylization/LineBuffer.h"
#include "stylization/items/StylizedLineItem.h"
#include "stylization/lines/EditableLineBuffer.h"
#include "symbolization/fragments/LineWeightFragment.h"
#include "symbolization/fragments/SymbolizationFragment.h"
#include "symbolization/resources/LineBufferWrapper.h"
#include "symbolization/resources/LineStyleCache.h"
#include "tests/stylization/lines/LineTestSupport.h"
#include "tests/symbolization/SymbolizationTestSupport.h"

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
    template <class T> T* At(int i) const
    {
        return static_cast<T*>(container[i]->GetInterface(T::InterfaceID()));
    }
};

class SymbolizationFragmentsTest : public LibraryTest
{
};

// Gives the fragment the dash style as its "LineStyle", bound to the screen
// or to the world.
void UseDashStyle(SymbolizationFragment& fragment, bool screenSpace)
{
    LineStyleCache cache;
    LineStyle* style =
        cache.Acquire<char>(kDashXML, sizeof kDashXML - 1, 1.0, 1.0, eSymbolWrapUnchanged, screenSpace);
    ASSERT_NE(style, nullptr);
    fragment.Input(SymbolizationFragment::LineStyleName())->AsCountedObject(style);
    style->ReleaseRef();
}

TEST_F(SymbolizationFragmentsTest, ALineStyleLaysItsDashesAlongScreenSpaceLines)
{
    // A 400-pixel line as a stylized line item.
    Objects::AutoPtr<Devices::SimpleMesh> mesh = Testing::LineMesh({0, 10, 0, 400, 10, 0});
    Objects::AutoPtr<Devices::RenderItem> source(new Devices::RenderItem());
    source->RenderGeometry(mesh.Get());
    Objects::AutoPtr<StylizedLineItem<float>> item(new StylizedLineItem<float>(*source, nullptr, nullptr));

    Open<SymbolizationFragment> fragment;
    UseDashStyle(fragment, true);

    StyleGraphContext context;
    context.isScreenSpace = true;
    Output out;
    ASSERT_TRUE(fragment.ProcessAttribute(context, item.Get(), out.container));
    ASSERT_EQ(out.container.Count(), 1); // one stroke: one wrapper of dashes
    LineBufferWrapper* dashes = out.At<LineBufferWrapper>(0);
    ASSERT_NE(dashes, nullptr);
    // 6 mm every 6 mm at 48 dpi is 11.34 pixels: 36 dashes along 400 pixels.
    EXPECT_EQ(dashes->GetLineBuffer()->ContourCount(), 36);
    EXPECT_EQ(dashes->GetLineStroke()->LineColor(), 0xffff0000u);

}

// Pixel lines under a style bound to the screen lie just in front of the
// near plane whatever depth they came with; under a style bound to the world
// they keep their depth.
TEST_F(SymbolizationFragmentsTest, AScreenSpaceStyleLaysPixelLinesAtTheNearPlane)
{
    for (bool screenStyle : {true, false})
    {
        Objects::AutoPtr<Devices::SimpleMesh> mesh = Testing::LineMesh({0, 10, 0.25f, 400, 10, 0.25f});
        Objects::AutoPtr<Devices::RenderItem> source(new Devices::RenderItem());
        source->RenderGeometry(mesh.Get());
        Objects::AutoPtr<StylizedLineItem<float>> item(new StylizedLineItem<float>(*source, nullptr, nullptr));
        Open<SymbolizationFragment> fragment;
        UseDashStyle(fragment, screenStyle);
        StyleGraphContext context;
        context.isScreenSpace = true;
        Output out;
        ASSERT_TRUE(fragment.ProcessAttribute(context, item.Get(), out.container));
        ASSERT_EQ(out.container.Count(), 1);
        Symbols::LineBuffer* dashes = out.At<LineBufferWrapper>(0)->GetLineBuffer();
        ASSERT_GT(dashes->PointCount(), 0);
        const double expected = screenStyle ? double(1e-6f) : 0.25;
        for (int i = 0; i < dashes->PointCount(); ++i)
            ASSERT_DOUBLE_EQ(dashes->PointAt(i).z, expected) << "point " << i << ", screen style " << screenStyle;
    }
}

// Model-space lines: the dashes are laid in pixels (so they keep their
// on-screen size) and come back in model space with the item's matrix.
TEST_F(SymbolizationFragmentsTest, ModelSpaceLinesGetTheirDashesInPixelsAndStayInModelSpace)
{
    // 200 model units seen as 400 pixels: x scales by 2.
    Objects::AutoPtr<Devices::SimpleMesh> mesh = Testing::LineMesh({0, 10, 0, 200, 10, 0});
    Objects::AutoPtr<Devices::RenderItem> source(new Devices::RenderItem());
    source->RenderGeometry(mesh.Get());
    Objects::AutoPtr<StylizedLineItem<float>> item(new StylizedLineItem<float>(*source, nullptr, nullptr));
    Objects::ADevMatrix projection;
    projection.M11(2.0f / 200.0f);
    projection.M41(-1.0f);
    projection.M22(0.02f);
    projection.M42(-1.0f);
    Devices::ADrawContext dc;
    dc.ViewportSize(400, 100);
    Objects::AutoPtr<Objects::SharedMatrix> shared(new Objects::SharedMatrix(projection));
    dc.ProjMatrix(shared.Get());

    Open<SymbolizationFragment> fragment;
    UseDashStyle(fragment, true);

    StyleGraphContext model;
    model.drawContext = &dc;
    Output out;
    ASSERT_TRUE(fragment.ProcessAttribute(model, item.Get(), out.container));
    ASSERT_EQ(out.container.Count(), 1);
    LineBufferWrapper* dashes = out.At<LineBufferWrapper>(0);
    ASSERT_NE(dashes, nullptr);
    ASSERT_NE(dashes->Matrix(), nullptr);
    EXPECT_TRUE(dashes->Matrix()->IsIdentity()) << "the item's matrix";
    Symbols::LineBuffer* lines = dashes->GetLineBuffer();
    // As many dashes as along the same 400 pixels in screen space.
    ASSERT_EQ(lines->ContourCount(), 36);
    // A dash is 4 mm at 48 dpi: 7.56 pixels, 3.78 model units.
    const Symbols::LineBuffer::Contour& first = lines->ContourAt(0);
    const Symbols::LineBuffer::Point& a = lines->PointAt(first.first);
    const Symbols::LineBuffer::Point& b = lines->PointAt(first.first + first.count - 1);
    EXPECT_NEAR(a.x, 0.0, 1e-6);
    EXPECT_NEAR(b.x - a.x, 4.0 / 25.4 * 48.0 / 2.0, 1e-6);
    for (int i = 0; i < lines->PointCount(); ++i)
    {
        EXPECT_NEAR(lines->PointAt(i).y, 10.0, 1e-9);
        EXPECT_NEAR(lines->PointAt(i).z, 0.0, 1e-9);
        EXPECT_LE(lines->PointAt(i).x, 200.0 + 1e-9);
    }

    // Without a draw context there are no pixels: the lines go on plain,
    // in model space.
    StyleGraphContext bare;
    Output plain;
    fragment.ProcessAttribute(bare, item.Get(), plain.container);
    ASSERT_EQ(plain.container.Count(), 1);
    LineBufferWrapper* unstyled = plain.At<LineBufferWrapper>(0);
    ASSERT_NE(unstyled, nullptr);
    EXPECT_EQ(unstyled->GetLineBuffer()->ContourCount(), 1);
    EXPECT_NE(unstyled->Matrix(), nullptr);
}

// The dashes name the source segment they start on, so the widened dashes
// take the source item's colours where they lie.
TEST_F(SymbolizationFragmentsTest, DashesCarryTheSourceItemsColoursThroughTheWidening)
{
    Objects::AutoPtr<Devices::AVertexFormat> format(new Devices::AVertexFormat());
    format->AddField(Devices::VertexField(Devices::eFieldFloat3, Devices::eUsagePosition, 0));
    format->AddField(Devices::VertexField(Devices::eFieldUByte4Norm, Devices::eUsageColor, 3));
    Objects::AutoPtr<EditableLineBuffer> lines(new EditableLineBuffer(format.Get()));
    // Two segments: 0 to 200 (red 0 to 200), 200 to 400 (red 200 to 0).
    const float xs[3] = {0, 200, 400};
    const uint8_t reds[3] = {0, 200, 0};
    float v[3][4];
    for (int i = 0; i < 3; ++i)
    {
        v[i][0] = xs[i], v[i][1] = 10, v[i][2] = 0;
        const uint8_t rgba[4] = {reds[i], 0, 0, 255};
        std::memcpy(&v[i][3], rgba, 4);
    }
    lines->MoveTo(v[0], lines->VertexBytes(), nullptr);
    lines->LineTo(v[1], lines->VertexBytes(), nullptr, 0, 1, 0);
    lines->LineTo(v[2], lines->VertexBytes(), nullptr, 1, 2, 1);
    Objects::AutoPtr<Devices::RenderItem> source(new Devices::RenderItem());
    Objects::AutoPtr<StylizedLineItem<float>> item(new StylizedLineItem<float>(*source, nullptr, nullptr));
    item->SetLines(lines.Get());

    Open<SymbolizationFragment> fragment;
    UseDashStyle(fragment, true);
    StyleGraphContext context;
    context.isScreenSpace = true;
    Output out;
    ASSERT_TRUE(fragment.ProcessAttribute(context, item.Get(), out.container));
    ASSERT_EQ(out.container.Count(), 1);
    LineBufferWrapper* dashes = out.At<LineBufferWrapper>(0);
    ASSERT_NE(dashes, nullptr);
    ASSERT_TRUE(dashes->GetLineBuffer()->HasContourTriples());

    StylizationEngine engine;
    Devices::ADrawContext dc;
    Devices::RenderItem* made = nullptr;
    engine.Render(dc, dashes, Objects::SharedMatrix::Identity(), made, true, nullptr);
    ASSERT_NE(made, nullptr);
    Objects::AutoPtr<Devices::RenderItem> held(made);
    made->ReleaseRef();
    auto* mesh = static_cast<Devices::SimpleMesh*>(made->RenderGeometry()->GetInterface(Devices::SimpleMesh::InterfaceID()));
    ASSERT_NE(mesh, nullptr);
    Devices::AVertexBuffer* vb = mesh->VertexBuffer();
    const int colour = vb->VertexFormat()->IndexOf(Devices::eUsageColor);
    ASSERT_GE(colour, 0);
    const Devices::VertexField& cf = vb->VertexFormat()->Field(colour);
    const Devices::VertexField& pf = vb->VertexFormat()->Field(vb->VertexFormat()->IndexOf(Devices::eUsagePosition));
    const auto* data = reinterpret_cast<const float*>(vb->StreamData(cf.stream));
    int checked = 0;
    for (int i = 0; i < vb->VertexCount(); ++i)
    {
        const float* vertex = data + size_t(i) * size_t(vb->Stride(cf.stream));
        const float x = vertex[pf.offset];
        uint8_t rgba[4];
        std::memcpy(rgba, vertex + cf.offset, 4);
        // Away from the middle vertex a dash lies on one segment.
        if (std::fabs(x - 200.0f) < 12.0f || x < 0.0f || x > 400.0f)
            continue;
        const float expected = x < 200.0f ? x : 400.0f - x;
        EXPECT_NEAR(rgba[0], expected, 1.01) << "x " << x;
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

TEST_F(SymbolizationFragmentsTest, ThickLinesAreWidenedAndThinOnesHairlines)
{
    Devices::ADrawContext dc;
    dc.ViewportSize(100, 100);
    StyleGraphContext context;
    context.drawContext = &dc;
    context.isScreenSpace = true;
    Open<LineWeightFragment> fragment;
    // A widened line sets the state's line width to its stroke's whole
    // pixels; a hairline leaves it as it was.
    for (double weight : {8.0, 2.6, 1.0})
    {
        TraversalState* state = TraversalState::NewTraversalState(static_cast<TraversalState*>(nullptr));
        ASSERT_NE(state, nullptr);
        state->LineWeight(1.0f);
        context.traversalState = state;
        auto* lines = new Symbols::LineBuffer(2, 3, true);
        lines->MoveTo(10, 10, 0);
        lines->LineTo(90, 10, 0);
        lines->LineTo(90, 60, 0);
        auto* stroke = new LineStroke();
        stroke->LineWeightInDeviceUnits(weight);
        Objects::AutoPtr<LineBufferWrapper> wrapper(
            new LineBufferWrapper(lines, stroke, nullptr, nullptr, new Devices::RenderItem()));
        Output out;
        ASSERT_TRUE(fragment.ProcessAttribute(context, wrapper.Get(), out.container));
        // A hairline has its dots too: one at each of the three vertices.
        ASSERT_EQ(out.container.Count(), weight > 1.0 ? 1 : 2) << weight;
        auto* item = out.At<Devices::RenderItem>(0);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->IgnoreParentTransform());
        EXPECT_EQ(static_cast<int>(item->RenderGeometry()->PrimitiveType()) & 0xfff,
                  weight > 1.0 ? Objects::EPRIMITIVE_TRIANGLELIST : Objects::EPRIMITIVE_LINELIST)
            << weight;
        if (weight <= 1.0)
        {
            auto* dots = out.At<Devices::RenderItem>(1);
            ASSERT_NE(dots, nullptr);
            EXPECT_EQ(static_cast<int>(dots->RenderGeometry()->PrimitiveType()) & 0xfff,
                      Objects::EPRIMITIVE_POINTLIST);
            EXPECT_EQ(dots->RenderGeometry()->VertexCount(), 3);
            EXPECT_TRUE(dots->IgnoreParentTransform());
        }
        EXPECT_EQ(state->LineWeight(), weight > 1.0 ? std::floor(float(weight) + 0.5f) : 1.0f) << weight;
        context.traversalState = nullptr;
        state->Delete();
    }
}
// Hairlines take the source item's colours at their vertices too.
TEST_F(SymbolizationFragmentsTest, HairlinesCarryTheSourceItemsColours)
{
    Objects::AutoPtr<Devices::AVertexFormat> format(new Devices::AVertexFormat());
    format->AddField(Devices::VertexField(Devices::eFieldFloat3, Devices::eUsagePosition, 0));
    format->AddField(Devices::VertexField(Devices::eFieldUByte4Norm, Devices::eUsageColor, 3));
    Objects::AutoPtr<EditableLineBuffer> lines(new EditableLineBuffer(format.Get()));
    const uint8_t reds[3] = {10, 90, 250};
    float v[3][4];
    for (int i = 0; i < 3; ++i)
    {
        v[i][0] = 10.0f + 40.0f * float(i), v[i][1] = 10, v[i][2] = 0;
        const uint8_t rgba[4] = {reds[i], 0, 0, 255};
        std::memcpy(&v[i][3], rgba, 4);
    }
    lines->MoveTo(v[0], lines->VertexBytes(), nullptr);
    lines->LineTo(v[1], lines->VertexBytes(), nullptr, 0, 1, 0);
    lines->LineTo(v[2], lines->VertexBytes(), nullptr, 1, 2, 1);
    Objects::AutoPtr<Devices::RenderItem> source(new Devices::RenderItem());
    Objects::AutoPtr<StylizedLineItem<float>> item(new StylizedLineItem<float>(*source, nullptr, nullptr));
    item->SetLines(lines.Get());

    Devices::ADrawContext dc;
    dc.ViewportSize(100, 100);
    StyleGraphContext context;
    context.drawContext = &dc;
    context.isScreenSpace = true;
    auto* stroke = new LineStroke();
    stroke->LineWeightInDeviceUnits(1.0);
    Objects::AutoPtr<LineBufferWrapper> wrapper(
        new LineBufferWrapper(item->GetEditableLineBuffer().GenerateLineBuffer(), stroke, nullptr, nullptr, item.Get()));
    Open<LineWeightFragment> fragment;
    Output out;
    ASSERT_TRUE(fragment.ProcessAttribute(context, wrapper.Get(), out.container));
    // The segments and their dots, each with the source's colours at its
    // vertices and its mappings back to the source segments.
    ASSERT_EQ(out.container.Count(), 2);
    const Objects::EPrimitiveType types[2] = {Objects::EPRIMITIVE_LINELIST, Objects::EPRIMITIVE_POINTLIST};
    for (int k = 0; k < 2; ++k)
    {
        auto* hairline = out.At<Devices::RenderItem>(k);
        ASSERT_NE(hairline, nullptr);
        auto* mesh = static_cast<Devices::SimpleMesh*>(
            hairline->RenderGeometry()->GetInterface(Devices::SimpleMesh::InterfaceID()));
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(static_cast<int>(mesh->PrimitiveType()) & 0xfff, types[k]);
        ASSERT_NE(mesh->LineIndexMapping(), nullptr) << k;
        EXPECT_EQ(mesh->LineIndexMapping()->Count(), 3) << k;
        Devices::AVertexBuffer* vb = mesh->VertexBuffer();
        ASSERT_EQ(vb->VertexCount(), 3);
        const int colour = vb->VertexFormat()->IndexOf(Devices::eUsageColor);
        ASSERT_GE(colour, 0);
        const Devices::VertexField& cf = vb->VertexFormat()->Field(colour);
        const auto* data = reinterpret_cast<const float*>(vb->StreamData(cf.stream));
        for (int i = 0; i < 3; ++i)
        {
            uint8_t rgba[4];
            std::memcpy(rgba, data + size_t(i) * size_t(vb->Stride(cf.stream)) + cf.offset, 4);
            EXPECT_EQ(rgba[0], reds[i]) << k << " " << i;
            EXPECT_EQ(rgba[3], 255) << k << " " << i;
        }
    }
}
// A stylized line item of a 400-pixel line and the dash style (screen space).
struct DashedLine
{
    Objects::AutoPtr<Devices::SimpleMesh> mesh = Testing::LineMesh({0, 10, 0, 400, 10, 0});
    Objects::AutoPtr<Devices::RenderItem> source{new Devices::RenderItem()};
    Objects::AutoPtr<StylizedLineItem<float>> item;
    LineStyleCache cache;
    Objects::AutoPtr<LineStyle> style;
    DashedLine()
    {
        source->RenderGeometry(mesh.Get());
        item = new StylizedLineItem<float>(*source, nullptr, nullptr);
        if (LineStyle* made =
                cache.Acquire<char>(kDashXML, sizeof kDashXML - 1, 1.0, 1.0, eSymbolWrapUnchanged, true))
        {
            style = made;
            made->ReleaseRef();
        }
    }
};

// The values of one float field of a mesh's vertices.
std::vector<float> FieldValues(Devices::IRenderGeom* geometry, int usage, int usageIndex)
{
    std::vector<float> values;
    auto* mesh = geometry ? static_cast<Devices::SimpleMesh*>(geometry->GetInterface(Devices::SimpleMesh::InterfaceID()))
                          : nullptr;
    if (!mesh)
        return values;
    Devices::AVertexBuffer* vb = mesh->VertexBuffer();
    const int index = vb->VertexFormat()->IndexOf(usage, usageIndex);
    if (index < 0)
        return values;
    const Devices::VertexField& f = vb->VertexFormat()->Field(index);
    const auto* data = reinterpret_cast<const float*>(vb->StreamData(f.stream));
    for (int i = 0; i < vb->VertexCount(); ++i)
        values.push_back(data[size_t(i) * size_t(vb->Stride(f.stream)) + f.offset]);
    return values;
}

// A two-point contour whose points coincide is a dot, not a segment (closer
// in pixels than in model units); without extra dots only such dots are
// made; with the effect's line-length mode every vertex carries the length
// of its contour.
TEST_F(SymbolizationFragmentsTest, HairlineDotsCoincidentContoursAndLineLengths)
{
    Devices::ADrawContext dc;
    dc.ViewportSize(100, 100);
    struct Case
    {
        bool screen;
        double apart;
        bool dot;
    } cases[] = {{false, 0.00005, true}, {false, 0.001, false}, {true, 0.005, true}, {true, 0.05, false}};
    for (const Case& c : cases)
    {
        auto* lines = new Symbols::LineBuffer(2, 3, false);
        lines->MoveTo(10, 10, 0);
        lines->LineTo(10 + c.apart, 10, 0);
        Objects::AutoPtr<LineBufferWrapper> wrapper(
            new LineBufferWrapper(lines, new LineStroke(), nullptr, nullptr, new Devices::RenderItem()));
        wrapper->ExtraDots(false);
        LineWeightFragment::HairlineItems made = LineWeightFragment::Hairlines(dc, *wrapper, nullptr, c.screen);
        EXPECT_EQ(made.lines.Get() == nullptr, c.dot) << c.screen << " " << c.apart;
        ASSERT_EQ(made.points.Get() != nullptr, c.dot) << c.screen << " " << c.apart;
        if (c.dot)
        {
            EXPECT_EQ(made.points->RenderGeometry()->VertexCount(), 1);
        }
    }

    // Two contours, 130 and 30 long, drawn with line lengths.
    auto* lines = new Symbols::LineBuffer(5, 3, true);
    lines->MoveTo(10, 10, 0);
    lines->LineTo(90, 10, 0);
    lines->LineTo(90, 60, 0);
    lines->MoveTo(0, 0, 0);
    lines->LineTo(0, 30, 0);
    Objects::AutoPtr<Devices::SolidEffectInstance> solid(new Devices::SolidEffectInstance(nullptr));
    solid->LineLengthLODEnabled(true);
    Objects::AutoPtr<LineBufferWrapper> wrapper(
        new LineBufferWrapper(lines, new LineStroke(), solid.Get(), nullptr, new Devices::RenderItem()));
    LineWeightFragment::HairlineItems made = LineWeightFragment::Hairlines(dc, *wrapper, nullptr, true);
    ASSERT_NE(made.lines.Get(), nullptr);
    ASSERT_NE(made.points.Get(), nullptr);
    EXPECT_EQ(made.lines->RenderGeometry()->PrimitiveCount(), 3);
    const std::vector<float> expected = {130, 130, 130, 30, 30};
    EXPECT_EQ(FieldValues(made.lines->RenderGeometry(), GeometryRenderer::kLineLengthUsage,
                          GeometryRenderer::kLineLengthIndex),
              expected);
    EXPECT_EQ(FieldValues(made.points->RenderGeometry(), GeometryRenderer::kLineLengthUsage,
                          GeometryRenderer::kLineLengthIndex),
              expected);
    // Without the mode there is no such field.
    solid->LineLengthLODEnabled(false);
    made = LineWeightFragment::Hairlines(dc, *wrapper, nullptr, true);
    EXPECT_TRUE(FieldValues(made.lines->RenderGeometry(), GeometryRenderer::kLineLengthUsage,
                            GeometryRenderer::kLineLengthIndex)
                    .empty());
}

// "GenerateExtraDots" of the symbolization reaches its wrappers (and so the
// hairlines made of them): on by default, off when the input says so.
TEST_F(SymbolizationFragmentsTest, TheExtraDotsInputReachesTheWrappers)
{
    DashedLine line;
    ASSERT_NE(line.style.Get(), nullptr);
    LineStyle* style = line.style.Get();
    StylizedLineItem<float>* item = line.item.Get();
    for (bool styled : {false, true})
        for (bool dots : {true, false})
        {
            Open<SymbolizationFragment> fragment;
            if (styled)
                fragment.Input(SymbolizationFragment::LineStyleName())->AsCountedObject(style);
            if (!dots)
                fragment.Input(SymbolizationFragment::ExtraDotsName())->AsBool(false);
            StyleGraphContext context;
            context.isScreenSpace = true;
            Output out;
            ASSERT_TRUE(fragment.ProcessAttribute(context, item, out.container));
            ASSERT_EQ(out.container.Count(), 1);
            ASSERT_NE(out.At<LineBufferWrapper>(0), nullptr);
            EXPECT_EQ(out.At<LineBufferWrapper>(0)->ExtraDots(), dots) << styled;
        }
}

// The key bits: the symbolization's and the pattern's set when the style's
// one dash repeats with a gap of at most MinStyleRepeatLength pixels, then
// drawing the lines plain; both fill the unset bounds modifier with the
// widest stroke; the weight's says the lines are at most one pixel wide. The
// symbolization also hands the engine's renderer the view's pixel size.
TEST_F(SymbolizationFragmentsTest, StyleKeysBoundsAndThePixelSize)
{
    DashedLine line;
    ASSERT_NE(line.style.Get(), nullptr);
    LineStyle* style = line.style.Get();
    StylizedLineItem<float>* item = line.item.Get();
    // 4 mm dashes every 6 mm at 48 dpi: a gap of 2 mm, 3.78 pixels; the
    // dash is 0.5 mm wide, 0.945 pixels.
    const double mm = 48.0 / 25.4;
    const Symbols::SE_Symbolization& dash = *style->SymbolRes()->Symbols()[0];
    ASSERT_TRUE(dash.repeatAnalysed);
    ASSERT_TRUE(dash.repeating);
    EXPECT_NEAR(dash.repeatGap, 2.0 * mm, 1e-9);

    StylizationEngine& engine = Engine();
    TraversalState* state = TraversalState::NewTraversalState(static_cast<TraversalState*>(nullptr));
    for (double shortest : {0.0, 3.0, 4.0})
    {
        engine.MinStyleRepeatLength(shortest);
        const unsigned bit = shortest >= 2.0 * mm ? 1u : 0u;
        Open<SymbolizationFragment> symbolize;
        symbolize.Input(SymbolizationFragment::LineStyleName())->AsCountedObject(style);
        EXPECT_EQ(symbolize.GetStyleLODbitCount(), 1);
        StyleGraphContext context;
        context.isScreenSpace = true;
        context.traversalState = state;
        EXPECT_EQ(symbolize.GetStyleLOD(context), bit) << shortest;
        EXPECT_NEAR(context.boundsModifier, 0.5 * mm, 1e-9);

        // The bit drawn: the lines go on plain, one contour; else dashed.
        state->StyleLOD(2u | bit);
        Output out;
        ASSERT_TRUE(symbolize.ProcessAttribute(context, item, out.container));
        ASSERT_EQ(out.container.Count(), 1);
        EXPECT_EQ(out.At<LineBufferWrapper>(0)->GetLineBuffer()->ContourCount(), bit ? 1 : 36) << shortest;

        Open<LinePatternFragment> pattern;
        pattern.Input(SymbolizationFragment::LinePatternName())->AsCountedObject(style);
        StyleGraphContext patterned;
        patterned.isScreenSpace = true;
        EXPECT_EQ(pattern.GetStyleLOD(patterned), bit) << shortest;
        EXPECT_NEAR(patterned.boundsModifier, 0.5 * mm, 1e-9);
        patterned.boundsModifier = 3.0; // set before: left alone, no key
        EXPECT_EQ(pattern.GetStyleLOD(patterned), 0u);
        EXPECT_EQ(patterned.boundsModifier, 3.0);
    }
    engine.MinStyleRepeatLength(0.0);
    state->Delete();

    // A stroke's weight is the bounds modifier; without stroke or style it
    // stays unset.
    {
        Open<SymbolizationFragment> symbolize;
        StyleGraphContext context;
        EXPECT_EQ(symbolize.GetStyleLOD(context), 0u);
        EXPECT_EQ(context.boundsModifier, -1.0);
        Objects::AutoPtr<LineStroke> stroke(new LineStroke());
        stroke->LineWeightInDeviceUnits(6.0);
        symbolize.Input(SymbolizationFragment::LineStrokeName())->AsCountedObject(stroke.Get());
        EXPECT_EQ(symbolize.GetStyleLOD(context), 0u);
        EXPECT_EQ(context.boundsModifier, 6.0);
    }

    // The weight's bit: at most one pixel.
    Open<LineWeightFragment> weight;
    EXPECT_EQ(weight.GetStyleLODbitCount(), 1);
    struct WeightCase
    {
        bool screen;
        double bounds;
        unsigned bit;
    } weights[] = {{true, 1.0, 1}, {true, 1.5, 0}, {true, -1.0, 1}, {false, 0.5, 1}, {false, 2.5, 0}};
    SymbolRenderer* renderer = engine.Renderer();
    ASSERT_NE(renderer, nullptr);
    const double before = renderer->GetScreenUnitsPerPixel();
    renderer->SetScreenUnitsPerPixel(2.0);
    for (const WeightCase& c : weights)
    {
        StyleGraphContext context;
        context.isScreenSpace = c.screen;
        context.boundsModifier = c.bounds;
        EXPECT_EQ(weight.GetStyleLOD(context), c.bit) << c.screen << " " << c.bounds;
    }

    // The pixel size: 20 units across 200 pixels orthographically, 0.1;
    // without a target none is given.
    Objects::AutoPtr<Devices::RecordingDevice> device(new Devices::RecordingDevice(u"RecordingDevice", false, 200, 100));
    Objects::AutoPtr<Devices::ADrawContext> dc(Objects::MakeShared<Devices::ADrawContext>(device.Get()));
    Objects::AutoPtr<Objects::SharedMatrix> ortho(
        new Objects::SharedMatrix(Objects::ADevMatrix::ComputeOrthoProjection(20.0f, 10.0f, 1.0f, 50.0f, true)));
    dc->ProjMatrix(ortho.Get());
    EXPECT_NEAR(SymbolizationFragment::PixelSize(*dc), 0.1, 1e-6);
    Devices::ADrawContext bare;
    EXPECT_EQ(SymbolizationFragment::PixelSize(bare), 0.0);
    Open<SymbolizationFragment> symbolize;
    StyleGraphContext context;
    context.drawContext = dc.Get();
    symbolize.GetStyleLOD(context);
    EXPECT_NEAR(renderer->GetScreenUnitsPerPixel(), 0.1, 1e-6);
    // A perspective view, 90 degrees high and twice as wide: the near plane
    // (at 1) is 4 units wide, a pixel there 0.02.
    Objects::AutoPtr<Objects::SharedMatrix> fov(
        new Objects::SharedMatrix(Objects::ADevMatrix::ComputeFOVProjection(1.5707964f, 2.0f, 1.0f, 50.0f, true)));
    dc->ProjMatrix(fov.Get());
    EXPECT_NEAR(SymbolizationFragment::PixelSize(*dc), 4.0 / 200.0, 1e-5);
    renderer->SetScreenUnitsPerPixel(before);
}

// Every symbolization fragment marks on the selection state that the node's
// lines carry line-index mappings (flag 0x10).
TEST_F(SymbolizationFragmentsTest, TheFragmentsMarkTheSelectionState)
{
    Open<SymbolizationFragment> symbolize;
    Open<LinePatternFragment> pattern;
    Open<LineWeightFragment> weight;
    for (StyleFragment* fragment : {static_cast<StyleFragment*>(&symbolize), static_cast<StyleFragment*>(&pattern),
                                    static_cast<StyleFragment*>(&weight)})
    {
        TraversalState* state = TraversalState::NewTraversalState(static_cast<TraversalState*>(nullptr));
        StyleGraphContext context;
        context.traversalState = state;
        fragment->LineProcessed(context); // no selection state: nothing
        ASSERT_TRUE(state->Attach(SelectionState::InterfaceID()));
        ASSERT_NE(state->SelectionState(), nullptr);
        state->SelectionState()->Flags(Devices::NodeState::kInside);
        fragment->LineProcessed(context);
        EXPECT_EQ(state->SelectionState()->Flags(), Devices::NodeState::kInside | Devices::NodeState::kLineIndices);
        state->Delete();
    }
}
} // namespace
} // namespace Vyx::Graphics
