/*
 * Checks that rendering a frame through a fragment or a stage leaves the device as it was, passes
 * the callee's result on and resolves parameter names. MessyFragment and MessyStage change bound
 * targets and states on purpose and never put them back, so any restoring seen afterwards is the
 * renderer's work. The fixture takes a Snapshot before and after RenderFrame and compares the two,
 * and the device's log shows the order of the steps. Targets must be bound before the snapshot,
 * and the log cleared after that binding, or the set-up would be mistaken for part of the frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/GFXToolkit.h"
#include "pipeline/stages/base/IStage.h"
#include "platform/devices/SharedParameterSet.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/textures/Target.h"
#include "renderers/frames/FragmentRenderer.h"
#include "renderers/frames/StageRenderer.h"
#include "script/fragments/AScriptProcFragment.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace RendererTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::AutoPtr;

// A procedural fragment that binds a target of its own and changes the three
// states, then answers as told.
class MessyFragment : public AScriptProcFragment
{
public:
    explicit MessyFragment(bool result) : mResult(result)
    {
        FragmentType(17);
        Inputs().Add(new Devices::AParameter(Objects::Intern(u"final"), 32));
        // The same name is an input and an output, as two separate parameters, so a lookup shows
        // which list is searched first.
        Inputs().Add(new Devices::AParameter(Objects::Intern(u"shared"), 3));
        Outputs().Add(new Devices::AParameter(Objects::Intern(u"shared"), 3));
        Outputs().Add(new Devices::AParameter(Objects::Intern(u"result"), 3));
    }
    // Only the answer is carried over: a clone starts with no target and no runs.
    Objects::IClone* Clone() override { return new MessyFragment(mResult); }
    bool Run(void* context) override
    {
        // The caller must pass a ScriptInterpreter as the context; the cast does not check it, and
        // the device is reached through its draw context.
        auto* interpreter = static_cast<ScriptInterpreter*>(context);
        Devices::AVirtualDevice* device = interpreter->DrawContext()->VirtualDevice();
        Devices::ATarget* own[1] = {target.Get()};
        // One target and no depth buffer, unlike any binding the tests begin with, so a missing
        // restore shows in the targets or the depth.
        device->BindTargets(1, own, nullptr);
        Devices::ABlendState blend;
        // One field is changed in each of the three states, which is enough to make a state that
        // was not restored compare unequal.
        blend.alphaToCoverage = true;
        device->SetBlendState(blend);
        Devices::ARasterizerState raster;
        raster.fillMode = Devices::eFillWireframe;
        device->SetRasterizerState(raster);
        Devices::ADepthStencilState depth;
        depth.depthEnable = false;
        device->SetDepthStencilState(depth);
        ++runs;
        return mResult;
    }

    AutoPtr<Devices::ATarget> target;
    int runs = 0;

private:
    bool mResult;
};

// A stage that does what the fragment does.
class MessyStage : public IStage
{
public:
    MessyStage(Devices::AVirtualDevice* device, bool result) : mDevice(device), mResult(result)
    {
        // "both" stands in the arguments and in the properties, again to show which list wins.
        Arguments().Add(new Devices::AParameter(Objects::Intern(u"both"), 3));
        Properties().Add(new Devices::AParameter(Objects::Intern(u"both"), 3));
        Properties().Add(new Devices::AParameter(Objects::Intern(u"property"), 3));
    }
    int CurObjectCount() override { return 1; }
    bool Initialize(bool) override { return true; }
    bool RunInternal(double, void*, bool) override
    {
        // The same target fills two slots. The stage test begins with one bound target, so the
        // count has to be brought back as well as the pointer.
        Devices::ATarget* own[2] = {target.Get(), target.Get()};
        mDevice->BindTargets(2, own, nullptr);
        Devices::ABlendState blend;
        blend.independentBlend = true;
        mDevice->SetBlendState(blend);
        ++runs;
        return mResult;
    }
    AutoPtr<Devices::ATarget> target;
    int runs = 0;

private:
    // A plain pointer without a reference; the fixture's device outlives the stage.
    Devices::AVirtualDevice* mDevice;
    bool mResult;
};

class FrameRendererTest : public ::testing::Test
{
protected:
    // The toolkit is started once for the whole suite, before the first SetUp makes a device.
    static void SetUpTestSuite() { GFXToolkit::Initialize(); }
    static void TearDownTestSuite() { GFXToolkit::Shutdown(); }
    void SetUp() override
    {
        // Order matters: the context is built on the device, the interpreter on the context, and
        // the targets on the device.
        device = new Devices::RecordingDevice(u"RecordingDevice", false, 64, 64);
        context = new Devices::ADrawContext(device);
        interpreter = new ScriptInterpreter(context.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
        colour0 = new Devices::ATarget(device.Get(), 64, 64, Objects::EFORMAT_R8G8B8A8_UNORM);
        colour1 = new Devices::ATarget(device.Get(), 64, 64, Objects::EFORMAT_R8G8B8A8_UNORM);
        depth = new Devices::ATarget(device.Get(), 64, 64, Objects::EFORMAT_D24_UNORM_S8_UINT);
        other = new Devices::ATarget(device.Get(), 8, 8, Objects::EFORMAT_R8G8B8A8_UNORM);
    }
    void TearDown() override
    {
        // The interpreter is a plain pointer and was built on the context, so it is deleted by
        // hand before the context is let go.
        delete interpreter;
        context = nullptr;
    }

    // What a frame must leave unchanged. The target pointers are compared by identity and hold no
    // reference, so a snapshot does not disturb the reference counts it records.
    struct Snapshot
    {
        int count;
        std::vector<Devices::ATarget*> targets;
        Devices::ATarget* depth;
        Devices::ABlendState blend;
        Devices::ARasterizerState raster;
        Devices::ADepthStencilState depthState;
        std::vector<int> refs;
    };
    Snapshot Take() const
    {
        Snapshot s{device->BoundTargetCount(),
                   {},
                   device->BoundDepthStencil(),
                   device->BlendState(),
                   device->RasterizerState(),
                   device->DepthStencilState(),
                   {}};
        for (int i = 0; i < s.count; ++i)
            s.targets.push_back(device->BoundTarget(i));
        // The fixed order of the four targets lets two snapshots be compared entry by entry. A
        // count that differs means a reference was kept or dropped too many times during the
        // frame.
        for (Devices::ATarget* t : {colour0.Get(), colour1.Get(), depth.Get(), other.Get()})
            s.refs.push_back(t->RefCount());
        return s;
    }
    static void ExpectSame(const Snapshot& a, const Snapshot& b)
    {
        EXPECT_EQ(a.count, b.count);
        EXPECT_EQ(a.targets, b.targets);
        EXPECT_EQ(a.depth, b.depth);
        EXPECT_TRUE(a.blend == b.blend);
        EXPECT_TRUE(a.raster == b.raster);
        EXPECT_TRUE(a.depthState == b.depthState);
        EXPECT_EQ(a.refs, b.refs);
    }
    // Reduces the log to pushes, pops and target bindings. rfind with position 0 matches only at
    // the start of a line, so it works as a prefix test.
    std::vector<std::string> BracketLines() const
    {
        std::vector<std::string> out;
        for (const std::string& line : device->Log())
            if (line.rfind("Push", 0) == 0 || line.rfind("Pop", 0) == 0 || line.rfind("BindTargets", 0) == 0)
                out.push_back(line);
        return out;
    }

    // Members are destroyed in reverse order, so the targets go before the device they were made
    // on.
    AutoPtr<Devices::RecordingDevice> device;
    AutoPtr<Devices::ADrawContext> context;
    ScriptInterpreter* interpreter = nullptr;
    AutoPtr<Devices::ATarget> colour0, colour1, depth, other;
};

TEST_F(FrameRendererTest, FragmentFrameRestoresTargetsStatesAndCountsWhateverTheResult)
{
    for (bool result : {true, false})
    {
        SCOPED_TRACE(result);
        Devices::ATarget* bound[2] = {colour0.Get(), colour1.Get()};
        // Two colour targets and a depth buffer, so that the fragment's single target without
        // depth differs in every respect.
        device->BindTargets(2, bound, depth.Get());
        device->ClearLog();
        AutoPtr<MessyFragment> fragment = new MessyFragment(result);
        fragment->target = other.Get();
        AutoPtr<FragmentRenderer> renderer = new FragmentRenderer(device.Get(), interpreter, fragment.Get());
        // Taken once renderer and fragment exist, so the references they hold are counted on both
        // sides of the comparison.
        const Snapshot before = Take();
        EXPECT_EQ(renderer->RenderFrame(), result);
        EXPECT_EQ(fragment->runs, 1);
        ExpectSame(before, Take());
        // The states are pushed before the fragment binds its own target and popped afterwards,
        // and the old targets are bound again last. The order is the same when the fragment
        // answers false.
        const std::vector<std::string> expected = {
            "PushBlendState",        "PushRasterizerState",
            "PushDepthStencilState", "BindTargets 1 8x8:46 nodepth",
            "PopBlendState",         "PopRasterizerState",
            "PopDepthStencilState",  "BindTargets 2 64x64:46 64x64:46 depth"};
        EXPECT_EQ(BracketLines(), expected);
    }
}

TEST_F(FrameRendererTest, FrameBegunWithoutColourTargetEndsWithOneNullTarget)
{
    // One empty colour slot with a depth buffer, as in a pass that writes depth only.
    Devices::ATarget* none[1] = {nullptr};
    device->BindTargets(1, none, depth.Get());
    AutoPtr<MessyFragment> fragment = new MessyFragment(true);
    fragment->target = other.Get();
    AutoPtr<FragmentRenderer> renderer = new FragmentRenderer(device.Get(), interpreter, fragment.Get());
    EXPECT_TRUE(renderer->RenderFrame());
    // The frame must end with one slot holding null, not with zero slots, and with the depth
    // buffer back in place.
    EXPECT_EQ(device->BoundTargetCount(), 1);
    EXPECT_EQ(device->BoundTarget(0), nullptr);
    EXPECT_EQ(device->BoundDepthStencil(), depth.Get());
}

TEST_F(FrameRendererTest, MissingInterpreterOrFragmentLeavesTheDeviceUntouched)
{
    AutoPtr<MessyFragment> fragment = new MessyFragment(true);
    AutoPtr<FragmentRenderer> noFragment = new FragmentRenderer(device.Get(), interpreter, nullptr);
    AutoPtr<FragmentRenderer> noParser = new FragmentRenderer(device.Get(), nullptr, fragment.Get());
    AutoPtr<StageRenderer> noStage = new StageRenderer(device.Get());
    // Cleared after the renderers are made, so an empty log speaks for RenderFrame alone.
    device->ClearLog();
    EXPECT_FALSE(noFragment->RenderFrame());
    EXPECT_FALSE(noParser->RenderFrame());
    EXPECT_FALSE(noStage->RenderFrame());
    EXPECT_TRUE(device->Log().empty());
    // Without an interpreter the fragment must not be run at all, since it reads its device from
    // there.
    EXPECT_EQ(fragment->runs, 0);
    // With no stage or fragment to ask, a name lookup answers null instead of failing.
    EXPECT_EQ(noStage->GetParameter(Objects::Intern(u"both")), nullptr);
    EXPECT_EQ(noFragment->GetParameter(Objects::Intern(u"Target")), nullptr);
}

TEST_F(FrameRendererTest, GetParameterMapsTheGenericNames)
{
    AutoPtr<MessyFragment> fragment = new MessyFragment(true);
    AutoPtr<FragmentRenderer> renderer = new FragmentRenderer(device.Get(), interpreter, fragment.Get());
    // "Target" is a generic name that is translated to the fragment's input "final"; the other
    // names are looked up as they stand.
    EXPECT_EQ(renderer->GetParameter(Objects::Intern(u"Target")), fragment->Input(Objects::Intern(u"final")));
    EXPECT_EQ(renderer->GetParameter(Objects::Intern(u"target")), nullptr) << "case counts";
    EXPECT_EQ(renderer->GetParameter(Objects::Intern(u"shared")), fragment->Input(Objects::Intern(u"shared")))
        << "an input wins over an output of the same name";
    EXPECT_EQ(renderer->GetParameter(Objects::Intern(u"result")),
              fragment->Output(Objects::Intern(u"result")));
    // The fragment has no parameter of this name, and having "final" does not supply one.
    EXPECT_EQ(renderer->GetParameter(Objects::Intern(u"finalDesc")), nullptr);

    // A clone renders the same fragment through the same interpreter.
    AutoPtr<FragmentRenderer> clone = static_cast<FragmentRenderer*>(renderer->Clone());
    EXPECT_EQ(clone->Parser(), interpreter);
    // The pointers are equal, so cloning the renderer shares the fragment and does not call its
    // Clone.
    EXPECT_EQ(clone->Effect(), fragment.Get());
    EXPECT_TRUE(clone->RenderFrame());
    // The first renderer has not drawn anything, so the one run counted on the original fragment
    // came from the clone.
    EXPECT_EQ(fragment->runs, 1);
}

TEST_F(FrameRendererTest, StageFrameRestoresTargetsAndAnswersTheStagesResult)
{
    for (bool result : {true, false})
    {
        SCOPED_TRACE(result);
        Devices::ATarget* bound[1] = {colour0.Get()};
        // One colour target here against the two that the stage binds, so the restore has to
        // shrink the binding.
        device->BindTargets(1, bound, depth.Get());
        AutoPtr<MessyStage> stage = new MessyStage(device.Get(), result);
        stage->target = other.Get();
        AutoPtr<StageRenderer> renderer = new StageRenderer(device.Get(), stage.Get());
        // Taken after the stage has been given its target, so that the reference counts start from
        // the same state.
        const Snapshot before = Take();
        EXPECT_EQ(renderer->RenderFrame(), result);
        EXPECT_EQ(stage->runs, 1);
        ExpectSame(before, Take());
        // The arguments are searched before the properties: "both" gives the argument, while
        // "property" is found only in the second list.
        EXPECT_EQ(renderer->GetParameter(Objects::Intern(u"both")),
                  stage->Arguments()[Objects::Intern(u"both")]);
        EXPECT_EQ(renderer->GetParameter(Objects::Intern(u"property")),
                  stage->Properties()[Objects::Intern(u"property")]);
        EXPECT_EQ(renderer->GetParameter(Objects::Intern(u"none")), nullptr);
        AutoPtr<StageRenderer> clone = static_cast<StageRenderer*>(renderer->Clone());
        // As with the fragment, the clone refers to the same stage object.
        EXPECT_EQ(clone->Stage(), stage.Get());
    }
}
} // namespace RendererTests
