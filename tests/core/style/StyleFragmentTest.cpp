/*
 * Checks style fragments and the graphs made of them against a real attribute cache. A run looks
 * up the node's items by cache ID and style LOD, passes each to the fragment and caches the output
 * under the fragment's own ID, possibly with a longer style LOD. Most tests look at two things
 * afterwards: how often the fragment was asked to process an item, and what CountOf finds, where
 * -1 is no entry and 0 an empty one. Graph tests first prepare the graph with
 * BuildCacheDependency, which puts the fragment's name in front of its output IDs, so those
 * entries are looked up by the longer name.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/nodes/AttributeCache.h"
#include "core/style/StyleFragment.h"
#include "core/style/StyleGraph.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/objects/strings/StringBuilder.h"
#include "platform/objects/strings/UString.h"
#include "tests/core/style/StyleTestSupport.h"

namespace Vyx::Graphics
{
namespace
{
using Objects::Intern;
using Testing::CountingFragment;
using Testing::Item;
using Testing::StyleRun;

// The given name replaces only the first output ID; the second output keeps its default, and so do
// both inputs.
TEST(StyleFragmentTest, ConstructionNamesThePortsAndTheType)
{
    CountingFragment f(u"JitterFragment");
    EXPECT_EQ(f.FragmentType(), 20);
    EXPECT_EQ(f.SuperClass(), Intern(u"StyleFragment"));
    EXPECT_EQ(f.Name(), Intern(u"JitterFragment"));
    EXPECT_EQ(f.InternalName(), Intern(u"JitterFragment"));
    EXPECT_EQ(f.Input(StyleFragment::InputCacheID())->AsUStringArray(),
              (std::vector<Objects::UString*>{Intern(u"Unstylized"), Intern(u"Attached")}));
    EXPECT_EQ(f.Output(StyleFragment::OutputCacheID())->AsUStringArray(),
              (std::vector<Objects::UString*>{Intern(u"JitterFragment"), Intern(u"Attached")}));
    EXPECT_EQ(StyleFragment::Of(&f), &f);
    // Persistence of the output port has to survive cloning, or a cloned fragment would lose its
    // results at the end of each visit.
    Objects::AutoPtr<CountingFragment> copy(static_cast<CountingFragment*>(f.Clone()));
    EXPECT_TRUE(copy->CacheOut()->IsPersistent());
}

TEST(StyleFragmentTest, StyleLODBitsExtendTheKeyWhileInputsAreReadUnderTheOldOne)
{
    StyleRun run;
    Objects::AutoPtr<Item> item(new Item());
    run.AddUnstylized(item.Get());
    // Two bits with the value 3 turn style LOD 1 into (1 << 2) | 3 = 7.
    CountingFragment f(u"Variant", true, 2, 3);
    run.state->StyleLOD(1);
    ASSERT_TRUE(f.Run(&run.context));
    EXPECT_EQ(run.state->StyleLOD(), 7u);
    // The item was cached under style LOD 1, so one processed item proves that the input was
    // looked up before the key changed to 7.
    EXPECT_EQ(f.processed, 1);
    EXPECT_EQ(run.CountOf(Intern(u"Variant"), 7), 1);
    EXPECT_EQ(run.CountOf(Intern(u"Variant"), 1), -1);

    // Persistent output: a second run is served from the cache.
    run.state->StyleLOD(1);
    ASSERT_TRUE(f.Run(&run.context));
    EXPECT_EQ(f.processed, 1);
    EXPECT_EQ(run.CountOf(Intern(u"Variant"), 7), 1);

    CountingFragment plain(u"Plain");
    run.state->StyleLOD(1);
    ASSERT_TRUE(plain.Run(&run.context));
    EXPECT_EQ(run.state->StyleLOD(), 1u);
}

// An output lives no longer than what it was made from: a persistent fragment fed with a temporary
// item gives an entry that ClearTemporary removes. The second half turns it round, with a lasting
// input and a temporary output.
TEST(StyleFragmentTest, TemporaryInputsMakeTheOutputTemporary)
{
    StyleRun run;
    Objects::AutoPtr<Item> item(new Item());
    run.AddUnstylized(item.Get(), true);
    CountingFragment f(u"Persistent", true);
    run.state->StyleLOD(1);
    ASSERT_TRUE(f.Run(&run.context));
    run.list->ClearTemporary();
    EXPECT_EQ(run.CountOf(Intern(u"Persistent"), 1), -1);

    StyleRun second;
    second.AddUnstylized(item.Get());
    CountingFragment temporary(u"Temporary", false);
    second.state->StyleLOD(1);
    ASSERT_TRUE(temporary.Run(&second.context));
    second.list->ClearTemporary(); // the end of the visit
    ASSERT_TRUE(temporary.Run(&second.context));
    EXPECT_EQ(temporary.processed, 2) << "a temporary output is made again at the next visit";
    second.list->ClearTemporary();
    EXPECT_EQ(second.CountOf(Intern(u"Temporary"), 1), -1);
}

// Separates what makes a run fail (a refused item, no cache list, no context, no output IDs, an
// abort) from an input that is simply not there, which still succeeds.
TEST(StyleFragmentTest, FailuresEndTheRun)
{
    StyleRun run;
    Objects::AutoPtr<Item> a(new Item()), b(new Item());
    run.AddUnstylized(a.Get());
    run.AddUnstylized(b.Get());
    CountingFragment failing(u"Failing");
    // The first item passes, since 1 > 1 is false; the second is refused, since 2 > 1.
    failing.failAt = 1;
    run.state->StyleLOD(1);
    EXPECT_FALSE(failing.Run(&run.context));
    EXPECT_EQ(run.CountOf(Intern(u"Failing"), 1), 1) << "items added before the failure stay";

    // The context is copied so that its list can be taken away without spoiling run.context for
    // the checks that follow.
    StyleGraphContext none = run.context;
    none.attributeLODList = nullptr;
    CountingFragment f(u"NoList");
    EXPECT_FALSE(f.Run(&none));
    EXPECT_FALSE(f.Run(nullptr));
    f.Output(StyleFragment::OutputCacheID())->AsUStringArray({});
    EXPECT_FALSE(f.Run(&run.context));
    EXPECT_EQ(f.processed, 0);

    // An abort of the draw context ends the run before the next item.
    Objects::AutoPtr<Devices::ADrawContext> dc(new Devices::ADrawContext(nullptr));
    dc->SetIsAborted(true);
    StyleGraphContext aborted = run.context;
    aborted.drawContext = dc.Get();
    CountingFragment stopped(u"Stopped");
    EXPECT_FALSE(stopped.Run(&aborted));
    EXPECT_EQ(stopped.processed, 0);

    CountingFragment missing(u"Missing");
    // No entry exists under this ID. The run still records an empty output, so a count of 0 and
    // not -1 is expected.
    missing.Input(StyleFragment::InputCacheID())->AsUStringArray({Intern(u"Nothing")});
    EXPECT_TRUE(missing.Run(&run.context));
    EXPECT_EQ(run.CountOf(Intern(u"Missing"), 1), 0) << "an empty output entry";
}

// Three fragments in a chain: a -> b -> c, prepared as a graph.
struct Chain
{
    Objects::AutoPtr<StyleGraph> graph{new StyleGraph()};
    CountingFragment* a = new CountingFragment(u"First");
    CountingFragment* b = new CountingFragment(u"Second", true, 0, 0, true);
    CountingFragment* c = new CountingFragment(u"Third");

    Chain()
    {
        // The links are made before AddGraph, which is given only the last output and takes in the
        // upstream fragments through them. The raw pointers stay valid as long as the graph lives.
        b->Connect(*a);
        c->Connect(*b);
        graph->AddGraph(c->CacheOut(), false); // the graph holds them
    }
};

// Preparing the graph makes output IDs unique per fragment and tells each fragment which IDs
// depend on it, which is the list that invalidation needs.
TEST(StyleFragmentTest, BuildCacheDependencyRenamesOutputsAndCollectsDownstreamIDs)
{
    Chain chain;
    EXPECT_EQ(chain.graph->ResultFragment(), chain.c);
    ASSERT_TRUE(StyleFragment::BuildCacheDependency(chain.graph.Get()));
    EXPECT_EQ(chain.b->Output(StyleFragment::OutputCacheID())->AsUStringArray(),
              (std::vector<Objects::UString*>{Intern(u"Second.Second"), Intern(u"Second.Attached")}));
    // A fragment counts its own IDs too: three fragments with two outputs each give 6 for the
    // first, and the last has just its own 2.
    EXPECT_EQ(chain.a->GetDependentCacheIDs().size(), 6u);
    EXPECT_EQ(chain.c->GetDependentCacheIDs().size(), 2u);
    ASSERT_TRUE(StyleFragment::BuildCacheDependency(chain.graph.Get()));
    EXPECT_EQ(chain.a->GetDependentCacheIDs().size(), 6u) << "prepared once";

    StyleGraph empty;
    EXPECT_FALSE(StyleFragment::BuildCacheDependency(&empty));

    // A graph holding a fragment that is not a style fragment is refused.
    Objects::AutoPtr<StyleGraph> mixed(new StyleGraph());
    Objects::AutoPtr<CountingFragment> last(new CountingFragment(u"Last"));
    Objects::AutoPtr<Devices::FragmentGraph> plain(new Devices::FragmentGraph());
    mixed->AddFragment(plain.Get());
    mixed->AddGraph(last->CacheOut(), false);
    EXPECT_FALSE(StyleFragment::BuildCacheDependency(mixed.Get()));
    // Initialization has to refuse the graph as well, not only the explicit preparation.
    EXPECT_FALSE(mixed->Initialize());
}

// Dropping a fragment's data must take along everything computed from it and nothing before it.
// The same chain is run, cut in the middle, refilled, forced at its start and finally cleared.
TEST(StyleFragmentTest, InterpretRunsTheChainAndInvalidationDropsExactlyWhatIsDownstream)
{
    Chain chain;
    ASSERT_TRUE(StyleFragment::BuildCacheDependency(chain.graph.Get()));
    StyleRun run;
    Objects::AutoPtr<Item> item(new Item());
    run.AddUnstylized(item.Get());
    run.state->StyleLOD(1);
    ASSERT_TRUE(chain.graph->Interpret(chain.graph->Output(0), &run.context));
    EXPECT_EQ(run.CountOf(Intern(u"Third.Third"), 1), 1);
    EXPECT_EQ(run.CountOf(Intern(u"First.First"), 1), 1);

    run.list->InvalidateStyleFragment(chain.b);
    EXPECT_EQ(run.CountOf(Intern(u"First.First"), 1), 1);
    EXPECT_EQ(run.CountOf(Intern(u"Second.Second"), 1), -1);
    EXPECT_EQ(run.CountOf(Intern(u"Third.Third"), 1), -1);

    // Forced regeneration recomputes this fragment and drops what follows it.
    chain.graph->Interpret(chain.graph->Output(0), &run.context);
    chain.a->mForce = true;
    const int before = chain.a->processed;
    // Only the first fragment runs here, so nothing rebuilds the later entries and their absence
    // can be seen.
    ASSERT_TRUE(chain.a->Run(&run.context));
    EXPECT_EQ(chain.a->processed, before + 1);
    EXPECT_EQ(run.CountOf(Intern(u"Third.Third"), 1), -1);

    run.list->InvalidateAllStylizedData(chain.graph.Get());
    EXPECT_EQ(run.CountOf(Intern(u"First.First"), 1), -1);
    EXPECT_EQ(run.CountOf(AttributeLODList::UnstylizedID(), 1), 1) << "the node's own data stays";
}

TEST(StyleFragmentTest, ConvertColorUnpacksARGB)
{
    // Redeclares the two inherited members as public so that the test can call them.
    struct Probe : CountingFragment
    {
        Probe() : CountingFragment(u"Probe") {}
        using StyleFragment::AcquireEffectInst;
        using StyleFragment::ConvertColor;
    };
    vec4<float> c;
    // The bytes from the top are alpha 0x80, red 0xff, green 0 and blue 0. Red goes to x and alpha
    // to w, each divided by 255, so w is 128 / 255, about 0.502.
    Probe::ConvertColor(0x80ff0000u, c);
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_FLOAT_EQ(c.y, 0.0f);
    EXPECT_FLOAT_EQ(c.z, 0.0f);
    EXPECT_FLOAT_EQ(c.w, 128.0f / 255.0f);

    Probe probe;
    Devices::ADrawContext noDevice(nullptr);
    EXPECT_EQ(probe.AcquireEffectInst(noDevice, nullptr), nullptr) << "no stroke: the device is not asked";
}

// One view-dependent fragment is enough to make a graph view dependent, also through a nested
// graph. A clone must carry the settings and own its fragments.
TEST(StyleGraphTest, ViewDependenceAndCopies)
{
    StyleGraph empty;
    EXPECT_FALSE(empty.IsViewDependent());
    Objects::AutoPtr<StyleGraph> still(new StyleGraph());
    Objects::AutoPtr<CountingFragment> f(new CountingFragment(u"Still"));
    still->AddGraph(f->CacheOut(), false);
    EXPECT_FALSE(still->IsViewDependent());

    Chain chain;
    // Only the middle fragment of the chain is view dependent, so looking at the result fragment
    // alone would give the wrong answer.
    EXPECT_TRUE(chain.graph->IsViewDependent());
    chain.graph->ResultSpace(StyleGraph::eResultScreenSpace);
    chain.graph->BoundsModifier(2.5);
    Objects::AutoPtr<StyleGraph> copy(static_cast<StyleGraph*>(chain.graph->Clone()));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->IsViewDependent());
    EXPECT_EQ(copy->ResultSpace(), StyleGraph::eResultScreenSpace);
    EXPECT_EQ(copy->BoundsModifier(), 2.5);
    EXPECT_NE(copy->Fragment(0), chain.graph->Fragment(0));
    // The clone's result must point at its own third fragment and not back into the source graph.
    EXPECT_EQ(copy->ResultFragment(), copy->Fragment(2));

    Objects::AutoPtr<StyleGraph> outer(new StyleGraph());
    outer->AddFragment(copy.Get());
    EXPECT_TRUE(outer->IsViewDependent()) << "a nested view-dependent graph";
    StyleGraph holes;
    // An empty slot makes initialization fail, and the question about view dependence must then
    // answer false without touching the null entry.
    holes.AddFragment(nullptr);
    EXPECT_FALSE(holes.Initialize());
    EXPECT_FALSE(holes.IsViewDependent());
}

// A view-dependent fragment that takes its time to say so, holding the graph
// in the middle of its initialization.
class SlowViewDependentFragment : public CountingFragment
{
public:
    SlowViewDependentFragment() : CountingFragment(u"Slow", true, 0, 0, true) {}
    bool IsViewDependent() override
    {
        // Set before the sleep, so the waiting thread knows that initialization has started and
        // has some 100 ms to ask its own question.
        asked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return CountingFragment::IsViewDependent();
    }
    std::atomic<bool> asked{false};
};

// Two threads ask an uninitialized graph the same question, the second while the first is still
// working it out. Both must get true, so the graph may count as initialized only after the answer
// is stored.
TEST(StyleGraphTest, AnotherThreadNeverSeesAHalfInitializedGraph)
{
    Objects::AutoPtr<StyleGraph> graph(new StyleGraph());
    Objects::AutoPtr<SlowViewDependentFragment> slow(new SlowViewDependentFragment());
    graph->AddGraph(slow->CacheOut(), false);
    std::atomic<bool> first{false};
    std::thread initializer([&] { first = graph->IsViewDependent(); });
    // Without this wait the main thread might ask first and do the initialization itself, and the
    // overlap would not be tested.
    while (!slow->asked)
        std::this_thread::yield();
    // The initializer is inside the fragment's answer now: a graph marked
    // ready at this point would answer "not view dependent".
    EXPECT_TRUE(graph->IsViewDependent());
    // The thread writes to first by reference, so it has to end before that value is read and
    // before the locals go away.
    initializer.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(graph->IsInitialized());
}
} // namespace
} // namespace Vyx::Graphics
