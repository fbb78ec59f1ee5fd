/*
 * Calls the transparency agent directly on hand-made traversal states and checks which items it
 * leaves in a state, which it moves to its lists and in what order it draws them. SetUp opens a
 * pass on a world with a single node, and State builds states that all refer to that node's
 * record. Visit then sorts a state's items into the lists, and DrawDeferred draws and empties
 * them. TearDown deletes the states and the agent before the base fixture releases the context and
 * device.
 */
#include "pipeline/agents/drawOrder/DrawOrderWorldTransparencyAgent.h"
#include "core/drawOrder/DrawOrderWorldTraversalState.h"
#include "tests/pipeline/agents/drawOrder/DrawOrderPipelineTestSupport.h"

namespace DrawOrderPipelineTests
{
namespace
{
// A visited state of a node of a z-depth world, with items of the given
// opacities (a negative one: antialiased and opaque).
class TransparencyVisit : public DrawOrderPipelineTest
{
protected:
    void SetUp() override
    {
        // Must come first, as the world and BeginPass need the device and context it makes.
        DrawOrderPipelineTest::SetUp();
        mWorld = new DrawZDepthWorld(mDevice, 0, false, true, 1e-6f, 1e-6f);
        // The node stays without items, because State puts items straight into the traversal
        // states. It must be in the world before State asks for its record.
        mNode = Node({});
        ASSERT_TRUE(mWorld->Add(mNode, 0, 0.5f, 0.0f));
        // Works on a clone of the registered prototype, so lists filled by one test do not carry
        // over to the next. The clone is deleted in TearDown.
        mAgent = static_cast<DrawOrderWorldTransparencyAgent*>(
            static_cast<AAgent*>(Objects::ObjModel::Factory()
                                     ->Find(DrawOrderWorldTransparencyAgent::InterfaceID())
                                     ->prototype->Clone()));
        mAgent->BeginPass(*mDc, mWorld.Get(), false);
    }
    void TearDown() override
    {
        for (TraversalState* s : mStates)
            s->Delete();
        mAgent->Delete();
        DrawOrderPipelineTest::TearDown();
    }
    // Named items record their drawing.
    TraversalState* State(std::initializer_list<float> opacities, const char* name = nullptr)
    {
        TraversalState* s =
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
        mStates.push_back(s);
        s->SpatialNode(mNode);
        auto* client = static_cast<DrawOrderWorldTraversalState*>(
            s->Attach(DrawOrderWorldTraversalState::InterfaceID()));
        EXPECT_TRUE(client);
        client->Attachment(mWorld->Record(mNode));
        for (float opacity : opacities)
        {
            // A negative opacity only marks the item as antialiased; the effect itself is then
            // fully opaque.
            Devices::EffectInstance* e =
                name ? Named(name, opacity) : Solid(*mDevice, 1, 1, 1, opacity < 0 ? 1.0f : opacity);
            static_cast<Devices::SolidEffectInstance*>(e)->AntialiasEnabled(opacity < 0);
            // Named has already put its effect into mKeep, so only the unnamed ones are added
            // here.
            if (!name)
                mKeep.emplace_back(e);
            // mItems runs on across all State calls of a test: after State({1.0f}) and
            // State({1.0f, 0.5f}), the 0.5 item is mItems[2]. Only named items get the recording
            // callback.
            mItems.emplace_back(new Devices::RenderItem(e, mTriangle.Get(), name ? &RecordDepth : nullptr));
            s->AddItem(mItems.back().Get());
        }
        return s;
    }
    // Counts the slots that still hold an item. Count() alone would not do, since an item that is
    // taken out leaves a null in its slot.
    int Remaining(TraversalState* s)
    {
        int n = 0;
        for (int i = 0; i < s->RenderItems().Count(); ++i)
            n += s->RenderItems()[i] ? 1 : 0;
        return n;
    }

    Objects::AutoPtr<DrawZDepthWorld> mWorld;
    ItemsNode* mNode = nullptr;
    DrawOrderWorldTransparencyAgent* mAgent = nullptr;
    std::vector<TraversalState*> mStates;
    std::vector<Objects::AutoPtr<Devices::IRenderItem>> mItems;
};
} // namespace

TEST_F(TransparencyVisit, TransparentItemsLeaveTheStateForTheTransparentList)
{
    TraversalState* opaque = State({1.0f});
    EXPECT_EQ(mAgent->Visit(*mDc, opaque, nullptr), eContinue);
    EXPECT_EQ(mAgent->TransparentList()->Count(), 0);

    // Only the second item is transparent. It leaves a null at index 1 here and stands at index 1
    // of the listed state, with a null before it, so an item can be found by the same index in
    // both.
    TraversalState* mixed = State({1.0f, 0.5f});
    EXPECT_EQ(mAgent->Visit(*mDc, mixed, nullptr), eContinue);
    EXPECT_EQ(Remaining(mixed), 1);
    EXPECT_EQ(mixed->RenderItems()[1], nullptr);
    ASSERT_EQ(mAgent->TransparentList()->Count(), 1);
    TraversalState* moved = (*mAgent->TransparentList())[0];
    ASSERT_EQ(moved->RenderItems().Count(), 2) << "the item keeps its index";
    EXPECT_EQ(moved->RenderItems()[0], nullptr);
    EXPECT_EQ(moved->RenderItems()[1], mItems[2].Get());

    TraversalState* glass = State({0.5f});
    EXPECT_EQ(mAgent->Visit(*mDc, glass, nullptr), eSkipAgents) << "nothing is left for the drawing agents";
    EXPECT_EQ(mAgent->TransparentList()->Count(), 2);
}

// With a line weight of 1 the item stays in its state and also goes to the antialiased list. With
// a weight of 0 it goes to the list alone, which empties the state and makes Visit skip the
// remaining agents.
TEST_F(TransparencyVisit, AntialiasedItemsAreDrawnNormallyTooUnlessLinesHaveNoWeight)
{
    mDc->LineWeight(1.0f);
    TraversalState* weighted = State({-1.0f});
    EXPECT_EQ(mAgent->Visit(*mDc, weighted, nullptr), eContinue);
    EXPECT_EQ(Remaining(weighted), 1);
    mDc->LineWeight(0.0f);
    TraversalState* thin = State({-1.0f});
    EXPECT_EQ(mAgent->Visit(*mDc, thin, nullptr), eSkipAgents);
    EXPECT_EQ(Remaining(thin), 0);
    // Both visits listed their item, whatever the line weight. Antialiasing does not make an
    // opaque item count as transparent.
    EXPECT_EQ(mAgent->AntialiasedList()->Count(), 2);
    EXPECT_EQ(mAgent->TransparentList()->Count(), 0);
}

TEST_F(TransparencyVisit, ATransparentOverrideDefersEveryNodeWhole)
{
    // The items are opaque themselves; the override's opacity of 0.5 alone makes them transparent.
    Objects::AutoPtr<Devices::SolidEffectInstance> override(Solid(*mDevice, 1, 1, 1, 0.5f));
    mDc->OverrideEffectInstance(override.Get());
    TraversalState* s = State({1.0f, 1.0f});
    EXPECT_EQ(mAgent->Visit(*mDc, s, nullptr), eSkipAgents);
    // The state gives up its whole item list, so its count is 0, whereas items moved one by one
    // leave nulls behind.
    EXPECT_EQ(s->RenderItems().Count(), 0);
    ASSERT_EQ(mAgent->TransparentList()->Count(), 1);
    EXPECT_EQ((*mAgent->TransparentList())[0]->RenderItems().Count(), 2);
    // The local override is released when the test body ends, before TearDown runs, so it is taken
    // off the context first.
    mDc->OverrideEffectInstance(nullptr);
}

TEST_F(TransparencyVisit, DrawingTakesTheListsAndDrawsFarBeforeNear)
{
    DrawContextPool pool(*mDc);
    mAgent->EndPass(*mDc, mWorld.Get(), pool);
    EXPECT_TRUE(mDevice->Log().empty()) << "nothing collected, nothing drawn";
    // Visited from near to far, so the expected order, the exact reverse, can only come from
    // sorting by depth.
    const std::pair<const char*, float> depths[] = {{"near", 0.6f}, {"far", 0.8f}, {"back", 1.0f}};
    for (const auto& [name, z] : depths)
    {
        TraversalState* s = State({0.5f}, name);
        // The depth is written to the draw-order client state that State attached, before the
        // visit that lists the state.
        static_cast<DrawOrderWorldTraversalState*>(
            s->ClientState(DrawOrderWorldTraversalState::InterfaceID()))
            ->Z(z);
        mAgent->Visit(*mDc, s, nullptr);
    }
    // A state whose draw-order client state is not active sorts as depth 1.
    (*mAgent->TransparentList())[2]
        ->ClientState(DrawOrderWorldTraversalState::InterfaceID())
        ->IsActive(false);
    Devices::StateSetter setter(mDevice);
    mAgent->DrawDeferred(*mDc, setter, nullptr);
    EXPECT_EQ(mAgent->TransparentList()->Count(), 0) << "the next batch starts empty";
    // The deferred-drawing mark on the context must not outlast the call.
    EXPECT_FALSE(mDc->IsDeferredDrawing());
    std::vector<std::string> order;
    for (const DrawnItem& d : Drawn())
        order.push_back(d.name);
    EXPECT_EQ(order, (std::vector<std::string>{"back", "far", "near"}));
}
} // namespace DrawOrderPipelineTests
