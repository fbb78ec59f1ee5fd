#include <gtest/gtest.h>

#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

namespace DeviceTests
{
using namespace Vyx::Devices;
using Vyx::Objects::AutoPtr;
using Vyx::Objects::Intern;

namespace
{
// Writes its input "in" plus its "step" into its output "out".
class AddStep : public AProcFragment
{
public:
    explicit AddStep(const char16_t* name)
    {
        Name(Intern(name));
        for (const char16_t* input : {u"in", u"step"})
        {
            AutoPtr<InParameter> in = new InParameter(this, Intern(input), AParameter::eFloat);
            Inputs().Add(in.Get());
        }
        Input(1)->AsFloat(1.0f);
        AutoPtr<OutParameter> out = new OutParameter(this, Intern(u"out"), AParameter::eFloat);
        Outputs().Add(out.Get());
    }
    Vyx::Objects::IClone* Clone() override { return new AddStep(*this); }
    bool Run(void*) override
    {
        Output(0)->AsFloat(EffectiveInput(0)->AsFloat() + EffectiveInput(1)->AsFloat());
        return true;
    }
};

OutParameter* Out(AFragment* f)
{
    return static_cast<OutParameter*>(f->Output(0)->GetInterface(OutParameter::InterfaceID()));
}
InParameter* In(AFragment* f, int k)
{
    return static_cast<InParameter*>(f->Input(k)->GetInterface(InParameter::InterfaceID()));
}
} // namespace

// A graph over a fragment that lies in another graph takes that graph in as
// one fragment; the inner graph's open inputs are the outer graph's, and
// running the outer graph runs the inner one in its place.
TEST(FragmentGraphNestingTest, GraphsOverGraphsNestAndRunInOrder)
{
    AddStep* a = new AddStep(u"A");
    AddStep* b = new AddStep(u"B");
    ASSERT_TRUE(FragmentGraph::Connect(Out(a), In(b, 0)));
    AutoPtr<FragmentGraph> inner = new FragmentGraph();
    ASSERT_TRUE(inner->AddGraph(Out(b), false));
    ASSERT_EQ(inner->FragmentCount(), 2);

    AddStep* c = new AddStep(u"C");
    ASSERT_TRUE(FragmentGraph::Connect(static_cast<OutParameter*>(inner->Output(0)->GetInterface(
                                           OutParameter::InterfaceID())),
                                       In(c, 0)));
    AutoPtr<FragmentGraph> outer = new FragmentGraph();
    ASSERT_TRUE(outer->AddGraph(Out(c), false));
    ASSERT_EQ(outer->FragmentCount(), 2);
    EXPECT_EQ(outer->Fragment(0), inner.Get()) << "the inner graph, not its fragments";
    EXPECT_EQ(outer->Fragment(1), c);
    EXPECT_EQ(inner->Parent(), outer.Get());
    EXPECT_EQ(a->Parent(), inner.Get());

    // Open inputs: A.in, A.step, B.step from the inner graph, C.step.
    EXPECT_EQ(outer->InputCount(), 4);
    EXPECT_TRUE(outer->Inputs().Contains(a->Input(0)));
    EXPECT_TRUE(outer->Inputs().Contains(c->Input(1)));
    a->Input(0)->AsFloat(10.0f);
    c->Input(1)->AsFloat(5.0f);
    ASSERT_TRUE(outer->Interpret(nullptr));
    EXPECT_FLOAT_EQ(c->Output(0)->AsFloat(), 17.0f);

    // Wrapping the outer graph once more nests again.
    AutoPtr<FragmentGraph> top = new FragmentGraph();
    ASSERT_TRUE(top->AddGraph(Out(c), false));
    ASSERT_EQ(top->FragmentCount(), 1);
    EXPECT_EQ(top->Fragment(0), outer.Get());
    EXPECT_EQ(top->InputCount(), 4);

    // A fragment that outlives its graph no longer names it as its parent.
    AutoPtr<AFragment> keep = a;
    top = nullptr;
    outer = nullptr;
    inner = nullptr;
    EXPECT_EQ(keep->Parent(), nullptr);
}

// Each not-sharable input of a pass named N is exposed as "N_<input>", once;
// the pass still knows it by its internal name.
TEST(FragmentGraphNestingTest, NotSharableInputsAreRenamedAfterTheirPass)
{
    AddStep* a = new AddStep(u"Blur");
    AddStep* b = new AddStep(u"Other");
    a->Input(1)->IsNotSharableParam(true);
    ASSERT_TRUE(FragmentGraph::Connect(Out(a), In(b, 0)));
    AutoPtr<FragmentGraph> graph = new FragmentGraph();
    ASSERT_TRUE(graph->AddGraph(Out(b), false));
    EXPECT_EQ(a->Input(1)->Name(), Intern(u"Blur_step"));
    EXPECT_EQ(In(a, 1)->InternalName(), Intern(u"step"));
    EXPECT_EQ(b->Input(1)->Name(), Intern(u"step")) << "sharable inputs keep their names";
    EXPECT_NE(graph->Inputs()[Intern(u"Blur_step")], nullptr);

    // Taken in again (a second output, a second graph) it is not renamed twice.
    AutoPtr<FragmentGraph> again = new FragmentGraph();
    ASSERT_TRUE(again->AddGraph(Out(a), false));
    EXPECT_EQ(a->Input(1)->Name(), Intern(u"Blur_step"));
}
} // namespace DeviceTests
