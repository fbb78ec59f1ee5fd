/*
 * Checks that the base agent's pooled deferral wraps an agent's single deferred state in an array
 * of one, and that copy construction shares input parameters.
 */
#include "tests/pipeline/PipelineTestSupport.h"

namespace PipelineTests
{
namespace
{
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
    // Overriding this overload alone would hide the base's pool-taking one, which the test calls
    // on this type; the using declaration keeps it visible.
    TraversalState* GetDeferred(ADrawContext&) override
    {
        return TraversalState::NewTraversalState(
            static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    }
};
} // namespace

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
    // Copy construction is what is tested here: Clone default-constructs, so it does not pass this
    // agent's inputs on.
    auto* copy = new OneStateAgent(*agent);
    EXPECT_EQ(copy->Inputs()[Objects::Intern(u"Shared")], parameter);
    copy->Delete();
    agent->Delete();
}
} // namespace PipelineTests
