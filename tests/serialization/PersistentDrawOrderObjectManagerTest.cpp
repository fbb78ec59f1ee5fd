/*
 * Tests how a draw-order world is held, edited through change packets, saved and loaded by its
 * manager. The round-trip tests build a small world of known segments, flatten it into plain
 * values with Describe, save it, load it into a second manager and compare the two descriptions.
 * The refusal tests damage the stored text of a good package, or try to save a depth world, and
 * then check the error report and that the earlier world or file is still there. Nodes are
 * recognised by their x translation, because loading creates new objects whose addresses cannot be
 * compared.
 */
#include "tests/core/drawOrder/DrawOrderTestSupport.h"
#include "tests/serialization/SerializationTestSupport.h"
#include "platform/data/Package.h"

#include "core/bsp/BSPWorld.h"
#include "core/changes/ChangePacket.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "serialization/persistence/PersistentDrawOrderObjectManager.h"

#include <fstream>
#include <limits>
#include <iterator>
#include <string>

#include "platform/devices/system/Sys.h"
#include "platform/objects/model/ErrorReport.h"
#include "platform/os/OS.h"

namespace DrawOrderTests
{
using PersistentDrawOrderTest = DrawOrderTest;

TEST_F(PersistentDrawOrderTest, TheManagersOwnWorldIsAConsolidatedDrawOrderWorld)
{
    Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    PersistentDrawOrderObjectManager manager(device.Get());
    DrawOrderWorld* world = manager.DrawOrder();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(manager.World(), static_cast<Objects::IWorld*>(world));
    EXPECT_TRUE(world->IsConsolidated());
    EXPECT_EQ(world->SegmentCount(), 1);
    // These are the settings of a world the manager makes for itself. The round-trip test saves a
    // world with a MaxCount of 3 and a step of 4 * kStep, so finding those after a load shows that
    // they came from the file.
    EXPECT_EQ(world->NodeMinDelta(), kStep);
    EXPECT_EQ(world->ItemMinDelta(), kStep);
    EXPECT_EQ(world->MaxCount(), 1048576);
    EXPECT_EQ(world->MaxDelta(), 7 * kStep);
    EXPECT_EQ(world->VirtualDevice(), device.Get());

    // Only draw-order worlds are taken.
    Objects::AutoPtr<BSPWorld> bsp(new BSPWorld());
    // The setter leaves the current world in place when handed another kind, while a manager
    // constructed on such a world reports no draw order at all.
    manager.World(bsp.Get());
    EXPECT_EQ(manager.World(), static_cast<Objects::IWorld*>(world));
    PersistentDrawOrderObjectManager onOther(device.Get(), bsp.Get());
    EXPECT_EQ(onOther.DrawOrder(), nullptr);
}

TEST_F(PersistentDrawOrderTest, PacketsPlaceAndMoveNodesInTheOrder)
{
    auto world = NewWorld();
    PersistentDrawOrderObjectManager manager(nullptr, world);
    EXPECT_EQ(manager.DrawOrder(), world.get());
    Ref<TestNode> u, v, x;
    manager.AddNode(u);
    manager.AddNode(v);
    manager.SyncChanges();
    ASSERT_EQ(Order(world->Segment(0)), (std::vector<ARenderNode*>{u, v}));
    struct Step
    {
        const char* name;
        unsigned int flags;
        ARenderNode* ref;
        std::vector<ARenderNode*> expected;
    };
    // The steps build on each other, so their order matters: every expected list starts from the
    // one before. DrawOrderPlacement means behind the reference node and its absence means ahead
    // of it. With a null reference the same bit picks the back or the front of the whole order.
    // Moving x from {u, x, v} ahead of v gives {u, v, x}, and the last step shows that a reference
    // without DrawOrderInsert moves nothing.
    const Step steps[] = {
        {"add behind V",
         ChangeFlag::Add | ChangeFlag::DrawOrderInsert | ChangeFlag::DrawOrderPlacement,
         v,
         {u, x, v}},
        {"move ahead of V", ChangeFlag::DrawOrderInsert, v, {u, v, x}},
        {"move to the back", ChangeFlag::DrawOrderInsert | ChangeFlag::DrawOrderPlacement, nullptr, {x, u, v}},
        {"move to the front", ChangeFlag::DrawOrderInsert, nullptr, {u, v, x}},
        {"no draw-order bit", ChangeFlag::NewMatrix, u, {u, v, x}},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        auto* packet = new ChangePacket(x);
        packet->ChangeType(s.flags);
        packet->DrawOrderNode(s.ref);
        manager.ChangeNode(packet);
        manager.SyncChanges();
        EXPECT_EQ(Order(world->Segment(0)), s.expected);
    }
    // One Add and three moves leave three nodes, so a move does not enter x a second time.
    EXPECT_EQ(world->Count(), 3);
}

using Objects::AutoPtr;

// A draw-order world of saveable nodes, each told by the x of its matrix.
class DrawOrderRoundTrip : public SerializationTests::PersistenceFixture, public ::testing::WithParamInterface<bool>
{
protected:
    // Runs once before the first test of the suite, whereas the SetUp inherited from
    // PersistenceFixture runs again for every test.
    static void SetUpTestSuite() { ASSERT_TRUE(GFXToolkit::Initialize()); }
    static void TearDownTestSuite() { GFXToolkit::Shutdown(); }

    struct Segment
    {
        // Tells a missing segment from one that exists but has no nodes, since both have empty
        // lists.
        bool hole = false;
        std::vector<float> xs; // back to front
        std::vector<float> zs;
    };
    // Gives one entry per segment index, holes included, so the position in the result is the
    // segment number. A null world gives an empty result.
    static std::vector<Segment> Describe(DrawOrderWorld* world)
    {
        std::vector<Segment> out;
        for (int i = 0; world && i < world->SegmentCount(); ++i)
        {
            Segment s;
            DrawZDepthSegment* segment = world->Segment(i);
            s.hole = !segment;
            if (segment)
            {
                // Brings the segment up to date before its depths are read by ZOf below.
                Update(segment);
                for (ARenderNode* n : Order(segment))
                {
                    // Element 12 of the matrix is the x translation that Geometry sets. A node
                    // without a matrix is entered as -1, which no node of Build uses.
                    s.xs.push_back(n->WorldMatrix() ? n->WorldMatrix()->Matrix().Data()[12] : -1.0f);
                    s.zs.push_back(ZOf(world, n));
                }
            }
            out.push_back(s);
        }
        return out;
    }
    // Compares floats exactly, so a depth that changes even slightly in the stored form makes the
    // worlds differ.
    static bool Same(const std::vector<Segment>& a, const std::vector<Segment>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].hole != b[i].hole || a[i].xs != b[i].xs || a[i].zs != b[i].zs)
                return false;
        return true;
    }

    // Segment 0: e, a, b (back to front); 1: a hole; 2: c, d; 3: empty.
    void Build(DrawOrderWorld& world)
    {
        AutoPtr<Devices::SimpleMesh> mesh(BoxMesh(1.0f, true));
        AutoPtr<Devices::EffectInstance> material(NewMaterial(0.5f, 1));
        // The temporary AutoPtr lasts to the end of the full statement, so the node is still there
        // while the world takes it in.
        auto node = [&](float x) { return AutoPtr<GeometryNode>(Geometry(mesh, material, x)); };
        ASSERT_TRUE(world.AddAtFront(node(1.0f).Get()));
        ASSERT_TRUE(world.AddAtFront(node(2.0f).Get()));
        // Asking for index 2 while only segment 0 exists leaves index 1 as the hole. From here
        // AddAtFront fills segment 2, the foremost, while AddAtBack still reaches segment 0, which
        // is why node 5 ends up behind nodes 1 and 2.
        ASSERT_NE(world.AddSegment(2), nullptr);
        ASSERT_TRUE(world.AddAtFront(node(3.0f).Get()));
        ASSERT_TRUE(world.AddAtFront(node(4.0f).Get()));
        ASSERT_TRUE(world.AddAtBack(node(5.0f).Get()));
        ASSERT_NE(world.AddSegment(3), nullptr);
    }
};

TEST_P(DrawOrderRoundTrip, AWorldLoadsWithItsSegmentsOrderAndDepths)
{
    const bool archive = GetParam();
    const std::u16string path =
        SerializationTests::Wide(SerializationTests::OutputPath(archive ? "draworder.zip" : "draworder.vyx"));
    std::vector<Segment> saved;
    {
        // World and manager end with this block, so what is loaded later can come only from the
        // file. The description in saved outlives them.
        AutoPtr<DrawOrderWorld> world(new DrawOrderWorld(device.Get(), 2, true, 3, 4 * kStep));
        PersistentDrawOrderObjectManager manager(device.Get(), world.Get());
        Build(*world);
        saved = Describe(world.Get());
        ASSERT_EQ(saved.size(), 4u);
        ASSERT_EQ(saved[0].xs, (std::vector<float>{5, 1, 2}));
        ASSERT_GT(saved[0].zs[0], saved[0].zs[1]) << "laid out: the back lies deeper";
        ASSERT_TRUE(saved[1].hole);
        SerializationTests::ErrorCapture errors;
        ASSERT_TRUE(manager.SaveWorld(path.c_str(), archive, u"DefaultScene")) << errors.Text();
        EXPECT_TRUE(errors.messages.empty()) << errors.Text();
    }
    PersistentDrawOrderObjectManager loaded(device.Get());
    SerializationTests::ErrorCapture errors;
    ASSERT_TRUE(loaded.LoadWorld(path.c_str(), archive, u"DefaultScene")) << errors.Text();
    EXPECT_TRUE(errors.messages.empty()) << errors.Text();
    DrawOrderWorld* world = loaded.DrawOrder();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->Count(), 5);
    EXPECT_EQ(world->MaxCount(), 3);
    EXPECT_EQ(world->NodeMinDelta(), 4 * kStep);
    EXPECT_TRUE(world->IsConsolidated()) << "the kind of the manager's world";
    const std::vector<Segment> back = Describe(world);
    EXPECT_TRUE(Same(back, saved));
    // The loaded world takes edits like any other.
    ASSERT_GE(back.size(), 3u);
    // The front element of Order is the rearmost node, here 5. Moving it to the front carries it
    // out of segment 0 into segment 3, which was empty until now.
    EXPECT_TRUE(world->MoveToFront(Order(world->Segment(0)).front()));
    EXPECT_EQ(Describe(world)[3].xs, (std::vector<float>{5}));
}

// A package whose layout does not fit its records, or that has none, is
// refused naming the layout, and the manager keeps its world as it was.
TEST_F(DrawOrderRoundTrip, ALayoutThatDoesNotFitItsRecordsIsRefused)
{
    const std::string good = SerializationTests::OutputPath("layout.vyx");
    {
        AutoPtr<DrawOrderWorld> world(new DrawOrderWorld(device.Get(), 2, true, 3, 4 * kStep));
        PersistentDrawOrderObjectManager manager(device.Get(), world.Get());
        Build(*world);
        ASSERT_TRUE(manager.SaveWorld(SerializationTests::Wide(good).c_str(), false, u"DefaultScene"));
    }
    constexpr int kMaxInt = std::numeric_limits<int>::max();
    // Gives the layout as it appears in the stored text: the node count of each segment, with -1
    // for a hole. The world of Build is therefore {3, -1, 2, 0}, five nodes in all.
    auto hex = [](std::vector<int> v) { return SerializationTests::Hex(v.data(), v.size() * sizeof(int)); };
    // Each case swaps one piece of stored text for another of the same length, so nothing else in
    // the part shifts. In sum_wraps_placed the counts add up to 2^32 + 5, which cut to 32 bits is
    // 5, exactly the number of nodes, so comparing a wrapped sum with the records would let it
    // through.
    struct Case
    {
        const char* name;
        std::string from, to;
    } cases[] = {
        {"more_counted.vyx", hex({3, -1, 2, 0}), hex({4, -1, 2, 0})},
        {"fewer_counted.vyx", hex({3, -1, 2, 0}), hex({2, -1, 2, 0})},
        {"below_none.vyx", hex({3, -1, 2, 0}), hex({3, -2, 2, 0})},
        {"no_back.vyx", hex({3, -1, 2, 0}), hex({-1, 3, 2, 0})},
        // Counts whose sum leaves an int: refused before they are summed.
        {"sum_overflows.vyx", hex({3, -1, 2, 0}), hex({kMaxInt, kMaxInt, 1, 0})},
        {"sum_wraps_to_records.vyx", hex({3, -1, 2, 0}), hex({kMaxInt, kMaxInt, 5, 0})},
        {"sum_wraps_placed.vyx", hex({3, -1, 2, 0}), hex({3, kMaxInt, kMaxInt, 4})},
        {"no_layout.vyx", "n=\"Segments\"", "n=\"Segmentz\""},
        {"no_step.vyx", "n=\"MinDelta\"", "n=\"MinDeltz\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string error;
        auto package = quorvan::platform::package::IPackage::open(SerializationTests::Wide(good), error);
        ASSERT_TRUE(package) << error;
        auto part = package->findAsset(u"Vyx")->findAsset(u"DefaultScene")->findPart(u"world");
        ASSERT_TRUE(part);
        std::string text(part->bytes()->begin(), part->bytes()->end());
        const size_t at = text.find(c.from);
        // Fails when the stored form no longer contains the text to be damaged. Without this check
        // the case would go on with an undamaged package.
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, c.from.size(), c.to);
        part->bytes()->assign(text.begin(), text.end());
        const std::string path = SerializationTests::OutputPath(c.name);
        ASSERT_TRUE(package->save(SerializationTests::Wide(path), error)) << error;

        PersistentDrawOrderObjectManager manager(device.Get());
        DrawOrderWorld* before = manager.DrawOrder();
        AutoPtr<Devices::SimpleMesh> mesh(BoxMesh(1.0f, true));
        // One node marks the manager's world, so that a world emptied or partly filled by the
        // refused load shows in the count below.
        ASSERT_TRUE(before->AddAtFront(AutoPtr<GeometryNode>(Geometry(mesh, nullptr, 9.0f)).Get()));
        SerializationTests::ErrorCapture errors;
        EXPECT_FALSE(manager.LoadWorld(SerializationTests::Wide(path).c_str(), false, u"DefaultScene"));
        EXPECT_TRUE(errors.Mentions(u"Segments") || errors.Mentions(u"MinDelta")) << errors.Text();
        EXPECT_EQ(manager.DrawOrder(), before);
        EXPECT_EQ(before->Count(), 1);
    }
}

// A depth world has no stored form: its save is refused with an error, in a
// package and in an archive, and a file already at the path stays as it was.
TEST_F(DrawOrderRoundTrip, SavingADepthWorldFailsAndKeepsTheFileAtThePath)
{
    AutoPtr<DrawZDepthWorld> world(new DrawZDepthWorld(device.Get(), 0, false, true, kStep, kStep));
    PersistentObjectManager manager(device.Get(), world.Get());
    AutoPtr<Devices::SimpleMesh> mesh(BoxMesh(1.0f, true));
    ASSERT_TRUE(world->Add(AutoPtr<GeometryNode>(Geometry(mesh, nullptr, 1.0f)).Get(), 1, 0.5f, 0.0f));
    for (bool archive : {false, true})
    {
        SCOPED_TRACE(archive ? "archive" : "package");
        const std::string path = SerializationTests::OutputPath(archive ? "depth.zip" : "depth.vyx");
        {
            // The unnamed stream closes at the end of this statement, so the content is on disk
            // before SaveWorld sees the path.
            std::ofstream(path, std::ios::binary) << "kept";
        }
        SerializationTests::ErrorCapture errors;
        EXPECT_FALSE(manager.SaveWorld(SerializationTests::Wide(path).c_str(), archive, u"DefaultScene"));
        EXPECT_TRUE(errors.Mentions(u"cannot be saved")) << errors.Text();
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    }
}

// Runs the TEST_P round trip once as a package and once as an archive. The TEST_F tests of the
// same class do not read the parameter and run once.
INSTANTIATE_TEST_SUITE_P(PackageAndArchive, DrawOrderRoundTrip, ::testing::Values(false, true));
} // namespace DrawOrderTests
