#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/nodes/AttributeLODList.h"
#include "core/style/StyleGraphContext.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/meshes/SimpleMesh.h"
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

TEST_F(SymbolizationFragmentsTest, ALineStyleLaysItsDashesAlongScreenSpaceLines)
{
    // A 400-pixel line as a stylized line item.
    Objects::AutoPtr<Devices::SimpleMesh> mesh = Testing::LineMesh({0, 10, 0, 400, 10, 0});
    Objects::AutoPtr<Devices::RenderItem> source(new Devices::RenderItem());
    source->RenderGeometry(mesh.Get());
    Objects::AutoPtr<StylizedLineItem<float>> item(new StylizedLineItem<float>(*source, nullptr, nullptr));

    LineStyleCache cache;
    LineStyle* style = cache.Acquire<char>(kDashXML, sizeof kDashXML - 1, 1.0, 1.0, eSymbolWrapUnchanged, true);
    ASSERT_NE(style, nullptr);
    Open<SymbolizationFragment> fragment;
    fragment.Input(SymbolizationFragment::LineStyleName())->AsCountedObject(style);
    style->ReleaseRef();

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

    LineStyleCache cache;
    LineStyle* style = cache.Acquire<char>(kDashXML, sizeof kDashXML - 1, 1.0, 1.0, eSymbolWrapUnchanged, true);
    ASSERT_NE(style, nullptr);
    Open<SymbolizationFragment> fragment;
    fragment.Input(SymbolizationFragment::LineStyleName())->AsCountedObject(style);
    style->ReleaseRef();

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

    LineStyleCache cache;
    LineStyle* style = cache.Acquire<char>(kDashXML, sizeof kDashXML - 1, 1.0, 1.0, eSymbolWrapUnchanged, true);
    ASSERT_NE(style, nullptr);
    Open<SymbolizationFragment> fragment;
    fragment.Input(SymbolizationFragment::LineStyleName())->AsCountedObject(style);
    style->ReleaseRef();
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
    for (double weight : {8.0, 1.0})
    {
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
        ASSERT_EQ(out.container.Count(), 1) << weight;
        auto* item = out.At<Devices::RenderItem>(0);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->IgnoreParentTransform());
        EXPECT_EQ(static_cast<int>(item->RenderGeometry()->PrimitiveType()) & 0xfff,
                  weight > 1.0 ? Objects::EPRIMITIVE_TRIANGLELIST : Objects::EPRIMITIVE_LINELIST)
            << weight;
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
    ASSERT_EQ(out.container.Count(), 1);
    auto* hairline = out.At<Devices::RenderItem>(0);
    ASSERT_NE(hairline, nullptr);
    auto* mesh = static_cast<Devices::SimpleMesh*>(
        hairline->RenderGeometry()->GetInterface(Devices::SimpleMesh::InterfaceID()));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(static_cast<int>(mesh->PrimitiveType()) & 0xfff, Objects::EPRIMITIVE_LINELIST);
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
        EXPECT_EQ(rgba[0], reds[i]) << i;
        EXPECT_EQ(rgba[3], 255) << i;
    }
}
} // namespace
} // namespace Vyx::Graphics
