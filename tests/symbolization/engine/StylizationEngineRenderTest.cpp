/*
 * Runs short hand-made lines, symbols and viewports through the engine and compares the results
 * with counts and coordinates worked out by hand. Much of the rendering goes through one helper,
 * which packs a line buffer, a stroke and an optional effect into a wrapper, has the active
 * renderer widen it, and returns the new item with its mesh. Symbols take another path: XML is
 * loaded into a resource, its styles may be evaluated for a scale, and the engine then fills a
 * parameter with the pieces.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <thread>
#include <vector>

#include <cstring>
#include <cwchar>
#include <memory>

#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/selection/LineMappings.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "platform/stylization/LineBuffer.h"
#include "platform/stylization/SE_Symbolization.h"
#include "platform/stylization/StylizationParameter.h"
#include "stylization/items/StylizedLineItem.h"
#include "stylization/lines/EditableLineBuffer.h"
#include "symbolization/renderers/GeometryRenderer.h"
#include "symbolization/renderers/HybridRenderer.h"
#include "symbolization/renderers/ShaderRenderer.h"
#include "symbolization/resources/LineBufferWrapper.h"
#include "symbolization/resources/SymbolResource.h"
#include "tests/platform/devices/DeviceTestSupport.h"
#include "tests/symbolization/SymbolizationTestSupport.h"

namespace Vyx::Graphics
{
namespace
{
using Symbols::LineBuffer;

// The library is started once for the whole suite. Tests that switch or replace the renderer build
// a StylizationEngine of their own, so the change does not stay behind in the shared one that
// Engine() returns.
class EngineTest : public LibraryTest
{
};

struct RendererTypeCase
{
    ERendererType type;
};

TEST_F(EngineTest, DefaultsAndOneRendererPerType)
{
    StylizationEngine engine;
    EXPECT_EQ(engine.RendererType(), eRendererGeometry);
    EXPECT_TRUE(engine.RegenerateStylization());
    EXPECT_EQ(engine.MinStyleRepeatLength(), 0.0);
    EXPECT_EQ(engine.SymbolLimit(), 50000);
    SymbolRenderer* first = engine.Renderer();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->GetInterface(GeometryRenderer::InterfaceID()), nullptr);
    EXPECT_EQ(engine.Renderer(), first);

    SymbolRenderer* shader = engine.ActivateRenderer(eRendererShader);
    EXPECT_NE(shader->GetInterface(ShaderRenderer::InterfaceID()), nullptr);
    EXPECT_EQ(engine.ActivateRenderer(eRendererShader), shader);
    // Switching away and back must give the earlier shader renderer again, so a renderer outlives
    // the time it is active.
    engine.ActivateRenderer(eRendererGeometry);
    EXPECT_EQ(engine.ActivateRenderer(eRendererShader), shader);
    SymbolRenderer* hybrid = engine.ActivateRenderer(eRendererHybrid);
    EXPECT_NE(hybrid->GetInterface(SymbolRenderer::InterfaceID()), nullptr);
    EXPECT_NE(hybrid->GetInterface(HybridRenderer::InterfaceID()), nullptr);

    engine.ActivateRenderer(eRendererNone);
    EXPECT_EQ(engine.Renderer(), nullptr);

    DeviceTests::ReportCapture reports;
    EXPECT_EQ(engine.ActivateRenderer(eRendererReserved), nullptr);
    EXPECT_NE(reports.Joined().find("Renderer type not supported!"), std::string::npos);
}

TEST_F(EngineTest, AnOutsideRendererIsHeldWhileActive)
{
    StylizationEngine engine;
    auto* outside = new GeometryRenderer();
    // A new renderer starts with a count of zero. This reference is the test's own, and the engine
    // adds the second when it takes the renderer. Switching to another type drops only the
    // engine's, so without this one the object would be gone before its count is read.
    outside->AddRef();
    engine.Renderer(outside);
    EXPECT_EQ(engine.RendererType(), eRendererExternal);
    EXPECT_EQ(outside->RefCount(), 2);
    engine.ActivateRenderer(eRendererGeometry);
    EXPECT_EQ(outside->RefCount(), 1);
    outside->ReleaseRef();
}

TEST_F(EngineTest, StartUpRegistersTheEngineAndTheCache)
{
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    const Objects::ClassFactoryEntry* entry = factory->Find(Objects::Intern(u"StylizationEngine"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->prototype, static_cast<Objects::IClone*>(&Engine())) << "the prototype is the system's engine";
    EXPECT_EQ(factory->Create(Objects::Intern(u"StylizationEngine")), nullptr) << "and cannot be made by name";
    Objects::IClone* cache = factory->Create(Objects::Intern(u"LineStyleCache"));
    EXPECT_NE(cache, nullptr);
    delete cache;
}

// Result of one render. Mesh() reaches the mesh through the held item without taking a reference,
// so keep the Rendered alive while the mesh is in use. If no item was made the mesh is null.
struct Rendered
{
    Objects::AutoPtr<Devices::RenderItem> item;
    Devices::SimpleMesh* Mesh() const
    {
        return item ? static_cast<Devices::SimpleMesh*>(
                          item->RenderGeometry()->GetInterface(Devices::SimpleMesh::InterfaceID()))
                    : nullptr;
    }
};

// Renders one line and returns the item. The buffer and the stroke are handed to the wrapper, so
// callers allocate the buffer with new and do not delete it; the effect stays with the caller. A
// negative lineWeight leaves the stroke with a single weight. Otherwise lineWeight is set as the
// device weight, and weight is then written into the inner stroke so that the two differ, as with
// 0.8 and 5.0 in the antialiasing test.
Rendered RenderLine(StylizationEngine& engine, LineBuffer* lines, double weight, Devices::EffectInstance* effect,
                    double lineWeight = -1.0)
{
    Devices::ADrawContext context;
    auto* stroke = new LineStroke();
    stroke->LineWeightInDeviceUnits(weight);
    if (lineWeight >= 0.0)
        stroke->LineWeightInDeviceUnits(lineWeight), stroke->Stroke()->weight = weight;
    Objects::AutoPtr<LineBufferWrapper> wrapper(
        new LineBufferWrapper(lines, stroke, effect, nullptr, new Devices::RenderItem()));
    Devices::RenderItem* made = nullptr;
    engine.Render(context, wrapper.Get(), Objects::SharedMatrix::Identity(), made, true, nullptr);
    Rendered r;
    // Render hands the item out with a reference for the caller. The assignment adds another, so
    // the first is released below, or the item would leak.
    r.item = made;
    if (made)
        made->ReleaseRef();
    return r;
}

TEST_F(EngineTest, RenderWidensOneBufferIntoAnItemAndCountsIt)
{
    StylizationEngine engine;
    auto* lines = new LineBuffer(2, 3, true);
    lines->MoveTo(0, 0, 0);
    lines->LineTo(100, 0, 0);
    // The counters are static and keep what earlier renders added, so they are cleared right
    // before the one to be measured.
    StylizationEngine::ResetCounters();
    Rendered r = RenderLine(engine, lines, 16, nullptr);
    ASSERT_NE(r.Mesh(), nullptr);
    // Each cap has four arc segments and six vertices, so 4 for the body plus 2 * 6 is 16. The
    // body is two triangles and each cap four: 2 + 2 * 4 = 10.
    EXPECT_EQ(r.Mesh()->VertexCount(), 16);
    EXPECT_EQ(r.Mesh()->PrimitiveCount(), 10);
    EXPECT_EQ(StylizationEngine::MeshCounter(), 1u);
    EXPECT_EQ(StylizationEngine::VertexCounter(), 16u);
    // Bounds: widened by the weight in x and y, not in z.
    EXPECT_FLOAT_EQ(r.Mesh()->ModelBox().mMin.x, -16.0f);
    // The box grows by the full weight of 16, not by the half width of 8.
    EXPECT_FLOAT_EQ(r.Mesh()->ModelBox().mMax.y, 16.0f);
    EXPECT_FLOAT_EQ(r.Mesh()->ModelBox().mMax.z, 0.0f);
    // LineTo got no mapping integers, so the mesh has no mapping at all, not an empty one.
    EXPECT_EQ(r.Mesh()->LineIndexMapping(), nullptr);
    EXPECT_TRUE(r.item->IgnoreParentTransform());

    // Mapping integers give a mapping.
    auto* mapped = new LineBuffer(2, 3, true);
    mapped->MoveTo(0, 0, 0);
    mapped->LineTo(50, 0, 0, 0, 1, 3);
    Rendered m = RenderLine(engine, mapped, 4, nullptr);
    ASSERT_NE(m.Mesh(), nullptr);
    ASSERT_NE(m.Mesh()->LineIndexMapping(), nullptr);
    EXPECT_EQ(m.Mesh()->LineIndexMapping()->Count(), 1);
}

// The source item's colour channel reaches the widened vertices: each one
// takes the colour of where it lies along its source segment (the caps
// clamp to the ends).
TEST_F(EngineTest, RenderCarriesTheSourceItemsChannelsOntoTheWidenedVertices)
{
    // A source vertex is four floats long: three for the position, then four colour bytes in the
    // space of the fourth. So the colour field has offset 3, and its bytes are copied in with
    // memcpy, not converted to a float.
    Objects::AutoPtr<Devices::AVertexFormat> format(new Devices::AVertexFormat());
    format->AddField(Devices::VertexField(Devices::eFieldFloat3, Devices::eUsagePosition, 0));
    format->AddField(Devices::VertexField(Devices::eFieldUByte4Norm, Devices::eUsageColor, 3));
    Objects::AutoPtr<EditableLineBuffer> source(new EditableLineBuffer(format.Get()));
    float v[2][4] = {{0, 0, 0, 0}, {100, 0, 0, 0}};
    const uint8_t colours[2][4] = {{0, 200, 0, 255}, {100, 0, 0, 255}};
    std::memcpy(&v[0][3], colours[0], 4);
    std::memcpy(&v[1][3], colours[1], 4);
    // Descriptors number the source vertices from 40 (an index table).
    source->MoveTo(v[0], source->VertexBytes(), nullptr);
    source->LineTo(v[1], source->VertexBytes(), nullptr, 40, 41, 0);
    Objects::AutoPtr<Devices::RenderItem> plain(new Devices::RenderItem());
    Objects::AutoPtr<StylizedLineItem<float>> item(new StylizedLineItem<float>(*plain, nullptr));
    item->SetLines(source.Get());

    for (RendererTypeCase c : {RendererTypeCase{eRendererGeometry}, RendererTypeCase{eRendererHybrid}})
    {
        StylizationEngine engine;
        engine.ActivateRenderer(c.type);
        Devices::ADrawContext context;
        auto* stroke = new LineStroke();
        stroke->LineWeightInDeviceUnits(10);
        Objects::AutoPtr<LineBufferWrapper> wrapper(new LineBufferWrapper(
            item->GetEditableLineBuffer().GenerateLineBuffer(), stroke, nullptr, nullptr, item.Get()));
        Devices::RenderItem* made = nullptr;
        engine.Render(context, wrapper.Get(), Objects::SharedMatrix::Identity(), made, true, nullptr);
        ASSERT_NE(made, nullptr);
        Objects::AutoPtr<Devices::RenderItem> held(made);
        made->ReleaseRef();
        auto* mesh =
            static_cast<Devices::SimpleMesh*>(made->RenderGeometry()->GetInterface(Devices::SimpleMesh::InterfaceID()));
        ASSERT_NE(mesh, nullptr);
        Devices::AVertexBuffer* vb = mesh->VertexBuffer();
        Devices::AVertexFormat* out = vb->VertexFormat();
        const int colour = out->IndexOf(Devices::eUsageColor);
        ASSERT_GE(colour, 0) << c.type;
        const Devices::VertexField& cf = out->Field(colour);
        const Devices::VertexField& pf = out->Field(out->IndexOf(Devices::eUsagePosition));
        // The loop reads position and colour from one base pointer, which works only if both are
        // in the same stream. Offsets and stride count floats, not bytes.
        ASSERT_EQ(cf.stream, pf.stream);
        const auto* data = reinterpret_cast<const float*>(vb->StreamData(cf.stream));
        const int stride = vb->Stride(cf.stream);
        // Anchors (hybrid) or positions (geometry) from x 0 to 100, some
        // beyond the ends for the caps of the geometry renderer.
        bool sawStart = false, sawEnd = false;
        for (int i = 0; i < vb->VertexCount(); ++i)
        {
            const float* vertex = data + size_t(i) * size_t(stride);
            const float x = vertex[pf.offset];
            uint8_t rgba[4];
            std::memcpy(rgba, vertex + cf.offset, 4);
            // At x 25, t is 0.25 and the expected colour has red 25 and green 150. A cap vertex at
            // x -5 clamps to t 0 and takes the start colour. The tolerance of just over 1 leaves
            // room for rounding to whole bytes.
            const float t = std::clamp(x / 100.0f, 0.0f, 1.0f);
            EXPECT_NEAR(rgba[0], 100 * t, 1.01) << c.type << " vertex " << i << " x " << x;
            EXPECT_NEAR(rgba[1], 200 * (1 - t), 1.01) << c.type << " vertex " << i << " x " << x;
            EXPECT_EQ(rgba[3], 255);
            sawStart = sawStart || t == 0.0f;
            sawEnd = sawEnd || t == 1.0f;
        }
        // Without this, a mesh with vertices at one end only would pass the colour checks.
        EXPECT_TRUE(sawStart && sawEnd);
        // The renderer's own channels are still there.
        if (c.type == eRendererHybrid)
        {
            EXPECT_GE(out->IndexOf(Devices::eUsageTexCoord, GeometryRenderer::kStream7), 0);
        }
    }
}

TEST_F(EngineTest, RenderLeavesTheItemAloneWithoutAStroke)
{
    StylizationEngine engine;
    Devices::ADrawContext context;
    auto* lines = new LineBuffer(2, 3, true);
    lines->MoveTo(0, 0, 0);
    lines->LineTo(10, 0, 0);
    Objects::AutoPtr<LineBufferWrapper> wrapper(new LineBufferWrapper(lines, nullptr, nullptr, nullptr, nullptr));
    // A marker that is neither null nor a real item, so that a write of null to the argument would
    // be noticed too. It may only be compared, not dereferenced.
    Devices::RenderItem* sentinel = reinterpret_cast<Devices::RenderItem*>(0x1);
    Devices::RenderItem* item = sentinel;
    engine.Render(context, wrapper.Get(), nullptr, item, true, nullptr);
    EXPECT_EQ(item, sentinel);
}

// Makes a new instance of the stock solid effect, or gives null if any step on the way fails, so
// callers check it before use.
Devices::SolidEffectInstance* NewSolid()
{
    Devices::ARenderEffect* effect = Devices::AcquireEffect(Objects::Intern(u"Stock_Solid"));
    Devices::EffectInstance* instance = effect ? effect->NewInstance() : nullptr;
    return instance ? static_cast<Devices::SolidEffectInstance*>(
                          instance->GetInterface(Devices::SolidEffectInstance::InterfaceID()))
                    : nullptr;
}

TEST_F(EngineTest, HybridItemsKeepPositionsOnTheLineAndExtrudeThroughTheirOwnInstance)
{
    StylizationEngine engine;
    engine.ActivateRenderer(eRendererHybrid);
    Objects::AutoPtr<Devices::SolidEffectInstance> shared(NewSolid());
    ASSERT_TRUE(shared);
    auto* lines = new LineBuffer(2, 3, true);
    lines->MoveTo(0, 0, 0);
    lines->LineTo(100, 0, 0);
    Rendered r = RenderLine(engine, lines, 16, shared.Get());
    ASSERT_NE(r.Mesh(), nullptr);
    // The count is the same as from the geometry renderer, but the vertices stay on the two end
    // points. The width is left to the effect, as a half width of 16 / 2 = 8.
    EXPECT_EQ(r.Mesh()->VertexCount(), 16);
    for (const vec3<float>& p : r.Mesh()->Positions())
    {
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_TRUE(p.x == 0.0f || p.x == 100.0f);
    }
    auto* own = static_cast<Devices::SolidEffectInstance*>(
        r.item->EffectInst()->GetInterface(Devices::SolidEffectInstance::InterfaceID()));
    ASSERT_NE(own, nullptr);
    // The half width is state of the effect instance, so the item needs its own. Setting it on the
    // shared one would extrude other items that use it by this line's width.
    EXPECT_NE(own, shared.Get());
    EXPECT_TRUE(own->ExtrusionEnabled());
    EXPECT_FLOAT_EQ(own->ExtrusionHalfWidth(), 8.0f);
    EXPECT_FALSE(shared->ExtrusionEnabled());
}

TEST_F(EngineTest, AntialiasedLinesAdjustThinWeights)
{
    StylizationEngine engine;
    Objects::AutoPtr<Devices::SolidEffectInstance> solid(NewSolid());
    ASSERT_TRUE(solid);
    solid->AntialiasEnabled(true);
    struct Case
    {
        double lineWeight;
        int vertices;
    } cases[] = {
        {0.8, 4},         // weight 0: a hairline quad, no caps
        {1.5, 4 + 2 * 4}, // weight 1: hw 0.5, 2 arc segments per cap
    };
    for (const Case& c : cases)
    {
        auto* lines = new LineBuffer(2, 3, true);
        lines->MoveTo(0, 0, 0);
        lines->LineTo(10, 0, 0);
        Rendered r = RenderLine(engine, lines, 5.0, solid.Get(), c.lineWeight);
        ASSERT_NE(r.Mesh(), nullptr);
        EXPECT_EQ(r.Mesh()->VertexCount(), c.vertices) << c.lineWeight;
    }
}

TEST_F(EngineTest, ScreenToNDCAndOrientation)
{
    Devices::ADrawContext context;
    context.ViewportSize(200, 100);
    Objects::AutoPtr<Objects::SharedMatrix> m(new Objects::SharedMatrix());
    StylizationEngine::AddScreenToNDCTransform(context, m.Get());
    // x scales by 2 / 200 and y by -2 / 100, with the sign turning y from down to up. The shift
    // then puts pixel (0, 0) at (-1, 1) and pixel (200, 100) at (1, -1).
    EXPECT_FLOAT_EQ(m->M11(), 0.01f);
    EXPECT_FLOAT_EQ(m->M22(), -0.02f);
    EXPECT_FLOAT_EQ(m->M41(), -1.0f);
    EXPECT_FLOAT_EQ(m->M42(), 1.0f);
    // With no viewport size set there is nothing to scale by, and the matrix must come out as the
    // identity.
    Devices::ADrawContext empty;
    Objects::AutoPtr<Objects::SharedMatrix> n(new Objects::SharedMatrix());
    StylizationEngine::AddScreenToNDCTransform(empty, n.Get());
    EXPECT_TRUE(n->IsIdentity());
}

TEST_F(EngineTest, StylesAreAppliedThroughTheRenderer)
{
    StylizationEngine engine;
    // The length leaves out the terminating zero, which sizeof counts. The loaded resource belongs
    // to the caller.
    SymbolResource* resource = engine.LoadXMLStream(kDashXML, sizeof kDashXML - 1);
    ASSERT_NE(resource, nullptr);
    std::unique_ptr<SymbolResource> hold(resource);
    ASSERT_EQ(resource->Symbols().size(), 1u);
    // Evaluated at 25.4 screen units per millimetre: dashes of 101.6 every 152.4.
    Symbols::SE_EvalContext eval;
    eval.mm2su = 25.4;
    // Evaluation applies the scale to the definition's lengths, so it must come before the render.
    // The weight of 0.5 becomes 12.7 in the same way.
    for (Symbols::SE_Style* s : resource->Symbols()[0]->styles)
        s->Evaluate(eval);
    LineBuffer line(2, 3, true);
    line.MoveTo(0, 0, 0);
    line.LineTo(400, 0, 0);
    Symbols::StylizationParameter parameter;
    EXPECT_TRUE(engine.Render(&line, &parameter, resource->Symbols()[0]));
    ASSERT_EQ(parameter.LineBufferCount(), 1);
    std::unique_ptr<Symbols::SE_LineStroke> stroke(parameter.DetachLineStroke());
    std::unique_ptr<LineBuffer> dashes(parameter.DetachLineBuffer());
    EXPECT_EQ(stroke->color, 0xffff0000u);
    EXPECT_DOUBLE_EQ(stroke->weight, 0.5 * 25.4);
    // The third dash would run from 304.8 to 406.4, but the line ends at 400.
    ASSERT_EQ(dashes->ContourCount(), 3); // at 0, 152.4 and 304.8
    EXPECT_NEAR(dashes->PointAt(dashes->ContourAt(1).first).x, 152.4, 1e-9);
    EXPECT_NEAR(dashes->PointAt(dashes->ContourAt(2).first + 1).x, 400.0, 1e-9); // cut at the end
    EXPECT_FALSE(engine.Render(nullptr, &parameter, resource->Symbols()[0]));
}

TEST_F(EngineTest, SymbolLoadingFailsWithAReasonAndNoResource)
{
    StylizationEngine engine;
    // The casts pick the narrow or the wide overload. These calls come before the capture starts,
    // so they add nothing to the reports counted below.
    EXPECT_EQ(engine.LoadXML(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(engine.LoadXML(static_cast<const wchar_t*>(nullptr)), nullptr);
    EXPECT_EQ(engine.LoadXMLStream(static_cast<const char*>(nullptr), 0), nullptr);
    DeviceTests::ReportCapture reports;
    EXPECT_EQ(engine.LoadXML(L"/no/such/symbol.xml"), nullptr);
    // In order: a repeat that is not a number, a polyline with one point, an unknown element, a
    // missing name, a byte that is invalid in UTF-8, and an unknown cap word.
    const char* bad[] = {
        "<SymbolDefinition name=\"x\"><LineStyle repeat=\"nan\"/></SymbolDefinition>",
        "<SymbolDefinition name=\"x\"><LineStyle><Polyline points=\"0 0\"/></LineStyle></SymbolDefinition>",
        "<SymbolDefinition name=\"x\"><Circle/></SymbolDefinition>",
        "<SymbolDefinition><LineStyle/></SymbolDefinition>",
        "<SymbolDefinition name=\"\xff\"/>",
        "<SymbolDefinition name=\"x\"><LineStyle><Polyline points=\"0 0 1 0\" startCap=\"odd\"/></LineStyle></SymbolDefinition>",
    };
    for (const char* text : bad)
        EXPECT_EQ(engine.LoadXMLStream(text, static_cast<unsigned>(std::strlen(text))), nullptr) << text;
    // At least one report for each failure: the missing file and the six texts make 7.
    EXPECT_GE(reports.reports.size(), 7u);
    // Two loads of one text: two resources with equal styles.
    std::unique_ptr<SymbolResource> a(engine.LoadXMLStream(kDashXML, sizeof kDashXML - 1));
    std::unique_ptr<SymbolResource> b(engine.LoadXMLStream(kDashXML, sizeof kDashXML - 1));
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->Symbols()[0]->styles[0]->Definition().repeat, b->Symbols()[0]->styles[0]->Definition().repeat);
    // Wide text reads the same.
    const wchar_t* wide = L"<SymbolDefinition name=\"W\u00e9\"><LineStyle repeat=\"2\"/></SymbolDefinition>";
    // The length counts wchar_t units, not bytes.
    std::unique_ptr<SymbolResource> w(engine.LoadXMLStream(wide, static_cast<unsigned>(std::wcslen(wide))));
    ASSERT_NE(w, nullptr);
}
} // namespace
} // namespace Vyx::Graphics

namespace Vyx::Graphics
{
namespace
{
// Widening runs on a copy of the renderer per call: threads rendering with
// one engine at once, with different cull modes' worth of strokes, each get
// their own counts.
TEST_F(EngineTest, RenderingFromSeveralThreadsAtOnce)
{
    StylizationEngine engine;
    // Asked for once here, so that the first request for the renderer does not come from several
    // threads at once.
    engine.Renderer();
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    // Only the engine is shared; buffer, stroke, wrapper and context are new for each render.
    // Mismatches go into an atomic count that is checked after the joins.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 200; ++i)
                {
                    auto* lines = new LineBuffer(2, 3, true);
                    lines->MoveTo(0, 0, 0);
                    lines->LineTo(100, 0, 0);
                    // Weight 16: 16 vertices; weight 2: hw 1, 2 arc segments: 12.
                    const bool thick = (t + i) % 2 == 0;
                    // At the same i, neighbouring threads use different weights, so a width kept
                    // in shared state could show up as a wrong vertex count.
                    Rendered r = RenderLine(engine, lines, thick ? 16 : 2, nullptr);
                    if (!r.Mesh() || r.Mesh()->VertexCount() != (thick ? 16 : 12))
                        ++wrong;
                }
            });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A style with texts measures them on its first application; threads that
// apply it at once all get the same text nodes.
TEST_F(EngineTest, AStyleWithTextsAppliedFromSeveralThreadsAtOnce)
{
    static const char kLabels[] = R"(<SymbolDefinition name="Labels" units="device">
  <LineStyle repeat="10">
    <Text text="Ab" x="2" y="0" height="3" font="DejaVu Sans" color="ff000000"/>
  </LineStyle>
</SymbolDefinition>)";
    StylizationEngine engine;
    engine.Renderer();
    // The styles are not evaluated here, and the repeat of 10 is taken as it stands. The texts lie
    // at 2, 12 and so on up to 92, which makes ten; the next, at 102, would be past the end.
    SymbolResource* resource = engine.LoadXMLStream(kLabels, sizeof kLabels - 1);
    ASSERT_NE(resource, nullptr);
    std::unique_ptr<SymbolResource> hold(resource);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 20; ++i)
                {
                    // The line and the parameter are made anew each time; the threads share the
                    // engine and the resource with its styles.
                    LineBuffer line(2, 3, true);
                    line.MoveTo(0, 0, 0);
                    line.LineTo(100, 0, 0);
                    Symbols::StylizationParameter parameter;
                    // One text every 10 units from 0 to 100, the last at 92.
                    if (!engine.Render(&line, &parameter, resource->Symbols()[0]) || parameter.TextNodeCount() != 10)
                        ++wrong;
                }
            });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(resource->Symbols()[0]->styles[0]->GetRenderStyle()->boundsRealized);
}
} // namespace
} // namespace Vyx::Graphics
