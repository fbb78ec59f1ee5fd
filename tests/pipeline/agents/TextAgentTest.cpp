/*
 * Begins a pass and visits once, on a text agent made by hand and a state of two items, then
 * checks the returned control value, the agent's list and the entries left for each setting of its
 * two inputs.
 */
#include "tests/pipeline/AgentRigTestSupport.h"

#include "pipeline/agents/TextAgent.h"

namespace PipelineTests
{
TEST(TextAgent, CollectsTextNodesWhenEnabled)
{
    class TextEffect : public Devices::EffectInstance
    {
    public:
        TextEffect() : EffectInstance(nullptr) {}
        void* GetInterface(Objects::UString* id) override
        {
            return id == Objects::Intern(u"TextEffectInstance") ? this : EffectInstance::GetInterface(id);
        }
    };
    struct Case
    {
        bool enable, skip, textFirst;
        EAgentControl result;
        int listed, left;
    };
    // With skipping on, the state gives up its items only when both are text: row three leaves 0
    // of 2, while in row four the first item has no effect, so both stay and nothing is listed.
    const Case cases[] = {{false, false, true, eContinue, 0, 2},
                          {true, false, true, eContinue, 1, 2},
                          {true, true, true, eSkipAgents, 1, 0},
                          {true, true, false, eContinue, 0, 2}};
    for (const Case& c : cases)
    {
        AgentRig rig;
        rig.state->AddItem(new Devices::RenderItem(c.textFirst ? new TextEffect() : nullptr, nullptr));
        rig.state->AddItem(new Devices::RenderItem(new TextEffect(), nullptr));
        auto* text = new TextAgent();
        text->Inputs()[Objects::Intern(u"EnableTextAgent")]->AsBool(c.enable);
        text->Inputs()[Objects::Intern(u"CollectAndSkipTextObject")]->AsBool(c.skip);
        text->BeginPass(rig.dc, nullptr, false);
        EXPECT_EQ(text->IsIdle(), !c.enable);
        EXPECT_EQ(text->Visit(rig.dc, rig.state, nullptr), c.result);
        EXPECT_EQ(text->List()->Count(), c.listed);
        int left = 0;
        // Counting the non-null entries gives the same answer whether taken items are nulled in
        // place or removed.
        for (int i = 0; i < rig.state->RenderItems().Count(); ++i)
            left += rig.state->RenderItems()[i] != nullptr;
        EXPECT_EQ(left, c.left);
        text->Delete();
    }
}
} // namespace PipelineTests
