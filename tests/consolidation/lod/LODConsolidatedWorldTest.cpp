/*
 * Exercises a LOD-consolidated world through its public calls and checks what its views hold
 * afterwards. Nodes enter by single adds, by batches or through an object manager. Static ones
 * then show up in the static cell and, as themselves or as occurrences of a group's leaves, in the
 * cell tree, while never culled ones go to the dynamic scenes. The checks read member lists,
 * notifier counts, reference counts, recorded draws and the text of graph dumps. Cells split and
 * merge only as drawing passes reach them, so the tests that compare merged results run a pass
 * before they look.
 */
#include "tests/consolidation/lod/LODWorldTestSupport.h"

#include "consolidation/agents/OccurrenceAgent.h"
#include "consolidation/mapping/ConsolidationGroupNotifier.h"
#include "consolidation/mapping/ConsolidationNotifier.h"
#include "consolidation/mapping/OccurrenceConsolidationNotifier.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/culling/RealizeBoxAgent.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/AMemoryMonitor.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/KString.h"
#include "tests/platform/devices/DeviceTestSupport.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace LODWorldTests
{
using ItemFlag::NoCulling;

// Builds the three kinds of content the filters tell apart: a static leaf, a dynamic leaf added
// directly, and a static group with a dynamic leaf inside. The iterator's order is part of the
// check, since the yielded nodes are compared as a vector.
TEST_F(LODWorldTest, SceneFiltersChooseTheViews)
{
    AutoPtr<LODConsolidatedWorld> world = NewWorld();
    GeometryNode* still = Leaf(0);
    GeometryNode* dynamic = Leaf(5);
    dynamic->SetFlags(ItemFlag::NeverCulledHost, true);
    GeometryNode* shared = Leaf(9);
    shared->SetFlags(NoCulling, true);
    GroupNode* group = Group({shared});
    ASSERT_TRUE(world->Add(still));
    ASSERT_TRUE(world->Add(dynamic));
    ASSERT_TRUE(world->Add(group));
    // The dynamic node counts and is held as it is; the group's dynamic leaf
    // becomes a dynamic occurrence, never offered to the cells.
    EXPECT_EQ(world->Count(), 3);
    // The static leaf and the group make two. The group is filed here as one static node although
    // its only leaf is dynamic.
    EXPECT_EQ(world->StaticCell()->TotalMemberCount(), 2);
    ASSERT_EQ(world->DynamicOccurrenceScene().LiveCount(), 1);
    ARenderNode* occurrence = world->DynamicOccurrenceScene()[0];
    const std::vector<ARenderNode*> members = CellMembers(*world);
    EXPECT_EQ(members, std::vector<ARenderNode*>{still});

    // S stands for the static scene and C for the consolidated one, to keep the table below
    // readable.
    Objects::ISpatialNode* S = world->StaticScene();
    Objects::ISpatialNode* C = world->ConsolidatedScene();
    struct Case
    {
        // Held as a plain int so that the table can also carry 7, a value the world rejects. That
        // case still yields the dynamic node but neither of the static views.
        int filter;
        std::vector<Objects::ISpatialNode*> expected;
        bool reported;
    } cases[] = {
        {0, {S, dynamic}, false},
        {1, {C, occurrence, dynamic}, false},
        {2, {C, occurrence, dynamic}, false},
        {3, {S, C, occurrence, dynamic}, false},
        {7, {dynamic}, true},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case, so that the error reported for one filter cannot satisfy
        // or spoil the check of another.
        ErrorCapture errors;
        EXPECT_EQ(Yield(world->GetIterator(Objects::ESceneFilter(c.filter))), c.expected)
            << "filter " << c.filter;
        EXPECT_EQ(errors.Has("Invalid scene filter."), c.reported) << "filter " << c.filter;
    }
}

// The group "shared" hangs under "top" twice, once directly and once through "middle". Its two
// leaves are therefore reached by four paths, and each path must get an occurrence of its own.
TEST_F(LODWorldTest, SharedGroupsGiveOneOccurrencePerPathAndLeaveWithTheirGroup)
{
    AutoPtr<LODConsolidatedWorld> world = NewWorld();
    GeometryNode* a = Leaf(0);
    GeometryNode* b = Leaf(3);
    GroupNode* shared = Group({a, b});
    GroupNode* middle = Group({shared});
    GroupNode* top = Group({shared, middle});
    ASSERT_TRUE(world->Add(top));
    // Count() counts the nodes given to Add, not the leaves below them, so one group is one node.
    EXPECT_EQ(world->Count(), 1);

    // Paths top/shared/a, top/shared/b, top/middle/shared/a, top/middle/shared/b.
    std::vector<ARenderNode*> members = CellMembers(*world);
    ASSERT_EQ(members.size(), 4u);
    // Occurrences are told apart by their source node, since the order of the cell members is not
    // something the test relies on. Each comparison adds 0 or 1.
    int ofA = 0, ofB = 0;
    for (ARenderNode* m : members)
    {
        auto* occurrence = static_cast<OccurrenceNode*>(m->GetInterface(OccurrenceNode::InterfaceID()));
        ASSERT_NE(occurrence, nullptr);
        ofA += occurrence->RenderNode() == a;
        ofB += occurrence->RenderNode() == b;
        // Every occurrence is mapped to a consolidation node of its cell.
        ConsolidationMapping* mapping =
            ConsolidationMapping::GetFromNode(m, ConsolidationMapping::IdOf(world.Get()));
        ASSERT_NE(mapping, nullptr);
        ASSERT_NE(mapping->ConsolidationNode(), nullptr);
        EXPECT_EQ(mapping->ConsolidationNode()->Cell()->ConsolidatedWorld(), world.Get());
    }
    EXPECT_EQ(ofA, 2);
    EXPECT_EQ(ofB, 2);
    EXPECT_EQ(world->CellMemberCount(), 4);
    // Notifiers follow the paths as well: leaf a carries one per occurrence, "shared" one for each
    // way it is reached, and "top" just one.
    EXPECT_EQ(NotifierCount(a, OccurrenceConsolidationNotifier::InterfaceID()), 2);
    EXPECT_EQ(NotifierCount(shared, ConsolidationGroupNotifier::InterfaceID()), 2);
    EXPECT_EQ(NotifierCount(top, ConsolidationGroupNotifier::InterfaceID()), 1);

    // The raw pointers in "members" must not be used after this call, because the occurrences they
    // name are destroyed with the group's removal.
    ASSERT_TRUE(world->Remove(top));
    EXPECT_EQ(world->Count(), 0);
    EXPECT_TRUE(CellMembers(*world).empty());
    EXPECT_EQ(world->CellMemberCount(), 0);
    EXPECT_EQ(NotifierCount(a, ConsolidationNotifier::InterfaceID()), 0);
    EXPECT_EQ(NotifierCount(shared, ConsolidationGroupNotifier::InterfaceID()), 0);
    // Zero live objects shows that the occurrences were released altogether and not merely taken
    // out of the cells.
    EXPECT_EQ(OccurrenceNode::NetObjectCount(), 0);
}

// A leaf added directly needs no occurrence to stand for a path, so the cells hold the node
// itself. It carries a plain consolidation notifier where a group's leaf would carry an occurrence
// notifier.
TEST_F(LODWorldTest, ATopLevelLeafIsFiledItselfAndLeavesThroughItsNotifier)
{
    AutoPtr<LODConsolidatedWorld> world = NewWorld();
    GeometryNode* leaf = Leaf(0);
    ASSERT_TRUE(world->Add(leaf));
    EXPECT_EQ(CellMembers(*world), std::vector<ARenderNode*>{leaf});
    EXPECT_EQ(NotifierCount(leaf, ConsolidationNotifier::InterfaceID()), 1);
    ASSERT_TRUE(world->Remove(leaf));
    EXPECT_TRUE(CellMembers(*world).empty());
    EXPECT_EQ(world->Count(), 0);
    EXPECT_EQ(ConsolidationMapping::GetFromNode(leaf), nullptr) << "the mapping leaves with the node";
}

// Both removals fail, but the dynamic one must also report. The report text is compared before the
// static removal runs, so the test makes no statement on whether a missing static node is
// reported.
TEST_F(LODWorldTest, RemovingAMissingDynamicNodeIsReported)
{
    AutoPtr<LODConsolidatedWorld> world = NewWorld();
    GeometryNode* dynamic = Leaf(0);
    dynamic->SetFlags(NoCulling, true);
    DeviceTests::ReportCapture reports;
    EXPECT_FALSE(world->Remove(dynamic));
    EXPECT_EQ(reports.Joined(), "Attempting to remove a node that does not exist in this world.\n");
    EXPECT_FALSE(world->Remove(Leaf(1))) << "a static node the world lacks";
}

// Sets each switch against the state it must keep. The impostor switch takes effect while the
// world is empty, then both it and the transparency switch ignore a change once a node is in. The
// largest pixel size switch is the contrast: it can still be changed on a filled world.
TEST_F(LODWorldTest, TransparencyAndImpostorSwitchesChangeOnlyWhileEmpty)
{
    AutoPtr<LODConsolidatedWorld> world = NewWorld();
    world->HandleImpostorsSpecially(true);
    EXPECT_TRUE(world->HandleImpostorsSpecially());
    world->Add(Leaf(0));
    world->ConsolidateTransparentObjects(true);
    world->HandleImpostorsSpecially(false);
    EXPECT_FALSE(world->ConsolidateTransparentObjects());
    EXPECT_TRUE(world->HandleImpostorsSpecially());
    world->SupportLargestPixelSize(true);
    EXPECT_TRUE(world->SupportLargestPixelSize());
}

// Changes delivered by an object manager, as a host makes them.
class LODWorldChangeTest : public LODWorldTest
{
public:
    // The manager is built on a raw pointer to the world, so the world has to exist first.
    void SetUp() override
    {
        LODWorldTest::SetUp();
        world = NewWorld();
        manager = new StandardObjectManager(world.Get());
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the manager goes while the world it was given is still held, and
        // the base fixture is torn down last.
        delete manager;
        world = nullptr;
        LODWorldTest::TearDown();
    }
    // Queues one packet and syncs at once, so a test can check the world right after the call.
    // Flags and edit are passed separately, which lets a test announce one kind of change while
    // the edit does another, as the dynamic and static switches below do.
    void Change(ARenderNode* node, unsigned int flags, std::function<void(ARenderNode*)> edit = {})
    {
        manager->ChangeNode(new EditPacket(node, flags, std::move(edit)));
        manager->SyncChanges();
    }
    // Counts whole nodes in the static cell: a group with two leaves is 1 here but gives 2 cell
    // members.
    int StaticMembers() { return world->StaticCell()->TotalMemberCount(); }

    AutoPtr<LODConsolidatedWorld> world;
    StandardObjectManager* manager = nullptr;
};

// Sends two changes to the same leaf of a group. One has flags that concern neither view and must
// leave the member list identical, the other a new mesh that must replace just that leaf's
// occurrence.
TEST_F(LODWorldChangeTest, ChangesRefileExactlyWhatTheirFlagsAffect)
{
    GeometryNode* a = Leaf(0);
    GeometryNode* b = Leaf(3);
    GroupNode* group = Group({a, b});
    manager->AddNode(group);
    manager->SyncChanges();
    ASSERT_EQ(CellMembers(*world).size(), 2u);
    std::vector<ARenderNode*> before = CellMembers(*world);

    // Outside both masks: nothing moves.
    Change(a, ChangeFlag::ClearSelectionOff);
    EXPECT_EQ(CellMembers(*world), before);
    // A new mesh of one leaf withdraws and re-files its occurrence only. The
    // old occurrence of a is held, so that the new one cannot take its place
    // in memory.
    auto sourceOf = [](ARenderNode* m)
    { return static_cast<OccurrenceNode*>(m->GetInterface(OccurrenceNode::InterfaceID()))->RenderNode(); };
    // The order of the members is not assumed, so each old occurrence is picked by its source.
    // Only a's needs a reference, as b's is expected to stay in the world.
    AutoPtr<ARenderNode> oldA = sourceOf(before[0]) == a ? before[0] : before[1];
    ARenderNode* oldB = sourceOf(before[0]) == b ? before[0] : before[1];
    Change(a, ChangeFlag::NewMesh);
    std::vector<ARenderNode*> after = CellMembers(*world);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NE(std::find(after.begin(), after.end(), oldB), after.end()) << "b's occurrence stays";
    EXPECT_EQ(std::find(after.begin(), after.end(), oldA.Get()), after.end()) << "a's old occurrence left";
    ARenderNode* newA = after[0] == oldB ? after[1] : after[0];
    EXPECT_EQ(sourceOf(newA), a);
    // Still one: the old occurrence's notifier must have gone when the new one was attached, or
    // this would read 2.
    EXPECT_EQ(NotifierCount(a, OccurrenceConsolidationNotifier::InterfaceID()), 1);
    EXPECT_EQ(world->CellMemberCount(), 2);
    // The group was added as one node and stays filed once, whatever happens to the occurrences of
    // its leaves.
    EXPECT_EQ(StaticMembers(), 1);
}

// Changes the matrix of the inner group, which holds a and b, while c hangs directly under the top
// group. Two occurrences must be replaced and the third must be the same object as before.
TEST_F(LODWorldChangeTest, AChangedGroupRefilesItsSubtreeOnly)
{
    GeometryNode* a = Leaf(0);
    GeometryNode* b = Leaf(2);
    GeometryNode* c = Leaf(4);
    GroupNode* inner = Group({a, b});
    GroupNode* top = Group({inner, c});
    manager->AddNode(top);
    manager->SyncChanges();
    std::vector<AutoPtr<ARenderNode>> before;
    for (ARenderNode* m : CellMembers(*world))
        before.emplace_back(m); // held, so that new occurrences cannot reuse their memory
    ASSERT_EQ(before.size(), 3u);
    auto sourceOf = [](ARenderNode* m)
    { return static_cast<OccurrenceNode*>(m->GetInterface(OccurrenceNode::InterfaceID()))->RenderNode(); };
    Change(inner, ChangeFlag::NewMatrix);
    std::vector<ARenderNode*> after = CellMembers(*world);
    ASSERT_EQ(after.size(), 3u);
    for (const AutoPtr<ARenderNode>& old : before)
    {
        const bool kept = std::find(after.begin(), after.end(), old.Get()) != after.end();
        // Both sides are true for c alone, so the comparison fails if c's occurrence is renewed
        // and also if an old one of a or b is still filed.
        EXPECT_EQ(kept, sourceOf(old.Get()) == c) << "only the changed group's occurrences are new";
    }
    std::vector<ARenderNode*> sources;
    for (ARenderNode* m : after)
        sources.push_back(sourceOf(m));
    // Sorted by address on both sides, because re-filing may change the order in which the cells
    // list their members.
    std::sort(sources.begin(), sources.end());
    std::vector<ARenderNode*> expected = {a, b, c};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sources, expected);
    EXPECT_EQ(world->CellMemberCount(), 3);
}

TEST_F(LODWorldChangeTest, NodesTurningDynamicOrStaticLeaveAndEnterBothStaticViews)
{
    GeometryNode* leaf = Leaf(0);
    manager->AddNode(leaf);
    manager->SyncChanges();
    // AddRef returns the raised count, so one less is the number of references before the call.
    // The figure is taken while the leaf is static and serves as the baseline for the cases below.
    const int refs = leaf->AddRef() - 1;
    leaf->ReleaseRef();

    // The cases run in order on one leaf, each starting from the state the last one left: static,
    // dynamic, static, dynamic, static. Reordering them would make some change nothing. The second
    // pair shows that the switch is noticed even when the flags alone would move nothing.
    struct Case
    {
        const char* what;
        unsigned int flags;
        bool dynamic;
    } cases[] = {
        {"dynamic with a box change", ChangeFlag::NewMatrix, true},
        {"static with a box change", ChangeFlag::NewMatrix, false},
        {"dynamic without a box or consolidation change", ChangeFlag::ClearSelectionOff, true},
        {"static without a box or consolidation change", ChangeFlag::ClearSelectionOff, false},
    };
    for (const Case& c : cases)
    {
        Change(leaf, c.flags, [&](ARenderNode* n) { n->SetFlags(NoCulling, c.dynamic); });
        EXPECT_EQ(world->DynamicScene().LiveCount(), c.dynamic ? 1 : 0) << c.what;
        EXPECT_EQ(StaticMembers(), c.dynamic ? 0 : 1) << c.what;
        EXPECT_EQ(CellMembers(*world).size(), c.dynamic ? 0u : 1u) << c.what;
        EXPECT_EQ(world->Count(), 1) << c.what;
        // The static views hold the node three times (static cell, cell tree,
        // the consolidation node's queue), the dynamic scene once: no
        // reference is lost or left over.
        EXPECT_EQ(leaf->AddRef() - 1, refs - (c.dynamic ? 2 : 0)) << c.what << " from " << refs;
        // Undoes the AddRef used to read the count; without it the next case would read one too
        // many.
        leaf->ReleaseRef();
    }
}

// Covers both kinds of content, a group's static leaf and a dynamic node, since they carry
// different notifiers and Clear has to detach each of them.
TEST_F(LODWorldTest, ClearEmptiesTheWorldAndLetsTheNodesGo)
{
    AutoPtr<LODConsolidatedWorld> world = NewWorld();
    GeometryNode* a = Leaf(0);
    GeometryNode* d = Leaf(1);
    d->SetFlags(NoCulling, true);
    world->Add(Group({a}));
    world->Add(d);
    world->Clear();
    EXPECT_EQ(world->Count(), 0);
    EXPECT_TRUE(CellMembers(*world).empty());
    EXPECT_EQ(world->CellMemberCount(), 0);
    EXPECT_EQ(NotifierCount(a, OccurrenceConsolidationNotifier::InterfaceID()), 0);
    EXPECT_EQ(NotifierCount(d, DependencyNotifier::InterfaceID()), 0);
    // Nodes that outlive their world no longer reach it.
    world = nullptr;
    // Dropping the last reference must destroy the world, so nothing it handed out, such as a
    // notifier, may still hold it.
    EXPECT_EQ(LODConsolidatedWorld::NetObjectCount(), 0);
}

// Compares the dump's text piece by piece: how it opens, the line naming the root, the counters in
// the label and how it ends. An empty world has no interior cell and one leaf cell, which is the
// root.
TEST_F(LODWorldTest, DumpOfAnEmptyWorldHoldsTheRootLeafOnly)
{
    AutoPtr<LODConsolidatedWorld> world = NewWorld();
    const std::string path = std::string(VYX_TEST_OUTPUT_DIR) + "/lod_empty.dot";
    world->DumpGraph(Objects::KString(OS::Utf8ToUtf16(path).c_str()));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string dump = text.str();
    char root[64];
    // The dump names a cell by its address as 16 upper-case hex digits with leading zeros, so an
    // address of 0x1A2B would read 0000000000001A2B.
    std::snprintf(root, sizeof root, "%016llX", (unsigned long long)(uintptr_t)world->RootCell());
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // test of the dump's prefix.
    EXPECT_EQ(dump.rfind("digraph LODConsolidationTree {\n \"" + std::string(root) + "\"[shape=record", 0),
              0u)
        << dump;
    EXPECT_NE(dump.find(std::string("\"") + root + "\";\n"), std::string::npos);
    for (const char* item : {"Interior Cells:0\\n \t\t\t\t", "Leaf Cells:1\\n \t\t\t\t",
                             "Members (RNode):0\\n \t\t\t\t", "LOD Bins:0\\n \t\t\t\t",
                             "Common Bins(NonLOD):0\\n \t\t\t\t", "Vertex Count:0\\n \t\t\t\t\\n \t\t\t\t"})
        EXPECT_NE(dump.find(item), std::string::npos) << item;
    EXPECT_EQ(dump.substr(dump.size() - 6), "\";\n}\n ") << "the label closes the digraph";
}

TEST_F(LODWorldTest, DumpLabelShowsTheMemoryMonitorsDeviceFigures)
{
    // The monitor is shared by the whole process, so the limit is saved here and both changes are
    // undone before the checks.
    Objects::AMemoryMonitor& monitor = *Objects::ObjModel::mMemoryMonitor;
    const int64_t limit = monitor.DeviceMemoryLimit();
    // 3 MiB more in use, of a limit four times what is then used.
    monitor.DeviceMemoryAllocated(3 << 20);
    const int64_t used = monitor.UsedDeviceMemory();
    monitor.DeviceMemoryLimit(used * 4);
    AutoPtr<LODConsolidatedWorld> world = NewWorld();
    const std::string path = std::string(VYX_TEST_OUTPUT_DIR) + "/lod_memory.dot";
    world->DumpGraph(Objects::KString(OS::Utf8ToUtf16(path).c_str()));
    // The figures are already in the file by now. Restoring them ahead of the expectations keeps a
    // failure from leaving altered figures to later tests.
    monitor.DeviceMemoryFreed(3 << 20);
    monitor.DeviceMemoryLimit(limit);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    char expected[96];
    // The factor is 1/1048576 and turns bytes into the MB shown: 3145728 bytes would print as
    // 3.00MB. Pressure is use over limit, and as the limit was set to four times the use, it
    // prints as 0.250000.
    std::snprintf(expected, sizeof expected, "UsedGPUsize:%.2fMB\\n \t\t\t\tGPUPressure: %f\\n",
                  double(float(used) * 9.536743e-7f), 0.25);
    EXPECT_NE(text.str().find(expected), std::string::npos) << expected << "\n" << text.str();
}

// The world is created while the monitor is still in place; just the dump runs without one. The
// pointer is put back before the file is read, so the rest of the process gets its monitor back
// even if the check fails.
TEST_F(LODWorldTest, DumpWithoutAMemoryMonitorReadsZeroMemory)
{
    AutoPtr<LODConsolidatedWorld> world = NewWorld();
    const std::string path = std::string(VYX_TEST_OUTPUT_DIR) + "/lod_no_monitor.dot";
    Objects::AMemoryMonitor* monitor = Objects::ObjModel::mMemoryMonitor;
    Objects::ObjModel::mMemoryMonitor = nullptr;
    world->DumpGraph(Objects::KString(OS::Utf8ToUtf16(path).c_str()));
    Objects::ObjModel::mMemoryMonitor = monitor;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("UsedGPUsize:0.00MB\\n \t\t\t\tGPUPressure: 0.000000\\n \t\t\t\tUsedSysMemorysize: 0.00MB\";"),
              std::string::npos)
        << text.str();
}
} // namespace LODWorldTests

namespace LODWorldTests
{
namespace
{
// One drawing pass over the world, in a new frame, with a log cleared first.
void DrawFrame(APipeline& pipeline, Devices::ADrawContext& dc, Devices::RecordingDevice& recording,
               LODConsolidatedWorld& world)
{
    Devices::Sys::NextFrameStamp();
    // Without this, Draws() would still list the previous pass and the counts of two frames could
    // not be compared.
    recording.ClearLog();
    pipeline.Run(dc, TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
                 &world);
}
} // namespace

// Drawing passes over a world of many cells, on one thread and on the task
// scheduler's threads: the cells split and merge as they are reached, and
// both passes draw the same merged nodes.
TEST_F(LODWorldTest, ParallelPassesDrawWhatASerialPassDraws)
{
    AutoPtr<Devices::RecordingDevice> recording =
        new Devices::RecordingDevice(u"RecordingDevice", true, 64, 64);
    AutoPtr<Devices::EffectInstance> effects[2] = {Solid(1, 0, 0), Solid(0, 1, 0)};
    // Builds a new world for each mode, so the parallel run has to split and merge its cells
    // itself and does not find the work done by the serial run. Returns the number of draws of
    // each frame.
    auto draws = [&](bool parallel)
    {
        AutoPtr<LODConsolidatedWorld> world = NewWorld();
        // A grid of 50 columns and 40 rows, 2 units apart, with the two effects alternating. Node
        // 1234, for example, lies at x = 34 * 2 = 68 and y = 24 * 2 = 48 and takes the first
        // effect.
        for (int i = 0; i < 2000; ++i)
            world->Add(Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 2, 0.0f), effects[i % 2].Get(),
                            {float(i % 50) * 2.0f, float(i / 50) * 2.0f, 0.0f}));
        APipeline pipeline;
        MakeDrawingPipeline(pipeline, parallel);
        AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(recording.Get());
        std::vector<size_t> counts;
        for (int frame = 0; frame < 2; ++frame)
        {
            DrawFrame(pipeline, *dc, *recording, *world);
            counts.push_back(recording->Draws().size());
        }
        APipeline::Terminate();
        return counts;
    };
    const std::vector<size_t> serial = draws(false);
    const std::vector<size_t> parallel = draws(true);
    ASSERT_EQ(serial.size(), 2u);
    EXPECT_LT(serial[0], 2000u) << "the members are merged";
    EXPECT_EQ(serial[0], serial[1]) << "later frames draw the same bins";
    // Compares both frames at once, by number of draws and not by what each draw contains.
    EXPECT_EQ(parallel, serial);
}

// Counts the nodes its pass visits and lets every one through.
class VisitCounter : public AAgent
{
public:
    // Keeps a reference to the caller's counter, and clones get the same one, so visits add up
    // however the agent is copied. The increment is not synchronised, which suits passes on a
    // single thread only.
    explicit VisitCounter(int& visits) : mVisits(visits) {}
    Objects::IClone* Clone() override { return new VisitCounter(mVisits); }
    EAgentControl Visit(Devices::ADrawContext&, TraversalState*, Objects::IWorldIterator**) override
    {
        ++mVisits;
        return eContinue;
    }

protected:
    // Protected, so that an agent is created on the heap and ended through Delete() and not by a
    // plain delete.
    ~VisitCounter() override = default;

private:
    int& mVisits;
};

// The world's own occurrence agents behind a visit counter: a list the world
// did not make, which every node goes through.
void CountedOccurrenceAgents(LODConsolidatedWorld& world, int& visits)
{
    // The counter comes first so that it sees a node before a later agent can stop it. The agents
    // are set up before the list is handed over, because the world owns them from then on.
    ListOfAgents list;
    list.Add(new VisitCounter(visits));
    list.AddAgent(Objects::Intern(u"LODConsolidation.OccurrenceCreationFilterAgent"));
    AAgent* box = nullptr;
    ASSERT_TRUE(list.AddAgent(RealizeBoxAgent::InterfaceID(), &box) && box);
    static_cast<RealizeBoxAgent*>(box)->ContinueUnbounded(true);
    list.AddAgent(OccurrenceAgent::InterfaceID());
    // The calls that add the filter and the occurrence agent do not check their results; a missing
    // agent shows up here as a count below four.
    ASSERT_EQ(list.Count(), 4);
    world.Agents(list);
}

// A batch files what one-by-one adds file, and plain nodes filed without a
// pass of the occurrence agents end where that pass files them: the same
// tree of cells and bins (the graph dump, addresses left out) and the same
// draws, static and never culled nodes and a group's leaves mixed.
TEST_F(LODWorldTest, ABatchAddFilesWhatOneByOneAddsFile)
{
    AutoPtr<Devices::RecordingDevice> recording =
        new Devices::RecordingDevice(u"RecordingDevice", true, 64, 64);
    AutoPtr<Devices::EffectInstance> effects[2] = {Solid(1, 0, 0), Solid(0, 1, 0)};
    enum EAdd
    {
        eOneByOne,
        eBatch,
        eBatchThroughAgents,
    };
    // Fills a world in the given way, draws one frame and returns a text of its count, its draws
    // in order and its dump labels. Two ways of adding are equal when these texts are.
    auto build = [&](EAdd how)
    {
        AutoPtr<LODConsolidatedWorld> world = NewWorld();
        int visits = 0;
        if (how == eBatchThroughAgents)
            CountedOccurrenceAgents(*world, visits);
        std::vector<Objects::ISpatialNode*> added;
        for (int i = 0; i < 600; ++i)
        {
            // Sizes cycle through 1, 2 and 3 triangles on a grid of 30 columns. Node 100 has 1 +
            // 100 % 3 = 2 triangles and lies at x = 20, y = 6.
            GeometryNode* node = Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1 + i % 3, 0.0f),
                                      effects[i % 2].Get(), {float(i % 30) * 2.0f, float(i / 30) * 2.0f, 0.0f});
            // True for seven indices: 5, 102, 199, 296, 393, 490 and 587. Index 300 is not among
            // them, so the group put there later does not replace a never culled node.
            if (i % 97 == 5)
                node->SetFlags(NoCulling, true);
            added.push_back(node);
        }
        // A group amid the plain nodes: its leaves are filed through the pass
        // between the plain nodes before and after it.
        added[300] = Group({Leaf(70.0f), Leaf(72.0f, effects[1].Get())});
        if (how != eOneByOne)
            EXPECT_EQ(world->Add(added.data(), static_cast<int>(added.size())), 600);
        else
            for (Objects::ISpatialNode* node : added)
                EXPECT_TRUE(world->Add(node));
        if (how == eBatchThroughAgents)
        {
            // Of the 600 added nodes, the 7 never culled ones do not reach the agents. The other
            // 593 include the group, whose two leaves are visited too, which makes 595.
            EXPECT_EQ(visits, 600 - 7 + 2) << "the static nodes and the group's two leaves";
        }
        APipeline pipeline;
        MakeDrawingPipeline(pipeline, false);
        AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(recording.Get());
        DrawFrame(pipeline, *dc, *recording, *world);
        std::string out = "count " + std::to_string(world->Count()) + "\n";
        for (const Devices::RecordingDevice::DrawRecord& d : recording->Draws())
            out += std::to_string(d.vertexCount) + "/" + std::to_string(d.indexCount) + " ";
        const std::string path = std::string(VYX_TEST_OUTPUT_DIR) + "/lod_add_" + std::to_string(how) + ".dot";
        world->DumpGraph(Objects::KString(OS::Utf8ToUtf16(path).c_str()));
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        // The dump names cells by address: keep the labels only, without the
        // memory figures of the process.
        std::string dump = text.str();
        std::string labels;
        // The search text is 7 characters long, so the closing quote is looked for from at + 7.
        // Each piece is cut at the memory figures, which vary with the process; a label without
        // them is kept whole.
        for (size_t at = dump.find("label=\""); at != std::string::npos; at = dump.find("label=\"", at + 1))
        {
            std::string label = dump.substr(at, dump.find('"', at + 7) - at);
            labels += label.substr(0, label.find("UsedGPUsize")) + "\n";
        }
        return out + "\n" + labels;
    };
    const std::string one = build(eOneByOne);
    EXPECT_EQ(build(eBatch), one);
    EXPECT_EQ(build(eBatchThroughAgents), one);
    // Makes sure that labels were found at all, since three texts without labels could be equal
    // and prove little.
    EXPECT_NE(one.find("Leaf Cells:"), std::string::npos) << one;
}
} // namespace LODWorldTests
