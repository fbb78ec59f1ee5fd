/*
 * Checks how RealizeBoxAgent turns the box of a spatial node into a control value. The first tests
 * call Visit and the static size helpers directly on a traversal state set up by hand. The later
 * ones place cells of three sizes before a camera and let a voxel cone tracing setting decide
 * which are dropped, first by single visits and then in a multi-threaded pipeline run. There a
 * probe agent behind the box agent counts the nodes that get through, so the contents of a dropped
 * cell must be absent from its map.
 */
#include <map>
#include <mutex>

#include "core/bsp/BSPCell.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/PipelineTestSupport.h"

namespace PipelineTests
{
namespace
{
// A node whose box realization answers a chosen status.
class StatusNode : public TestNode
{
public:
    explicit StatusNode(int status) : TestNode(0), mStatus(status) {}
    // Box and radius are written to the state for status 0 alone; with another status the state
    // keeps what the previous visit left there.
    Devices::EWorldBoxStatus RealizeWorldBox(ADrawContext&, TraversalState& state) override
    {
        if (mStatus == 0)
        {
            state.CurrentBox(mBox);
            state.CurrentLODRadius(static_cast<float>(mBox.Radius()));
        }
        return static_cast<Devices::EWorldBoxStatus>(mStatus);
    }

private:
    int mStatus;
};
} // namespace

TEST(RealizeBoxAgent, BoxStatusesDecideTheControl)
{
    DeviceTests::ReportCapture reports;
    ADrawContext dc;
    RealizeBoxAgent* agent = new RealizeBoxAgent();
    TraversalState* state = NewRootState();
    // Statuses 0 and 2 both continue and 1 skips the agents, all without a report. Status 7 prunes
    // and reports once. ContinueUnbounded turns the answer for 1 from eSkipAgents into eContinue
    // but leaves 7 pruned with its report.
    const struct
    {
        int status;
        EAgentControl result;
        size_t reports;
        bool continueUnbounded;
    } cases[] = {{0, eContinue, 0, false}, {1, eSkipAgents, 0, false}, {2, eContinue, 0, false},
                 {7, ePrune, 1, false},    {1, eContinue, 0, true},    {7, ePrune, 1, true}};
    for (const auto& c : cases)
    {
        reports.reports.clear();
        agent->ContinueUnbounded(c.continueUnbounded);
        Objects::AutoPtr<StatusNode> node = Objects::MakeShared<StatusNode>(c.status);
        node->mBox = Objects::SBox3(vec3<double>{0, 0, 0}, vec3<double>{2, 2, 2});
        state->SpatialNode(node);
        EXPECT_EQ(agent->Visit(dc, state, nullptr), c.result) << c.status;
        ASSERT_EQ(reports.reports.size(), c.reports) << c.status;
        if (c.reports)
        {
            EXPECT_EQ(reports.reports[0].message, u"Error world box status.");
        }
        node = nullptr;
    }
    state->Delete();
    agent->Delete();
}

TEST(RealizeBoxAgent, CellsHandOverTheirBoxAndEmptyCellsSkipTheAgents)
{
    ADrawContext dc;
    RealizeBoxAgent* agent = new RealizeBoxAgent();
    TraversalState* state = NewRootState();
    Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    QuadScene scene;
    // The quad spans 2 by 4 and is flat, so its half diagonal is sqrt(1 + 4), about 2.236, the
    // radius expected below.
    scene.Add(-1, -2, 1, 2, 3, SolidOn(*device, 1, 1, 1));
    Graphics::BSPCell* cell = new Graphics::BSPCell(0);
    cell->AddMember(scene.nodes[0]);
    state->SpatialNode(cell);
    EXPECT_EQ(agent->Visit(dc, state, nullptr), eContinue);
    EXPECT_EQ(state->CurrentBox().mMax.y, 2.0);
    EXPECT_EQ(state->CurrentBox().mMax.z, 3.0);
    EXPECT_NEAR(state->CurrentLODRadius(), std::sqrt(5.0), 1e-5);
    // A cell without members has no box to hand over and gives the same answer as status 1 above.
    Graphics::BSPCell* empty = new Graphics::BSPCell(0);
    state->SpatialNode(empty);
    EXPECT_EQ(agent->Visit(dc, state, nullptr), eSkipAgents);
    delete cell;
    delete empty;
    state->Delete();
    agent->Delete();
    device = nullptr;
}

TEST(RealizeBoxAgent, SmallBoxTestNeverDropsABoxAroundTheEye)
{
    ADrawContext dc;
    // The eye ends up at z -10 looking towards +z, so a point at z has depth z + 10.
    LookAtOrigin(dc);
    dc.ViewportSize(100, 100);
    const Objects::SBox3 aroundEye(vec3<double>{-1, -1, -11}, vec3<double>{1, 1, -9});
    // As small as farSmall but 5 units behind the eye, so a test on size alone would drop it.
    const Objects::SBox3 behind(vec3<double>{-0.01, -0.01, -15.01}, vec3<double>{0.01, 0.01, -14.99});
    // Depth is 50 and the radius about 0.017, which over 100 pixels stays well under a tenth of a
    // pixel, far below the limit of 1.
    const Objects::SBox3 farSmall(vec3<double>{-0.01, -0.01, 39.99}, vec3<double>{0.01, 0.01, 40.01});
    const Objects::SBox3 nearLarge(vec3<double>{-20, -20, -20}, vec3<double>{20, 20, 20});
    EXPECT_FALSE(RealizeBoxAgent::IsBoxTooSmall(dc, 1.0f, aroundEye));
    EXPECT_FALSE(RealizeBoxAgent::IsBoxTooSmall(dc, 1.0f, behind));
    EXPECT_TRUE(RealizeBoxAgent::IsBoxTooSmall(dc, 1.0f, farSmall));
    EXPECT_FALSE(RealizeBoxAgent::IsBoxTooSmall(dc, 1.0f, nearLarge));
    EXPECT_FALSE(RealizeBoxAgent::IsBoxTooSmall(dc, 0.0f, farSmall)) << "limit 0 drops nothing";
}

TEST(RealizeBoxAgent, LargestProjectedSizeOfACellsMembers)
{
    ADrawContext dc;
    LookAtOrigin(dc);
    dc.ViewportSize(100, 100);
    LODAgent* lod = new LODAgent();
    lod->BeginPass(dc, nullptr, false);
    Graphics::BSPCell* cell = new Graphics::BSPCell(0);
    QuadScene scene;
    Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    Devices::EffectInstance* solid = SolidOn(*device, 1, 1, 1);
    scene.Add(-1, -1, 1, 1, 10, solid); // radius sqrt 2 at depth 20
    scene.Add(-1, -1, 1, 1, 0, solid);  // the same radius at depth 10: the largest
    // Depth 5 is the nearest, but a radius of about 0.14 gives a ratio of 0.028, against 0.071 and
    // 0.141 for the other two: the largest ratio wins, not the nearest member.
    scene.Add(-0.1f, -0.1f, 0.1f, 0.1f, -5, solid);
    for (ARenderNode* n : scene.nodes)
        cell->AddMember(n);
    TraversalState* state = NewRootState();
    RealizeBoxAgent::LargestProjectedSize(dc, state, cell);
    const float r = static_cast<float>(std::sqrt(2.0));
    EXPECT_TRUE(state->LargestPixelSizeReady());
    // Size is radius over depth, 1.414 / 10 = 0.141 of the screen and 14.1 of its 100 pixels; the
    // distance is taken to the front of the sphere, 10 - 1.414 = 8.586.
    EXPECT_NEAR(state->ScreenSize(), r / 10.0f, 1e-5f);
    EXPECT_NEAR(state->PixelSize(), r / 10.0f * 100.0f, 1e-3f);
    EXPECT_NEAR(state->ScreenDistance(), 10.0f - r, 1e-4f);
    // A member at or behind the eye makes the whole cell full size.
    scene.Add(-1, -1, 1, 1, -20, solid);
    cell->AddMember(scene.nodes.back());
    RealizeBoxAgent::LargestProjectedSize(dc, state, cell);
    // The new member has depth -10, where radius over depth means nothing. Fixed values replace
    // the division: 32768 pixels, which is not the screen size 1 times the viewport's 100.
    EXPECT_FLOAT_EQ(state->PixelSize(), 32768.0f);
    EXPECT_FLOAT_EQ(state->ScreenSize(), 1.0f);
    state->Delete();
    delete cell;
    lod->Delete();
    device = nullptr;
}
} // namespace PipelineTests

namespace PipelineTests
{
namespace
{
// A context looking at the origin from 10 units away (90 degrees, 100 x 100
// pixels) whose global scheme carries a voxel cone tracing setting.
struct VoxelCullRig
{
    Objects::AutoPtr<ADrawContext> dc = Objects::MakeShared<ADrawContext>();
    Objects::AutoPtr<Devices::GraphicScheme> scheme = Objects::MakeShared<Devices::GraphicScheme>();
    Objects::AutoPtr<Devices::VoxelConeTracingSetting> vct =
        Objects::MakeShared<Devices::VoxelConeTracingSetting>();

    VoxelCullRig()
    {
        LookAtOrigin(*dc);
        dc->ViewportSize(100, 100);
        // The context reaches the setting through the scheme, so both links are needed; the tests
        // then change vct in place.
        scheme->VoxelConeTracing(vct.Get());
        dc->GlobalGraphicScheme(scheme.Get());
        vct->progressiveEnabled = true;
    }
};

// Cells of one square each, centred on the origin plane: half size 0.05
// (radius 0.07 at distance 10), 2 (radius 2.8) and 20 (radius 28).
constexpr float kHalfSizes[] = {0.05f, 2.0f, 20.0f};

// Walks a list of spatial cells.
class CellIterator : public Objects::IWorldIterator
{
public:
    // Keeps a reference to the caller's vector, which must outlive the iterator and stay unchanged
    // during a walk.
    explicit CellIterator(const std::vector<Graphics::BSPCell*>& cells) : mCells(cells) {}
    // The position is ignored: cells come in index order, not front to back.
    void MoveFirst(vec3<float>) override { mIndex = 0; }
    // Past the end the index no longer moves, so further calls keep answering null.
    Objects::ISpatialNode* MoveNext() override { return mIndex < mCells.size() ? mCells[mIndex++] : nullptr; }
    void Delete() override { delete this; }

private:
    const std::vector<Graphics::BSPCell*>& mCells;
    size_t mIndex = 0;
};

// A world of cells, each holding one quad of the scene.
class CellWorld : public AWorld
{
public:
    explicit CellWorld(QuadScene& scene)
    {
        // One cell per quad in scene order, so Cell(i) holds scene.nodes[i]. A quad added to the
        // scene later gets no cell.
        for (ARenderNode* n : scene.nodes)
        {
            auto* cell = new Graphics::BSPCell(0);
            cell->AddMember(n);
            mCells.push_back(cell);
        }
    }
    ~CellWorld() override
    {
        for (Graphics::BSPCell* c : mCells)
            delete c;
    }
    int Count() override { return int(mCells.size()); }
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter) override { return new CellIterator(mCells); }
    using AWorld::GetIterator;
    void Clear() override {}
    Graphics::BSPCell* Cell(size_t i) const { return mCells[i]; }

protected:
    bool AddNode(ARenderNode*) override { return false; }
    bool RemoveNode(ARenderNode*) override { return false; }

private:
    std::vector<Graphics::BSPCell*> mCells;
};

// Records the render nodes that reach it, from any thread.
class NodeProbe : public AAgent
{
public:
    Objects::IClone* Clone() override { return new NodeProbe(); }
    EAgentControl Visit(ADrawContext&, TraversalState* state, Objects::IWorldIterator**) override
    {
        if (ARenderNode* n = state->RenderNode())
        {
            // Workers of a parallel pass may visit at the same time, and a std::map must not be
            // changed by two threads at once.
            std::lock_guard<std::mutex> lock(mLock);
            ++seen[n];
        }
        return eContinue;
    }
    std::map<ARenderNode*, int> seen;

private:
    std::mutex mLock;
};
} // namespace

TEST(RealizeBoxAgent, ProgressiveVoxelConeTracingDropsCellsBelowItsThreshold)
{
    Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    QuadScene scene;
    for (float h : kHalfSizes)
        scene.Add(-h, -h, h, h, 0, SolidOn(*device, 1, 1, 1));
    CellWorld world(scene);
    // Radius over distance is about 0.007, 0.28 and 2.8 for the three cells. The limit is one
    // minus the threshold, times the projection's scale of 1 at 90 degrees: 0.9 gives 0.1 and
    // drops the first, 0 gives 1 and drops the first two, 1 gives 0 and drops none. The rows for
    // mode 1 and for the disabled update reuse threshold 0, which would otherwise drop two cells.
    const struct
    {
        const char* what;
        int mode;
        bool progressive;
        float threshold;
        bool pruned[3];
    } cases[] = {
        {"threshold 1: limit 0 drops nothing", 0, true, 1.0f, {false, false, false}},
        {"threshold 0.9: below a tenth of the scale", 0, true, 0.9f, {true, false, false}},
        {"threshold 0: below the projection's scale", 2, true, 0.0f, {true, true, false}},
        {"mode 1 is exempt", 1, true, 0.0f, {false, false, false}},
        {"progressive update off", 0, false, 0.0f, {false, false, false}},
        {"a negative threshold turns the cull off", 0, true, -0.5f, {false, false, false}},
    };
    RealizeBoxAgent* agent = new RealizeBoxAgent();
    TraversalState* state = NewRootState();
    for (const auto& c : cases)
    {
        VoxelCullRig rig;
        rig.vct->mode = c.mode;
        rig.vct->progressiveEnabled = c.progressive;
        rig.vct->progressiveThreshold = c.threshold;
        for (size_t i = 0; i < 3; ++i)
        {
            state->SpatialNode(world.Cell(i));
            // Radius -1 is a marker: agent and state are reused, so a positive value afterwards
            // proves that this visit wrote it.
            state->CurrentLODRadius(-1.0f);
            const EAgentControl control = agent->Visit(*rig.dc, state, nullptr);
            EXPECT_EQ(control, c.pruned[i] ? ePrune : eContinue) << c.what << ", cell " << i;
            if (!c.pruned[i])
            {
                EXPECT_GT(state->CurrentLODRadius(), 0.0f) << c.what;
            }
        }
    }
    // Without a setting nothing is dropped.
    ADrawContext plain;
    LookAtOrigin(plain);
    plain.ViewportSize(100, 100);
    state->SpatialNode(world.Cell(0));
    EXPECT_EQ(agent->Visit(plain, state, nullptr), eContinue);
    state->Delete();
    agent->Delete();
}

TEST(RealizeBoxAgent, ProgressiveVoxelCullInAParallelPassLeavesOutTheContentsOfDroppedCells)
{
    // The inner block makes pipeline, rig, world and device go away before Shutdown is called.
    Devices::Sys::Initialize();
    {
        Objects::AutoPtr<Devices::RecordingDevice> device =
            Objects::MakeShared<Devices::RecordingDevice>(u"VirtualDeviceGLCore", true);
        QuadScene scene;
        constexpr int kCells = 300;
        for (int i = 0; i < kCells; ++i)
        {
            // Sizes repeat every three cells, 100 of each. At threshold 0.9 the small ones fall,
            // those with i % 3 == 0, and 200 are left, which is kCells / 3 * 2.
            const float h = kHalfSizes[i % 3];
            scene.Add(-h, -h, h, h, 0, SolidOn(*device, 1, 1, 1));
        }
        CellWorld world(scene);
        VoxelCullRig rig;
        rig.dc->VirtualDevice(device.Get());
        rig.vct->progressiveThreshold = 0.9f;
        APipeline pipeline;
        auto* list = new ListOfAgents();
        // The box agent must come before the probe, which then sees just what was let through.
        list->Add(new RealizeBoxAgent());
        auto* probe = new NodeProbe();
        list->Add(probe);
        pipeline.Agents(list);
        pipeline.MultiThreaded(true);
        // The second pass uses the same pipeline and world and must give the same counts, so
        // nothing may carry over from the first.
        for (int pass = 0; pass < 2; ++pass)
        {
            probe->seen.clear();
            pipeline.Run(*rig.dc, NewRootState(), &world);
            EXPECT_TRUE(rig.dc->IsMultiThreaded());
            ASSERT_EQ(probe->seen.size(), size_t(kCells / 3 * 2)) << "pass " << pass;
            for (int i = 0; i < kCells; ++i)
            {
                const auto found = probe->seen.find(scene.nodes[size_t(i)]);
                if (i % 3 == 0)
                {
                    EXPECT_EQ(found, probe->seen.end()) << i;
                }
                else
                {
                    ASSERT_NE(found, probe->seen.end()) << i;
                    // A count of 2 would mean that a cell was handed out twice.
                    EXPECT_EQ(found->second, 1) << i;
                }
            }
        }
        rig.dc->GlobalGraphicScheme(nullptr);
        rig.dc->VirtualDevice(nullptr);
    }
    Devices::Sys::Shutdown();
}
} // namespace PipelineTests
