/*
 * Checks what a clone and an assigned copy take over from a fragment that has run, and that a
 * target is released early when aggressive freeing is switched on. The second test connects two
 * fragments in a graph, runs it and counts the local targets left. It changes a static option, so
 * it stores the old value and puts it back at the end.
 */
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/textures/Target.h"
#include "tests/script/ScriptTestSupport.h"

namespace ScriptTests
{
using ScriptFragmentTest = ScriptTest;

TEST_F(ScriptFragmentTest, ClonesStartWithoutLocalsAssignedCopiesKeepThem)
{
    ScriptFragment* f = Script();
    f->AddCommand(u"Declare", u"x", u"float", u"3");
    f->AddEffectInstanceParameter(u"in", nullptr, u"fx");
    // The run creates the local x. Without it neither copy could have locals, and the difference
    // between cloning and assigning would not show.
    ASSERT_TRUE(interpreter->RenderFragment(f));
    Objects::AutoPtr<ScriptFragment> clone = static_cast<ScriptFragment*>(f->Clone());
    EXPECT_EQ(clone->Locals().Count(), 0);
    EXPECT_EQ(clone->CommandCount(), 1);
    EXPECT_EQ((*clone->EffectInstanceParameterConnections())[0].parameter, U(u"in"))
        << "a null parameter name means the input's name";
    ScriptFragment assigned;
    assigned = *f;
    ASSERT_EQ(assigned.Locals().Count(), 1);
    EXPECT_FLOAT_EQ(assigned.Locals()[0]->AsFloat(), 3.0f);
}

TEST_F(ScriptFragmentTest, AggressiveFreeingGivesBackTargetsNoConsumerReads)
{
    EXPECT_TRUE(Script()->PostRun(nullptr)) << "with the option off nothing is touched";
    const bool previous = Objects::ObjModel::mAggressivelyFreeTargets;
    // The checks up to the line that restores the option are EXPECTs: an ASSERT could leave the
    // test with the option still on for the tests after it.
    Objects::ObjModel::mAggressivelyFreeTargets = true;
    // With the option on, the same call with a null argument is refused.
    EXPECT_FALSE(Script()->PostRun(nullptr));

    // A makes a local target and hands it out through its output; B reads it.
    ScriptFragment* a = Script(u"A");
    // Gives A the output that "@output" and Output(0) refer to below.
    a->AddStdTargetParameters();
    a->AddCommand(u"AcquireTarget", u"t", u"R8G8B8A8_UNORM", u"8,8");
    a->AddCommand(u"SetParameter", u"@output", u"t");
    ScriptFragment* b = Script(u"B");
    Objects::AutoPtr<Devices::InParameter> in =
        new Devices::InParameter(b, U(u"source"), AParameter::eTarget);
    b->Inputs().Add(in.Get());
    b->AddCommand(u"Declare", u"seen", u"target");
    // Keeps what B read in a local, so that it can be looked at after the run.
    b->AddCommand(u"SetParameter", u"seen", u"@source");
    auto* out =
        static_cast<Devices::OutParameter*>(a->Output(0)->GetInterface(Devices::OutParameter::InterfaceID()));
    Devices::FragmentGraph::Connect(out, in.Get());
    Objects::AutoPtr<Devices::FragmentGraph> graph = new Devices::FragmentGraph();
    graph->AddFragment(a);
    graph->AddFragment(b);

    // The graph is run directly and not through RenderFragment, so it is made the current fragment
    // by hand and taken off again afterwards.
    interpreter->PushCurrentFragment(graph.Get());
    EXPECT_TRUE(graph->Interpret(interpreter));
    interpreter->PopCurrentFragment();
    EXPECT_EQ(interpreter->LocalTargetCount(), 0) << "released once its one consumer has run";
    EXPECT_NE(b->Locals()[U(u"seen")]->AsTarget(), nullptr) << "B saw the target while it ran";
    Objects::ObjModel::mAggressivelyFreeTargets = previous;
}
} // namespace ScriptTests
