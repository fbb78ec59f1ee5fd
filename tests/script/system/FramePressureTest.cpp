/*
 * Checks the chain that adapts rendering detail to the frame rate. A monitor averages frame times;
 * the pressure fragment publishes one FramePressure object with the rates, the mode and the
 * tolerances; the adjustor, the selector and the two scheme fragments read that object and change
 * pixel scales, the global strategy, the lighting scheme or graph switches. The object is shared,
 * so a consumer's change, such as SkipEffect, is seen by the others and survives the producer's
 * next run. Most fragments are run alone with hand-set inputs first, and the last test connects
 * producer, adjustor and selector in a graph.
 */
#include "script/system/pressure/FramePressure.h"
#include "pipeline/culling/PixelBasedLODStrategy.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/factory/ClassFactory.h"
#include "script/plugins/ScriptPipeRenderer.h"
#include "script/system/pressure/FrameRateMonitor.h"
#include "script/system/pressure/FrameRatePressureFragment.h"
#include "script/system/pressure/LODAdjustorFragment.h"
#include "script/system/pressure/LODSelectorFragment.h"
#include "script/system/pressure/LightingSchemeFragment.h"
#include "script/system/pressure/SceneEffectSchemeFragment.h"
#include "tests/script/ScriptRenderTestSupport.h"

namespace ScriptTests
{
namespace
{
// Gives null both for an empty output and for an object that does not offer the FramePressure
// interface. The pointer is borrowed from the output and takes no reference.
FramePressure* PressureOf(Devices::AFragment& f)
{
    Objects::ARefCounted* o = f.Output(0)->AsCountedObject();
    return o ? static_cast<FramePressure*>(o->GetInterface(FramePressure::InterfaceID())) : nullptr;
}

Objects::AutoPtr<PixelBasedLODStrategy> Strategy(float scale)
{
    Objects::AutoPtr<PixelBasedLODStrategy> s = new PixelBasedLODStrategy();
    s->PixelScale(scale);
    return s;
}
} // namespace

TEST(FrameRateMonitorTest, AveragesItsWindow)
{
    Objects::AutoPtr<FrameRateMonitor> m = new FrameRateMonitor();
    EXPECT_EQ(m->AverageFrameRate(), 0.0) << "no frame time yet: 0, not 0/0";
    for (int i = 0; i < 20; ++i)
        m->AddFrameTime(50.0);
    // Twenty frames of 50 ms make 1000 ms, so the mean is 1000 x 20 / 1000 = 20 frames per second.
    EXPECT_DOUBLE_EQ(m->AverageFrameRate(), 20.0);
    EXPECT_TRUE(m->AddFrameTime(25.0)); // the 21st goes to position 0
    // The window is a ring of 20 entries: the new time replaces the oldest one, which leaves 19 x
    // 50 + 25 = 975 ms. The rate comes from the summed times, not from a mean of single rates.
    EXPECT_DOUBLE_EQ(m->AverageFrameRate(), 1000.0 * 20 / 975.0);
    EXPECT_EQ(m->HeldCount(), 20);

    // A shorter window keeps the first entries; a window below 1 frame is 1.
    m->AverageCount(4);
    EXPECT_EQ(m->HeldCount(), 4);
    // The four entries kept are the ones at the front of the ring, 25, 50, 50 and 50, which sum to
    // 175 ms. They are not simply the latest four frames.
    EXPECT_DOUBLE_EQ(m->AverageFrameRate(), 1000.0 * 4 / (25.0 + 150.0));
    m->AverageCount(0);
    EXPECT_EQ(m->AverageCount(), 1);
    EXPECT_DOUBLE_EQ(m->AverageFrameRate(), 1000.0 / 25.0);

    Objects::AutoPtr<FrameRateMonitor> copy = new FrameRateMonitor(*m);
    EXPECT_DOUBLE_EQ(copy->AverageFrameRate(), m->AverageFrameRate());
    // FrameCount goes on counting past the window: 20 frames and one more, although one entry is
    // held now. The copy takes over this counter too.
    EXPECT_EQ(copy->FrameCount(), 21);
}

TEST(FramePressureTest, ModesAndCopies)
{
    FramePressure fp;
    fp.IsInteractive(false);
    // The mode is derived from two flags. Clearing the interactive one falls back to progressive,
    // and clearing the progressive one as well leaves none.
    EXPECT_EQ(fp.RenderMode(), eAdaptiveProgressive) << "not interactive is progressive, not 0";
    fp.IsProgressive(false);
    EXPECT_EQ(fp.RenderMode(), eAdaptiveNone);
    fp.FrameRateDelta(eAdaptiveInteractive, 0.25f);
    // The mode indexes the stored deltas, so a value outside the enumeration must neither write
    // nor read past them. The write is dropped and the read below gives 0.
    fp.FrameRateDelta(EAdaptiveRenderMode(7), 9.0f); // out of range: ignored
    EXPECT_EQ(fp.FrameRateDelta(EAdaptiveRenderMode(7)), 0.0f);
    fp.SkipEffect(true);
    FramePressure copy(fp);
    EXPECT_EQ(copy.FrameRateDelta(eAdaptiveInteractive), 0.25f);
    EXPECT_TRUE(copy.SkipEffect());
    EXPECT_EQ(copy.RenderMode(), eAdaptiveNone);
}

TEST(FrameRatePressureFragmentTest, PublishesOneObjectThatEveryRunReuses)
{
    Objects::AutoPtr<FrameRatePressureFragment> f = new FrameRatePressureFragment();
    // Comparing with the whole mask demands that all its bits are on; a plain non-zero test would
    // accept one of them. It is checked before the first Run, so the flags come from construction.
    EXPECT_EQ(f->Input(0)->Flags() & AParameter::kFlagSetAndChanged, AParameter::kFlagSetAndChanged);
    ASSERT_TRUE(f->Run(nullptr));
    FramePressure* first = PressureOf(*f);
    ASSERT_NE(first, nullptr);
    // No input has been set yet, so the values down to the effect delta are the fragment's
    // defaults. Later tests build on the desired rate of 20.
    EXPECT_EQ(first->DesiredFrameRate(), 20.0);
    EXPECT_EQ(first->AverageFrameRate(), 0.0);
    EXPECT_EQ(first->RenderMode(), eAdaptiveProgressive);
    EXPECT_EQ(first->FrameRateDelta(eAdaptiveNone), 0.0f);
    EXPECT_EQ(first->FrameRateDelta(eAdaptiveProgressive), 2.0f);
    EXPECT_EQ(first->FrameRateDelta(eAdaptiveInteractive), 0.1f);
    EXPECT_EQ(first->ProgressiveEffectDelta(), 2.0f);

    first->SkipEffect(true); // a consumer's change between runs
    f->Input(Objects::Intern(u"isInteractive"))->AsBool(true);
    f->Input(Objects::Intern(u"averageFrameRate"))->AsFloat(12.5f);
    ASSERT_TRUE(f->Run(nullptr));
    // Consumers may hold on to the object, so a run has to update it in place. SkipEffect belongs
    // to the consumers, and the producer must not reset it when it writes the new rate and mode.
    EXPECT_EQ(PressureOf(*f), first);
    EXPECT_TRUE(first->SkipEffect());
    EXPECT_EQ(first->RenderMode(), eAdaptiveInteractive);
    // 12.5 has an exact binary form, so the way from float to double loses nothing and the values
    // can be compared for equality.
    EXPECT_EQ(first->AverageFrameRate(), 12.5);

    // An output holding an object of another kind gets a frame pressure.
    f->Output(0)->AsCountedObject(Strategy(1.0f).Get());
    ASSERT_TRUE(f->Run(nullptr));
    // The strategy put into the output lacks the interface, so the fragment cannot reuse it and
    // has to replace it by a new FramePressure.
    EXPECT_NE(PressureOf(*f), nullptr);
}

// The adjustor with strategies S, O, P and a frame pressure of its own.
class LODAdjustorTest : public ::testing::Test
{
protected:
    // Creates a new adjustor and a new frame pressure and binds them, so a test can call it again
    // halfway to start with fresh counters. The strategies are not touched here and keep the
    // scales they have by then.
    void SetUp() override
    {
        f = new LODAdjustorFragment();
        fp = new FramePressure();
        fp->DesiredFrameRate(20.0);
        fp->FrameRateDelta(eAdaptiveProgressive, 2.0f);
        fp->ProgressiveEffectDelta(2.0f);
        Set(u"framePressure", fp.Get());
        Set(u"standardLODStrategy", S.Get());
        Set(u"optimizedLODStrategy", O.Get());
        Set(u"progressiveLODStrategy", P.Get());
    }
    void Set(const wchar* name, Objects::ARefCounted* o)
    {
        f->Input(Objects::Intern(name))->AsCountedObject(o);
    }
    bool Done() const { return f->Output(0)->AsBool(); }

    Objects::AutoPtr<LODAdjustorFragment> f;
    Objects::AutoPtr<FramePressure> fp;
    // The scales rise from S to P, 1, 2 and 3, so a value read back tells which strategy it came
    // from. S is the standard the other two are brought back to.
    Objects::AutoPtr<PixelBasedLODStrategy> S = Strategy(1.0f), O = Strategy(2.0f), P = Strategy(3.0f);
};

TEST_F(LODAdjustorTest, InteractiveStepsScaleTheOptimizedStrategy)
{
    fp->RenderMode(eAdaptiveInteractive);
    fp->SkipEffect(true);
    fp->AverageFrameRate(10.0);
    ASSERT_TRUE(f->Run(nullptr));
    // The rate is 10 against 20 desired, a shortfall of one half. The expected step is 0.1 x 0.5 =
    // 0.05 of the scale: 2.0 + 0.05 x 2.0 = 2.1. The progressive scale follows at 0.9 times that,
    // 1.89.
    EXPECT_FLOAT_EQ(O->PixelScale(), 2.1f);
    EXPECT_FLOAT_EQ(P->PixelScale(), 1.89f);
    EXPECT_EQ(f->HitCount(), 0);
    EXPECT_FALSE(Done());

    // A rate far below the desired one multiplies by 1.33 first.
    O->PixelScale(2.0f);
    fp->AverageFrameRate(4.0);
    f->Run(nullptr);
    const float s = 2.0f * 1.33f;
    // The shortfall is (20 - 4) / 20 = 0.8, which gives the 0.08. The step applies to the scale
    // already multiplied, so 2.0 becomes 2.66 and then 2.8728.
    EXPECT_FLOAT_EQ(O->PixelScale(), s + 0.08f * s);

    // Within the band (bounds included) counts a hit; after positiveHits the
    // optimized scale stays, while the progressive one still follows it.
    O->PixelScale(3.0f);
    fp->AverageFrameRate(22.0);
    f->Run(nullptr);
    f->Run(nullptr);
    // Two runs inside the band give two hits. The scale does not move in them, and the count is
    // what stops later adjustments.
    EXPECT_EQ(f->HitCount(), 2);
    EXPECT_FLOAT_EQ(O->PixelScale(), 3.0f);
    // A rate of 1 would call for a much coarser scale. That O stays at 5.0 shows the hits used up
    // the adjusting, while P is still set to 0.9 x 5.0 = 4.5.
    fp->AverageFrameRate(1.0);
    O->PixelScale(5.0f);
    f->Run(nullptr);
    EXPECT_FLOAT_EQ(O->PixelScale(), 5.0f);
    EXPECT_FLOAT_EQ(P->PixelScale(), 4.5f);

    // Above the band the scale shrinks, never below S, and effects come back.
    Objects::AutoPtr<LODAdjustorFragment> fresh = new LODAdjustorFragment(*f);
    EXPECT_EQ(fresh->HitCount(), 2) << "copies carry their counters";
    f = new LODAdjustorFragment();
    // The hit counter has to be back at zero or the scale would not move any more. S, O and P are
    // still the same objects, so the next lines set O's scale by hand.
    SetUp();
    fp->RenderMode(eAdaptiveInteractive);
    fp->SkipEffect(true);
    // Just above the 1.0 of S, so one step at five times the desired rate would go below it. The
    // result has to stop at exactly 1.0, and reaching it is what clears SkipEffect.
    O->PixelScale(1.01f);
    fp->AverageFrameRate(100.0);
    f->Run(nullptr);
    EXPECT_FLOAT_EQ(O->PixelScale(), 1.0f);
    EXPECT_FALSE(fp->SkipEffect());
}

TEST_F(LODAdjustorTest, InteractiveWithOAboveSSkipsEffectsFirst)
{
    fp->RenderMode(eAdaptiveInteractive);
    // O starts at 2.0 against 1.0 for S. The rate is far above the desired one, yet the output
    // must stay false because detail is still reduced.
    fp->AverageFrameRate(100.0);
    ASSERT_TRUE(f->Run(nullptr));
    EXPECT_FALSE(Done()) << "skipEffect was set before the step";
}

TEST_F(LODAdjustorTest, ProgressiveRefinesToTheStandardScale)
{
    fp->RenderMode(eAdaptiveProgressive);
    // One refinement takes three runs. The first sets P to 0.9 times O's 2.0, which is 1.8, with
    // effects skipped; the second brings P to the 1.0 of S and allows effects again; the third
    // changes no scale but reports completion.
    f->Run(nullptr);
    EXPECT_TRUE(fp->SkipEffect());
    EXPECT_EQ(f->RefineStep(), 1);
    EXPECT_FLOAT_EQ(P->PixelScale(), 1.8f);
    EXPECT_FALSE(Done());
    f->Run(nullptr);
    EXPECT_FALSE(fp->SkipEffect());
    EXPECT_EQ(f->RefineStep(), 2);
    EXPECT_FLOAT_EQ(P->PixelScale(), 1.0f);
    f->Run(nullptr);
    EXPECT_TRUE(Done());
    // The adjustor writes the mode back into the shared object, so other readers of it see that
    // refinement is over. The step returns to 0, ready for the next round.
    EXPECT_EQ(fp->RenderMode(), eAdaptiveNone);
    EXPECT_EQ(f->RefineStep(), 0);
}

TEST_F(LODAdjustorTest, MissingInputsChangeNothing)
{
    fp->RenderMode(eAdaptiveInteractive);
    fp->AverageFrameRate(10.0);
    // S is a counted object, so the input accepts it, but it does not offer the FramePressure
    // interface and must be treated like an absent one.
    Set(u"framePressure", S.Get()); // not a frame pressure
    EXPECT_TRUE(f->Run(nullptr));
    Set(u"framePressure", fp.Get());
    Set(u"progressiveLODStrategy", nullptr);
    EXPECT_TRUE(f->Run(nullptr));
    // With all inputs present this rate would have moved O to 2.1. The scale, the unset output and
    // SkipEffect together show that both runs left before changing anything.
    EXPECT_FLOAT_EQ(O->PixelScale(), 2.0f);
    EXPECT_FALSE(f->Output(0)->IsSet());
    EXPECT_FALSE(fp->SkipEffect());
}

using SystemFragmentTest = ScriptTest;

TEST_F(SystemFragmentTest, SelectorPublishesTheStrategyOfTheRenderMode)
{
    interpreter->InitializeAll();
    Objects::AutoPtr<LODSelectorFragment> f = new LODSelectorFragment();
    Objects::AutoPtr<FramePressure> fp = new FramePressure();
    auto S = Strategy(1.0f), O = Strategy(2.0f), P = Strategy(3.0f);
    f->Input(Objects::Intern(u"framePressure"))->AsCountedObject(fp.Get());
    f->Input(Objects::Intern(u"standardLODStrategy"))->AsCountedObject(S.Get());
    f->Input(Objects::Intern(u"optimizedLODStrategy"))->AsCountedObject(O.Get());
    f->Input(Objects::Intern(u"progressiveLODStrategy"))->AsCountedObject(P.Get());
    // The selector publishes in two places, its own output and this script global, from which a
    // script's Render takes the strategy. The pointer is kept to watch the global through all the
    // runs below.
    AParameter* global = interpreter->Globals()[Objects::Intern(u"::gLODStrategy")];
    ASSERT_NE(global, nullptr);
    const struct
    {
        EAdaptiveRenderMode mode;
        PixelBasedLODStrategy* expected;
    } cases[] = {{eAdaptiveNone, S.Get()}, {eAdaptiveProgressive, P.Get()}, {eAdaptiveInteractive, O.Get()}};
    for (const auto& c : cases)
    {
        fp->RenderMode(c.mode);
        ASSERT_TRUE(f->Run(interpreter));
        EXPECT_EQ(f->Output(0)->AsCountedObject(), c.expected) << c.mode;
        EXPECT_EQ(global->AsCountedObject(), c.expected) << c.mode;
    }

    // A script's Render hands the selected strategy to the LOD agent.
    TwoTriangles scene(*device);
    ScriptFragment* script = Script();
    script->AddStdTargetParameters();
    script->AddStdPipelineParameters();
    script->AddCommand(u"SetTarget", u"0", u"@final");
    script->AddCommand(u"Declare", u"cfg", u"string", u"LODAgent,DrawAgent");
    script->AddCommand(u"SetRenderer", u"ScriptPipeRenderer", u"cfg");
    script->AddCommand(u"Render", u"@world");
    Objects::AutoPtr<Devices::ATarget> final =
        device->Caches().Targets().AcquireTarget(64, 64, Objects::EFORMAT_R8G8B8A8_UNORM);
    // SetupRender supplies the world and the final target that the commands name as @world and
    // @final, so it has to come before RenderFragment.
    interpreter->SetupRender(script, nullptr, scene.world.Get(), final.Get());
    ASSERT_TRUE(interpreter->RenderFragment(script));
    auto* renderer = static_cast<ScriptPipeRenderer*>(interpreter->CurrentRenderer());
    ASSERT_NE(renderer, nullptr);
    AParameter* lod = renderer->GetParameter(Objects::Intern(u"LOD Strategy"));
    ASSERT_NE(lod, nullptr);
    // O was never passed to the script or the renderer directly, so finding it here proves the way
    // through the global.
    EXPECT_EQ(lod->AsCountedObject(), O.Get());
    script->Inputs()[U(u"world")]->AsWorld(nullptr); // the scene goes before the fragment

    // Without a frame pressure, or with a strategy missing, nothing changes;
    // a strategy that is not pixel-based publishes null when selected.
    f->Input(Objects::Intern(u"framePressure"))->AsCountedObject(nullptr);
    // Mode none would select S. Because the pressure input is empty, the global has to keep O,
    // which tells an untouched global from one written again.
    fp->RenderMode(eAdaptiveNone);
    EXPECT_TRUE(f->Run(interpreter));
    EXPECT_EQ(global->AsCountedObject(), O.Get());
    f->Input(Objects::Intern(u"framePressure"))->AsCountedObject(fp.Get());
    // The frame pressure stands in as an object that is no pixel-based strategy. The mode is still
    // none, so this input is the selected one and null replaces O.
    f->Input(Objects::Intern(u"standardLODStrategy"))->AsCountedObject(fp.Get());
    EXPECT_TRUE(f->Run(interpreter));
    EXPECT_EQ(global->AsCountedObject(), nullptr);
    EXPECT_TRUE(f->Run(nullptr)) << "no interpreter: the output alone";
}

TEST_F(SystemFragmentTest, LightingSchemeChoosesByModeAndRate)
{
    Objects::AutoPtr<LightingSchemeFragment> f = new LightingSchemeFragment();
    Objects::AutoPtr<FramePressure> fp = new FramePressure();
    // The three schemes are left at their defaults and differ just by address, which is why the
    // checks compare pointers.
    Objects::AutoPtr<Devices::GraphicScheme> low = new Devices::GraphicScheme();
    Objects::AutoPtr<Devices::GraphicScheme> medium = new Devices::GraphicScheme();
    Objects::AutoPtr<Devices::GraphicScheme> high = new Devices::GraphicScheme();
    f->Input(Objects::Intern(u"framePressure"))->AsCountedObject(fp.Get());
    f->Input(Objects::Intern(u"lowGraphicScheme"))->AsLighting(low.Get());
    f->Input(Objects::Intern(u"mediumGraphicScheme"))->AsLighting(medium.Get());
    f->Input(Objects::Intern(u"highGraphicScheme"))->AsLighting(high.Get());
    fp->DesiredFrameRate(20.0);
    // The delta is a fraction of the desired rate, 0.1 x 20 = 2. Low ends two deltas below the
    // desired rate, at 16: 15.99 is low and 16.0 already medium. At 20 the choice is high.
    fp->FrameRateDelta(eAdaptiveInteractive, 0.1f); // d = 2
    const struct
    {
        EAdaptiveRenderMode mode;
        double rate;
        Devices::GraphicScheme* expected;
    } cases[] = {
        {eAdaptiveInteractive, 15.0, low.Get()},    {eAdaptiveInteractive, 15.99, low.Get()},
        {eAdaptiveInteractive, 16.0, medium.Get()}, {eAdaptiveInteractive, 18.0, medium.Get()},
        {eAdaptiveInteractive, 19.0, medium.Get()}, {eAdaptiveInteractive, 20.0, high.Get()},
        {eAdaptiveInteractive, 60.0, high.Get()},   {eAdaptiveProgressive, 1.0, medium.Get()},
        {eAdaptiveProgressive, 90.0, medium.Get()}, {eAdaptiveNone, 1.0, high.Get()},
    };
    // The frame rate decides in interactive mode alone: progressive gives medium at 1 and at 90,
    // and none gives high even at 1.
    for (const auto& c : cases)
    {
        fp->RenderMode(c.mode);
        fp->AverageFrameRate(c.rate);
        ASSERT_TRUE(f->Run(interpreter));
        EXPECT_EQ(f->Output(0)->AsLighting(), c.expected) << c.mode << " at " << c.rate;
        EXPECT_EQ(context->GlobalGraphicScheme(), c.expected) << c.mode << " at " << c.rate;
    }

    // An unset input stands for the current global scheme, left in place.
    f->Input(Objects::Intern(u"highGraphicScheme"))->AsLighting(nullptr);
    context->GlobalGraphicScheme(medium.Get());
    fp->RenderMode(eAdaptiveNone);
    f->Run(interpreter);
    // Mode none asks for the high scheme, whose input is now empty. The current global one is
    // published instead, and the global must not be overwritten with null.
    EXPECT_EQ(f->Output(0)->AsLighting(), medium.Get());
    EXPECT_EQ(context->GlobalGraphicScheme(), medium.Get());

    // No frame pressure, or no interpreter: nothing changes.
    f->Output(0)->AsLighting(nullptr);
    f->Input(Objects::Intern(u"framePressure"))->AsCountedObject(nullptr);
    EXPECT_TRUE(f->Run(interpreter));
    EXPECT_EQ(f->Output(0)->AsLighting(), nullptr);
    EXPECT_TRUE(f->Run(nullptr));
}

TEST(SceneEffectSchemeTest, SetsTheGraphSwitches)
{
    Objects::AutoPtr<Devices::FragmentGraph> graph = new Devices::FragmentGraph();
    Objects::AutoPtr<SceneEffectSchemeFragment> f = new SceneEffectSchemeFragment();
    Objects::AutoPtr<FramePressure> fp = new FramePressure();
    f->Input(Objects::Intern(u"framePressure"))->AsCountedObject(fp.Get());
    fp->SkipEffect(true);
    // Outside a graph nothing is written.
    EXPECT_TRUE(f->Run(nullptr));
    // SkipEffect is on, yet the switch keeps its default of true, and the unset output confirms
    // that the fragment did no work.
    EXPECT_TRUE(f->Input(Objects::Intern(u"EnableSSAO"))->AsBool());
    EXPECT_FALSE(f->Output(0)->IsSet());

    // A graph with only "EnableReflection": the missing "EnableNPR" is left out.
    Objects::AutoPtr<AParameter> reflection =
        new AParameter(Objects::Intern(u"EnableReflection"), AParameter::eBool);
    reflection->AsBool(true);
    // The fragment looks for this switch among the inputs of the graph that holds it, so it is
    // added there and not to the fragment.
    graph->Inputs().Add(reflection.Get());
    graph->AddFragment(f.Get());
    EXPECT_TRUE(f->Run(nullptr));
    // The switches take the opposite of SkipEffect. One is the fragment's own input and the other
    // belongs to the graph, and both have to follow; the absent EnableNPR must not keep the output
    // from becoming true.
    EXPECT_FALSE(f->Input(Objects::Intern(u"EnableSSAO"))->AsBool());
    EXPECT_FALSE(reflection->AsBool());
    EXPECT_TRUE(f->Output(0)->AsBool());

    fp->SkipEffect(false);
    EXPECT_TRUE(graph->Interpret(nullptr));
    EXPECT_TRUE(f->Input(Objects::Intern(u"EnableSSAO"))->AsBool());
    EXPECT_TRUE(reflection->AsBool());

    // Without a frame pressure nothing changes.
    f->Input(Objects::Intern(u"framePressure"))->AsCountedObject(nullptr);
    // SkipEffect is false here, so a run that still acted would set the switch to true. Staying
    // false shows that nothing was written.
    reflection->AsBool(false);
    EXPECT_TRUE(f->Run(nullptr));
    EXPECT_FALSE(reflection->AsBool());
}

TEST_F(SystemFragmentTest, PressureFlowsThroughAGraph)
{
    // Producer, adjustor and selector connected as the viewport graph does.
    Objects::AutoPtr<Devices::FragmentGraph> graph = new Devices::FragmentGraph();
    // Creates a fragment by its registered name. A null from the factory, or an object of another
    // kind, ends as a null pointer through the dynamic_cast, and the ASSERT below catches it.
    auto make = [](const wchar* name)
    {
        return Objects::AutoPtr<Devices::AFragment>(
            dynamic_cast<Devices::AFragment*>(Objects::ObjModel::Factory()->Create(Objects::Intern(name))));
    };
    auto producer = make(u"FrameRatePressure");
    auto adjustor = make(u"LODAdjustor");
    auto selector = make(u"LODSelector");
    ASSERT_TRUE(producer && adjustor && selector) << "registered at start-up";
    // One output feeds two inputs, so adjustor and selector read the same FramePressure object.
    for (Devices::AFragment* consumer : {adjustor.Get(), selector.Get()})
        Devices::FragmentGraph::Connect(
            dynamic_cast<Devices::OutParameter*>(producer->Output(0)),
            dynamic_cast<Devices::InParameter*>(consumer->Input(Objects::Intern(u"framePressure"))));
    auto S = Strategy(1.0f), O = Strategy(2.0f), P = Strategy(3.0f);
    // Both consumers get the same strategy objects. The scale the adjustor writes into O is
    // therefore in the strategy that the selector publishes.
    for (Devices::AFragment* f : {adjustor.Get(), selector.Get()})
    {
        f->Input(Objects::Intern(u"standardLODStrategy"))->AsCountedObject(S.Get());
        f->Input(Objects::Intern(u"optimizedLODStrategy"))->AsCountedObject(O.Get());
        f->Input(Objects::Intern(u"progressiveLODStrategy"))->AsCountedObject(P.Get());
    }
    graph->AddFragment(producer.Get());
    graph->AddFragment(adjustor.Get());
    graph->AddFragment(selector.Get());
    producer->Input(Objects::Intern(u"isInteractive"))->AsBool(true);
    producer->Input(Objects::Intern(u"averageFrameRate"))->AsFloat(10.0f);
    interpreter->InitializeAll();
    ASSERT_TRUE(graph->Interpret(interpreter));
    // The rate of 10 against the default 20 gives the same single step as in the adjustor's own
    // test, 2.0 to 2.1. It can come out only if the producer's values reached the adjustor through
    // the connection.
    EXPECT_FLOAT_EQ(O->PixelScale(), 2.1f);
    EXPECT_EQ(selector->Output(0)->AsCountedObject(), O.Get());
}
} // namespace ScriptTests
