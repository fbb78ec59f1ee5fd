/*
 * Exercises the pooled traversal state through its public calls: how it is made from client names
 * or from a parent, reset, cloned, split per item, merged and given back. Client states are made
 * from prototypes that a test registers in the class factory under interned names, and a new state
 * gets one active client per requested name. The expected numbers tell the copy paths apart: a
 * reset keeps a client's value, while a clone or an item state shows it raised by 100. The factory
 * and the state pool are shared by the tests, so prototypes are removed again and states go back
 * through a holder.
 */
#include "tests/core/states/CountClient.h"

#include "core/nodes/GroupNode.h"
#include "core/states/Occurrence.h"
#include "core/states/TraversalState.h"
#include "core/states/TraversalStatePool.h"

#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"

#include <gtest/gtest.h>

using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::UString;
using StateFixtures::CountClient;

namespace
{
using Names = Objects::_ListBase<UString*>;

// Registers prototypes under names of their own for the life of a test.
struct Registered
{
    // Names registered so far, which the destructor takes out of the factory again.
    std::vector<UString*> names;
    CountClient* Add(const char16_t* text, int value)
    {
        UString* name = Objects::Intern(text);
        // An earlier entry of the same name is dropped first, so that lookups by this name find
        // the prototype added below and its value.
        Objects::ObjModel::Factory()->RemoveObject(name);
        CountClient* prototype = new CountClient(name);
        prototype->mValue = value;
        Objects::ObjModel::Factory()->AddObject(name, prototype);
        names.push_back(name);
        return prototype;
    }
    // Declare a Registered before the StateHolders of a test: locals are destroyed in reverse
    // order, so the states go back while their prototypes are still registered.
    ~Registered()
    {
        for (UString* name : names)
            Objects::ObjModel::Factory()->RemoveObject(name);
    }
};

// Owns one state for a scope and gives it back with Delete() instead of a delete expression. A
// null state is accepted, because creation can fail and a test may want to check s itself. To hand
// the state back early, set s to null first, or the destructor would call Delete() a second time.
struct StateHolder
{
    TraversalState* s;
    explicit StateHolder(TraversalState* state) : s(state) {}
    ~StateHolder()
    {
        if (s)
            s->Delete();
    }
    TraversalState* operator->() const { return s; }
};

// Walks the client chain in its own order and keeps the indices of active entries only. The filter
// matters because a client that is switched off stays linked in the chain, so chain length says
// nothing about what is in use.
std::vector<int> ActiveIndices(TraversalState* state)
{
    std::vector<int> out;
    for (ClientTraversalState* c = state->FirstClientState(); c; c = c->Next())
        if (c->IsActive())
            out.push_back(c->StateIndex());
    return out;
}
} // namespace

// A null name list and an empty one must both give a usable state without requested clients, so
// the loop runs the same checks on each.
TEST(TraversalState, ANewRootStateHasTheDefaults)
{
    Names empty;
    for (Names* names : {static_cast<Names*>(nullptr), &empty})
    {
        StateHolder state(TraversalState::NewTraversalState(names));
        ASSERT_NE(state.s, nullptr);
        EXPECT_EQ(state->LOD(), 15);
        EXPECT_EQ(state->TextureLOD(), 15);
        EXPECT_EQ(state->ShaderLOD(), 15);
        EXPECT_EQ(state->GeomLOD(), 15);
        EXPECT_EQ(state->StyleLOD(), 1u);
        EXPECT_EQ(state->CullingState(), 127u);
        EXPECT_EQ(state->CurrentLODRadius(), -1.0f);
        EXPECT_EQ(state->InputType(), Objects::Intern(u"BaseData"));
        EXPECT_TRUE(state->ReceiveShadow());
        EXPECT_EQ(state->LineWeight(), 1.0f);
        EXPECT_EQ(state->ExtraColorAndAlpha(), nullptr);
        EXPECT_TRUE(state->CurrentBox().IsEmpty());
    }
    // The cast picks the overload that takes names; a bare nullptr would fit the overload that
    // takes a parent state just as well and would not compile.
    StateHolder state(TraversalState::NewTraversalState(static_cast<Names*>(nullptr)));
    // The expected area is that of a circle with the screen size as its diameter: pi * (2 / 2)^2 =
    // pi.
    state->ScreenSize(2.0f);
    EXPECT_EQ(state->ScreenArea(), 3.1415927f);
}

// A name without a prototype must make the whole creation fail, and the state taken for the
// attempt must return to the pool.
TEST(TraversalState, UnknownClientStatesGiveNoStateAndLoseNone)
{
    TraversalState::mUseConcurrentTraversalStatePool = true;
    TraversalStatePool& pool = TraversalStatePool::Instance();
    {
        // Making and releasing one state first leaves a free one for this thread. The failing call
        // can then take that one and put it back, so the count before and after is comparable;
        // with an empty pool a freshly made state could raise it.
        StateHolder warm(TraversalState::NewTraversalState(static_cast<Names*>(nullptr)));
    }
    int free = pool.FreeCountOfThisThread();
    Names names;
    names.Add(Objects::Intern(u"Test.NoSuchClientState"));
    EXPECT_EQ(TraversalState::NewTraversalState(&names), nullptr);
    EXPECT_EQ(pool.FreeCountOfThisThread(), free);
}

// Follows one child state through reset, attach, clone and release. The parent has clients 1 and 3
// and the child 1, 2 and 4, so the reset has to keep one, switch on a new one between two others,
// and switch off two.
TEST(TraversalState, ChildrenMirrorTheParentsActiveClientStates)
{
    Registered reg;
    CountClient* p1 = reg.Add(u"Test.Client1", 10);
    CountClient* p2 = reg.Add(u"Test.Client2", 20);
    CountClient* p3 = reg.Add(u"Test.Client3", 30);
    CountClient* p4 = reg.Add(u"Test.Client4", 40);
    // Indices follow the order in which classes are first used.
    for (CountClient* p : {p1, p2, p3, p4})
        p->AssignIndex();
    Names parentNames, childNames;
    parentNames.Add(p1->mName);
    parentNames.Add(p3->mName);
    childNames.Add(p1->mName);
    childNames.Add(p2->mName);
    childNames.Add(p4->mName);
    StateHolder parent(TraversalState::NewTraversalState(&parentNames));
    StateHolder child(TraversalState::NewTraversalState(&childNames));
    ASSERT_NE(parent.s, nullptr);
    ASSERT_NE(child.s, nullptr);
    // The vectors compared below are written in ascending index order, so the order is asserted
    // before anything relies on it.
    int i1 = p1->StateIndex(), i2 = p2->StateIndex(), i3 = p3->StateIndex(), i4 = p4->StateIndex();
    ASSERT_TRUE(i1 < i2 && i2 < i3 && i3 < i4);
    EXPECT_EQ(ActiveIndices(child.s), (std::vector<int>{i1, i2, i4}));

    // Changes the parent's own copy from 30 to 33. The child's value of 33 further down can then
    // only come from the parent, as the prototype still holds 30.
    static_cast<CountClient*>(parent->ClientState(p3->mName))->mValue = 33;
    child->ResetClient(parent.s);
    // Client 1 is in both sets and stays, client 3 is new from the parent, and clients 2 and 4 are
    // no longer active.
    EXPECT_EQ(ActiveIndices(child.s), (std::vector<int>{i1, i3}));
    // A state from the pool may keep inactive client states of whatever used
    // it before: the chain is read for this test's classes.
    std::vector<int> chain;
    for (ClientTraversalState* c = child->FirstClientState(); c; c = c->Next())
        if (const int i = c->StateIndex(); i == i1 || i == i2 || i == i3 || i == i4)
            chain.push_back(i);
    // All four remain linked, with client 3 put between 2 and 4 and not at the end: the chain
    // stays sorted by index.
    EXPECT_EQ(chain, (std::vector<int>{i1, i2, i3, i4}));
    EXPECT_EQ(static_cast<CountClient*>(child->ClientState(p3->mName))->mValue, 33);
    EXPECT_EQ(child->ClientState(p2->mName), nullptr); // inactive, kept for reuse
    EXPECT_EQ(child->ClientState(p4->mName), nullptr);

    // Attaching by name activates the prototype's values; attaching again keeps them.
    ClientTraversalState* attached = child->Attach(p4->mName);
    ASSERT_NE(attached, nullptr);
    EXPECT_EQ(static_cast<CountClient*>(attached)->mValue, 40);
    static_cast<CountClient*>(attached)->mValue = 41;
    EXPECT_EQ(child->Attach(p4->mName), attached);
    EXPECT_EQ(static_cast<CountClient*>(attached)->mValue, 41);
    // An unregistered name attaches nothing and reports it with null, unlike creation from a list,
    // where it costs the whole state.
    EXPECT_EQ(child->Attach(Objects::Intern(u"Test.NoSuchClientState")), nullptr);

    // A clone copies the client states whole.
    StateHolder copy(static_cast<TraversalState*>(child->Clone()));
    // 33 + 100 = 133: the clone went through the whole-copy path of the client, where the reset
    // above had left 33 as it was.
    EXPECT_EQ(static_cast<CountClient*>(copy->ClientState(p3->mName))->mValue, 133);

    // Given back, a state keeps its client objects but none is active.
    TraversalState* released = child.s;
    // The holder lets go before Delete(), so the state is given back once. The raw pointer is kept
    // to look at the state as it lies in the pool.
    child.s = nullptr;
    released->Delete();
    EXPECT_TRUE(ActiveIndices(released).empty());
}

// Extraction takes constant work by filling the gap with the last item, so the order of items is
// not kept: [a, b, c] without index 0 becomes [c, b], not [b, c]. Code that holds item indices
// must not expect them to stay valid across the call.
TEST(TraversalState, ExtractItemMovesTheLastItemIntoTheGap)
{
    Objects::AutoPtr<Devices::RenderItem> a(new Devices::RenderItem()), b(new Devices::RenderItem()),
        c(new Devices::RenderItem());
    StateHolder state(TraversalState::NewTraversalState(static_cast<Names*>(nullptr)));
    state->AddItem(a.Get());
    state->AddItem(b.Get());
    state->AddItem(c.Get());
    // Three items have the indices 0 to 2, so 3 is the first one out of range and gives null.
    EXPECT_EQ(state->CreateItemState(3), nullptr);
    StateHolder extracted(state->ExtractItem(0));
    ASSERT_NE(extracted.s, nullptr);
    ASSERT_EQ(extracted->RenderItems().Count(), 1);
    EXPECT_EQ(extracted->RenderItems()[0], a.Get());
    ASSERT_EQ(state->RenderItems().Count(), 2);
    EXPECT_EQ(state->RenderItems()[0], c.Get());
    EXPECT_EQ(state->RenderItems()[1], b.Get());
    // One reference belongs to the local pointer and one to the extracted state; the source state
    // has let go of its own.
    EXPECT_EQ(a->RefCount(), 2);
    EXPECT_EQ(state->ExtractItem(nullptr), nullptr);
}

// Creating a state from a parent passes on the inherited settings. The extra colour is duplicated,
// so each state has its own, while the world matrix is shared by pointer. Render items belong to
// the state they were added to and do not come along.
TEST(TraversalState, ResetStateCopiesTheInheritedPartButNoItems)
{
    StateHolder parent(TraversalState::NewTraversalState(static_cast<Names*>(nullptr)));
    parent->LOD(3);
    parent->LineWeight(2.5f);
    vec4<float> colour{1, 0, 0, 0.5f};
    parent->ExtraColorAndAlpha(&colour);
    parent->WorldMatrix(new Objects::SharedMatrix());
    Objects::AutoPtr<Devices::RenderItem> item(new Devices::RenderItem());
    parent->AddItem(item.Get());
    StateHolder child(TraversalState::NewTraversalState(parent.s));
    EXPECT_EQ(child->LOD(), 3);
    EXPECT_EQ(child->LineWeight(), 2.5f);
    ASSERT_NE(child->ExtraColorAndAlpha(), nullptr);
    EXPECT_NE(child->ExtraColorAndAlpha(), parent->ExtraColorAndAlpha()); // a copy of its own
    EXPECT_EQ(child->ExtraColorAndAlpha()->w, 0.5f);
    EXPECT_EQ(child->WorldMatrix(), parent->WorldMatrix());
    EXPECT_EQ(child->RenderItems().Count(), 0);
}

// Path links are reference counted, so a state that forgets to release its link on reset, on a new
// path or on its return to the pool shows up in the counts.
TEST(TraversalState, ThePathFlowsToChildrenAndCopiesAndIsLetGoWithTheState)
{
    // Taken before any link exists. The inner block ends the life of every holder and pointer made
    // in it, so the total afterwards must be back at this number.
    const int links = Occurrence::NetObjectCount();
    Objects::AutoPtr<GroupNode> group = Objects::MakeShared<GroupNode>();
    {
        StateHolder parent(TraversalState::NewTraversalState(static_cast<Names*>(nullptr)));
        EXPECT_EQ(parent->Path(), nullptr);
        Objects::AutoPtr<Occurrence> top = Objects::MakeShared<Occurrence>(nullptr, group.Get());
        parent->Path(top.Get());
        // The new link refers to the one above it, which adds a reference to top.
        Objects::AutoPtr<Occurrence> below = Objects::MakeShared<Occurrence>(top.Get(), nullptr);
        StateHolder child(TraversalState::NewTraversalState(parent.s));
        EXPECT_EQ(child->Path(), top.Get());
        StateHolder copy(static_cast<TraversalState*>(parent->Clone()));
        EXPECT_EQ(copy->Path(), top.Get());
        // Before this call top has five references: its holder, the parent, the link below, the
        // child and the copy. Moving the child to the lower link releases one and leaves four.
        child->Path(below.Get());
        EXPECT_EQ(top->RefCount(), 4) << "its holder, the parent state, the copy and the link below";

        // A state reset from a parent that holds a scheme as well takes both;
        // reset again from a parent that holds neither, it lets go of both.
        Objects::AutoPtr<Devices::GraphicScheme> scheme = Objects::MakeShared<Devices::GraphicScheme>();
        parent->LocalGraphicScheme(scheme.Get());
        child->ResetState(parent.s);
        EXPECT_EQ(child->Path(), top.Get());
        EXPECT_EQ(child->LocalGraphicScheme(), scheme.Get());
        StateHolder bare(TraversalState::NewTraversalState(static_cast<Names*>(nullptr)));
        child->ResetState(bare.s);
        EXPECT_EQ(child->Path(), nullptr);
        EXPECT_EQ(child->LocalGraphicScheme(), nullptr);
        // With the scheme gone and the path still set, the two must be inherited independently:
        // the child takes one and leaves the other empty.
        parent->LocalGraphicScheme(nullptr);
        child->ResetState(parent.s);
        EXPECT_EQ(child->Path(), top.Get());
        EXPECT_EQ(child->LocalGraphicScheme(), nullptr);
    }
    // Pooled states keep nothing of their last node's path.
    EXPECT_EQ(Occurrence::NetObjectCount(), links);
    // The links that referred to the group are gone too, leaving only the local pointer.
    EXPECT_EQ(group->RefCount(), 1);
}

// A state can outlive the pool it came from. Its Delete() must then destroy it without bringing
// the pool back to life, which is why Exists() is asked again afterwards.
TEST(TraversalState, GivenBackAfterThePoolIsGoneItIsDestroyed)
{
    ASSERT_TRUE(Devices::Sys::Initialize());
    // Makes sure the pool exists after the system is up, so that the shutdown below has a pool to
    // take down.
    TraversalStatePool::Instance();
    TraversalState* state = TraversalStatePool::Acquire();
    Devices::Sys::Shutdown(); // runs the pool's shut-down callback
    EXPECT_FALSE(TraversalStatePool::Exists());
    state->Delete();
    EXPECT_FALSE(TraversalStatePool::Exists());
}

// Covers the cases of an item matrix: none, its own, its own without the parent, and a change of
// locale. When nothing has to be computed the existing matrix is returned by pointer; a combined
// one is a separate object, which the test takes into an AutoPtr.
TEST(TraversalState, ItemMatricesComposeWithTheStateAndMoveBetweenLocales)
{
    StateHolder state(TraversalState::NewTraversalState(static_cast<Names*>(nullptr)));
    Objects::AutoPtr<Devices::RenderItem> item(new Devices::RenderItem());
    // No matrix of its own: the state's matrix applies.
    Objects::AutoPtr<Objects::SharedMatrix> stateMatrix(
        new Objects::SharedMatrix(Objects::ADevMatrix::Translation({0.0f, 5.0f, 0.0f})));
    state->WorldMatrix(stateMatrix.Get());
    EXPECT_EQ(state->GetItemMatrix(*item.Get()), stateMatrix.Get());
    // An own matrix is applied first, then the state's.
    item->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({1.0f, 0.0f, 0.0f})));
    // Item (1, 0, 0) followed by state (0, 5, 0) gives the translation (1, 5, 0), read from M41
    // and M42.
    Objects::AutoPtr<Objects::SharedMatrix> combined(state->GetItemMatrix(*item.Get()));
    EXPECT_EQ(combined->M41(), 1.0f);
    EXPECT_EQ(combined->M42(), 5.0f);
    // A matrix used unchanged.
    item->IgnoreParentTransform(true);
    EXPECT_EQ(state->GetItemMatrix(*item.Get()), item->WorldMatrix());
    item->IgnoreParentTransform(false);

    // Into another locale: the origin difference moves into the translation.
    Objects::AutoPtr<Objects::ALocale> here(new Objects::ALocale(vec3<double>{1000.0, 0.0, 0.0}));
    state->WorldLocale(here.Get());
    // Source and target locale are the same, so no offset is added and x stays 1.
    Objects::AutoPtr<Objects::SharedMatrix> same(state->GetItemMatrix(*item.Get(), here.Get()));
    EXPECT_EQ(same->M41(), 1.0f);
    // A null target stands for the world origin. The state's locale lies at x = 1000 and the item
    // at x = 1 inside it, so the translation becomes 1000 + 1 = 1001.
    Objects::AutoPtr<Objects::SharedMatrix> world(state->GetItemMatrix(*item.Get(), nullptr));
    EXPECT_NE(world.Get(), stateMatrix.Get());
    EXPECT_EQ(world->M41(), 1001.0f);
}

TEST(TraversalState, ItemStatesAndMergesCarryTheClientStates)
{
    // Adds the source's value on a merge, so the result shows whether the merge reached the
    // client. Acquire has to be overridden as well: states get their client objects from it, and
    // those must be of this type for this Merge to run.
    struct MergeClient : CountClient
    {
        using CountClient::CountClient;
        ClientTraversalState* Acquire() override { return new MergeClient(mName); }
        void Merge(Devices::ADrawContext&, TraversalState&, ClientTraversalState& source) override
        {
            mValue += static_cast<CountClient&>(source).mValue;
        }
    };
    Registered reg;
    UString* name = Objects::Intern(u"Test.MergeClient");
    // Registered::Add creates plain CountClients only, so this prototype is entered by hand, and
    // its name is handed to reg for the cleanup.
    Objects::ObjModel::Factory()->RemoveObject(name);
    MergeClient* prototype = new MergeClient(name);
    prototype->mValue = 5;
    Objects::ObjModel::Factory()->AddObject(name, prototype);
    reg.names.push_back(name);

    Names names;
    names.Add(name);
    StateHolder state(TraversalState::NewTraversalState(&names));
    ASSERT_NE(state.s, nullptr);
    Objects::AutoPtr<Devices::RenderItem> item(new Devices::RenderItem());
    state->AddItem(item.Get());
    // An item state copies the client states item-wise (by default, whole).
    StateHolder itemState(state->CreateItemState(0));
    ASSERT_NE(itemState.s, nullptr);
    // The prototype's 5 plus the 100 of a whole copy.
    EXPECT_EQ(static_cast<CountClient*>(itemState->ClientState(name))->mValue, 105);

    StateHolder other(TraversalState::NewTraversalState(&names));
    Devices::ADrawContext dc;
    other->Merge(dc, *state.s, *state->FirstClientState());
    // Both states start with 5 from the prototype, so the merged value is 5 + 5 = 10.
    EXPECT_EQ(static_cast<CountClient*>(other->ClientState(name))->mValue, 10);
    EXPECT_EQ(other->RenderItems().Count(), 0); // items are not merged
}

namespace
{
// A client state whose new objects can be refused, as when memory runs out.
class RefusingClient : public CountClient
{
public:
    using CountClient::CountClient;
    // The flag is static because the object asked may be any client made from the prototype; one
    // switch then reaches them all.
    ClientTraversalState* Acquire() override { return msRefuse ? nullptr : new RefusingClient(mName); }
    static inline bool msRefuse = false;
};
} // namespace

// A copy that lacks one of its client states must not reach the caller as if it were complete.
// Clone and CreateItemState therefore answer null while the client refuses to make objects, and
// work again on the same source once it stops.
TEST(TraversalState, ACloneOrItemStateThatCannotCopyAClientStateIsNotHandedOut)
{
    Registered reg;
    CountClient* plain = reg.Add(u"Test.WholeCopy.Plain", 1);
    UString* refusingName = Objects::Intern(u"Test.WholeCopy.Refusing");
    Objects::ObjModel::Factory()->RemoveObject(refusingName);
    auto* refusing = new RefusingClient(refusingName);
    refusing->mValue = 2;
    Objects::ObjModel::Factory()->AddObject(refusingName, refusing);
    reg.names.push_back(refusingName);
    // Gives the plain client the earlier index, so it stands before the refusing one in the chain
    // and the copy can fail with part of its work done.
    plain->AssignIndex();
    refusing->AssignIndex();
    Names names;
    names.Add(plain->mName);
    names.Add(refusingName);
    StateHolder source(TraversalState::NewTraversalState(&names));
    ASSERT_NE(source.s, nullptr);
    Objects::AutoPtr<Devices::RenderItem> item(new Devices::RenderItem());
    source->AddItem(item.Get());

    RefusingClient::msRefuse = true;
    // EXPECT is used here, not ASSERT, because ASSERT would leave the test on failure and the
    // static flag would stay set for later tests.
    EXPECT_EQ(source->Clone(), nullptr);
    EXPECT_EQ(source->CreateItemState(0), nullptr);
    RefusingClient::msRefuse = false;

    StateHolder copy(static_cast<TraversalState*>(source->Clone()));
    ASSERT_NE(copy.s, nullptr);
    // 2 + 100 = 102, so the refused attempts left the source's value alone.
    EXPECT_EQ(static_cast<CountClient*>(copy->ClientState(refusingName))->mValue, 102);
    EXPECT_EQ(copy->RenderItems().Count(), 1);
    StateHolder itemState(source->CreateItemState(0));
    ASSERT_NE(itemState.s, nullptr);
    EXPECT_NE(itemState->ClientState(refusingName), nullptr);
}
