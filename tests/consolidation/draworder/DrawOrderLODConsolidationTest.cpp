/*
 * Exercises the consolidating world that draw-order segments own, first alone and then inside a
 * DrawOrderWorld. The stand-alone tests feed it traversal states carrying a depth and read the
 * result back from merged vertices, resolved nodes and instance records. The others build a whole
 * draw-order world and look into its segments, checking that agent lists, the bucket key and the
 * impostor flag are handed down. Several of them add segments both before and after a setting
 * changes, because existing and later segments must each receive it. The fixture owns the
 * traversal states, while worlds and meshes are held by AutoPtr inside the tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "consolidation/draworder/DrawOrderLODConsolidation.h"
#include "consolidation/world/ConsolidationSource.h"
#include "core/drawOrder/DrawOrderDepthChannel.h"
#include "core/drawOrder/DrawOrderWorld.h"
#include "core/drawOrder/DrawOrderWorldTraversalState.h"
#include "core/drawOrder/DrawZDepthSegment.h"
#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "library/GFXToolkit.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/culling/DrawFilterAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/agents/SwapAgent.h"
#include "consolidation/keys/BaseBucketKey.h"
#include "platform/os/OS.h"
#include "pipeline/agents/drawOrder/DrawOrderWorldParentAgent.h"
#include "pipeline/agents/drawOrder/DrawOrderWorldZAgent.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/meshes/SimpleMesh.h"

namespace DrawOrderConsolidationTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::AutoPtr;

class DrawOrderLODConsolidationTest : public ::testing::Test
{
public:
    // The toolkit is started once for the whole suite and shut down after its last test, so it
    // outlives the states that each TearDown deletes.
    static void SetUpTestSuite() { GFXToolkit::Initialize(); }
    static void TearDownTestSuite() { GFXToolkit::Shutdown(); }
    void TearDown() override
    {
        for (TraversalState* s : states)
            s->Delete();
    }

    // A state at draw-order depth z (none: no draw-order client state).
    TraversalState* StateAt(float z)
    {
        // The cast gives the null argument a definite pointer type for the call. The new state is
        // recorded at once so that TearDown deletes it.
        TraversalState* s =
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
        states.push_back(s);
        auto* client = static_cast<DrawOrderWorldTraversalState*>(
            s->Attach(DrawOrderWorldTraversalState::InterfaceID()));
        if (client)
        {
            client->Z(z);
            client->IsActive(true);
        }
        return s;
    }

    // A triangle whose draw-order channel holds 1 at every vertex (when the
    // format has the channel).
    static Devices::SimpleMesh* Triangle(uint32_t format)
    {
        Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(format));
        for (int v = 0; v < 3; ++v)
        {
            vb.AddPosition(float(v), float(v % 2), 0.0f);
            // Called for formats without the channel too; Channel() then returns an empty list for
            // such a buffer.
            vb.DrawOrderZ(1.0f);
        }
        Devices::IndexBufferBuilder ib(8, false);
        for (uint32_t v = 0; v < 3; ++v)
            ib.AddIndex(v);
        // The caller takes the new mesh and has to hold it, as the merge test does with an
        // AutoPtr.
        return new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(),
                                       ib.ToIndexBuffer(nullptr, false));
    }

    // The channel of every vertex of the builder.
    static std::vector<float> Channel(Devices::VertexBufferBuilder& vb)
    {
        std::vector<float> out;
        const Devices::AVertexFormat* f = vb.VertexFormat();
        // An empty result means that the format has no channel, which the table of merge cases
        // spells as an empty list.
        if (!f->HasSemantic(Devices::eUsageDrawOrder))
            return out;
        // The stream is looked up rather than assumed. Within it, vertex v has its channel at v
        // times the stride plus the offset, counted in floats.
        const int stream = f->StreamOfSemantic(Devices::eUsageDrawOrder);
        const int at = f->OffsetOfSemantic(Devices::eUsageDrawOrder);
        for (int v = 0; v < vb.VertexCount(); ++v)
            out.push_back(vb.Stream(stream)[v * vb.Stride(stream) + at]);
        return out;
    }

    std::vector<TraversalState*> states;
};

constexpr uint32_t kWithChannel = Devices::eVFPosition | Devices::eVFDrawOrder;

TEST_F(DrawOrderLODConsolidationTest, MergedVerticesTakeTheirNodesDepthAsAnOffsetInTheChannel)
{
    AutoPtr<DrawOrderLODConsolidation> world = new DrawOrderLODConsolidation();
    // The triangle arrives with 1 in its channel. At depth 1 it stays 1, at depth 0.25 it becomes
    // 0.25, and without a state it is left as it was.
    struct Case
    {
        const char* name;
        uint32_t format;
        float depth;
        bool withState;
        std::vector<float> channel; // the two vertices there before, then the three added
    } cases[] = {
        {"a node at depth 1", kWithChannel, 1.0f, true, {1, 1, 1, 1, 1}},
        {"a node at depth 0.25", kWithChannel, 0.25f, true, {1, 1, 0.25f, 0.25f, 0.25f}},
        {"no state", kWithChannel, 0.25f, false, {1, 1, 1, 1, 1}},
        {"a format without the channel", Devices::eVFPosition, 0.25f, true, {}},
    };
    for (const Case& c : cases)
    {
        AutoPtr<Devices::SimpleMesh> mesh(Triangle(c.format));
        Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(c.format));
        // These two vertices are in the buffer before the merge and must keep their 1, which shows
        // that only the appended vertices are moved.
        for (int v = 0; v < 2; ++v)
        {
            vb.AddPosition(9.0f, 9.0f, 9.0f);
            vb.DrawOrderZ(1.0f);
        }
        Devices::IndexBufferBuilder ib(8, false);
        // The call succeeds in all four cases, so neither a null state nor a format without the
        // channel counts as a refusal.
        ASSERT_TRUE(world->AddToConsolidationMesh(mesh.Get(), c.withState ? StateAt(c.depth) : nullptr,
                                                  nullptr, ib, vb, false))
            << c.name;
        // Two vertices from before plus three from the triangle.
        EXPECT_EQ(vb.VertexCount(), 5) << c.name;
        EXPECT_EQ(Channel(vb), c.channel) << c.name;
    }
}

TEST_F(DrawOrderLODConsolidationTest, ResolvedNodesCarryTheDepthAndInstanceRecordsTheOffset)
{
    AutoPtr<DrawOrderLODConsolidation> world = new DrawOrderLODConsolidation();
    AutoPtr<GeometryNode> node = Objects::MakeShared<GeometryNode>();
    EXPECT_TRUE(world->UpdateResolvedNode(node.Get(), StateAt(0.5f), nullptr, nullptr));
    // Starts at a value that neither update uses, so a match has to come from the attachment.
    float depth = 0;
    ASSERT_TRUE(DrawOrderDepthChannel::AttachedDepth(*node, depth));
    EXPECT_EQ(depth, 0.5f);
    // The same node is resolved a second time, and the later depth must win over the 0.5 already
    // attached.
    EXPECT_TRUE(world->UpdateResolvedNode(node.Get(), StateAt(0.75f), nullptr, nullptr));
    ASSERT_TRUE(DrawOrderDepthChannel::AttachedDepth(*node, depth));
    EXPECT_EQ(depth, 0.75f) << "the attachment is replaced";

    // Instance records: the channel of the records written for the state.
    Devices::VertexBufferBuilder records(Devices::FormatCache::Acquire(kWithChannel));
    for (int v = 0; v < 4; ++v)
    {
        records.AddPosition(0.0f, 0.0f, 0.0f);
        records.DrawOrderZ(1.0f);
    }
    // The arguments 1 and 2 pick the two middle records out of four. The first and last keep their
    // 1, so records written for other states are not disturbed.
    world->UpdateInstancingMesh(StateAt(0.5f), nullptr, records, 1, 2);
    EXPECT_EQ(Channel(records), (std::vector<float>{1, 0.5f, 0.5f, 1}));
}

TEST_F(DrawOrderLODConsolidationTest, AnswersItsOwnIdAndThatOfTheLODConsolidatedWorld)
{
    AutoPtr<DrawOrderLODConsolidation> world = new DrawOrderLODConsolidation();
    EXPECT_EQ(world->GetInterface(Objects::Intern(u"Vyx::Graphics::DrawOrderLODConsolidation")), world.Get());
    EXPECT_NE(world->GetInterface(LODConsolidatedWorld::InterfaceID()), nullptr);
    EXPECT_EQ(world->ClassName(), DrawOrderLODConsolidation::InterfaceID());
}

TEST_F(DrawOrderLODConsolidationTest, SegmentsOfAConsolidatedDrawOrderWorldConsolidateTheirNodes)
{
    // Runs the same checks with and without consolidation; the plain world shows that its segments
    // own a world that does not answer the consolidating id.
    for (bool consolidated : {true, false})
    {
        AutoPtr<DrawOrderWorld> world = new DrawOrderWorld(nullptr, 0, consolidated, 4, 0.0f);
        DrawZDepthSegment* segment = world->Segment(0);
        ASSERT_NE(segment, nullptr);
        Objects::IWorld* own = segment->World();
        ASSERT_NE(own, nullptr);
        // A null answer stays null through the cast, so the pointer itself tells the two kinds of
        // segment world apart.
        auto* lod = static_cast<DrawOrderLODConsolidation*>(
            own->GetInterface(DrawOrderLODConsolidation::InterfaceID()));
        EXPECT_EQ(lod != nullptr, consolidated);
        if (lod)
        {
            EXPECT_TRUE(lod->HandleImpostorsSpecially());
            EXPECT_FALSE(lod->SupportsNotification());
            // The segment's world runs the lists the draw-order world
            // composed: the parent agent first, and in the realize list
            // the Z agent right after the swap agent, both serving this
            // world.
            auto names = [&](ListOfAgents& list)
            {
                std::vector<std::u16string> out;
                for (int i = 0; i < list.Count(); ++i)
                {
                    AAgent* agent = list.GetAt(i);
                    // Known by the interfaces they answer (not every agent
                    // answers its factory name as its class name).
                    std::u16string name = u"(other)";
                    // The loop does not stop at a match, so the last known name that fits is kept.
                    // Class names are compared by address, which works because interned strings
                    // with equal text are one object.
                    for (const char16_t* known :
                         {u"DrawOrderWorldParentAgent", u"LODConsolidation.OccurrenceCreationFilterAgent",
                          u"RealizeBoxAgent", u"LODConsolidation.OccurrenceAgent", u"DrawFilterAgent",
                          u"LODAgent", u"SwapAgent", u"DrawOrderWorldSetZAgent"})
                        if (agent && (agent->GetInterface(Objects::Intern(known)) ||
                                      (agent->ClassName() && agent->ClassName() == Objects::Intern(known))))
                            name = known;
                    // Recognised by its C++ type, and this overrides whatever the loop above
                    // found.
                    if (dynamic_cast<DrawFilterAgent*>(agent))
                        name = u"DrawFilterAgent";
                    out.push_back(name);
                    if (auto* parent = agent ? static_cast<DrawOrderWorldParentAgent*>(agent->GetInterface(
                                                   DrawOrderWorldParentAgent::InterfaceID()))
                                             : nullptr)
                    {
                        // The cast brings the world to the base type that FixedWorld is compared
                        // as, so both sides point at the same subobject.
                        EXPECT_EQ(parent->FixedWorld(), static_cast<BaseDrawOrderWorld*>(world.Get()));
                    }
                    if (auto* z = agent ? static_cast<DrawOrderWorldZAgent*>(
                                              agent->GetInterface(DrawOrderWorldZAgent::InterfaceID()))
                                        : nullptr)
                    {
                        EXPECT_EQ(z->FixedWorld(), static_cast<BaseDrawOrderWorld*>(world.Get()));
                    }
                }
                return out;
            };
            // Comparing whole lists checks order and length together; an agent that nobody
            // recognises would show up as (other).
            EXPECT_EQ(names(lod->Agents()),
                      (std::vector<std::u16string>{u"DrawOrderWorldParentAgent",
                                                   u"LODConsolidation.OccurrenceCreationFilterAgent",
                                                   u"RealizeBoxAgent", u"LODConsolidation.OccurrenceAgent"}));
            // The Z agent has to follow the swap agent directly, so its place at the end is part
            // of what is checked.
            EXPECT_EQ(names(lod->RealizeAgents()),
                      (std::vector<std::u16string>{u"DrawOrderWorldParentAgent", u"DrawFilterAgent",
                                                   u"RealizeBoxAgent", u"LODAgent", u"SwapAgent",
                                                   u"DrawOrderWorldSetZAgent"}));
        }
    }
}

namespace
{
// The segment's consolidating own world (null for a plain segment).
DrawOrderLODConsolidation* OwnWorld(DrawZDepthSegment* segment)
{
    // Null comes back for a null segment, for a segment without a world and for a world that does
    // not answer the consolidating id. Callers that expect a consolidated segment can therefore
    // test for null.
    Objects::IWorld* own = segment ? segment->World() : nullptr;
    return own ? static_cast<DrawOrderLODConsolidation*>(own->GetInterface(DrawOrderLODConsolidation::InterfaceID()))
               : nullptr;
}

// A key that the copies made of it can be told by.
class MarkedKey : public BaseBucketKey
{
public:
    explicit MarkedKey(int mark) : mark(mark) {}
    // The copy has the same mark at another address, so a test can tell both that it was copied
    // and what it was copied from.
    BaseBucketKey* NewKey() override { return new MarkedKey(mark); }
    int mark;
};

// Creates an agent by its registered name through a temporary list. A name that cannot be created
// is reported without ending the test, and the pointer starts as null.
AAgent* Made(const char16_t* name)
{
    ListOfAgents list;
    AAgent* agent = nullptr;
    EXPECT_TRUE(list.AddAgent(Objects::Intern(name), &agent)) << OS::Utf16ToUtf8(name);
    return agent;
}
} // namespace

TEST_F(DrawOrderLODConsolidationTest, TheWorldComposesItsListsOnceAndSegmentsTakeClonesAndAKeyCopy)
{
    AutoPtr<DrawOrderWorld> world = new DrawOrderWorld(nullptr, 0, true, 4, new MarkedKey(7), 0.0f);
    ASSERT_TRUE(world->IsConsolidated());
    // The dynamic cast succeeds only if the world still holds a key of the host's type and has not
    // put a default in its place.
    auto* key = dynamic_cast<MarkedKey*>(world->ConsolidationKey());
    ASSERT_NE(key, nullptr) << "the world keeps the host's key";
    ASSERT_NE(world->Agents(), nullptr);
    ASSERT_NE(world->RealizeAgents(), nullptr);
    EXPECT_EQ(world->Agents()->Count(), 4) << "the parent agent and the three of a LOD-consolidated world";
    EXPECT_EQ(world->RealizeAgents()->Count(), 6);
    // Segment 0 exists from construction, as the loop below relies on, so two additions give
    // segments 0 to 2.
    ASSERT_NE(world->AddSegment(1), nullptr);
    ASSERT_NE(world->AddSegment(2), nullptr);
    for (int i = 0; i < 3; ++i)
    {
        DrawOrderLODConsolidation* own = OwnWorld(world->Segment(i));
        ASSERT_NE(own, nullptr) << i;
        auto* copy = dynamic_cast<MarkedKey*>(own->CustomKey());
        ASSERT_NE(copy, nullptr) << i << ": a segment's world is built with a copy of the world's key";
        // A different address with the same mark of 7 proves a copy; sharing the key itself would
        // fail here.
        EXPECT_NE(copy, key);
        EXPECT_EQ(copy->mark, 7);
        ASSERT_EQ(own->Agents().Count(), world->Agents()->Count()) << i;
        ASSERT_EQ(own->RealizeAgents().Count(), world->RealizeAgents()->Count()) << i;
        // Both lists have equal counts by now, so the same index is valid in each and agents can
        // be compared pair by pair.
        for (int a = 0; a < own->Agents().Count(); ++a)
            EXPECT_NE(own->Agents().GetAt(a), world->Agents()->GetAt(a)) << "clones, not the world's agents";
    }

    // Without a key a consolidated world makes the default one; a plain world
    // keeps none and has nothing to hand down.
    AutoPtr<DrawOrderWorld> keyless = new DrawOrderWorld(nullptr, 0, true, 4, 0.0f);
    EXPECT_NE(keyless->ConsolidationKey(), nullptr);
    // The default key reaches the segment's world as well, not just the draw-order world.
    EXPECT_NE(OwnWorld(keyless->Segment(0))->CustomKey(), nullptr);
    AutoPtr<DrawOrderWorld> plain = new DrawOrderWorld(nullptr, 0, false, 4, 0.0f);
    EXPECT_EQ(plain->ConsolidationKey(), nullptr);
    // A plain world still has a list object, merely an empty one, so callers get a count of 0
    // rather than a null pointer.
    ASSERT_NE(plain->Agents(), nullptr);
    EXPECT_EQ(plain->Agents()->Count(), 0);
    EXPECT_EQ(plain->SizeofConsolidatedItems(Devices::eMemoryScopeAll), 0u);
}

TEST_F(DrawOrderLODConsolidationTest, TheHostSetsTheListsOfEverySegmentAndOfSegmentsToCome)
{
    AutoPtr<DrawOrderWorld> world = new DrawOrderWorld(nullptr, 0, true, 4, 0.0f);
    // Segment 1 is there before the lists are set and segment 2 is added afterwards, so the loop
    // at the end covers both the update of existing segments and the set-up of new ones.
    ASSERT_NE(world->AddSegment(1), nullptr);
    ListOfAgents agents;
    agents.Add(Made(u"DrawOrderWorldParentAgent"));
    agents.Add(Made(u"RealizeBoxAgent"));
    world->Agents(agents);
    ASSERT_EQ(world->Agents()->Count(), 2);
    // The world holds the very agent it was given, whereas the segments are expected to hold
    // clones of it.
    EXPECT_EQ(world->Agents()->GetAt(0), agents.GetAt(0)) << "the world takes the host's agents over";
    ListOfAgents realize;
    realize.Add(Made(u"SwapAgent"));
    realize.Add(Made(u"DrawOrderWorldSetZAgent"));
    world->RealizeAgents(realize);
    ASSERT_EQ(world->RealizeAgents()->Count(), 2);
    ASSERT_NE(world->AddSegment(2), nullptr);
    for (int i = 0; i < 3; ++i)
    {
        DrawOrderLODConsolidation* own = OwnWorld(world->Segment(i));
        ASSERT_NE(own, nullptr);
        ASSERT_EQ(own->Agents().Count(), 2) << i;
        auto* parent = static_cast<DrawOrderWorldParentAgent*>(
            own->Agents().GetAt(0)->GetInterface(DrawOrderWorldParentAgent::InterfaceID()));
        ASSERT_NE(parent, nullptr) << i;
        // A segment must have its own agent, not the one that the host passed in and the world
        // kept.
        EXPECT_NE(static_cast<AAgent*>(parent), agents.GetAt(0));
        // Made() is given no world, so this link has to be set after the agent was created. It
        // must name this world in old and new segments alike.
        EXPECT_EQ(parent->FixedWorld(), static_cast<BaseDrawOrderWorld*>(world.Get())) << i;
        EXPECT_NE(own->Agents().GetAt(1)->GetInterface(Objects::Intern(u"RealizeBoxAgent")), nullptr) << i;
        ASSERT_EQ(own->RealizeAgents().Count(), 2) << i;
        // The realize list is checked by interface at each position, which also confirms that the
        // swap agent still comes before the Z agent.
        EXPECT_NE(own->RealizeAgents().GetAt(0)->GetInterface(SwapAgent::InterfaceID()), nullptr) << i;
        auto* z = static_cast<DrawOrderWorldZAgent*>(
            own->RealizeAgents().GetAt(1)->GetInterface(DrawOrderWorldZAgent::InterfaceID()));
        ASSERT_NE(z, nullptr) << i;
        EXPECT_EQ(z->FixedWorld(), static_cast<BaseDrawOrderWorld*>(world.Get())) << i;
    }
}

TEST_F(DrawOrderLODConsolidationTest, TheImpostorFlagReachesEmptySegmentWorldsAndNewOnes)
{
    AutoPtr<DrawOrderWorld> world = new DrawOrderWorld(nullptr, 0, true, 4, 0.0f);
    // The flag is on by default, so switching it off below is a real change.
    ASSERT_TRUE(world->HandleImpostorsSpecially());
    AutoPtr<GeometryNode> member = Objects::MakeShared<GeometryNode>();
    ASSERT_TRUE(world->AddAtFront(member.Get()));
    DrawZDepthSegment* busy = world->Segment(0);
    // The walk is wanted only for its side effect and the iterator is deleted at once; the caller
    // owns it.
    if (Objects::IWorldIterator* walk = busy->GetIterator(Objects::eSceneFilterOriginal))
        walk->Delete(); // an ordered segment places its nodes when next walked
    // Without a member in its own world this segment would count as empty, and the check for a
    // kept flag would prove nothing.
    ASSERT_GT(OwnWorld(busy)->Count(), 0);
    // Added before the flag changes and left without nodes, so that the change has an existing
    // empty world to reach.
    DrawZDepthSegment* empty = world->AddSegment(1);
    world->HandleImpostorsSpecially(false);
    EXPECT_FALSE(world->HandleImpostorsSpecially());
    EXPECT_FALSE(OwnWorld(empty)->HandleImpostorsSpecially());
    // The world and its busy segment now disagree: the world says false while this segment stays
    // at true.
    EXPECT_TRUE(OwnWorld(busy)->HandleImpostorsSpecially()) << "a world with members keeps its flag";
    EXPECT_FALSE(OwnWorld(world->AddSegment(2))->HandleImpostorsSpecially()) << "a new segment follows the world";
}
} // namespace DrawOrderConsolidationTests
