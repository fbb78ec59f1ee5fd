/*
 * Drives three filtering agents by hand, without a real traversal: two blank out render items by
 * primitive type, and one prunes geometry nodes by style number. A case builds a fresh rig, fills
 * its state, calls BeginPass and then Visit, and compares the returned control value and the
 * surviving item slots with a table. The agents outlive the cases, so the tables also show that
 * one visit leaves nothing behind for the next. The last test reaches the same agents through the
 * class factory, which needs the toolkit to be initialized first.
 */
#include <gtest/gtest.h>

#include "core/nodes/GeometryNode.h"
#include "core/states/CullState.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "library/GFXToolkit.h"
#include "pipeline/agents/ListOfAgents.h"
#include "stylization/agents/FacesOnlyAgent.h"
#include "stylization/agents/LinesOnlyAgent.h"
#include "stylization/agents/StyleIDFilterAgent.h"
#include "tests/pipeline/AgentRigTestSupport.h"

namespace
{
using namespace PipelineTests;

// A render item over a three-vertex mesh of the given primitive type (new
// counted objects start unreferenced; their holders take the references).
Devices::RenderItem* ItemOf(Objects::EPrimitiveType type)
{
    // Three corners of three floats, matching the count of 3 given to the buffer. The same buffer
    // serves any primitive type because the agents under test look at the type and nothing is
    // drawn.
    const float xyz[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    auto* vb = new Devices::AVertexBuffer(Devices::FormatCache::Acquire(1), 3, xyz);
    auto* mesh = new Devices::SimpleMesh(type, vb);
    auto* item = new Devices::RenderItem(nullptr, mesh);
    return item;
}

// An agent that finds at least one item of its kind nulls the others in their slots and continues.
// One that finds none returns eSkipAgents and leaves the list as it was.
TEST(TypeAgents, KeepTheirKindInPlaceAndSkipNodesWithout)
{
    using Objects::EPrimitiveType;
    auto* lines = new LinesOnlyAgent();
    auto* faces = new FacesOnlyAgent();
    struct Case
    {
        std::vector<int> types; // -1: a null entry
        // What Visit returns for the same items, first from the lines agent and then from the
        // faces agent.
        EAgentControl linesResult, facesResult;
        std::vector<bool> linesKept, facesKept;
    };
    // By these rows types 2 and 3 count as lines, 4 and 5 as faces, and 1 and 6 as neither. For
    // {2, 4} the lines agent keeps slot 0 and nulls slot 1, and the faces agent does the reverse.
    // For {4} the lines agent has no match, so the triangle item stays and the result is
    // eSkipAgents.
    const Case cases[] = {
        {{2, 4}, eContinue, eContinue, {true, false}, {false, true}},
        {{3, 5, 4, 2}, eContinue, eContinue, {true, false, false, true}, {false, true, true, false}},
        {{2}, eContinue, eSkipAgents, {true}, {true}},
        {{4}, eSkipAgents, eContinue, {true}, {true}},
        {{1, 6}, eSkipAgents, eSkipAgents, {true, true}, {true, true}},
        {{-1, -1}, eSkipAgents, eSkipAgents, {false, false}, {false, false}},
        {{}, eSkipAgents, eSkipAgents, {}, {}},
    };
    for (const Case& c : cases)
    {
        for (int pass = 0; pass < 2; ++pass)
        {
            // Visit changes the item list in place, so the second agent needs its own rig and
            // freshly made items.
            AgentRig rig;
            for (int t : c.types)
            {
                Devices::RenderItem* item = t < 0 ? nullptr : ItemOf(EPrimitiveType(t));
                rig.state->AddItem(item);
            }
            AAgent* agent = pass == 0 ? static_cast<AAgent*>(lines) : faces;
            EXPECT_FALSE(agent->BeginPass(rig.dc, nullptr, false));
            EXPECT_EQ(agent->Visit(rig.dc, rig.state, nullptr), pass == 0 ? c.linesResult : c.facesResult);
            const std::vector<bool>& kept = pass == 0 ? c.linesKept : c.facesKept;
            // Filtering must not shorten the list. This has to be an ASSERT, since the loop below
            // indexes by the original positions.
            ASSERT_EQ(rig.state->RenderItems().Count(), int(c.types.size()));
            for (size_t i = 0; i < kept.size(); ++i)
                EXPECT_EQ(rig.state->RenderItems()[int(i)] != nullptr, kept[i]) << "pass " << pass << " item " << i;
        }
    }
    // Occluded states and states without a node pass unchanged.
    {
        AgentRig rig;
        // In the table a lone triangle list makes the lines agent return eSkipAgents. Getting
        // eContinue here therefore shows that it returned before looking at the items.
        Devices::RenderItem* triangle = ItemOf(Objects::EPRIMITIVE_TRIANGLELIST);
        rig.state->AddItem(triangle);
        rig.state->CullingState(rig.state->CullingState() | CullState::Occluded);
        EXPECT_EQ(lines->Visit(rig.dc, rig.state, nullptr), eContinue);
        EXPECT_NE(rig.state->RenderItems()[0], nullptr);
        // Clears the occlusion flag so that the missing node is the sole reason left for passing
        // the state through.
        rig.state->CullingState(0);
        rig.state->SpatialNode(nullptr);
        EXPECT_EQ(lines->Visit(rig.dc, rig.state, nullptr), eContinue);
        EXPECT_NE(rig.state->RenderItems()[0], nullptr);
    }
    // The agent does not answer to its own class name as an interface, although the factory knows
    // it by that name.
    EXPECT_EQ(lines->GetInterface(Objects::Intern(u"LinesOnlyAgent")), nullptr);
    lines->Delete();
    faces->Delete();
}

TEST(StyleIDFilterAgent, KeepsGeometryNodesOfTheChosenStyle)
{
    auto* filter = new StyleIDFilterAgent();
    ASSERT_EQ(filter->Inputs().Count(), 1);
    EXPECT_EQ(filter->Inputs()[0]->AsInt(), -1);
    Objects::AutoPtr<GeometryNode> geometry = Objects::MakeShared<GeometryNode>();
    Devices::RenderItem* item = ItemOf(Objects::EPRIMITIVE_LINELIST);
    geometry->RenderItem(item);
    // A node that is not a GeometryNode; the filter must let it through even while it prunes
    // geometry.
    Objects::AutoPtr<CountingNode> group = Objects::MakeShared<CountingNode>();
    struct Case
    {
        int wanted, style;
        EAgentControl geometryResult;
    };
    // A wanted value of -1 accepts any style, while 0 is an ordinary style. 259 is 256 + 3, so its
    // low byte equals style 3; expecting ePrune shows that the wanted number is compared whole and
    // not cut down to the byte in which a node's style is set.
    const Case cases[] = {{-1, 3, eContinue}, {3, 3, eContinue}, {3, 4, ePrune}, {259, 3, ePrune}, {0, 0, eContinue}};
    for (const Case& c : cases)
    {
        AgentRig rig;
        geometry->StyleID(static_cast<unsigned char>(c.style));
        filter->Inputs()[0]->AsInt(c.wanted);
        EXPECT_FALSE(filter->BeginPass(rig.dc, nullptr, false));
        rig.state->SpatialNode(geometry);
        // Occluded geometry is filtered like any other.
        rig.state->CullingState(CullState::Occluded);
        EXPECT_EQ(filter->Visit(rig.dc, rig.state, nullptr), c.geometryResult) << c.wanted << " " << c.style;
        // The state is still occluded and the wanted style unchanged, so the node's type alone
        // makes the difference.
        rig.state->SpatialNode(group);
        EXPECT_EQ(filter->Visit(rig.dc, rig.state, nullptr), eContinue);
    }
    // A clone starts unfiltered whatever the prototype held.
    auto* clone = dynamic_cast<StyleIDFilterAgent*>(ListOfAgents::FromClone(filter->Clone()));
    // The last case left 0 in the prototype's input, so reading -1 shows that the value was not
    // carried over.
    EXPECT_EQ(clone->Inputs()[0]->AsInt(), -1);
    clone->Delete();
    filter->Delete();
}

TEST(FilterAgents, AreRegisteredByNameAtStartUp)
{
    // Initialization comes before the factory is asked for anything, and the created agents are
    // deleted before Shutdown.
    ASSERT_TRUE(GFXToolkit::Initialize());
    for (const wchar* name : {u"StyleIDFilterAgent", u"LinesOnlyAgent", u"FacesOnlyAgent"})
    {
        AAgent* made = ListOfAgents::FromClone(Objects::ObjModel::Factory()->Create(Objects::Intern(name)));
        ASSERT_NE(made, nullptr);
        made->Delete();
    }
    GFXToolkit::Shutdown();
}
} // namespace
