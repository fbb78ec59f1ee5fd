/*
 * Tests a multi-pass antialiasing renderer by giving it inner passes that log what they receive. A
 * Rig wires device, inner renderer, accumulator, iterator and MPAARenderer together; Render drives
 * the passes, and both kinds of pass end in PassLog::Record, whose lists the tests compare. The
 * parameterised suites run once with a script fragment and once with a stage, so both routes must
 * give the same log. One suite uses a recording device to check order, targets and return values;
 * the GL suite draws colours and checks the averaged texels. The log runs on across the frames of
 * one rig, so sample counts and failAt are cumulative.
 */
#include <memory>
#include <gtest/gtest.h>

#include <vector>

#include "core/worlds/ListWorld.h"
#include "pipeline/stages/base/IStage.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/SharedParameterSet.h"
#include "platform/devices/cameras/JitteredCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/objects/math/SharedMatrix.h"
#include "renderers/accumulation/GeneralAccumulator.h"
#include "renderers/frames/FragmentRenderer.h"
#include "renderers/frames/StageRenderer.h"
#include "renderers/multipass/MPAARenderer.h"
#include "script/fragments/AScriptProcFragment.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "tests/renderers/RendererGLSupport.h"

namespace MPAATests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::AutoPtr;
using RendererGLTests::Near;

// What the passes saw: the camera's sample index, the target and the world.
struct PassLog
{
    // One entry per Record call, the failing one included; -1 stands for a pass without a jittered
    // camera.
    std::vector<int> samples;
    // Compared by address alone; the log holds no reference of its own.
    std::vector<Devices::ATarget*> targets;
    std::vector<Objects::IWorld*> worlds;
    // The pass that fails (-1: none).
    int failAt = -1;
    // On a drawing device each pass fills its target with colour (sample + 1) / 4.
    bool draw = false;

    // Logs before deciding on failure, so the pass that failed shows up as the last entry. The
    // result travels back through Run or RunInternal, which is how the renderer under test learns
    // of it.
    bool Record(Devices::AVirtualDevice& device, Devices::ATarget* target, Devices::IRenderCamera* camera,
                Objects::IWorld* world)
    {
        auto* jittered = camera ? static_cast<Devices::JitteredCamera*>(
                                      camera->GetInterface(Devices::JitteredCamera::InterfaceID()))
                                : nullptr;
        const int sample = jittered ? jittered->CurrentSample() : -1;
        samples.push_back(sample);
        targets.push_back(target);
        worlds.push_back(world);
        // The call just logged has index size - 1. With failAt = 1 the second call finds size 2, 2
        // - 1 = 1, and fails before drawing. With -1 no index matches, since the size is at least
        // 1 here.
        if (static_cast<int>(samples.size()) - 1 == failAt)
            return false;
        if (draw && target)
        {
            // Samples 0 to 3 give v = 0.25, 0.5, 0.75 and 1, so sample 0 draws (0.25, 0.75, 0.125,
            // 1). Because the colours differ, a skipped or repeated pass shifts the mean.
            const float v = static_cast<float>(sample + 1) / 4.0f;
            const float colour[4] = {v, 1.0f - v, 0.5f * v, 1.0f};
            Devices::ATarget* only[1] = {target};
            // Bound here so that the clear reaches this target whatever was bound before.
            device.BindTargets(1, only, nullptr);
            device.Clear(Devices::eClearColor, colour, 1.0f, 0);
        }
        return true;
    }
};

// A pass as a procedural fragment with the inputs a fragment renderer maps.
class PassFragment : public AScriptProcFragment
{
public:
    // Run looks the inputs up by these same names, so a rename has to be made in both places.
    explicit PassFragment(PassLog& log) : mLog(log)
    {
        FragmentType(17);
        Inputs().Add(new Devices::AParameter(Objects::Intern(u"final"), 32));
        Inputs().Add(new Devices::AParameter(Objects::Intern(u"finalDesc"), 32));
        Inputs().Add(new Devices::AParameter(Objects::Intern(u"camera"), 25));
        Inputs().Add(new Devices::AParameter(Objects::Intern(u"world"), 27));
    }
    // The copy refers to the same log, so passes run on a clone land in the same lists.
    Objects::IClone* Clone() override { return new PassFragment(mLog); }
    bool Run(void* context) override
    {
        // The context arrives untyped; the cast holds as long as the fragment is run by a
        // ScriptInterpreter, which the rig supplies.
        auto* interpreter = static_cast<ScriptInterpreter*>(context);
        return mLog.Record(*interpreter->DrawContext()->VirtualDevice(),
                           Inputs()[Objects::Intern(u"final")]->AsTarget(),
                           Inputs()[Objects::Intern(u"camera")]->AsCamera(),
                           Inputs()[Objects::Intern(u"world")]->AsWorld());
    }

private:
    PassLog& mLog;
};

// The same pass as a stage with the generic argument names.
class PassStage : public IStage
{
public:
    // The world is registered with the properties while target and camera are arguments;
    // RunInternal must read them from the same collections.
    PassStage(Devices::AVirtualDevice* device, PassLog& log) : mDevice(device), mLog(log)
    {
        Arguments().Add(new Devices::AParameter(Objects::Intern(u"Target"), 32));
        Arguments().Add(new Devices::AParameter(Objects::Intern(u"Camera"), 25));
        Properties().Add(new Devices::AParameter(Objects::Intern(u"World"), 27));
    }
    int CurObjectCount() override { return 1; }
    bool Initialize(bool) override { return true; }
    bool RunInternal(double, void*, bool) override
    {
        return mLog.Record(*mDevice, Arguments()[Objects::Intern(u"Target")]->AsTarget(),
                           Arguments()[Objects::Intern(u"Camera")]->AsCamera(),
                           Properties()[Objects::Intern(u"World")]->AsWorld());
    }

private:
    Devices::AVirtualDevice* mDevice;
    PassLog& mLog;
};

// A pass iterator of another kind.
class ForeignIterator : public APassIterator
{
public:
    using APassIterator::APassIterator;
    Objects::IClone* Clone() override { return nullptr; }
    // Reports the end and the first pass at once and refuses to move either way, so it offers no
    // sequence to render.
    bool IsTerminated() override { return true; }
    bool IsFirstPass() override { return true; }
    bool NextPass() override { return false; }
    bool PrevPass() override { return false; }
    void Reset() override {}
    void Stop() override {}
    void Accumulate() override {}
    void UpdatePassParameters(AFrameRenderer*) override {}
    void UpdateTarget(Devices::ATarget*) override {}
};

enum class Inner
{
    eFragment,
    eStage,
};

// The pieces a host puts together, over either kind of inner renderer.
struct Rig
{
    // Built from the inside out: the context feeds the interpreter, and the inner renderer and the
    // iterator feed the MPAARenderer. Depending on inner, either fragment or stage stays null.
    Rig(Devices::AVirtualDevice* device, Inner inner) : device(device)
    {
        context = new Devices::ADrawContext(device);
        interpreter = new ScriptInterpreter(context.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
        if (inner == Inner::eFragment)
        {
            fragment = new PassFragment(log);
            renderer = new FragmentRenderer(device, interpreter, fragment.Get());
        }
        else
        {
            stage = new PassStage(device, log);
            renderer = new StageRenderer(device, stage.Get());
        }
        accumulator = new GeneralAccumulator(device);
        // Matches the size of the final target created below; the test that resizes the final
        // target changes this as well.
        accumulator->TargetSize({16, 8});
        iterator = new MPAAIterator(device, accumulator.Get());
        mpaa = new MPAARenderer(device, iterator.Get(), renderer.Get());
        // A non-fatal check, because gtest's ASSERT macros return from the function and cannot be
        // used in a constructor. This grid has four samples, hence the indices 0 to 3 in the
        // tests.
        EXPECT_TRUE(mpaa->SetJitterMode(Devices::eJitterGrid2x2, 0, nullptr));
        camera = new Devices::ARenderCamera(new Objects::SharedMatrix(), new Objects::SharedMatrix());
        world.reset(new ListWorld(nullptr, 0, 0));
        final = new Devices::ATarget(device, 16, 8, Objects::EFORMAT_R32G32B32A32_FLOAT);
    }
    // The destructor body runs before the members are destroyed, so the interpreter goes while the
    // rig still holds the draw context it was built on.
    ~Rig() { delete interpreter; }
    bool Render() { return mpaa->RenderPasses(camera.Get(), world.get(), final.Get()); }

    // Borrowed, so it must outlive the rig. In the recording tests the device is a fixture member
    // and the rigs are locals of the test body, which go first.
    Devices::AVirtualDevice* device;
    // A list world does no reference counting (it is meant for the stack):
    // the rig owns it outright, and it outlives everything that holds it.
    std::unique_ptr<ListWorld> world;
    // Declared ahead of fragment and stage, which refer to it: members are destroyed in reverse
    // order, so the log goes after the rig has let go of them.
    PassLog log;
    AutoPtr<Devices::ADrawContext> context;
    ScriptInterpreter* interpreter = nullptr;
    AutoPtr<PassFragment> fragment;
    AutoPtr<PassStage> stage;
    AutoPtr<AFrameRenderer> renderer;
    AutoPtr<GeneralAccumulator> accumulator;
    AutoPtr<MPAAIterator> iterator;
    AutoPtr<MPAARenderer> mpaa;
    AutoPtr<Devices::ARenderCamera> camera;
    AutoPtr<Devices::ATarget> final;
};

class MPAARendererTest : public ::testing::TestWithParam<Inner>
{
protected:
    // Runs once for the suite, ahead of the devices that SetUp creates for the single tests.
    static void SetUpTestSuite() { GFXToolkit::Initialize(); }
    static void TearDownTestSuite() { GFXToolkit::Shutdown(); }
    // A new device per test keeps cached targets of one test out of the next.
    void SetUp() override { device = new Devices::RecordingDevice(u"RecordingDevice", false, 64, 64); }
    AutoPtr<Devices::RecordingDevice> device;
};

// Follows one rig through three frames: the first checks what the passes saw, the second that the
// state starts over, the third that a resize is noticed.
TEST_P(MPAARendererTest, RendersEverySampleIntoTheOriginTargetWithTheWorld)
{
    Rig rig(device.Get(), GetParam());
    ASSERT_TRUE(rig.Render());
    EXPECT_EQ(rig.log.samples, (std::vector<int>{0, 1, 2, 3}));
    Devices::ATarget* origin = rig.iterator->OriginTarget();
    ASSERT_NE(origin, nullptr);
    // The passes must not draw straight into the final target; they share an intermediate one with
    // its size and format.
    EXPECT_NE(origin, rig.final.Get());
    EXPECT_EQ(origin->Width(), 16);
    EXPECT_EQ(origin->Format(), Objects::EFORMAT_R32G32B32A32_FLOAT);
    EXPECT_EQ(rig.log.targets, std::vector<Devices::ATarget*>(4, origin));
    EXPECT_EQ(rig.log.worlds, std::vector<Objects::IWorld*>(4, rig.world.get()));
    EXPECT_EQ(rig.mpaa->Camera(), rig.camera.Get());
    EXPECT_TRUE(rig.iterator->IsTerminated());
    // Four passes of equal weight: 1 / 4 = 0.25.
    EXPECT_FLOAT_EQ(rig.accumulator->AccumFactor(0), 0.25f);

    // A second frame starts again at pass 0 and reuses the origin target.
    ASSERT_TRUE(rig.Render());
    // The log is not cleared between frames, so 4 + 4 = 8 entries, and index 4 is the first pass
    // of the second frame.
    EXPECT_EQ(rig.log.samples.size(), 8u);
    EXPECT_EQ(rig.log.samples[4], 0);
    EXPECT_EQ(rig.iterator->OriginTarget(), origin);
    // A final target of another size gets an origin target of its size.
    rig.final = new Devices::ATarget(device.Get(), 8, 8, Objects::EFORMAT_R32G32B32A32_FLOAT);
    // The accumulator's size is set by hand together with the new final target; the origin target
    // is expected to follow by itself.
    rig.accumulator->TargetSize({8, 8});
    ASSERT_TRUE(rig.Render());
    EXPECT_EQ(rig.iterator->OriginTarget()->Width(), 8);
}

TEST_P(MPAARendererTest, IncrementalModeRendersOnePassPerCallThenOnlyRefreshes)
{
    Rig rig(device.Get(), GetParam());
    rig.mpaa->IncrementalMode(true);
    std::vector<size_t> runs;
    // Six calls for four samples, so the last two find the sequence finished and still have to
    // answer true.
    for (int call = 0; call < 6; ++call)
    {
        ASSERT_TRUE(rig.Render());
        runs.push_back(rig.log.samples.size());
    }
    EXPECT_EQ(runs, (std::vector<size_t>{1, 2, 3, 4, 4, 4}));
    EXPECT_EQ(rig.log.samples, (std::vector<int>{0, 1, 2, 3}));

    // Switching the mode on again restarts at pass 0.
    rig.mpaa->IncrementalMode(true);
    // The earlier four samples are complete, so without the restart this call would add nothing
    // and the size would stay 4.
    ASSERT_TRUE(rig.Render());
    EXPECT_EQ(rig.log.samples.back(), 0);
    EXPECT_EQ(rig.log.samples.size(), 5u);

    // Stop leaves the remaining calls without passes.
    rig.iterator->Stop();
    // A stopped sequence counts as finished, not failed: the call answers true and the log keeps
    // its five entries.
    ASSERT_TRUE(rig.Render());
    EXPECT_EQ(rig.log.samples.size(), 5u);
}

TEST_P(MPAARendererTest, AbortRendersNothingAndEndsTheSequence)
{
    Rig rig(device.Get(), GetParam());
    rig.mpaa->IsAbort(true);
    // An abort is not an error, so the answer is true although no pass ran.
    EXPECT_TRUE(rig.Render());
    EXPECT_TRUE(rig.log.samples.empty());

    rig.mpaa->IsAbort(false);
    rig.mpaa->IncrementalMode(true);
    // Two calls take the sequence to samples 0 and 1, leaving it half done when the abort comes.
    ASSERT_TRUE(rig.Render());
    ASSERT_TRUE(rig.Render());
    rig.mpaa->IsAbort(true);
    EXPECT_TRUE(rig.Render());
    EXPECT_EQ(rig.log.samples, (std::vector<int>{0, 1}));
    EXPECT_EQ(rig.iterator->Pass(), 0) << "an abort in a sequence resets";
    EXPECT_TRUE(rig.mpaa->IsAbort()) << "the flag stays until the host clears it";
    rig.mpaa->IsAbort(false);
    ASSERT_TRUE(rig.Render());
    // The new entry is 0 and not 2: after the abort the sequence begins again instead of going on.
    EXPECT_EQ(rig.log.samples, (std::vector<int>{0, 1, 0}));
}

TEST_P(MPAARendererTest, AClonedRendererKeepsTheModeButNeitherAbortNorTheSequence)
{
    Rig rig(device.Get(), GetParam());
    rig.mpaa->IncrementalMode(true);
    ASSERT_TRUE(rig.Render());
    ASSERT_TRUE(rig.Render());
    rig.mpaa->IsAbort(true);
    AutoPtr<MPAARenderer> clone = static_cast<MPAARenderer*>(rig.mpaa->Clone());
    EXPECT_TRUE(clone->IncrementalMode());
    EXPECT_FALSE(clone->IsAbort());
    // The clone shares the iterator, which already stands past samples 0 and 1. That the next call
    // logs 0 shows that the clone's first incremental call resets it.
    EXPECT_EQ(clone->PassIterator(), rig.iterator.Get());
    ASSERT_TRUE(clone->RenderPasses(rig.camera.Get(), rig.world.get(), rig.final.Get()));
    EXPECT_EQ(rig.log.samples, (std::vector<int>{0, 1, 0})) << "the clone starts a sequence of its own";
}

TEST_P(MPAARendererTest, MissingOrForeignPiecesAndFailedPassesAnswerFalse)
{
    {
        Rig rig(device.Get(), GetParam());
        // Given a valid accumulator, so that the refusals below come from the iterator's type and
        // not from a missing piece.
        AutoPtr<ForeignIterator> foreign = new ForeignIterator(device.Get(), rig.accumulator.Get());
        rig.mpaa->PassIterator(foreign.Get());
        EXPECT_FALSE(rig.Render());
        EXPECT_FALSE(rig.mpaa->SetJitterMode(Devices::eJitterRotated4, 0, nullptr));
        rig.mpaa->PassIterator(nullptr);
        EXPECT_FALSE(rig.Render());
        EXPECT_FALSE(rig.mpaa->SetJitterMode(Devices::eJitterRotated4, 0, nullptr));
        // The refusals have to come before a pass is run, not after.
        EXPECT_TRUE(rig.log.samples.empty());
    }
    {
        Rig rig(device.Get(), GetParam());
        rig.iterator->FrameAccumulator(nullptr);
        EXPECT_FALSE(rig.Render()) << "no accumulator";
        // Each piece is put back before the next is taken away, so that one check meets one
        // missing piece.
        rig.iterator->FrameAccumulator(rig.accumulator.Get());
        rig.mpaa->FrameRenderer(nullptr);
        EXPECT_FALSE(rig.Render()) << "no inner renderer";
        rig.mpaa->FrameRenderer(rig.renderer.Get());
        EXPECT_FALSE(rig.mpaa->RenderPasses(rig.camera.Get(), rig.world.get(), nullptr)) << "no target";
        rig.accumulator->TargetSize({0, 0});
        // Both modes are tried, since each has to notice the unusable accumulator before its first
        // pass.
        for (bool incremental : {false, true})
        {
            rig.mpaa->IncrementalMode(incremental);
            EXPECT_FALSE(rig.Render()) << "an accumulator without a buffer";
        }
        EXPECT_TRUE(rig.log.samples.empty());
    }
    for (bool incremental : {false, true})
    {
        Rig rig(device.Get(), GetParam());
        rig.mpaa->IncrementalMode(incremental);
        rig.log.failAt = 1;
        // With failAt = 1 a normal call runs into the second pass and answers false. An
        // incremental call runs sample 0 alone and answers true; the failure comes with the second
        // call. Both ways log 0 and 1.
        EXPECT_TRUE(rig.Render() == incremental) << "the first pass renders";
        if (incremental)
        {
            EXPECT_FALSE(rig.Render());
        }
        EXPECT_EQ(rig.log.samples, (std::vector<int>{0, 1})) << "the passes stop at the failure";
    }
}

// A multi-pass renderer that keeps the base protocol.
class PlainMultiPass : public AMultiPassRenderer
{
public:
    using AMultiPassRenderer::AMultiPassRenderer;
    Objects::IClone* Clone() override { return nullptr; }

protected:
    // Hands the frame straight to the inner renderer, which leaves the pass loop of
    // AMultiPassRenderer as the thing under test.
    bool RenderFrame() override { return FrameRenderer()->RenderFrame(); }
};

TEST_P(MPAARendererTest, TheBaseProtocolRendersEveryPassAndAnswersFalseWithoutItsPiecesOrOnAFailedPass)
{
    Rig rig(device.Get(), GetParam());
    // Set by hand here, whereas the MPAARenderer tests above leave it to the renderer.
    rig.iterator->SetOriginTarget(rig.final.Get());
    AutoPtr<PlainMultiPass> plain = new PlainMultiPass(device.Get(), rig.iterator.Get(), rig.renderer.Get());
    EXPECT_TRUE(plain->RenderPasses(rig.camera.Get(), rig.world.get(), rig.final.Get()));
    EXPECT_EQ(rig.log.samples, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(plain->Camera(), rig.camera.Get());
    EXPECT_EQ(plain->World(), rig.world.get());

    // Counted over the whole log: the first frame took indices 0 to 3, so index 5 is the second
    // pass of this frame and the log ends at six entries.
    rig.log.failAt = 5;
    EXPECT_FALSE(plain->RenderPasses(rig.camera.Get(), rig.world.get(), rig.final.Get()));
    EXPECT_EQ(rig.log.samples.size(), 6u) << "the passes stop at the failure";

    // Built without an accumulator, so the base protocol has to refuse it.
    AutoPtr<ForeignIterator> bare = new ForeignIterator(device.Get());
    plain->PassIterator(bare.Get());
    EXPECT_FALSE(plain->RenderPasses(rig.camera.Get(), rig.world.get(), rig.final.Get())) << "no accumulator";
    plain->PassIterator(nullptr);
    EXPECT_FALSE(plain->RenderPasses(rig.camera.Get(), rig.world.get(), rig.final.Get())) << "no iterator";
    plain->PassIterator(rig.iterator.Get());
    plain->FrameRenderer(nullptr);
    EXPECT_FALSE(plain->RenderPasses(rig.camera.Get(), rig.world.get(), rig.final.Get())) << "no inner renderer";
    // Still six: none of the three refused calls ran a pass.
    EXPECT_EQ(rig.log.samples.size(), 6u);
}

INSTANTIATE_TEST_SUITE_P(Inners, MPAARendererTest, ::testing::Values(Inner::eFragment, Inner::eStage));

// Checks what a clone shares and what it owns, then uses the device's target cache to see when the
// shared origin target is returned.
TEST(MPAAIteratorTest, ClonesOwnTheirCameraAndSharersGiveTheOriginTargetBackLast)
{
    GFXToolkit::Initialize();
    AutoPtr<Devices::RecordingDevice> device = new Devices::RecordingDevice();
    AutoPtr<GeneralAccumulator> accumulator = new GeneralAccumulator(device.Get());
    AutoPtr<MPAAIterator> iterator = new MPAAIterator(device.Get(), accumulator.Get());
    iterator->SetJitterMode(Devices::eJitterGrid2x2, 0, nullptr);
    // Moves off pass 0 so that the clone's Pass of 1 proves the position was copied.
    iterator->NextPass();
    AutoPtr<MPAAIterator> clone = static_cast<MPAAIterator*>(iterator->Clone());
    EXPECT_EQ(clone->Pass(), 1);
    EXPECT_EQ(clone->FrameAccumulator(), accumulator.Get());
    EXPECT_NE(clone->Camera(), iterator->Camera());
    const vec2<float> one{0.5f, 0.5f};
    // Changing the clone to one custom sample must leave the original's four alone, which a shared
    // camera would not.
    clone->SetJitterMode(Devices::eJitterCustom, 1, &one);
    EXPECT_EQ(clone->Camera()->SampleCount(), 1);
    EXPECT_EQ(iterator->Camera()->SampleCount(), 4);
    EXPECT_EQ(clone->OriginTarget(), nullptr);
    // The second PrevPass runs if the first answers true. From pass 1 at least one of the two has
    // to answer false, and the iterator must end on the first pass.
    EXPECT_FALSE(iterator->PrevPass() && iterator->PrevPass());
    EXPECT_TRUE(iterator->IsFirstPass());

    AutoPtr<Devices::ATarget> final = new Devices::ATarget(device.Get(), 8, 8, Objects::EFORMAT_R8G8B8A8_UNORM);
    iterator->SetOriginTarget(final.Get());
    Devices::ATarget* origin = iterator->OriginTarget();
    ASSERT_NE(origin, nullptr);
    *clone = *iterator;
    EXPECT_EQ(clone->OriginTarget(), origin);
    Devices::TargetCache& cache = device->Caches().Targets();
    iterator = nullptr;
    // Asks for the size and format of the origin target, so the cache could hand that one out if
    // it had already been returned.
    Devices::ATarget* other = cache.AcquireTarget(8, 8, Objects::EFORMAT_R8G8B8A8_UNORM);
    EXPECT_NE(other, origin) << "given back while the other iterator still renders into it";
    cache.Release(other);
    clone = nullptr;
    // With the last sharer gone the origin target is free again, and the same request must now
    // yield it.
    EXPECT_EQ(cache.AcquireTarget(8, 8, Objects::EFORMAT_R8G8B8A8_UNORM), origin);
    GFXToolkit::Shutdown();
}

// On the OpenGL device the final target receives the mean of the passes.
class MPAAGLTest : public RendererGLTests::RendererGLTest, public ::testing::WithParamInterface<Inner>
{
};

TEST_P(MPAAGLTest, TheFinalTargetReceivesTheMeanOfThePassesSoFar)
{
    Rig rig(sDevice, GetParam());
    rig.log.draw = true;
    // Computes the mean colour of the first passes samples with the formula of PassLog::Record;
    // the two must change together. For four passes v averages (0.25 + 0.5 + 0.75 + 1) / 4 =
    // 0.625, giving (0.625, 0.375, 0.3125, 1).
    auto expected = [](int passes)
    {
        float m[4] = {0, 0, 0, 0};
        for (int s = 0; s < passes; ++s)
        {
            const float v = static_cast<float>(s + 1) / 4.0f;
            m[0] += v / passes;
            m[1] += (1.0f - v) / passes;
            m[2] += 0.5f * v / passes;
            m[3] += 1.0f / passes;
        }
        return std::vector<float>(m, m + 4);
    };
    ASSERT_TRUE(rig.Render());
    std::vector<float> texels = Texels(rig.final.Get());
    EXPECT_TRUE(Near(At(texels, rig.final.Get(), 5, 3), expected(4).data(), 1e-3f));

    rig.mpaa->IncrementalMode(true);
    // The divisor grows with the calls: after two, red is (0.25 + 0.5) / 2 = 0.375. The fifth call
    // adds no pass, so the mean of four has to stand.
    for (int call = 1; call <= 5; ++call)
    {
        ASSERT_TRUE(rig.Render());
        texels = Texels(rig.final.Get());
        EXPECT_TRUE(Near(At(texels, rig.final.Get(), 15, 7), expected(call < 4 ? call : 4).data(), 1e-3f))
            << "call " << call;
    }

    // A failing pass leaves the final target as it was.
    const float marker[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    Fill(rig.final.Get(), marker);
    rig.mpaa->IncrementalMode(false);
    // Relative to the log so far: the full frame and the incremental sequence left 4 + 4 = 8
    // entries, so index 10 is the third pass of the next frame. Two passes have drawn by then.
    rig.log.failAt = static_cast<int>(rig.log.samples.size()) + 2;
    EXPECT_FALSE(rig.Render());
    texels = Texels(rig.final.Get());
    // Zero tolerance, since an untouched target must still hold the marker exactly.
    EXPECT_TRUE(Near(At(texels, rig.final.Get(), 0, 0), marker, 0.0f));
}

INSTANTIATE_TEST_SUITE_P(Inners, MPAAGLTest, ::testing::Values(Inner::eFragment, Inner::eStage));
} // namespace MPAATests
