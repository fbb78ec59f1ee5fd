/*
 * Drives a CellAgent by hand through passes over one test node and judges it by its return values
 * and the box colours it asks for. The fixture swaps a recorder in for the global draw manager, so
 * no device is needed. Inputs are switched on by name before BeginPass, whose result tells whether
 * the pass has anything to draw.
 */
#include "pipeline/agents/CellAgent.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/system/Sys.h"
#include "tests/pipeline/PipelineTestSupport.h"

namespace PipelineTests
{
namespace
{
// Takes the place of the device layer's draw manager and keeps the colours
// of the boxes it is asked to draw.
class BoxRecorder : public Devices::DrawManager
{
public:
    void DrawBox(ADrawContext&, const Objects::Box3&, bool, bool, const float* rgba) override
    {
        // The four floats are copied, so a recorded colour doesn't depend on the caller's array
        // staying alive.
        colours.push_back({rgba[0], rgba[1], rgba[2], rgba[3]});
    }
    std::vector<std::vector<float>> colours;
};

void SetFlag(AAgent& agent, const Vyx::wchar* name, bool on)
{
    agent.Inputs()[Objects::Intern(name)]->AsBool(on);
}
} // namespace

class CellAgentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The draw manager is a static pointer shared by the whole program; the old one is kept so
        // that TearDown can put it back before mBoxes is destroyed.
        mPrevious = Devices::Sys::mDrawManager;
        Devices::Sys::mDrawManager = &mBoxes;
        mAgent = new CellAgent();
        mState =
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
        mNode = mWorld.Make(0);
        mState->SpatialNode(mNode);
    }
    void TearDown() override
    {
        mState->Delete();
        mAgent->Delete();
        Devices::Sys::mDrawManager = mPrevious;
    }
    int Visit()
    {
        Objects::IWorldIterator* sub = nullptr;
        const int result = mAgent->Visit(mDc, mState, &sub);
        // A cell agent is expected never to hand back a sub-iterator, whatever its inputs, so each
        // visit checks it.
        EXPECT_EQ(sub, nullptr);
        return result;
    }

    BoxRecorder mBoxes;
    Devices::DrawManager* mPrevious = nullptr;
    CellAgent* mAgent = nullptr;
    TraversalState* mState = nullptr;
    TestWorld mWorld;
    TestNode* mNode = nullptr;
    ADrawContext mDc{nullptr};
};

TEST_F(CellAgentTest, WithEveryInputOffItReportsNothingToDoAndDrawsNothing)
{
    EXPECT_FALSE(mAgent->BeginPass(mDc, nullptr, false));
    EXPECT_EQ(Visit(), eContinue);
    EXPECT_TRUE(mBoxes.colours.empty());
}

TEST_F(CellAgentTest, SkipGeometryAloneSkipsTheLaterAgentsOfNodes)
{
    SetFlag(*mAgent, u"Skip Geometry", true);
    // BeginPass reports false although Visit still has an effect: its answer concerns drawing,
    // while the skipping comes from Visit.
    EXPECT_FALSE(mAgent->BeginPass(mDc, nullptr, false));
    EXPECT_EQ(Visit(), eSkipAgents);
    EXPECT_TRUE(mBoxes.colours.empty());
}

TEST_F(CellAgentTest, OriginalBoxesAreDrawnOnlyForOriginalNodes)
{
    SetFlag(*mAgent, u"Draw Original Boxes", true);
    ASSERT_TRUE(mAgent->BeginPass(mDc, nullptr, false));
    Visit();
    EXPECT_EQ(mBoxes.colours.size(), 1u);
    // The second visit adds no box, so the count stays at 1.
    mNode->original = false;
    Visit();
    EXPECT_EQ(mBoxes.colours.size(), 1u);
}

TEST_F(CellAgentTest, BoxesDarkenInDrawingOrderFromTheSecondPassOn)
{
    SetFlag(*mAgent, u"Draw Object Boxes", true);
    // Colours are scaled by the count of the previous pass, so the first round only supplies that
    // count and its boxes are cleared away. Four visits count 8, a step of 2 each; visit 3 gets t
    // = 6/8 and red 1 - 0.75 = 0.25.
    for (int pass = 0; pass < 2; ++pass)
    {
        mBoxes.colours.clear();
        mAgent->BeginPass(mDc, nullptr, false);
        for (int i = 0; i < 4; ++i)
            Visit();
        mAgent->EndPass(mDc, nullptr);
    }
    // The previous pass counted 8: t = 0, 2/8, 4/8, 6/8.
    ASSERT_EQ(mBoxes.colours.size(), 4u);
    const float reds[] = {1.0f, 0.75f, 0.5f, 0.25f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(mBoxes.colours[i][0], reds[i]);
        EXPECT_EQ(mBoxes.colours[i][1], 0.0f);
        EXPECT_EQ(mBoxes.colours[i][3], 1.0f);
    }
    // The recorder is not cleared here, so the two new boxes follow the four old ones at indices 4
    // and 5.
    SetFlag(*mAgent, u"Consistent Box Color", true);
    mAgent->BeginPass(mDc, nullptr, false);
    Visit();
    Visit();
    EXPECT_EQ(mBoxes.colours[4], mBoxes.colours[5]) << "a node keeps its colour";
}

TEST_F(CellAgentTest, AnswersOnlyItsOwnId)
{
    EXPECT_EQ(mAgent->GetInterface(Objects::Intern(u"CellAgent")), mAgent);
    EXPECT_EQ(mAgent->GetInterface(Objects::Intern(u"AAgent")), nullptr);
    EXPECT_EQ(mAgent->ClassName(), Objects::Intern(u"CellAgent"));
    Objects::IClone* clone = mAgent->Clone();
    ASSERT_NE(dynamic_cast<CellAgent*>(clone), nullptr);
    dynamic_cast<CellAgent*>(clone)->Delete();
}
} // namespace PipelineTests
