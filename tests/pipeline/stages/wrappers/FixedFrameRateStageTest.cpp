#include <cmath>

#include "pipeline/culling/PixelBasedLODStrategy.h"
#include "pipeline/stages/wrappers/FixedFrameRateStage.h"
#include "platform/devices/system/Statistics.h"
#include "tests/pipeline/stages/StageTestSupport.h"

namespace StageTests
{
namespace
{
// The clock the stage reads: each run of the child below moves it on by the
// child's run time.
uint64_t gNow = 1;
uint64_t TestClock()
{
    return gNow;
}

// A child that takes the run time the test sets and declares "LOD Strategy".
class TimedChild : public IStage
{
public:
    int CurObjectCount() override { return 1; }
    bool RunInternal(double, void*, bool) override
    {
        ++runs;
        gNow += uint64_t(milliseconds * 1.0e6);
        return false;
    }
    bool Initialize(bool) override
    {
        Declare(Arguments(), StageNames::LODStrategy(), AParameter::ePointer);
        Declare(Arguments(), N(u"Camera"), AParameter::eCamera);
        return true;
    }
    Objects::ARefCounted* Strategy() { return Arguments()[StageNames::LODStrategy()]->AsCountedObject(); }
    double milliseconds = 10.0;
    int runs = 0;
};

struct ClockRig
{
    Devices::Statistics::TickSource previous = Devices::Statistics::SetTickSource(&TestClock);
    Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    Objects::AutoPtr<TimedChild> child{new TimedChild()};
    Objects::AutoPtr<FixedFrameRateStage> stage;

    explicit ClockRig(float minimum = 15.0f)
    {
        child->Initialize(false);
        stage = new FixedFrameRateStage(child.Get(), device.Get());
        stage->Initialize(true);
        stage->Arguments()[N(u"Minimum Frames Per Second")]->AsFloat(minimum);
        stage->Arguments()[N(u"Enable Fixed Frame Rate")]->AsBool(true);
    }
    ~ClockRig() { Devices::Statistics::SetTickSource(previous); }
    float Scale() const { return stage->AdaptiveStrategy()->PixelScale(); }
};
} // namespace

TEST(FixedFrameRateStage, TheScaleRisesBelowTheMinimumStaysInTheBandAndFallsAbove)
{
    // Minimum 15: the band with no change is 15 to 21, the in-between band
    // 21 to 25.5, where the divisor runs from 1.05 down to 1.0 with the ratio.
    struct Case
    {
        const char* what;
        double milliseconds;
        double factor; // per adjustment
    } cases[] = {
        {"10 fps", 100.0, 1.1},
        {"just under the minimum", 1000.0 / 14.9, 1.1},
        {"20 fps", 50.0, 1.0},
        {"21 fps", 1000.0 / 21.0, 1.0},
        {"22.5 fps, ratio 1.5", 1000.0 / 22.5, 1.0 / ((1.7 - 1.5) * 0.05 / 0.3 + 1.0)},
        {"25 fps, ratio 1.667", 40.0, 1.0 / ((1.7 - 25.0 / 15.0) * 0.05 / 0.3 + 1.0)},
        {"50 fps", 20.0, 1.0 / 1.1},
    };
    for (const Case& c : cases)
    {
        ClockRig rig;
        rig.child->milliseconds = c.milliseconds;
        EXPECT_TRUE(rig.stage->Run(0.0, nullptr)) << "the child's false is not looked at";
        const float start = rig.Scale();
        // Before the window is full every run from the second on adjusts.
        for (int run = 1; run < 7; ++run)
            rig.stage->Run(0.0, nullptr);
        EXPECT_NEAR(rig.Scale(), start * std::pow(c.factor, 6.0), 1e-3 * start) << c.what;
        EXPECT_EQ(rig.child->Strategy(), rig.stage->AdaptiveStrategy()) << c.what;
        // Then once every five runs.
        const float full = rig.Scale();
        for (int run = 0; run < 4; ++run)
            rig.stage->Run(0.0, nullptr);
        EXPECT_NEAR(rig.Scale(), full, 1e-6) << c.what;
        rig.stage->Run(0.0, nullptr);
        EXPECT_NEAR(rig.Scale(), full * c.factor, 1e-3 * full) << c.what;
    }
}

TEST(FixedFrameRateStage, TheScaleNeverLeavesPointOneToAHundred)
{
    for (double milliseconds : {1000.0, 1.0})
    {
        ClockRig rig;
        rig.child->milliseconds = milliseconds;
        float lowest = 1e9f, highest = 0.0f;
        for (int run = 0; run < 400; ++run)
        {
            rig.stage->Run(0.0, nullptr);
            lowest = std::min(lowest, rig.Scale());
            highest = std::max(highest, rig.Scale());
        }
        EXPECT_GE(lowest, 0.1f);
        EXPECT_LE(highest, 100.0f);
        EXPECT_FLOAT_EQ(rig.Scale(), milliseconds > 100.0 ? 100.0f : 0.1f);
    }
}

TEST(FixedFrameRateStage, SwitchingOffHandsThePlainStrategyAndStopsMeasuring)
{
    ClockRig rig;
    rig.child->milliseconds = 100.0;
    for (int run = 0; run < 3; ++run)
        rig.stage->Run(0.0, nullptr);
    const float raised = rig.Scale();
    EXPECT_GT(raised, rig.stage->PlainStrategy()->PixelScale());
    EXPECT_EQ(rig.child->Strategy(), rig.stage->AdaptiveStrategy());
    EXPECT_EQ(rig.stage->Arguments()[StageNames::LODStrategy()],
              rig.child->Arguments()[StageNames::LODStrategy()])
        << "every parameter of the child is shared";

    rig.stage->Arguments()[N(u"Enable Fixed Frame Rate")]->AsBool(false);
    rig.child->milliseconds = 1.0;
    for (int run = 0; run < 10; ++run)
        rig.stage->Run(0.0, nullptr);
    EXPECT_EQ(rig.child->Strategy(), rig.stage->PlainStrategy());
    EXPECT_FLOAT_EQ(rig.Scale(), raised) << "nothing measured while off";
    EXPECT_EQ(rig.child->runs, 13);

    // Switched on again: the adaptive strategy with its scale, and the old
    // samples (slow) still in the window.
    rig.stage->Arguments()[N(u"Enable Fixed Frame Rate")]->AsBool(true);
    rig.child->milliseconds = 0.0;
    rig.stage->Run(0.0, nullptr);
    EXPECT_EQ(rig.child->Strategy(), rig.stage->AdaptiveStrategy());
    EXPECT_NEAR(rig.Scale(), raised * 1.1f, 1e-4f);
    for (int run = 0; run < 10; ++run)
        rig.stage->Run(0.0, nullptr);
    // Runs of no time add no sample: the slow samples alone keep raising the
    // scale, on every run while the window is not full.
    EXPECT_NEAR(rig.Scale(), raised * std::pow(1.1f, 11.0f), 1e-3f);
}

TEST(FixedFrameRateStage, WithoutAChildARunFails)
{
    Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    Objects::AutoPtr<FixedFrameRateStage> stage(new FixedFrameRateStage(nullptr, device.Get()));
    EXPECT_TRUE(stage->Initialize(true));
    EXPECT_FALSE(stage->Run(0.0, nullptr));
    EXPECT_FALSE(stage->MultiThreaded());
    EXPECT_EQ(stage->AdaptiveStrategy(), nullptr);
}
} // namespace StageTests
