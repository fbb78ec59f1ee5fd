/*
 * Checks two things: building an agent list from registered names, and what the agent base class
 * does for deferral and copying. The list test draws on a factory entry registered at first use,
 * so it needs no setup of its own. The base class tests use a minimal agent that supplies one
 * state and leaves the wrapping into an array to AAgent.
 */
#include "tests/pipeline/PipelineTestSupport.h"

namespace PipelineTests
{
namespace
{
Objects::UString* RecordingName()
{
    // The static local runs the lambda on the first call only, so the factory gets one entry
    // however often the name is asked for.
    static Objects::UString* name = []
    {
        Objects::UString* n = Objects::Intern(u"Tests.RecordingAgent");
        Objects::ObjModel::Factory()->AddObject(n, new RecordingAgent());
        return n;
    }();
    return name;
}

class OneStateAgent : public AAgent
{
public:
    OneStateAgent() = default;
    OneStateAgent(const OneStateAgent& other) = default;
    Objects::IClone* Clone() override { return new OneStateAgent(); }
    EAgentControl Visit(ADrawContext&, TraversalState*, Objects::IWorldIterator**) override
    {
        return eContinue;
    }
    using AAgent::GetDeferred;
    // Supplies just the single state; the overload taking a pool, inherited from AAgent, calls for
    // it and puts it into an array.
    TraversalState* GetDeferred(ADrawContext&) override
    {
        return TraversalState::NewTraversalState(
            static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    }
};
} // namespace

TEST(ListOfAgents, AddAndInsertCreateByNameAndRefuseWhatTheyCannotPlace)
{
    ListOfAgents list;
    AAgent* a = nullptr;
    EXPECT_FALSE(list.AddAgent(Objects::Intern(u"Tests.NoSuchAgent"), &a));
    EXPECT_FALSE(list.AddAgent(nullptr));
    ASSERT_TRUE(list.AddAgent(RecordingName(), &a));
    ASSERT_TRUE(list.AddAgent(RecordingName()));
    EXPECT_EQ(list[0], a);

    // Two agents are in the list by now, so index 2 equals the count and is refused: an insertion
    // must name the place of an agent already there.
    struct Case
    {
        int index;
        bool accepted;
    } cases[] = {{-1, false}, {2, false}, {5, false}, {0, true}};
    for (const Case& c : cases)
    {
        AAgent* inserted = nullptr;
        const int before = list.Count();
        EXPECT_EQ(list.InsertAgent(RecordingName(), &inserted, c.index), c.accepted) << c.index;
        EXPECT_EQ(list.Count(), before + (c.accepted ? 1 : 0));
        if (c.accepted)
            EXPECT_EQ(list[c.index], inserted);
        else
            EXPECT_EQ(inserted, nullptr) << "nothing is created for a refused index";
    }
    // The accepted insertion at 0 moved the first agent from 0 to 1.
    EXPECT_EQ(list[1], a);
    for (int i = 0; i < list.Count(); ++i)
        list[i]->Delete();
}

TEST(AAgent, DefaultDeferralWrapsOneStateAndCopiesShareParameters)
{
    auto* agent = new OneStateAgent();
    ADrawContext dc(nullptr);
    DrawContextPool pool(dc);
    TraversalStateArray* array = agent->GetDeferred(dc, pool);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->Count(), 1);
    delete array;

    auto* parameter = new Devices::AParameter(Objects::Intern(u"Shared"), Devices::AParameter::eInt);
    agent->Inputs().Add(parameter);
    auto* copy = new OneStateAgent(*agent);
    // Comparing pointers shows that the copied agent refers to the same parameter object rather
    // than to an equal one.
    EXPECT_EQ(copy->Inputs()[Objects::Intern(u"Shared")], parameter);
    copy->Delete();
    agent->Delete();
}
} // namespace PipelineTests
