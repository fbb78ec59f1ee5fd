/*
 * Runs the backing-store and evaluate fragments against a small source that counts its runs, then
 * checks what the class factory can create during and after the toolkit's lifetime. The fragment
 * tests connect output 0 of a SourceFragment to a named input, run the fragment under test, and
 * read the run counter and output 0 to tell whether the source was evaluated. Counters add up
 * through a test, so later expected counts include earlier runs. The last test changes the shared
 * factory, so it removes the entry it added itself.
 */
#include "foundation/RetainedVisualEffects.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/factory/ClassFactory.h"
#include "script/system/regions/BackingStoreFragment.h"
#include "script/system/regions/EvaluateFragment.h"
#include "tests/script/ScriptTestSupport.h"

namespace ScriptTests
{
namespace
{
// A fragment whose output "target" is the target it was given; counts its runs.
class SourceFragment : public Devices::AProcFragment
{
public:
    SourceFragment()
    {
        Objects::AutoPtr<Devices::OutParameter> out =
            new Devices::OutParameter(this, U(u"target"), AParameter::eTarget);
        Outputs().Add(out.Get());
    }
    VYX_CLONE_COPY(SourceFragment)
    bool Run(void* context) override
    {
        ++runs;
        lastContext = context;
        // The target is published afresh on each run, so a test can swap it between runs. With a
        // null target the run still returns true, which lets the tests tell a source that yields
        // nothing from a source that fails.
        Output(0)->AsTarget(target.Get());
        return true;
    }
    int runs = 0;
    void* lastContext = nullptr;
    Objects::AutoPtr<Devices::ATarget> target;
};

// Takes output 0 of the source and looks the input up by name, so the source must already have its
// output when this is called; SourceFragment adds it in its constructor.
void Connect(Devices::AFragment& from, Devices::AFragment& to, const wchar* input)
{
    Devices::FragmentGraph::Connect(dynamic_cast<Devices::OutParameter*>(from.Output(0)),
                                    dynamic_cast<Devices::InParameter*>(to.Input(U(input))));
}
} // namespace

using RegionFragmentTest = ScriptTest;

// IsValid acts as the cache flag: a successful evaluation sets it, and while it is set the store
// keeps its target without running the source. A failed evaluation leaves it clear.
TEST_F(RegionFragmentTest, BackingStoreEvaluatesItsSourceOnceWhileValid)
{
    Objects::AutoPtr<BackingStoreFragment> store = new BackingStoreFragment();
    Objects::AutoPtr<SourceFragment> source = new SourceFragment();
    source->target = device->Caches().Targets().AcquireTarget(8, 8, Objects::EFORMAT_R8G8B8A8_UNORM);
    Connect(*source, *store, u"Source");
    EXPECT_TRUE(dynamic_cast<Devices::InParameter*>(store->Input(U(u"Source")))->EvaluatedByOwner());
    Objects::AutoPtr<Devices::FragmentGraph> graph = new Devices::FragmentGraph();
    graph->AddFragment(store.Get()); // the source is reached only through the store

    for (int run = 0; run < 3; ++run)
        ASSERT_TRUE(graph->Interpret(interpreter));
    // The first of the three graph passes runs the source and sets the flag; the other two find it
    // set. The total is therefore 1, not 3.
    EXPECT_EQ(source->runs, 1);
    EXPECT_EQ(source->lastContext, interpreter);
    EXPECT_EQ(store->Output(0)->AsTarget(), source->target.Get());
    EXPECT_TRUE(store->Input(U(u"IsValid"))->AsBool());

    // Clearing the flag forces one evaluation on the next run.
    store->Input(U(u"IsValid"))->AsBool(false);
    ASSERT_TRUE(store->Run(interpreter));
    ASSERT_TRUE(store->Run(interpreter));
    // One run from the graph passes plus one here: the first call evaluates and sets the flag
    // again, so the second call leaves the source alone.
    EXPECT_EQ(source->runs, 2);

    // A source that yields nothing: false, the flag stays clear, nothing is
    // handed out, and the next run tries again.
    source->target = nullptr;
    store->Input(U(u"IsValid"))->AsBool(false);
    EXPECT_FALSE(store->Run(interpreter));
    EXPECT_FALSE(store->Input(U(u"IsValid"))->AsBool());
    EXPECT_EQ(store->Output(0)->AsTarget(), nullptr);
    EXPECT_FALSE(store->Run(interpreter));
    // Both failed calls reached the source because the flag stayed clear between them, which takes
    // the count from 2 to 4.
    EXPECT_EQ(source->runs, 4);

    // No connection at all.
    Objects::AutoPtr<BackingStoreFragment> lone = new BackingStoreFragment();
    EXPECT_FALSE(lone->Run(interpreter));
}

TEST_F(RegionFragmentTest, EvaluateRunsOnlyTheChosenInput)
{
    Reports reports;
    Objects::AutoPtr<EvaluateFragment> f = new EvaluateFragment();
    EXPECT_EQ(f->FeatureLevel(), 20);
    Objects::AutoPtr<SourceFragment> first = new SourceFragment();
    Objects::AutoPtr<SourceFragment> third = new SourceFragment();
    first->target = device->Caches().Targets().AcquireTarget(8, 8, Objects::EFORMAT_R8G8B8A8_UNORM);
    third->target = device->Caches().Targets().AcquireTarget(4, 4, Objects::EFORMAT_R8G8B8A8_UNORM);
    Connect(*first, *f, u"evaluate1");
    // evaluate2 stays unconnected; the index 2 case further down depends on that.
    Connect(*third, *f, u"evaluate3");

    ASSERT_TRUE(f->Run(interpreter)) << "the default index 1 passes evaluate1 through";
    EXPECT_EQ(f->Output(0)->AsTarget(), first->target.Get());
    f->Input(U(u"evaluateIndex"))->AsInt(3);
    ASSERT_TRUE(f->Run(interpreter));
    EXPECT_EQ(f->Output(0)->AsTarget(), third->target.Get());
    // Two evaluations have taken place, with index 1 and then index 3. A count of 1 on each source
    // shows that the input not chosen was left alone both times.
    EXPECT_EQ(first->runs, 1);
    EXPECT_EQ(third->runs, 1);
    EXPECT_TRUE(reports.messages.empty());

    // These indexes fail silently, while index 2 below, which is in range but has no source, fails
    // with a message.
    for (int index : {0, 9, -1})
    {
        f->Input(U(u"evaluateIndex"))->AsInt(index);
        EXPECT_FALSE(f->Run(interpreter)) << index;
    }
    EXPECT_TRUE(reports.messages.empty()) << "an index out of range warns of nothing";

    f->Input(U(u"evaluateIndex"))->AsInt(2);
    EXPECT_FALSE(f->Run(interpreter));
    EXPECT_TRUE(reports.Has("Evaluation failed!"));

    // Here the source is connected and its run succeeds, but it delivers no target. That gets a
    // message of its own, different from the one for an unconnected input.
    third->target = nullptr;
    f->Input(U(u"evaluateIndex"))->AsInt(3);
    EXPECT_FALSE(f->Run(interpreter));
    EXPECT_TRUE(reports.Has("The specified evaluate target is NULL, please check fragment connections."));
}

TEST(RetainedVisualEffectsTest, StartUpRegistersAndShutDownRemoves)
{
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    // A name the host registered first is refused, and so never removed.
    Objects::AutoPtr<BackingStoreFragment> hostOwn = new BackingStoreFragment();
    ASSERT_TRUE(factory->AddObject(U(u"VE_BackingStore"), hostOwn.Get()));
    ASSERT_TRUE(GFXToolkit::Initialize());
    const wchar* names[] = {u"FrameRatePressure", u"LODSelector",    u"LODAdjustor",
                            u"SceneEffectScheme", u"LightingScheme", u"VE_EvaluateFragment"};
    for (const wchar* name : names)
    {
        Objects::IClone* made = factory->Create(U(name));
        auto* fragment = dynamic_cast<Devices::AFragment*>(made);
        ASSERT_NE(fragment, nullptr) << Utf8(name);
        EXPECT_EQ(fragment->Name(), U(name));
        fragment->Delete();
    }
    ASSERT_TRUE(GFXToolkit::Shutdown());
    // The count covers what the toolkit registered itself, so it drops to 0 although the host's
    // VE_BackingStore is still in the factory.
    EXPECT_EQ(RetainedVisualEffectCount(), 0);
    for (const wchar* name : names)
        EXPECT_EQ(factory->Create(U(name)), nullptr) << Utf8(name);
    Objects::IClone* kept = factory->Create(U(u"VE_BackingStore"));
    EXPECT_NE(kept, nullptr) << "the host's own prototype stays";
    if (auto* f = dynamic_cast<Devices::AFragment*>(kept))
        f->Delete();
    // The factory outlives this test. An entry left behind would break later tests that expect
    // VE_BackingStore to be gone after shutdown.
    factory->RemoveObject(U(u"VE_BackingStore"));

    // A null name gives the prototype back and remembers nothing.
    RegisterRetainedVisualEffect(nullptr, new BackingStoreFragment());
    EXPECT_EQ(RetainedVisualEffectCount(), 0);
}
} // namespace ScriptTests
