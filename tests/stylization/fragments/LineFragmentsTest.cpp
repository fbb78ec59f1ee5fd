/*
 * Checks lines on their way from model space to the screen and back: the homogeneous clipper, the
 * projection and its inverse, the line item that rebuilds its mesh on demand, and three fragments
 * run in a chain. The clipper tests build buffers by hand and read back vertices, W values and
 * source segment numbers. The projection test takes one camera matrix from View and compares the
 * returned points with the model points. The chain test wires one fragment's output cache ID to
 * the next one's input, so the order is conversion, model to screen, screen to model.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/nodes/AttributeCache.h"
#include "core/states/TraversalState.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/objects/math/SharedMatrix.h"
#include "stylization/fragments/HomogeneousClipping.h"
#include "stylization/fragments/ModelToScreenLineFragment.h"
#include "stylization/fragments/ScreenToModelLineFragment.h"
#include "stylization/fragments/ToStylizationDataTypeFragment.h"
#include "stylization/items/StylizedLineItem.h"
#include "tests/stylization/lines/LineTestSupport.h"

namespace Vyx::Graphics
{
namespace
{
using Testing::LineMesh;
using Testing::PositionOf;

// A buffer of one polyline of homogeneous points (x, y, z, w).
Objects::AutoPtr<EditableLineBuffer> Homogeneous(const std::vector<std::array<float, 4>>& points, bool closed,
                                                  bool described = false)
{
    // x, y and z go in as 12 bytes of position and the fourth float as W. With described set,
    // segment k gets the triple (k, next vertex, k), so its third number still tells after
    // clipping which source segment it came from. For four points the closing segment gets (3, 0,
    // 3).
    auto b = Testing::PositionBuffer();
    for (size_t i = 0; i < points.size(); ++i)
    {
        const float* p = points[i].data();
        if (i == 0)
            b->MoveTo(p, 12, &p[3]);
        else if (described)
            b->LineTo(p, 12, &p[3], unsigned(i - 1), unsigned(i), unsigned(i - 1));
        else
            b->LineTo(p, 12, &p[3]);
    }
    if (closed && described)
        b->Close(unsigned(points.size() - 1), 0, unsigned(points.size() - 1));
    else if (closed)
        b->Close();
    return b;
}

TEST(HomogeneousClippingTest, ClipsAgainstTheViewVolume)
{
    // The output takes over the source's vertex format, and a new buffer for each clip keeps the
    // vertex counts apart.
    auto empty = [](const EditableLineBuffer& s) { return Objects::AutoPtr<EditableLineBuffer>(new EditableLineBuffer(&s.GetVertexFormat())); };

    // Exit through x = w: the end sits on the crossing.
    auto exit = Homogeneous({{0, 0, 0.5f, 1}, {2, 0, 0.5f, 1}}, false);
    auto out = empty(*exit);
    // The first argument is true for perspective and false for orthographic. Here x runs from 0 to
    // 2 at w = 1, so x = w is met halfway and the end moves to x = 1.
    ClipLineBuffer(false, *exit, *out);
    ASSERT_EQ(out->VertexCount(), 2);
    EXPECT_FLOAT_EQ(PositionOf(*out, 1).x, 1.0f);

    // Crossing the near plane under perspective: cut where w = 1e-5.
    auto near = Homogeneous({{0, 0, 0.5f, 1}, {0, 0, -0.5f, -1}}, false);
    out = empty(*near);
    // w falls from 1 to -1, so the cut lies at t = (1 - 1e-5) / 2 = 0.499995. Cutting short of w =
    // 0 keeps a later division by w finite.
    ClipLineBuffer(true, *near, *out);
    ASSERT_EQ(out->VertexCount(), 2);
    EXPECT_NEAR(out->WChannel()[1], 1e-5f, 1e-7f);
    auto behind = Homogeneous({{0, 0, -0.5f, -1}, {0, 0, -0.5f, -2}}, false);
    out = empty(*behind);
    ClipLineBuffer(true, *behind, *out);
    EXPECT_EQ(out->VertexCount(), 0);
    // Orthographic: a vertex with w = 0 is judged by its coordinates only.
    auto flat = Homogeneous({{0, 0, 0, 0}, {0.5f, 0, 0, 0}}, false);
    out = empty(*flat);
    ClipLineBuffer(false, *flat, *out);
    EXPECT_EQ(out->VertexCount(), 0) << "0 < 0 fails the upper planes";
    out = empty(*flat);
    ClipLineBuffer(true, *flat, *out);
    EXPECT_EQ(out->VertexCount(), 0) << "behind the near plane";

    // A closed quad in view stays closed; with one corner outside it becomes
    // one open polyline from the re-entry, across the closing segment, to the exit.
    auto inside = Homogeneous({{-0.5f, -0.5f, 0.5f, 1}, {0.5f, -0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}}, true, true);
    out = empty(*inside);
    ClipLineBuffer(true, *inside, *out);
    ASSERT_EQ(out->Polylines().size(), 1u);
    EXPECT_TRUE(out->Polylines()[0].closed);
    // Three points and a closing segment make three triples; the closing one has to survive too.
    EXPECT_EQ(out->Polylines()[0].segmentIndices.Count(), 3);

    auto corner = Homogeneous(
        {{-0.5f, -0.5f, 0.5f, 1}, {1.5f, -0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}, {-0.5f, 0.5f, 0.5f, 1}}, true, true);
    out = empty(*corner);
    // Corner 1 at x = 1.5 lies beyond x = w. Segment 1 comes back in at (1, 0) and segment 0
    // leaves at (1, -0.5), so the output is the re-entry, corners 2, 3 and 0, then the exit: five
    // vertices and source segments 1, 2, 3, 0.
    ClipLineBuffer(true, *corner, *out);
    ASSERT_EQ(out->Polylines().size(), 1u);
    const PolylineDesc& p = out->Polylines()[0];
    EXPECT_FALSE(p.closed);
    ASSERT_EQ(out->VertexCount(), 5);
    EXPECT_FLOAT_EQ(PositionOf(*out, 0).x, 1.0f); // re-entry on x = w
    EXPECT_FLOAT_EQ(PositionOf(*out, 3).x, -0.5f); // the source's first vertex
    EXPECT_FLOAT_EQ(PositionOf(*out, 4).x, 1.0f);  // exit on x = w
    ASSERT_EQ(p.segmentIndices.Count(), 4);
    const unsigned segments[4] = {1, 2, 3, 0};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(p.segmentIndices[k].mSourceSegment, segments[k]) << k;
}

struct View
{
    // 200 by 100 gives the aspect ratio 2 passed to the projection below, and the round trip uses
    // the same two numbers as its viewport size.
    Objects::AutoPtr<Devices::RecordingDevice> device{new Devices::RecordingDevice(u"RecordingDevice", false, 200, 100)};
    Objects::AutoPtr<Devices::ADrawContext> dc;
    Objects::ADevMatrix model;

    View()
    {
        dc = Objects::MakeShared<Devices::ADrawContext>(device.Get()).Detach();
        // Detach hands over one reference and the assignment to dc takes its own, so the first is
        // given back here.
        dc->ReleaseRef();
        Objects::AutoPtr<Objects::SharedMatrix> view(new Objects::SharedMatrix(
            Objects::ADevMatrix::LookAtMatrix(vec3<float>(0, 0, 5), vec3<float>(0, 0, 0), vec3<float>(0, 1, 0))));
        Objects::AutoPtr<Objects::SharedMatrix> projection(new Objects::SharedMatrix(
            Objects::ADevMatrix::ComputeFOVProjection(0.8f, 2.0f, 0.5f, 50.0f, true)));
        dc->ViewMatrix(view.Get());
        dc->ProjMatrix(projection.Get());
        // Read after both matrices are set, since it combines them.
        model = dc->ViewLocaleProjMatrix();
    }
};

TEST(ScreenSpaceRoundTripTest, UnclippedVerticesComeBackToTheirModelPositions)
{
    View view;
    auto source = Testing::PositionBuffer();
    // z runs from -1 to 0.5, so with the eye at z = 5 the depths are 4.5 to 6, well between the
    // planes at 0.5 and 50. Nothing is cut, and vertex i stays vertex i through both projections.
    const float v[12] = {-1, -0.5f, 0, 1, -0.5f, 0.5f, 0.5f, 0.75f, -1, -0.25f, 0.1f, 0.2f};
    source->AddPolyline(v, 4, true);
    std::vector<char> before(size_t(source->VertexChannel(0).Length()));
    std::memcpy(before.data(), source->VertexChannel(0).Stream(), before.size());

    EditableLineBuffer screen(&source->GetVertexFormat());
    ModelToScreenLineFragment::ProjectToScreen(view.model, true, 200, 100, *source, screen);
    EXPECT_EQ(std::memcmp(before.data(), source->VertexChannel(0).Stream(), before.size()), 0)
        << "the source is untouched";
    EXPECT_TRUE(screen.PositionInScreenSpace());
    ASSERT_EQ(screen.VertexCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_GE(PositionOf(screen, i).x, 0.0f);
        EXPECT_LT(PositionOf(screen, i).x, 200.0f);
        // The perspective division has taken place, so W is 1 and no longer depends on the depth.
        EXPECT_EQ(screen.WChannel()[i], 1.0f);
    }
    // Works in place: the same buffer goes back to model space and its screen-space flag is
    // cleared.
    ASSERT_TRUE(ScreenToModelLineFragment::ProjectToModel(view.model, 200, 100, screen));
    EXPECT_FALSE(screen.PositionInScreenSpace());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(PositionOf(screen, i).x, v[3 * i], 1e-4f) << i;
        EXPECT_NEAR(PositionOf(screen, i).y, v[3 * i + 1], 1e-4f) << i;
        EXPECT_NEAR(PositionOf(screen, i).z, v[3 * i + 2], 1e-4f) << i;
    }
    // A default matrix is the identity; with M11 at 0 its first row is zero and it has no inverse,
    // so the call has to report failure.
    Objects::ADevMatrix singular;
    singular.M11(0.0f);
    EXPECT_FALSE(ScreenToModelLineFragment::ProjectToModel(singular, 200, 100, screen));
    // Leaves two W values for four vertices, which has to be refused with the invertible matrix
    // too.
    screen.WChannel().SetCount(2);
    EXPECT_FALSE(ScreenToModelLineFragment::ProjectToModel(view.model, 200, 100, screen));
}

TEST(StylizedLineItemTest, RegeneratesOnlyWhenChangedAndWithADevice)
{
    View view;
    // The pairs join up and return to vertex 0, so the item reads the four segments as one
    // polyline.
    auto mesh = LineMesh(Testing::Square(), {0, 1, 1, 2, 2, 3, 3, 0});
    Objects::AutoPtr<Devices::EffectInstance> effect(new Devices::EffectInstance(nullptr));
    Devices::RenderItem source(effect.Get(), mesh.Get());
    Devices::RenderItem bare(nullptr, mesh.Get());

    Objects::AutoPtr<StylizedLineItem<float>> noEffect(new StylizedLineItem<float>(bare, nullptr, view.device.Get()));
    // A new buffer makes an item with an effect rebuild its mesh; without an effect instance the
    // source mesh stays in use.
    noEffect->SetLines(new EditableLineBuffer(noEffect->GetEditableLineBuffer()));
    EXPECT_EQ(noEffect->RenderGeometry(), mesh.Get()) << "no effect instance: never regenerated";

    Objects::AutoPtr<StylizedLineItem<float>> item(new StylizedLineItem<float>(source, nullptr, view.device.Get()));
    EXPECT_FALSE(item->GeometryDirty());
    EXPECT_EQ(item->RenderGeometry(), mesh.Get());
    EXPECT_EQ(item->GetEditableLineBuffer().Polylines().size(), 1u);
    // Null is no change: the item stays clean and keeps its lines, which the next call copies.
    item->SetLines(nullptr);
    EXPECT_FALSE(item->GeometryDirty());
    item->SetLines(new EditableLineBuffer(item->GetEditableLineBuffer()));
    // The new buffer is turned into a mesh on this request. Its four segments become a line list
    // of 4 * 2 = 8 vertices, while the buffer itself holds four.
    Devices::IRenderGeom* regenerated = item->RenderGeometry();
    ASSERT_TRUE(regenerated);
    EXPECT_NE(regenerated, mesh.Get());
    EXPECT_EQ(regenerated->VertexCount(), 8);
    EXPECT_EQ(item->RenderGeometry(), regenerated) << "kept until the buffer changes";

    // Clone copies the buffer, so emptying the copy's leaves four vertices in the item.
    // Assignment, tested next, makes both items use one buffer, so an edit through one shows in
    // the other.
    Objects::AutoPtr<StylizedLineItem<float>> copy(static_cast<StylizedLineItem<float>*>(item->Clone()));
    copy->GetEditableLineBuffer().Reset();
    EXPECT_EQ(item->GetEditableLineBuffer().VertexCount(), 4);
    StylizedLineItem<float> shared(source, nullptr);
    shared = *item;
    EXPECT_EQ(&shared.GetEditableLineBuffer(), &item->GetEditableLineBuffer());

    // Reset leaves an empty buffer without channels, not a null one, so the reference can still be
    // used. It does not count as a change that calls for a new mesh.
    item->Reset();
    EXPECT_EQ(item->GetEditableLineBuffer().ChannelCount(), 0);
    EXPECT_FALSE(item->GeometryDirty());
    EXPECT_EQ(StylizedLineItem<double>::InterfaceID(), Objects::Intern(u"Vyx.Graphics.StylizedLineItem<double>"));
}

// The three fragments run one after the other over one node's cache.
TEST(LineFragmentsTest, ToStylizationModelToScreenAndBack)
{
    View view;
    // The cache list and the state are not held by smart pointers: the end of the test deletes the
    // state and then destroys the list.
    AttributeCache* list = AttributeCache::New();
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    StyleGraphContext context;
    context.drawContext = view.dc.Get();
    context.traversalState = state;
    context.attributeLODList = list;

    auto lines = LineMesh(Testing::Square(), {0, 1, 1, 2, 2, 3, 3, 0});
    auto triangles = LineMesh(Testing::Square(), {0, 1, 2}, Objects::EPRIMITIVE_TRIANGLELIST);
    Objects::AutoPtr<Devices::EffectInstance> effect(new Devices::EffectInstance(nullptr));
    Objects::AutoPtr<Devices::RenderItem> lineItem(new Devices::RenderItem(effect.Get(), lines.Get()));
    Objects::AutoPtr<Devices::RenderItem> triangleItem(new Devices::RenderItem(effect.Get(), triangles.Get()));
    Objects::AutoPtr<Devices::RenderItem> empty(new Devices::RenderItem(effect.Get(), nullptr));
    // The order of adding fixes the indices used below: 0 is the lines, 1 the triangles, 2 the
    // item without geometry.
    for (Devices::RenderItem* i : {lineItem.Get(), triangleItem.Get(), empty.Get()})
        list->AddCache(state->InputType(), AttributeLODList::UnstylizedID(), i, 0, false, 1);

    ToStylizationDataTypeFragment to;
    ModelToScreenLineFragment m2s;
    ScreenToModelLineFragment s2m;
    // Conversion does not depend on the camera, and its output is marked persistent; the
    // projection to the screen does depend on it.
    EXPECT_FALSE(to.IsViewDependent());
    EXPECT_TRUE(m2s.IsViewDependent());
    EXPECT_TRUE(static_cast<Devices::OutParameter*>(to.Output(0)->GetInterface(Devices::OutParameter::InterfaceID()))
                    ->IsPersistent());
    // Hands a fragment's first output ID to the next one as its input ID. This alone makes the
    // chain, since no graph joins the fragments here.
    m2s.Input(StyleFragment::InputCacheID())->AsUStringArray({to.Output(StyleFragment::OutputCacheID())->AsUStringArray()[0]});
    s2m.Input(StyleFragment::InputCacheID())->AsUStringArray({m2s.Output(StyleFragment::OutputCacheID())->AsUStringArray()[0]});
    state->StyleLOD(1);
    // A later run reads what the one before it stored in the cache, so the order matters. The
    // isScreenSpace flag in the shared context goes up with the projection and down again on the
    // way back.
    ASSERT_TRUE(to.Run(&context));
    ASSERT_TRUE(m2s.Run(&context));
    EXPECT_TRUE(context.isScreenSpace);
    ASSERT_TRUE(s2m.Run(&context));
    EXPECT_FALSE(context.isScreenSpace);

    // Gives an empty vector when nothing is cached under the ID, so the size checks fail before an
    // index is used.
    auto entries = [&](Objects::UString* id)
    {
        CacheContainer c;
        std::vector<Objects::ARefCounted*> out;
        if (list->GetCacheContainer(c, state->InputType(), id, 0, 1))
            for (int i = 0; i < c.Count(); ++i)
                out.push_back(c[i]);
        return out;
    };
    // The cast relies on GetInterface answering for exactly this interface ID.
    auto stylized = [](Objects::ARefCounted* e)
    { return static_cast<StylizedLineItem<float>*>(e->GetInterface(StylizedLineItem<float>::InterfaceID())); };
    const auto converted = entries(ToStylizationDataTypeFragment::InterfaceID());
    ASSERT_EQ(converted.size(), 3u);
    ASSERT_TRUE(stylized(converted[0]));
    EXPECT_EQ(converted[1], triangleItem.Get()) << "not lines: passed through";
    EXPECT_EQ(converted[2], empty.Get());
    const auto back = entries(ScreenToModelLineFragment::InterfaceID());
    ASSERT_EQ(back.size(), 3u);
    StylizedLineItem<float>* result = stylized(back[0]);
    ASSERT_TRUE(result);
    // The way back has an item of its own and does not hand on the converted one.
    EXPECT_NE(result, stylized(converted[0]));
    const EditableLineBuffer& b = result->GetEditableLineBuffer();
    ASSERT_EQ(b.VertexCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(PositionOf(b, i).x, Testing::Square()[size_t(3 * i)], 1e-4f);
        EXPECT_NEAR(PositionOf(b, i).y, Testing::Square()[size_t(3 * i + 1)], 1e-4f);
    }
    // The closed state and the four segment entries have to come through both projections along
    // with the positions.
    EXPECT_TRUE(b.Polylines()[0].closed);
    EXPECT_EQ(b.Polylines()[0].segmentIndices.Count(), 4);

    state->Delete();
    AttributeCache::Destroy(list);
}
} // namespace
} // namespace Vyx::Graphics
