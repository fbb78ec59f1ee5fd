/*
 * Drives the agents that number line segments, gather their visible parts and store the result on
 * nodes, using a recording device and segment texels made by hand. Pass supplies the start and end
 * texels of one pass, while PassRun keeps the list of waiting parts from pass to pass. SwapRun
 * covers the last stage, where the lines in a container's builder become a render item in the
 * node's cache. The calls to an agent's ProcessMesh or ProcessLineSegments stand between BeginPass
 * and EndPass.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/nodes/AttributeCache.h"
#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/objects/math/ADevMatrix.h"
#include "stylization/itembuffer/ItemBufferAgent.h"
#include "stylization/itembuffer/ItemBufferAgentContainer.h"
#include "stylization/itembuffer/ItemBufferSwapAgent.h"
#include "stylization/itembuffer/LineBufferAgent.h"
#include "stylization/lines/LineConnectivity.h"

namespace Vyx::Graphics
{
namespace
{
// A line list of `segments` segments along x, segment k from (k, 0) to (k + 0.5, 1).
Objects::AutoPtr<Devices::SimpleMesh> Lines(int segments)
{
    // Segments do not share vertices: segment k owns vertices 2k and 2k + 1, the numbers that the
    // polyline pairs in the tests refer to.
    Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(Devices::eVFPosition));
    for (int k = 0; k < segments; ++k)
    {
        vb.AddPosition(float(k), 0.0f, 0.0f);
        vb.AddPosition(float(k) + 0.5f, 1.0f, 0.0f);
    }
    return Objects::MakeShared<Devices::SimpleMesh>(Objects::EPRIMITIVE_LINELIST, vb.ToVertexBuffer());
}

Objects::AutoPtr<LineConnectivity> Polylines(std::vector<int> pairs)
{
    // Two numbers per polyline. With the segments from Lines, {0, 3} is an open run over segments
    // 0 and 1, {0, 2} a closed one over the same two, and {0, 1, 2, 3, 4, 5} stands for three
    // single segments.
    Objects::AutoPtr<LineConnectivity> c(new LineConnectivity(nullptr, eEdgeConnectivity));
    c->Connectivity(pairs);
    return c;
}

template <class A> Objects::AutoPtr<A> Make()
{
    return Objects::AutoPtr<A>(new A());
}

// Segment texels of a fake pass: start and end points, the end's z the flags.
struct Pass
{
    std::vector<vec4<float>> start, end;
    // Zero texels carry no kPartFound flag, so a segment that is not set has no visible part.
    explicit Pass(int n) : start(size_t(n), vec4<float>{0, 0, 0, 0}), end(size_t(n), vec4<float>{0, 0, 0, 0}) {}
    void Set(int i, vec2<float> s, vec2<float> e, uint32_t flags)
    {
        start[size_t(i)] = {s.x, s.y, 0, 0};
        // The flags travel as a number converted to float, not as raw bits; small integers survive
        // that exactly.
        end[size_t(i)] = {e.x, e.y, float(flags), 0};
    }
};

struct PassRun
{
    // One slot per segment. A slot keeps the chain of parts that wait for a later pass, so the
    // list has to live as long as the passes that belong together.
    VisiblePartList parts;
    Objects::AutoPtr<ItemBufferAgent> agent = Make<ItemBufferAgent>();
    explicit PassRun(int n)
    {
        parts.SetCapacity(n);
        parts.SetCount(n);
        // Null means that no part waits for this segment.
        for (int i = 0; i < n; ++i)
            parts[i] = nullptr;
        // An unfinished end is moved back by this length: 0.5 becomes 0.4 in the join test.
        agent->SetStepLength(0.1f);
    }
    ~PassRun()
    {
        // Chains that still wait after the last Process call were not emitted, so they are given
        // back here.
        for (int i = 0; i < parts.Count(); ++i)
            IBVisiblePart::FreeChain(parts[i]);
    }
    // One pass over one mesh; true when its segments are finished.
    bool Process(Pass& pass, int index, Devices::SimpleMesh& mesh, Devices::VertexBufferBuilder& builder,
                 LineConnectivity* input = nullptr, LineConnectivity* output = nullptr)
    {
        // The agent reads the texels through these pointers, so the pass has to outlive the call.
        // They are set before BeginPass, together with the pass number and the parts list.
        agent->SetTexels(pass.start.data(), pass.end.data(), int(pass.start.size()), int(pass.start.size()),
                         int(pass.start.size()), index, &parts);
        // Device and draw context are new for each pass; what the passes share is the agent and
        // the parts list.
        Objects::AutoPtr<Devices::RecordingDevice> device(new Devices::RecordingDevice(u"RecordingDevice", false, 8, 8));
        Devices::ADrawContext* dc = Objects::MakeShared<Devices::ADrawContext>(device.Get()).Detach();
        agent->BeginPass(*dc, nullptr, false);
        const bool done = agent->ProcessLineSegments(mesh, builder, input, output);
        agent->EndPass(*dc, nullptr);
        dc->ReleaseRef();
        return done;
    }
};

// One item-buffer swap agent visiting nodes on a recording device.
struct SwapRun
{
    Objects::AutoPtr<Devices::RecordingDevice> device{new Devices::RecordingDevice(u"RecordingDevice", false, 8, 8)};
    // Holds the reference from Detach, which the destructor gives back after deleting the state.
    Devices::ADrawContext* dc = Objects::MakeShared<Devices::ADrawContext>(device.Get()).Detach();
    Objects::AutoPtr<ItemBufferSwapAgent> agent = Make<ItemBufferSwapAgent>();
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    ~SwapRun()
    {
        state->Delete();
        dc->ReleaseRef();
    }
};

vec3<float> VertexAt(Devices::VertexBufferBuilder& b, int i)
{
    // The stride is added to a float pointer, so it counts floats and not bytes.
    const float* p = b.Stream(0) + size_t(i) * size_t(b.Stride(0));
    return {p[0], p[1], p[2]};
}
} // namespace

TEST(LineBufferAgent, NumbersSegmentsOrPolylinesAndStaysInsideItsArrays)
{
    std::vector<vec2<float>> start(8), end(8);
    // 77 is neither zero nor an id that this test can give, so an entry left uncleared would show.
    std::vector<uint32_t> colours(8, 77);
    auto agent = Make<LineBufferAgent>();
    // The agent writes straight into these vectors, so they must not be resized while it is in
    // use.
    agent->SetBuffers(8, start.data(), end.data(), colours.data());
    Objects::AutoPtr<Devices::RecordingDevice> device(new Devices::RecordingDevice(u"RecordingDevice", false, 8, 8));
    Devices::ADrawContext* dc = Objects::MakeShared<Devices::ADrawContext>(device.Get()).Detach();
    agent->BeginPass(*dc, nullptr, false);
    // The matrix doubles the points and the division by w = 2 halves them, so segment 1 still runs
    // from (1, 0) to (1.5, 1). Without the division its x values would be 2 and 3.
    Objects::ADevMatrix scale = Objects::ADevMatrix::Scaling(2, 2, 1);
    scale.M44(2.0f); // w = 2 halves the points again
    auto two = Lines(2);
    agent->ProcessMesh(*two, scale, nullptr);
    ASSERT_EQ(agent->Count(), 2);
    EXPECT_EQ(colours[0], 1u);
    EXPECT_EQ(colours[1], 2u) << "one id per segment";
    EXPECT_FLOAT_EQ(start[1].x, 1.0f);
    EXPECT_FLOAT_EQ(end[1].x, 1.5f);
    EXPECT_FLOAT_EQ(end[1].y, 1.0f);
    // Three open polylines over three segments: three ids.
    auto three = Lines(3);
    // Ids run on from the mesh before: two are taken, so the polylines get 3, 4 and 5, and the
    // count goes to 2 + 3 = 5.
    auto c = Polylines({0, 1, 2, 3, 4, 5});
    agent->ProcessMesh(*three, Objects::ADevMatrix(), c.Get());
    ASSERT_EQ(agent->Count(), 5);
    EXPECT_EQ(colours[2], 3u);
    EXPECT_EQ(colours[3], 4u);
    EXPECT_EQ(colours[4], 5u);
    // EndPass clears the entries behind the count, here 5 to 7, so nothing from an earlier use
    // stays in them.
    agent->EndPass(*dc, nullptr);
    for (int i = 5; i < 8; ++i)
    {
        EXPECT_EQ(colours[size_t(i)], 0u) << i;
        EXPECT_EQ(start[size_t(i)].x, 0.0f);
    }
    EXPECT_FALSE(agent->Overflowed());
    // A polyline over two segments shares one id; more segments than the
    // arrays hold are not written.
    agent->BeginPass(*dc, nullptr, false);
    // After BeginPass the ids start at 1 again. The pair covers vertices 0 to 3, so both segments
    // get id 1.
    auto joined = Polylines({0, 3});
    agent->ProcessMesh(*Lines(2), Objects::ADevMatrix(), joined.Get());
    EXPECT_EQ(colours[0], 1u);
    EXPECT_EQ(colours[1], 1u);
    // 2 + 7 = 9 segments meet 8 entries: the count stops at 8 and the loss is reported through
    // Overflowed.
    agent->ProcessMesh(*Lines(7), Objects::ADevMatrix(), nullptr);
    EXPECT_EQ(agent->Count(), 8);
    EXPECT_TRUE(agent->Overflowed());
    dc->ReleaseRef();
}

TEST(ItemBufferAgent, PartsJoinAcrossPassesAndEmitWhenFinished)
{
    auto mesh = Lines(1);
    Devices::VertexBufferBuilder builder(Devices::FormatCache::Acquire(Devices::eVFPosition));
    PassRun run(1);
    Pass first(1);
    // The part is visible from 0 to 0.5 but its end is not settled, so Process answers false and
    // the part waits in its slot.
    first.Set(0, {0, 0}, {0.5f, 0}, kPartFound | kPartOpenEnd | kPartUnfinished | kPartAtStart);
    EXPECT_FALSE(run.Process(first, 0, *mesh, builder));
    ASSERT_TRUE(run.parts[0]);
    EXPECT_NEAR(run.parts[0]->end.x, 0.4f, 1e-6f) << "an unfinished end is pulled back one step";
    EXPECT_EQ(builder.VertexCount(), 0) << "kept for the next pass";

    Pass second(1);
    // Starts where the first pass left off, at 0.5 - 0.1 = 0.4, and is flagged as a continuation.
    // The two become one part from 0 to 1, with two vertices and not four.
    second.Set(0, {0.4f, 0}, {1, 0}, kPartFound | kPartContinues);
    EXPECT_TRUE(run.Process(second, 1, *mesh, builder));
    ASSERT_EQ(builder.VertexCount(), 2) << "one merged part";
    EXPECT_FLOAT_EQ(VertexAt(builder, 0).x, 0.0f);
    EXPECT_FLOAT_EQ(VertexAt(builder, 1).x, 1.0f);
    EXPECT_FLOAT_EQ(VertexAt(builder, 1).z, kPartPointMark);
    EXPECT_EQ(run.parts[0], nullptr) << "emitted records go back to the pool";
}

TEST(ItemBufferAgent, PolylineRunsAndTheirEndMarks)
{
    struct Case
    {
        std::vector<int> pairs;
        // Expected z of the first and last vertex written. The value there tells the end of an
        // open polyline from an ordinary part point.
        float startMark, endMark;
    } cases[] = {
        {{0, 3}, kPolylineEndMark, kPolylineEndMark}, // open over two segments
        {{0, 2}, kPartPointMark, kPartPointMark},     // closed: no marks
    };
    for (const Case& c : cases)
    {
        auto mesh = Lines(2);
        Devices::VertexBufferBuilder builder(Devices::FormatCache::Acquire(Devices::eVFPosition));
        PassRun run(2);
        Pass pass(2);
        // Two parts that continue each other across the segments' shared point.
        pass.Set(0, {0, 0}, {1, 0}, kPartFound | kPartAtStart);
        // Its start (1, 0) equals the end of the part before, so the two can form one run.
        pass.Set(1, {1, 0}, {2, 0}, kPartFound | kPartAtStart);
        auto input = Polylines(c.pairs);
        // Receives the runs as pairs of vertex numbers in the builder: two parts of two vertices
        // make one run from 0 to 3.
        Objects::AutoPtr<LineConnectivity> output(new LineConnectivity(nullptr, eItemBufferConnectivity));
        EXPECT_TRUE(run.Process(pass, 0, *mesh, builder, input.Get(), output.Get()));
        ASSERT_EQ(builder.VertexCount(), 4);
        EXPECT_FLOAT_EQ(VertexAt(builder, 0).z, c.startMark);
        EXPECT_FLOAT_EQ(VertexAt(builder, 3).z, c.endMark);
        ASSERT_EQ(output->PolylineCount(), 1) << "one run over both parts";
        EXPECT_EQ(output->GetPolyline(0)[0], 0);
        EXPECT_EQ(output->GetPolyline(0)[1], 3);
    }
}

TEST(ItemBufferAgent, LastPassEmitsUnfinishedPartsAndZeroLengthPartsStay)
{
    auto mesh = Lines(1);
    Devices::VertexBufferBuilder builder(Devices::FormatCache::Acquire(Devices::eVFPosition));
    PassRun run(1);
    Pass pass(1);
    // Start and end are the same point. Pulling the end back by one step needs a direction, and
    // this part has none.
    pass.Set(0, {0.25f, 0.5f}, {0.25f, 0.5f}, kPartFound | kPartUnfinished);
    // The answer is false although the part is written, so the return value alone does not tell
    // whether vertices came out.
    EXPECT_FALSE(run.Process(pass, 9, *mesh, builder)) << "still unfinished";
    ASSERT_EQ(builder.VertexCount(), 2) << "but emitted in pass 9";
    EXPECT_FLOAT_EQ(VertexAt(builder, 1).x, 0.25f) << "no direction: the end stays";

    // A pass that meets more segments than the texels hold says so.
    auto more = Lines(3);
    PassRun small(3);
    Pass tiny(2);
    // Three segments meet two texels. The result is true all the same, as the texels hold no
    // unfinished part, so the overflow has to be asked for separately.
    EXPECT_TRUE(small.Process(tiny, 0, *more, builder));
    EXPECT_TRUE(small.agent->Overflowed());
}

TEST(ItemBufferSwapAgent, NodesGetTheirVisiblePartsAsOneLineItem)
{
    SwapRun run;
    // One agent visits the nodes in turn, and the colour changes from node to node: green, red,
    // cyan. A fourth entry is not needed, since the turn with n = 3 ends before the array is read.
    const vec3<float> expected[] = {{0, 1, 0}, {1, 0, 0}, {0, 1, 1}};
    for (int n = 0; n < 4; ++n)
    {
        Objects::AutoPtr<GeometryNode> node = Objects::MakeShared<GeometryNode>();
        Objects::AutoPtr<ItemBufferAgentContainer> container(new ItemBufferAgentContainer());
        // One line put into the builder by hand, in the place of lines gathered by item-buffer
        // passes.
        container->Builder()->AddPosition(0.0f, 0.0f, 0.1f);
        container->Builder()->AddPosition(1.0f, 0.0f, 0.1f);
        node->AddRefCountedAttachment(ItemBufferAgentContainer::AttachmentName(), container.Get());
        const bool connected = n < 3;
        if (connected)
        {
            // Starts empty. The agent has to put the output connectivity into it and link that to
            // the new item, which the end of the loop checks.
            Objects::AutoPtr<LineConnectivityContainer> lines(new LineConnectivityContainer());
            node->AddRefCountedAttachment(LineConnectivityContainer::LineConnectivityContainerID(), lines.Get());
            container->OutputConnectivity(Objects::AutoPtr<LineConnectivity>(new LineConnectivity(nullptr, eItemBufferConnectivity)).Get());
        }
        run.agent->RealizeNode(node.Get(), *run.dc, *run.state, nullptr);
        CacheContainer c;
        // The list may be null for a node on which nothing was stored, so it is tested before the
        // lookup.
        AttributeCache* list = node->Attributes();
        const bool found = list && list->GetCacheContainer(c, ItemBufferSwapAgent::ItemBufferID(),
                                                           AttributeLODList::UnstylizedID(), 15, 1);
        if (!connected)
        {
            EXPECT_FALSE(found) << "a node without connectivity container is passed over";
            continue;
        }
        ASSERT_TRUE(found) << n;
        ASSERT_EQ(c.Count(), 1);
        auto* item = static_cast<Devices::RenderItem*>(c[0]->GetInterface(Devices::RenderItem::InterfaceID()));
        ASSERT_TRUE(item);
        EXPECT_TRUE(item->IgnoreParentTransform());
        ASSERT_TRUE(item->RenderGeometry());
        EXPECT_EQ(item->RenderGeometry()->VertexCount(), 2);
        EXPECT_EQ(container->Builder()->VertexCount(), 0) << "the builder is emptied";
        auto* solid = item->EffectInst() ? static_cast<Devices::SolidEffectInstance*>(item->EffectInst()->GetInterface(
                                               Devices::SolidEffectInstance::InterfaceID()))
                                         : nullptr;
        ASSERT_TRUE(solid);
        EXPECT_EQ(solid->Color().x, expected[n].x);
        EXPECT_EQ(solid->Color().y, expected[n].y);
        EXPECT_EQ(solid->Color().z, expected[n].z);
        auto* lines = static_cast<LineConnectivityContainer*>(
            node->GetAttachmentRefCountedData(LineConnectivityContainer::LineConnectivityContainerID()));
        ASSERT_EQ(lines->Count(), 1);
        EXPECT_EQ(lines->At(0)->RenderItem(), item);
    }
}

TEST(ItemBufferSwapAgent, ALineNodeKeepsItsOwnBaseData)
{
    SwapRun run;
    Objects::AutoPtr<GeometryNode> node = Objects::MakeShared<GeometryNode>();
    Objects::AutoPtr<Devices::RenderItem> line(new Devices::RenderItem());
    // The node's own geometry is a line list, so its base data is of the same kind as the item the
    // agent adds.
    line->RenderGeometry(Lines(2).Get());
    ASSERT_TRUE(node->RenderItem(line.Get()));
    Objects::AutoPtr<ItemBufferAgentContainer> container(new ItemBufferAgentContainer());
    // This container gets no output connectivity, and the item is still expected from the second
    // visit on.
    node->AddRefCountedAttachment(ItemBufferAgentContainer::AttachmentName(), container.Get());
    Objects::AutoPtr<LineConnectivityContainer> lines(new LineConnectivityContainer());
    node->AddRefCountedAttachment(LineConnectivityContainer::LineConnectivityContainerID(), lines.Get());
    // The first visit finds the list compact (base data alone) and nothing
    // built yet; the second adds an item-buffer item; the third replaces it.
    for (int visit = 0; visit < 3; ++visit)
    {
        if (visit > 0)
        {
            // The agent empties the builder when it makes an item, so visit 2 has to fill it again
            // to have something to replace the old item with.
            container->Builder()->AddPosition(0.0f, 0.0f, 0.1f);
            container->Builder()->AddPosition(1.0f, 0.0f, 0.1f);
        }
        run.agent->RealizeNode(node.Get(), *run.dc, *run.state, nullptr);
        CacheContainer base;
        AttributeCache* list = node->Attributes();
        ASSERT_TRUE(list);
        ASSERT_TRUE(list->GetCacheContainer(base, AttributeLODList::BaseDataID(), AttributeLODList::UnstylizedID(), 15, 1))
            << "visit " << visit;
        ASSERT_EQ(base.Count(), 1) << "visit " << visit;
        // The same pointer has to come back on the three visits: the agent may add an entry of its
        // own but must leave the base item in place.
        EXPECT_EQ(base[0]->GetInterface(Devices::RenderItem::InterfaceID()), line.Get()) << "visit " << visit;
        CacheContainer buffer;
        const bool found = list->GetCacheContainer(buffer, ItemBufferSwapAgent::ItemBufferID(),
                                                   AttributeLODList::UnstylizedID(), 15, 1);
        // On visit 0 the builder was empty, so no item may be there. On visit 2 the count is still
        // 1, which shows that the new item took the old one's place.
        EXPECT_EQ(found && buffer.Count() == 1, visit > 0) << "visit " << visit;
    }
}

} // namespace Vyx::Graphics
