/*
 * Tests the shadow-scheme, shadow-map and viewport fragments by setting their inputs by name,
 * calling Run directly and reading the outputs. The helpers build graphic schemes with a given
 * number of lights, lists with a given number of shadowers, and a frame pressure with fixed rates,
 * so each outcome follows from a few numbers. The graphic scheme travels from an input to output 0
 * of the shadow fragments, and its lights show which shadowers were assigned. Only the viewport
 * pass-through test needs the ScriptTest fixture, because it uses a render target of the device.
 */
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/schemes/LightInstance.h"
#include "platform/devices/schemes/Shadower.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/factory/ClassFactory.h"
#include "script/lists/ListOfShadower.h"
#include "script/system/pressure/FramePressure.h"
#include "script/system/shadows/ShadowMapRendererFragment.h"
#include "script/system/shadows/ShadowSchemeFragment.h"
#include "script/system/viewport/ViewportFragment.h"
#include "tests/script/ScriptTestSupport.h"

namespace ScriptTests
{
namespace
{
using Devices::AShadower;
using Devices::GraphicScheme;
using Devices::LightInstance;

// The lights start without a shadower. Each local pointer lets go of its light at the end of a
// pass, so the scheme is what keeps the lights alive.
Objects::AutoPtr<GraphicScheme> SchemeWithLights(int count)
{
    Objects::AutoPtr<GraphicScheme> scheme = new GraphicScheme();
    for (int i = 0; i < count; ++i)
    {
        Objects::AutoPtr<LightInstance> light = new LightInstance();
        scheme->AddLight(light.Get());
    }
    return scheme;
}

// Every entry is a separate object, so comparing pointers identifies both the list and the
// position a light's shadower came from.
Objects::AutoPtr<ListOfShadower> Shadowers(int count)
{
    Objects::AutoPtr<ListOfShadower> list = new ListOfShadower();
    for (int i = 0; i < count; ++i)
    {
        Objects::AutoPtr<AShadower> s = new AShadower();
        list->Add(s.Get());
    }
    return list;
}

// The delta is set for interactive mode whatever mode is passed in. With 60 and 0.25 the upper
// bound in that mode is 60 * 1.25 = 75.
Objects::AutoPtr<FramePressure> Pressure(EAdaptiveRenderMode mode, double average)
{
    Objects::AutoPtr<FramePressure> p = new FramePressure();
    p->RenderMode(mode);
    p->DesiredFrameRate(60.0);
    p->AverageFrameRate(average);
    p->FrameRateDelta(eAdaptiveInteractive, 0.25f);
    return p;
}

// The object is passed as a plain ARefCounted, so an object of the wrong kind can be set as well;
// the fragment has to detect that when it runs.
void SetInput(Devices::AFragment& f, const wchar* name, Objects::ARefCounted* object)
{
    f.Input(Objects::Intern(name))->AsCountedObject(object);
}

class CountingProc : public Devices::AProcFragment
{
public:
    // The copy constructor carries the counter and the recorded pointers over, so a clone
    // continues from the original's values instead of from zero.
    Objects::IClone* Clone() override { return new CountingProc(*this); }
    bool Run(void* context) override
    {
        ++runs;
        lastContext = context;
        parentWhileRunning = Parent();
        return true;
    }
    int runs = 0;
    void* lastContext = nullptr;
    Devices::FragmentGraph* parentWhileRunning = nullptr;
};
} // namespace

// The list chosen by render mode and frame rate: D = 60, d = 0.25.
TEST(ShadowSchemeFragmentTest, ChoosesItsListByRenderModeAndFrameRate)
{
    struct Case
    {
        EAdaptiveRenderMode mode;
        double average;
        int expected; // 0 low, 1 medium, 2 high
    };
    // In interactive mode 74.9 still gives the medium list and exactly 75.0 gives the high one, so
    // the upper bound belongs to high. A negative average counts as low. Progressive mode gives
    // medium at both 5 and 500, and mode none gives high even at 5, so neither depends on the
    // rate.
    const Case cases[] = {
        {eAdaptiveInteractive, 40.0, 0},  {eAdaptiveInteractive, 60.0, 1}, {eAdaptiveInteractive, 74.9, 1},
        {eAdaptiveInteractive, 75.0, 2},  {eAdaptiveInteractive, -5.0, 0}, {eAdaptiveProgressive, 5.0, 1},
        {eAdaptiveProgressive, 500.0, 1}, {eAdaptiveNone, 5.0, 2},
    };
    for (const Case& c : cases)
    {
        Objects::AutoPtr<ShadowSchemeFragment> f = new ShadowSchemeFragment();
        // The lengths 1, 2 and 3 are all below the four lights, so every case leaves at least one
        // light without a shadower.
        Objects::AutoPtr<ListOfShadower> lists[3] = {Shadowers(1), Shadowers(2), Shadowers(3)};
        Objects::AutoPtr<GraphicScheme> scheme = SchemeWithLights(4);
        Objects::AutoPtr<FramePressure> pressure = Pressure(c.mode, c.average);
        SetInput(*f, u"framePressure", pressure.Get());
        f->Input(Objects::Intern(u"activeGraphicScheme"))->AsLighting(scheme.Get());
        SetInput(*f, u"lowShadowerList", lists[0].Get());
        SetInput(*f, u"mediumShadowerList", lists[1].Get());
        SetInput(*f, u"highShadowerList", lists[2].Get());

        EXPECT_TRUE(f->Run(nullptr));
        ListOfShadower* chosen = lists[c.expected].Get();
        EXPECT_EQ(f->Output(1)->AsCountedObject(), chosen) << c.average;
        EXPECT_EQ(f->Output(0)->AsLighting(), scheme.Get());
        // Shadowers are handed out by position and are not reused when the list runs out. With the
        // medium list, lights 0 and 1 get entries 0 and 1, and lights 2 and 3 have none.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(scheme->Light(i)->Shadower(), i < chosen->Count() ? chosen->GetAt(i).Get() : nullptr)
                << "light " << i << " at " << c.average;
    }
}

// An incomplete set of inputs is not a failure: the run returns true and hands the scheme on, but
// chooses no list and leaves the lights as they were.
TEST(ShadowSchemeFragmentTest, PassesTheSchemeThroughWhenAPieceIsMissing)
{
    enum EMissing
    {
        eNoPressure,
        eNoMediumList,
        eListOfAnotherKind,
        ePressureOfAnotherKind,
    };
    for (EMissing missing : {eNoPressure, eNoMediumList, eListOfAnotherKind, ePressureOfAnotherKind})
    {
        Objects::AutoPtr<ShadowSchemeFragment> f = new ShadowSchemeFragment();
        Objects::AutoPtr<ListOfShadower> list = Shadowers(2);
        Objects::AutoPtr<GraphicScheme> scheme = SchemeWithLights(2);
        Objects::AutoPtr<AShadower> before = new AShadower();
        // This shadower is in no list, so the final check notices both a light that was cleared
        // and a light that was given a list entry.
        scheme->Light(0)->Shadower(before.Get());
        // Mode none would choose the high list, which is valid in every case here. The two
        // medium-list cases therefore show that one bad list stops the assignment even when it is
        // not the list that would be chosen.
        Objects::AutoPtr<FramePressure> pressure = Pressure(eAdaptiveNone, 60.0);
        // The cast makes ARefCounted* the type of the whole conditional, since the list and
        // pressure pointers have no other common type to meet in.
        SetInput(*f, u"framePressure",
                 missing == eNoPressure              ? nullptr
                 : missing == ePressureOfAnotherKind ? static_cast<Objects::ARefCounted*>(list.Get())
                                                     : pressure.Get());
        f->Input(Objects::Intern(u"activeGraphicScheme"))->AsLighting(scheme.Get());
        SetInput(*f, u"lowShadowerList", list.Get());
        SetInput(*f, u"mediumShadowerList",
                 missing == eNoMediumList        ? nullptr
                 : missing == eListOfAnotherKind ? static_cast<Objects::ARefCounted*>(pressure.Get())
                                                 : list.Get());
        SetInput(*f, u"highShadowerList", list.Get());

        EXPECT_TRUE(f->Run(nullptr)) << missing;
        EXPECT_EQ(f->Output(0)->AsLighting(), scheme.Get()) << missing;
        EXPECT_EQ(f->Output(1)->AsCountedObject(), nullptr) << missing;
        EXPECT_EQ(scheme->Light(0)->Shadower(), before.Get()) << "the lights keep their shadowers";
    }
}

TEST(ShadowMapRendererFragmentTest, InterpretsTheGraphOfEachShadowerInsideItsOwnGraph)
{
    Objects::AutoPtr<Devices::FragmentGraph> outer = new Devices::FragmentGraph();
    Objects::AutoPtr<ShadowMapRendererFragment> f = new ShadowMapRendererFragment();
    outer->AddFragment(f.Get());

    Objects::AutoPtr<Devices::FragmentGraph> shadowGraph = new Devices::FragmentGraph();
    Objects::AutoPtr<CountingProc> proc = new CountingProc();
    shadowGraph->AddFragment(proc.Get());
    Objects::AutoPtr<AShadower> shadower = new AShadower();
    // The renderer reaches the graph through the light: light, then its shadower, then the
    // attachment stored under this key. A shadower without that attachment has nothing to render
    // with.
    shadower->AddRefCountedAttachment(ShadowMapRendererFragment::ShadowMapRendererKey(), shadowGraph.Get());

    Objects::AutoPtr<GraphicScheme> scheme = SchemeWithLights(3);
    scheme->Light(1)->Shadower(shadower.Get()); // lights 0 and 2 have none and are skipped
    f->Input(Objects::Intern(u"activeGraphicScheme"))->AsLighting(scheme.Get());
    int context = 0;
    // Only the address of the context matters; it must arrive unchanged at the fragment inside the
    // shadow graph.
    EXPECT_TRUE(f->Run(&context));
    EXPECT_EQ(proc->runs, 1);
    EXPECT_EQ(proc->lastContext, &context);
    EXPECT_EQ(shadowGraph->Parent(), nullptr) << "the graph's parent is reset after the run";
    EXPECT_EQ(f->Output(0)->AsLighting(), scheme.Get());

    // A shadower without a shadow-map graph fails the run at once.
    Objects::AutoPtr<AShadower> bare = new AShadower();
    Objects::AutoPtr<ShadowMapRendererFragment> g = new ShadowMapRendererFragment();
    Objects::AutoPtr<GraphicScheme> other = SchemeWithLights(2);
    // The bare shadower has to sit on the earlier light. The count staying at 1 then shows that
    // the run stopped there, and did not merely skip the light and go on to light 1. The null
    // output shows that a failed run hands no scheme on.
    other->Light(0)->Shadower(bare.Get());
    other->Light(1)->Shadower(shadower.Get());
    g->Input(Objects::Intern(u"activeGraphicScheme"))->AsLighting(other.Get());
    EXPECT_FALSE(g->Run(&context));
    EXPECT_EQ(proc->runs, 1) << "later lights are not rendered";
    EXPECT_EQ(g->Output(0)->AsLighting(), nullptr);

    Objects::AutoPtr<ShadowMapRendererFragment> none = new ShadowMapRendererFragment();
    EXPECT_FALSE(none->Run(&context)) << "no graphic scheme";
    // A missing scheme is an error, but a scheme with zero lights is valid and is passed through.
    // Using the same fragment again also shows that an earlier failure does not block a later run.
    Objects::AutoPtr<GraphicScheme> dark = SchemeWithLights(0);
    none->Input(Objects::Intern(u"activeGraphicScheme"))->AsLighting(dark.Get());
    EXPECT_TRUE(none->Run(&context));
    EXPECT_EQ(none->Output(0)->AsLighting(), dark.Get());
}

using ViewportFragmentTest = ScriptTest;

TEST_F(ViewportFragmentTest, PassesTheEffectTargetOnAndSignalsTheAdjustorsFlag)
{
    Devices::ATarget* target = device->RenderTarget(0);
    ASSERT_NE(target, nullptr);
    for (bool done : {false, true})
    {
        // A new fragment for each value keeps the set and dirty marks of one pass from satisfying
        // the checks of the next.
        Objects::AutoPtr<ViewportFragment> f = new ViewportFragment();
        f->Input(Objects::Intern(u"effect"))->AsTarget(target);
        f->Input(Objects::Intern(u"lodAdjustorDone"))->AsBool(done);
        EXPECT_TRUE(f->Run(nullptr));
        EXPECT_EQ(f->Output(Objects::Intern(u"effectOutput"))->AsTarget(), target);
        Devices::AParameter* completed = f->Output(Objects::Intern(u"completed"));
        EXPECT_EQ(completed->AsBool(), done);
        // The output must be marked as set and dirty for false as well, since the value alone
        // could not tell "ran, not done yet" from a default that was never written.
        EXPECT_TRUE(completed->IsSet());
        EXPECT_TRUE(completed->IsDirty());
    }
    Objects::AutoPtr<ViewportFragment> unset = new ViewportFragment();
    EXPECT_TRUE(unset->Run(nullptr));
    EXPECT_EQ(unset->Output(0)->AsTarget(), nullptr);
    EXPECT_FALSE(unset->Output(1)->AsBool());
}

// The class id and the fragment name are separate strings and may differ, as
// "Vyx.Gfx.ShadowSchemeFragment" and "ShadowScheme" do. The name matters elsewhere too: the render
// graph tests find the nodes of a graph by it.
TEST(ShadowViewportIdentityTest, ClassIdsAndFragmentNames)
{
    Objects::AutoPtr<ShadowSchemeFragment> a = new ShadowSchemeFragment();
    Objects::AutoPtr<ShadowMapRendererFragment> b = new ShadowMapRendererFragment();
    Objects::AutoPtr<ViewportFragment> c = new ViewportFragment();
    EXPECT_EQ(Utf8(a->ClassName()), "Vyx.Gfx.ShadowSchemeFragment");
    EXPECT_EQ(Utf8(b->ClassName()), "ShadowMapRendererFragment");
    EXPECT_EQ(Utf8(c->ClassName()), "Vyx.Gfx.ViewportFragment");
    EXPECT_EQ(Utf8(a->Name()), "ShadowScheme");
    EXPECT_EQ(Utf8(b->Name()), "ShadowMapRendererFragment");
    EXPECT_EQ(Utf8(c->Name()), "ViewportFragment");
    Objects::AutoPtr<ViewportFragment> copy = static_cast<ViewportFragment*>(c->Clone());
    // A clone must end up with the full set of parameters exactly once; the counts expose a copy
    // that loses them or adds them twice.
    EXPECT_EQ(copy->InputCount(), 5);
    EXPECT_EQ(copy->OutputCount(), 2);
}
} // namespace ScriptTests
