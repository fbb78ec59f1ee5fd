/*
 * Tests an agent that numbers line segments or polylines in the vertices' texture coordinates, and
 * one that prints polylines to the debug output. A rig ties one line item to a node with a
 * connectivity container. Connect stores polylines there and must run before the Pass that should
 * see them; Pass then performs begin, visit and end, and IDs reads the numbers back from the mesh.
 * The expected values depend on whether connectivity exists and on whether the mesh is indexed.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/os/DebugOutput.h"
#include "stylization/agents/ConnectivityTestAgent.h"
#include "stylization/agents/LineIDAgent.h"
#include "stylization/lines/LineConnectivity.h"
#include "tests/stylization/edges/EdgeTestSupport.h"
#include "tests/stylization/lines/LineTestSupport.h"

namespace Vyx::Graphics
{
namespace
{
// A node whose state holds one line item, visited by an agent.
struct LineRig
{
    Testing::EdgeView view;
    Objects::AutoPtr<Devices::EffectInstance> effect{new Devices::EffectInstance(nullptr)};
    Objects::AutoPtr<GeometryNode> node;
    Objects::AutoPtr<Devices::SimpleMesh> mesh;
    Objects::AutoPtr<Devices::IRenderItem> item;
    Objects::AutoPtr<LineConnectivityContainer> container{new LineConnectivityContainer};
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));

    explicit LineRig(Objects::AutoPtr<Devices::SimpleMesh> lines) : mesh(lines)
    {
        // Detach hands over its reference without releasing it and the assignment takes another,
        // so ReleaseRef drops the surplus and leaves this member as the sole owner.
        node = Objects::MakeShared<GeometryNode>().Detach();
        node->ReleaseRef();
        item = new Devices::RenderItem(effect.Get(), mesh.Get());
        state->SpatialNode(node.Get());
        // The container is attached while still empty. A rig on which Connect is not called thus
        // stands for a node whose item has no connectivity.
        node->AddRefCountedAttachment(LineConnectivityContainer::LineConnectivityContainerID(), container.Get());
    }
    ~LineRig() { state->Delete(); }
    // Takes start and end positions in turn, both inclusive: {0, 1, 2, 5} describes one polyline
    // from 0 to 1 and another from 2 to 5.
    void Connect(std::vector<int> pairs)
    {
        Objects::AutoPtr<LineConnectivity> c(new LineConnectivity(item.Get(), eEdgeConnectivity));
        c->Connectivity(pairs);
        container->AddConnectivity(c.Get());
    }
    void Pass(AAgent& agent)
    {
        agent.BeginPass(*view.dc, nullptr, false);
        // Without clearing, a second Pass would visit the same item twice and its numbers would go
        // on rising.
        state->RenderItems().Clear();
        state->RenderItems().Add(item.Get());
        EXPECT_EQ(agent.Visit(*view.dc, state, nullptr), eContinue);
        agent.EndPass(*view.dc, nullptr);
    }
    // Returns one number per vertex, or an empty list if the vertex format has no texture
    // coordinate, which is how tests see that the agent left a mesh alone.
    std::vector<float> IDs() const
    {
        Devices::AVertexBuffer* vb = mesh->VertexBuffer();
        const Devices::AVertexFormat* f = vb->VertexFormat();
        const int i = f->IndexOf(Devices::eUsageTexCoord);
        std::vector<float> out;
        if (i < 0)
            return out;
        const auto* data = reinterpret_cast<const float*>(vb->StreamData(f->Field(i).stream));
        for (int v = 0; v < vb->VertexCount(); ++v)
        {
            // The base is a float pointer, so stride and offset are counted in floats here and not
            // in bytes.
            const float* p = data + v * vb->Stride(f->Field(i).stream) + f->Field(i).offset;
            // Both components are expected to hold the same number, so returning the first loses
            // nothing.
            EXPECT_EQ(p[0], p[1]);
            out.push_back(p[0]);
        }
        return out;
    }
};

// Three segments along x, 0-1, 1-2 and 2-3. Inner points appear twice because a line list without
// indices shares no vertices.
std::vector<float> SixVertices()
{
    return {0, 0, 0, 1, 0, 0, 1, 0, 0, 2, 0, 0, 2, 0, 0, 3, 0, 0};
}

struct Agent
{
    LineIDAgent* agent = new LineIDAgent();
    ~Agent() { agent->Delete(); }
    // Reads the agent's count back through its named input, where the tests expect the result of
    // the latest pass.
    int LineCount() const { return agent->Inputs()[LineIDAgent::LineCountName()]->AsInt(); }
};

TEST(LineIDAgentTest, NumbersSegmentsOrPolylines)
{
    struct Case
    {
        std::vector<int> pairs; // empty: no connectivity
        std::vector<float> ids;
        // Counts segments even where the ids number polylines: the pairs {0, 1, 2, 5} give ids 1
        // and 2 but still three segments, one in the first polyline and two in the second.
        int segments;
    } cases[] = {
        {{}, {1, 1, 2, 2, 3, 3}, 3},
        {{0, 5}, {1, 1, 1, 1, 1, 1}, 3},            // one open polyline of three segments
        {{0, 4}, {1, 1, 1, 1, 1, 1}, 3},            // closed: the last segment ends at the first point
        {{0, 1, 2, 5}, {1, 1, 2, 2, 2, 2}, 3},      // two polylines
    };
    for (const Case& c : cases)
    {
        LineRig rig(Testing::LineMesh(SixVertices()));
        // Kept for comparing addresses; it is not dereferenced after the pass replaces the mesh's
        // buffer.
        Devices::AVertexBuffer* before = rig.mesh->VertexBuffer();
        if (!c.pairs.empty())
            rig.Connect(c.pairs);
        Agent a;
        rig.Pass(*a.agent);
        EXPECT_NE(rig.mesh->VertexBuffer(), before) << "the id field was added";
        EXPECT_EQ(rig.IDs(), c.ids);
        EXPECT_EQ(a.LineCount(), c.segments);
        // A second pass numbers from 1 again and keeps the extended buffer.
        Devices::AVertexBuffer* extended = rig.mesh->VertexBuffer();
        rig.Pass(*a.agent);
        EXPECT_EQ(rig.mesh->VertexBuffer(), extended);
        EXPECT_EQ(rig.IDs(), c.ids);
        EXPECT_EQ(a.LineCount(), c.segments);
    }
}

TEST(LineIDAgentTest, IndexedMeshesAreNumberedThroughTheirIndices)
{
    // Vertices 0..3; the line list 3-2, 2-1 and one index past the buffer.
    LineRig rig(Testing::LineMesh({0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}, {3, 2, 2, 1, 1, 9}));
    // The pair counts positions in the index list, not vertices. Positions 0 to 3 hold 3, 2, 2, 1,
    // so those vertices get id 1, vertex 0 keeps 0, and the segment with index 9 lies outside the
    // polyline and is not counted.
    rig.Connect({0, 3});
    Agent a;
    rig.Pass(*a.agent);
    EXPECT_EQ(rig.IDs(), (std::vector<float>{0, 1, 1, 1}));
    EXPECT_EQ(a.LineCount(), 2);

    // Without connectivity segment 1 writes vertices 3 and 2, segment 2 writes 1 and 0, and
    // segment 3 overwrites vertex 0 with 3. Index 70 is past the buffer and writes nothing, yet
    // its segment still counts.
    LineRig plain(Testing::LineMesh({0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}, {3, 2, 1, 0, 0, 70}));
    Agent b;
    plain.Pass(*b.agent);
    EXPECT_EQ(plain.IDs(), (std::vector<float>{3, 2, 1, 1})) << "vertex 0 last written by the third segment";
    EXPECT_EQ(b.LineCount(), 3);
}

TEST(LineIDAgentTest, SkipsOccludedStatesAndOtherPrimitives)
{
    // The same points as a line strip: the agent numbers line lists, so no field is added and the
    // count stays 0.
    LineRig rig(Testing::LineMesh(SixVertices(), {}, Objects::EPRIMITIVE_LINESTRIP));
    Agent a;
    rig.Pass(*a.agent);
    EXPECT_TRUE(rig.IDs().empty());
    EXPECT_EQ(a.LineCount(), 0);
    LineRig hidden(Testing::LineMesh(SixVertices()));
    hidden.state->CullingState(CullState::Occluded);
    hidden.Pass(*a.agent);
    EXPECT_TRUE(hidden.IDs().empty());
}

// Global because the sink is a plain function. Collect appends, so the text may arrive in several
// calls.
std::u16string gPrinted;
void Collect(const wchar* text, void*)
{
    gPrinted += text;
}

TEST(ConnectivityTestAgentTest, PrintsEveryPolylineOfLineItemsWithConnectivity)
{
    LineRig rig(Testing::LineMesh(SixVertices()));
    auto* agent = new ConnectivityTestAgent();
    gPrinted.clear();
    // The previous sink is kept and put back before the checks below, so later output does not
    // land in gPrinted.
    OS::DebugSink previous = OS::SetDebugSink(&Collect, nullptr);
    rig.Pass(*agent);
    EXPECT_TRUE(gPrinted.empty()) << "no connectivity: nothing";
    rig.Connect({0, 1, 2, 5});
    rig.Pass(*agent);
    OS::SetDebugSink(previous, nullptr);
    agent->Delete();
    char address[16];
    // The expected text has the item's address as lower-case hex cut to 32 bits, so at most eight
    // digits and the terminator go into the buffer.
    std::snprintf(address, sizeof(address), "%x", unsigned(reinterpret_cast<uintptr_t>(rig.item.Get())));
    std::u16string expected = u"\nStart Connectivity 6\nCI: s: 0 e: 1 ri ";
    for (const char* c = address; *c; ++c)
        expected += char16_t(*c);
    expected += u"\nCI: s: 2 e: 5 ri ";
    for (const char* c = address; *c; ++c)
        expected += char16_t(*c);
    EXPECT_EQ(gPrinted, expected);
    // Printing must leave the vertex format alone, unlike the numbering agent, which adds a field.
    EXPECT_EQ(rig.mesh->VertexBuffer()->VertexFormat()->Contains(Devices::eUsageTexCoord), false);
}
} // namespace
} // namespace Vyx::Graphics
