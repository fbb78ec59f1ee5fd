#include "core/bsp/BSPCell.h"
#include "core/bsp/CellMember.h"
#include "core/nodes/GeometryNode.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/PipelineTestSupport.h"

#include <random>
#include <vector>

namespace PipelineTests
{
namespace
{
Objects::SBox3 Box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    return Objects::SBox3(vec3<double>{x0, y0, z0}, vec3<double>{x1, y1, z1});
}

// A context with the test camera and a frustum agent; states are made per
// test node.
struct FrustumRig
{
    ADrawContext* dc = NewContext(nullptr);
    FrustumAgent* agent = new FrustumAgent();
    TraversalState* state = NewRootState();
    std::vector<TestNode*> nodes;

    FrustumRig() { LookAtOrigin(*dc); }
    ~FrustumRig()
    {
        state->Delete();
        agent->Delete();
        for (TestNode* n : nodes)
            n->ReleaseRef();
        dc->ReleaseRef();
    }
    TestNode* Node(const Objects::SBox3& box, bool withChild = false)
    {
        TestNode* n = Objects::MakeShared<TestNode>(int(nodes.size())).Detach();
        n->mBox = box;
        nodes.push_back(n);
        if (withChild)
            n->children.push_back(Node(box));
        return n;
    }
    // Visits the node with the given incoming code; answers the result.
    EAgentControl Visit(Objects::ISpatialNode* node, const Objects::SBox3& box, unsigned incoming = 0x7F)
    {
        state->SpatialNode(node);
        state->CurrentBox(box);
        state->CullingState(incoming);
        return agent->Visit(*dc, state, nullptr);
    }
};
} // namespace

TEST(FrustumAgent, CullCodesOfTheViewVolume)
{
    // The camera sees |x|, |y| <= depth for depths 1 to 50, the eye at z = -10.
    struct Case
    {
        const char* what;
        Objects::SBox3 box;
        bool children;
        unsigned incoming;
        unsigned code;
        EAgentControl result;
    };
    const Case cases[] = {
        {"inside", Box(-1, -1, -1, 1, 1, 1), true, 0x7F, 0x80, eContinue},
        {"outside to the right", Box(100, -1, -1, 101, 1, 1), true, 0x7F, 0x100, ePrune},
        {"behind the eye", Box(-1, -1, -30, 1, 1, -20), false, 0x7F, 0x100, ePrune},
        // Straddles the right plane (1) and the near plane (4).
        {"straddling group", Box(5, -0.1, -9.5, 20, 0.1, 0), true, 0x7F, 0x12, eContinue},
        {"straddling leaf", Box(5, -0.1, -9.5, 20, 0.1, 0), false, 0x7F, 0x80, eContinue},
        // A child tested only against the planes its parent straddled: the
        // left plane is not tested any more.
        {"only straddled planes", Box(-100, -1, -1, -99, 1, 1), false, 0x12, 0x80, eContinue},
        {"no view plane left to test", Box(100, 100, 100, 101, 101, 101), false, 0x40, 0x80, eContinue},
        // Touching the right plane x = depth from outside: its farthest
        // corner is on the plane, which counts as inside.
        {"touching", Box(10, -1, 0, 11, 1, 0), false, 0x7F, 0x80, eContinue},
        {"occluded mark is replaced", Box(-1, -1, -1, 1, 1, 1), false, 0x7F | 0x200, 0x80, eContinue},
    };
    for (const Case& c : cases)
    {
        FrustumRig rig;
        TestNode* node = rig.Node(c.box, c.children);
        EXPECT_EQ(rig.Visit(node, c.box, c.incoming), c.result) << c.what;
        EXPECT_EQ(rig.state->CullingState(), c.code) << c.what;
    }
}

TEST(FrustumAgent, FullyInsideAndNeverCulledNodesAreNotTested)
{
    FrustumRig rig;
    const Objects::SBox3 outside = Box(100, -1, -1, 101, 1, 1);
    TestNode* node = rig.Node(outside);
    EXPECT_EQ(rig.Visit(node, outside, 0x80), eContinue);
    EXPECT_EQ(rig.state->CullingState(), 0x80u);
    node->SetFlags(ItemFlag::NoCulling, true);
    EXPECT_EQ(rig.Visit(node, outside, 0x7F), eContinue);
    EXPECT_EQ(rig.state->CullingState(), 0x7Fu) << "the inherited code stays";
}

TEST(FrustumAgent, ClippingPlanesOfTheNodeAndOfTheContext)
{
    const Objects::XPlane<float> keepPositiveX(vec4<float>{1.0f, 0.0f, 0.0f, 0.0f});
    const Objects::SBox3 left = Box(-5, -1, -1, -3, 1, 1);
    const Objects::SBox3 across = Box(-1, -1, -1, 1, 1, 1);
    {
        FrustumRig rig;
        TestNode* node = rig.Node(left);
        Objects::AutoPtr<Objects::APlaneSetBase> own(new Objects::XPlaneSet<float>(1, &keepPositiveX));
        node->ClippingPlanes(own.Get());
        EXPECT_EQ(rig.Visit(node, left), ePrune);
        TestNode* group = rig.Node(across, true);
        group->ClippingPlanes(own.Get());
        EXPECT_EQ(rig.Visit(group, across), eContinue);
        EXPECT_EQ(rig.state->CullingState(), 0x40u);
    }
    {
        FrustumRig rig;
        Objects::AutoPtr<Objects::APlaneSetBase> planes(new Objects::XPlaneSet<float>(1, &keepPositiveX));
        rig.dc->ClippingPlanes(planes.Get());
        TestNode* node = rig.Node(left);
        EXPECT_EQ(rig.Visit(node, left), ePrune);
        EXPECT_EQ(rig.Visit(node, left, 0x3F), eContinue) << "context planes only while 0x40 is set";
        node->SetFlags(ItemFlag::IgnoreDCClipping, true);
        EXPECT_EQ(rig.Visit(node, left), eContinue);
        // A spatial cell meets the view planes only.
        Graphics::BSPCell* cell = new Graphics::BSPCell(left, 0);
        EXPECT_EQ(rig.Visit(cell, left), eContinue);
        delete cell;
    }
}
// Only the context's planes that its clipping-plane mask enables cull, alone
// or combined with the node's own, as the device clips when it draws.
TEST(FrustumAgent, ContextPlanesSwitchedOffByTheMaskDoNotCull)
{
    const Objects::XPlane<float> keepPositiveX(vec4<float>{1.0f, 0.0f, 0.0f, 0.0f});
    const Objects::XPlane<float> keepAboveMinusTen(vec4<float>{0.0f, 1.0f, 0.0f, 10.0f});
    const Objects::XPlane<double> keepBelowTen(vec4<double>{0.0, -1.0, 0.0, 10.0});
    const Objects::SBox3 left = Box(-5, -1, -1, -3, 1, 1);
    const Objects::SBox3 across = Box(-1, -1, -1, 1, 1, 1);
    struct Case
    {
        const char* what;
        bool ownPlanes;
        bool group;
        unsigned contextMask;
        unsigned code;
    };
    // The context's set: plane 0 passes every box here, plane 1 keeps x >= 0.
    const Case cases[] = {
        {"both planes on", false, false, 0x3, 0x100},
        {"the culling plane off", false, false, 0x1, 0x80},
        {"every plane off", false, false, 0x0, 0x80},
        {"only the culling plane on", false, false, 0x2, 0x100},
        {"with the node's planes, culling plane off", true, false, 0x1, 0x80},
        {"with the node's planes, culling plane on", true, false, 0x2, 0x100},
        {"a group across the plane that is off", false, true, 0x1, 0x80},
        {"a group across the plane that is on", false, true, 0x3, 0x40},
        {"a group with its planes, across the plane that is off", true, true, 0x1, 0x80},
    };
    const Objects::XPlane<float> contextPlanes[] = {keepAboveMinusTen, keepPositiveX};
    Objects::AutoPtr<Objects::APlaneSetBase> context(new Objects::XPlaneSet<float>(2, contextPlanes));
    Objects::AutoPtr<Objects::APlaneSetBase> own(new Objects::XPlaneSet<double>(1, &keepBelowTen));
    for (const Case& c : cases)
    {
        FrustumRig rig;
        rig.dc->ClippingPlanes(context.Get(), c.contextMask);
        const Objects::SBox3& box = c.group ? across : left;
        TestNode* node = rig.Node(box, c.group);
        if (c.ownPlanes)
            node->ClippingPlanes(own.Get());
        EXPECT_EQ(rig.Visit(node, box), c.code == 0x100 ? ePrune : eContinue) << c.what;
        EXPECT_EQ(rig.state->CullingState(), c.code) << c.what;
    }
}
// A member's entry answers that the agent prunes it only where the agent,
// testing the member's exact box, would: boxes whose corners lie within
// rounding of the right plane (x = depth) on either side, where an entry
// box rounded to the nearest floats instead of outwards would be pruned
// wrongly. Boxes well outside are pruned from their entries alone.
TEST(FrustumAgent, AMemberIsPrunedOnItsEntryOnlyWhereItsBoxIsOutside)
{
    FrustumRig rig;
    Objects::AutoPtr<GeometryNode> geometry = Objects::MakeShared<GeometryNode>();
    TraversalState* parent = NewRootState();
    parent->CullingState(0x3F);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> depth(1.0, 40.0), nudge(-3e-6, 3e-6);
    int prunedNear = 0, keptNear = 0;
    // Tested as runs of 32 entries, as the walk asks.
    std::vector<CellMember> entries;
    std::vector<bool> outside;
    for (int i = 0; i < 4096; ++i)
    {
        // The right plane through the eye at z = -10 is x = z + 10: the
        // corner of the box nearest the view is at (x, z).
        const double z = depth(rng) - 10.0;
        const double x = z + 10.0 + nudge(rng) * (z + 10.0);
        const Objects::SBox3 box = Box(x, -0.25, z - 0.5, x + 0.5, 0.25, z);
        entries.push_back(CellMember::Of(geometry.Get(), box));
        outside.push_back(rig.Visit(rig.Node(box), box, 0x3F) == ePrune);
    }
    for (size_t first = 0; first < entries.size(); first += 32)
    {
        bool early[32];
        FrustumAgent::PrunesOnMemberBoxes(*rig.dc, parent, &entries[first], 32, early);
        for (size_t i = 0; i < 32; ++i)
        {
            ASSERT_TRUE(!early[i] || outside[first + i]) << "pruned on its entry, not on its box: " << first + i;
            (early[i] ? prunedNear : keptNear) += 1;
        }
    }
    EXPECT_GT(keptNear, 0);
    EXPECT_GT(prunedNear, 0) << "the entries of boxes just outside prune them";

    struct Case
    {
        const char* what;
        Objects::SBox3 box;
        bool plain;
        unsigned incoming;
        bool pruned;
    };
    const Case cases[] = {
        {"outside to the right", Box(100, -1, -1, 101, 1, 1), true, 0x3F, true},
        {"behind the eye", Box(-1, -1, -30, 1, 1, -20), true, 0x3F, true},
        {"inside", Box(-1, -1, -1, 1, 1, 1), true, 0x3F, false},
        {"not a plain geometry node", Box(100, -1, -1, 101, 1, 1), false, 0x3F, false},
        {"below a subtree wholly inside", Box(100, -1, -1, 101, 1, 1), true, 0x80, false},
        {"the right plane no longer tested", Box(100, -1, -1, 101, 1, 1), true, 0x3F & ~0x2u, false},
    };
    for (const Case& c : cases)
    {
        parent->CullingState(c.incoming);
        ARenderNode* node = c.plain ? static_cast<ARenderNode*>(geometry.Get()) : rig.Node(c.box);
        const CellMember member = CellMember::Of(node, c.box);
        bool early = !c.pruned;
        FrustumAgent::PrunesOnMemberBoxes(*rig.dc, parent, &member, 1, &early);
        EXPECT_EQ(early, c.pruned) << c.what;
    }
    parent->Delete();
}
} // namespace PipelineTests
