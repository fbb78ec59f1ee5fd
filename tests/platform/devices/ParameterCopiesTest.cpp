#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/devices/SharedParameterSet.h"
#include "platform/devices/cameras/JitteredCamera.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"
#include "tests/platform/devices/DeviceTestSupport.h"
#include "tests/platform/devices/RoutedAllocation.h"
#include "tests/platform/objects/TestSupport.h"

// Copies that run out of memory part of the way: each case copies under an
// allocation budget that grows by one until the copy succeeds, so that every
// allocation of the copy is refused once. A refused copy must answer null or
// false and leave nothing behind; a copy that answers must be whole.

namespace DeviceTests
{
namespace
{
using namespace Vyx::Devices;
using Vyx::Objects::AutoPtr;
using Vyx::Objects::Intern;
using Vyx::Objects::MakeShared;
using VyxTest::CountingAllocator;

// A parameter of each kind of storage: inline values, a text and names, and
// counted objects (one held directly, two more as elements of an array).
struct Sample
{
    AutoPtr<AParameter> values = MakeShared<AParameter>(Intern(u"Tint"), AParameter::eFloat4, 3);
    AutoPtr<AParameter> objects = MakeShared<AParameter>(Intern(u"Cameras"), AParameter::eCamera, 3);
    AutoPtr<ARenderCamera> cameras[3] = {MakeShared<ARenderCamera>(), MakeShared<ARenderCamera>(),
                                         MakeShared<ARenderCamera>()};

    Sample()
    {
        const float tint[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        values->AsFloatArray(tint, 12);
        values->AsString(u"a text longer than any short-string buffer");
        values->AsUStringArray({Intern(u"first"), Intern(u"second")});
        for (int i = 0; i < 3; ++i)
            objects->AsCameraArray(i, cameras[i]);
    }
    // The references the sample's parameters and this sample hold on each camera.
    static constexpr int kCameraRefs = 2;
};

::testing::AssertionResult SameParameter(const AParameter& a, const AParameter& b)
{
    if (a.Name() != b.Name() || a.Type() != b.Type() || a.ArraySize() != b.ArraySize() ||
        a.Flags() != b.Flags() || a.ValueSize() != b.ValueSize())
        return ::testing::AssertionFailure() << "name, type, size or flags differ";
    if (a.ValueSize() && std::memcmp(a.Value(), b.Value(), a.ValueSize()) != 0)
        return ::testing::AssertionFailure() << "values differ";
    if (std::u16string(a.AsString()) != b.AsString() || a.AsUStringArray() != b.AsUStringArray())
        return ::testing::AssertionFailure() << "texts differ";
    for (int i = 0; i < 3; ++i)
        if (a.AsCameraArray(i) != b.AsCameraArray(i))
            return ::testing::AssertionFailure() << "camera " << i << " differs";
    return ::testing::AssertionSuccess();
}

// Runs `copy` with allocation 0, 1, 2, ... of its attempt refused until it
// succeeds, and answers the number of refused attempts. `copy` calls Stop()
// once it has copied, so that its checks allocate freely, and answers whether
// it succeeded; unless it keeps what it made (`keeps`), it gives that back
// before returning, and every attempt must then give back all that it took.
void Stop(CountingAllocator& alloc)
{
    alloc.FailAfter(-1);
}

template <class Copy> int CountRefusals(Copy copy, bool keeps = false)
{
    // The device layer's state, which lives for the process, is made by its
    // first use; it is made here, before anything is counted.
    Sys::IsInitialized();
    // Every refused attempt reports; the reports are expected, not shown.
    static int reports = 0;
    const Sys::ReportSink previous =
        Sys::SetReportSink([](const Vyx::Objects::ErrorReport&, void*) { ++reports; }, nullptr);
    struct Restore
    {
        Sys::ReportSink sink;
        ~Restore() { Sys::SetReportSink(sink, nullptr); }
    } restore{previous};
    for (int budget = 0; budget < 200; ++budget)
    {
        CountingAllocator alloc;
        bool done;
        {
            RoutedAllocation routed;
            alloc.FailAfter(budget);
            done = copy(alloc);
            alloc.FailAfter(-1);
        }
        if (!keeps)
        {
            EXPECT_EQ(alloc.Allocations(), alloc.Frees()) << "budget " << budget;
        }
        if (done)
            return budget;
    }
    ADD_FAILURE() << "the copy never succeeded";
    return -1;
}
} // namespace

TEST(ParameterCopies, AParameterCloneIsWholeOrNullAndLeavesNothingBehind)
{
    Sample sample;
    for (AParameter* original : {sample.values.Get(), sample.objects.Get()})
    {
        const int refusals = CountRefusals(
            [&](CountingAllocator& alloc)
            {
                AutoPtr<AParameter> copy = original->Clone();
                Stop(alloc);
                if (!copy)
                    return false;
                EXPECT_FALSE(copy->CopyFailed());
                EXPECT_TRUE(SameParameter(*copy, *original));
                return true;
            });
        // The object itself, then each of its containers, is refused once.
        EXPECT_GE(refusals, 2) << "the copy's own storage was never refused";
        for (const AutoPtr<ARenderCamera>& c : sample.cameras)
            EXPECT_EQ(c->RefCount(), Sample::kCameraRefs) << "a refused copy kept a reference";
    }
}

TEST(ParameterCopies, ACopyThatFailsSaysSoAndHoldsNothing)
{
    Sample sample;
    CountingAllocator alloc;
    {
        RoutedAllocation routed;
        alloc.Fail(true);
        AParameter copy(*sample.objects);
        alloc.Fail(false);
        EXPECT_TRUE(copy.CopyFailed());
        EXPECT_EQ(copy.AsCameraArray(0), nullptr);
        EXPECT_EQ(copy.AsCameraArray(1), nullptr);
        EXPECT_FALSE(copy.IsSet());
    }
    for (const AutoPtr<ARenderCamera>& c : sample.cameras)
        EXPECT_EQ(c->RefCount(), Sample::kCameraRefs);
    EXPECT_FALSE(AParameter(*sample.values).CopyFailed());
}

TEST(ParameterCopies, CopyValueThatFailsLeavesTheValueAsItWas)
{
    Sample sample;
    AutoPtr<AParameter> target = MakeShared<AParameter>(Intern(u"Target"), AParameter::eFloat4, 3);
    target->AsString(u"kept");
    CountingAllocator alloc;
    {
        RoutedAllocation routed;
        alloc.Fail(true);
        EXPECT_FALSE(target->CopyValue(*sample.values));
        alloc.Fail(false);
    }
    EXPECT_EQ(std::u16string(target->AsString()), u"kept");
    EXPECT_TRUE(target->AsUStringArray().empty());
    EXPECT_EQ(target->AsFloat4().x, 0.0f);
    EXPECT_TRUE(target->CopyValue(*sample.values));
    EXPECT_EQ(std::u16string(target->AsString()), sample.values->AsString());
}

TEST(ParameterCopies, SetCopiesAreAllOrNothing)
{
    Sample sample;
    AutoPtr<AParameter> loan = MakeShared<AParameter>(Intern(u"Loan"), AParameter::eInt);
    ASharedParameterSet set;
    ASSERT_TRUE(set.Add(sample.values));
    ASSERT_TRUE(set.Add(sample.objects));
    ASSERT_TRUE(set.AddShared(loan));
    const int loanRefs = loan->RefCount();

    // Clone: a whole copy (own entries cloned, the loan shared) or null.
    CountRefusals(
        [&](CountingAllocator& alloc)
        {
            AParameterSet* copy = set.Clone();
            Stop(alloc);
            if (!copy)
                return false;
            EXPECT_FALSE(copy->CopyFailed());
            EXPECT_EQ(copy->Count(), 3);
            EXPECT_NE((*copy)[0], sample.values.Get());
            EXPECT_TRUE(SameParameter(*(*copy)[0], *sample.values));
            EXPECT_TRUE(SameParameter(*(*copy)[1], *sample.objects));
            EXPECT_EQ((*copy)[2], loan.Get());
            delete copy;
            return true;
        });
    EXPECT_EQ(loan->RefCount(), loanRefs);
    EXPECT_EQ(sample.values->RefCount(), 2);

    // Assignment that fails keeps what the target held and says so; the next
    // one that succeeds clears the mark.
    AutoPtr<AParameter> held = MakeShared<AParameter>(Intern(u"Held"), AParameter::eBool);
    AParameterSet target;
    ASSERT_TRUE(target.Add(held));
    const int refused = CountRefusals(
        [&](CountingAllocator& alloc)
        {
            target = set;
            Stop(alloc);
            if (target.CopyFailed())
            {
                EXPECT_EQ(target.Count(), 1);
                EXPECT_EQ(target[0], held.Get());
                return false;
            }
            EXPECT_EQ(target.Count(), 3);
            target.Clear();
            return true;
        },
        true);
    EXPECT_GE(refused, 2);
    EXPECT_EQ(held->RefCount(), 1) << "the target gave up its entry when it was emptied";

    // A set made as a copy that fails is empty and says so.
    CountingAllocator alloc;
    {
        RoutedAllocation routed;
        alloc.Fail(true);
        AParameterSet copy(set);
        alloc.Fail(false);
        EXPECT_TRUE(copy.CopyFailed());
        EXPECT_EQ(copy.Count(), 0);
    }
    EXPECT_EQ(loan->RefCount(), loanRefs);
}

TEST(ParameterCopies, FragmentGraphCloneIsWholeOrNull)
{
    AutoPtr<FragmentGraph> graph = MakeShared<FragmentGraph>();
    graph->Inputs().Add(MakeShared<AParameter>(Intern(u"In"), AParameter::eFloat).Get());
    for (int i = 0; i < 3; ++i)
    {
        AutoPtr<FragmentGraph> part = MakeShared<FragmentGraph>();
        part->Name(Intern(u"Part"));
        part->Outputs().Add(MakeShared<AParameter>(Intern(u"Out"), AParameter::eInt).Get());
        ASSERT_TRUE(graph->AddFragment(part));
    }
    ASSERT_TRUE(graph->AddFragment(nullptr)); // null entries are copied as they are
    CountRefusals(
        [&](CountingAllocator& alloc)
        {
            AutoPtr<FragmentGraph> copy = dynamic_cast<FragmentGraph*>(graph->Clone());
            Stop(alloc);
            if (!copy)
                return false;
            EXPECT_EQ(copy->FragmentCount(), 4);
            EXPECT_EQ(copy->Inputs().Count(), 1);
            for (int i = 0; i < 3; ++i)
            {
                AFragment* part = copy->Fragment(i);
                EXPECT_NE(part, nullptr);
                EXPECT_NE(part, graph->Fragment(i));
                EXPECT_EQ(part ? part->Outputs().Count() : 0, 1);
            }
            EXPECT_EQ(copy->Fragment(3), nullptr);
            return true;
        });
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(graph->Fragment(i)->RefCount(), 1);
}

TEST(ParameterCopies, EffectInstancesAndCamerasCloneWholeOrNull)
{
    Sys::Initialize();
    {
        AutoPtr<RecordingDevice> device = MakeShared<RecordingDevice>();
        AutoPtr<SolidEffectInstance> solid = Solid(*device, 1, 0, 0);
        ASSERT_TRUE(solid);
        const int parameters = solid->Parameters().Count();
        ASSERT_GT(parameters, 0);
        // The instance's own parameters are copied: a copy that cannot take
        // them all is null, never an instance with part of them.
        CountRefusals(
            [&](CountingAllocator& alloc)
            {
                AutoPtr<EffectInstance> copy = dynamic_cast<EffectInstance*>(solid->Clone());
                Stop(alloc);
                if (!copy)
                    return false;
                EXPECT_EQ(copy->Parameters().Count(), parameters);
                EXPECT_FALSE(copy->Parameters().CopyFailed());
                return true;
            });
        // A new instance copies its effect's parameters the same way.
        ARenderEffect* effect = solid->Effect();
        CountRefusals(
            [&](CountingAllocator& alloc)
            {
                AutoPtr<EffectInstance> made = effect->NewInstance();
                Stop(alloc);
                if (!made)
                    return false;
                EXPECT_EQ(made->Parameters().Count(), effect->Parameters().Count());
                return true;
            });
    }
    Sys::Shutdown();

    // A camera's jitter pattern lives in a standard container: running out of
    // memory while copying it answers null instead of throwing.
    AutoPtr<JitteredCamera> camera = MakeShared<JitteredCamera>();
    const Vyx::vec2<float> offsets[3] = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}};
    ASSERT_TRUE(camera->SetJitterMode(eJitterCustom, 3, offsets));
    const int refused = CountRefusals(
        [&](CountingAllocator& alloc)
        {
            AutoPtr<JitteredCamera> copy = dynamic_cast<JitteredCamera*>(camera->Clone());
            Stop(alloc);
            if (!copy)
                return false;
            EXPECT_EQ(copy->SampleCount(), 3);
            return true;
        });
    EXPECT_GE(refused, 2) << "the pattern's storage was never refused";
}

TEST(ParameterCopies, ReportsNeverThrowWhenMemoryRunsOut)
{
    std::vector<Vyx::Objects::ErrorReport> sunk;
    Sys::ReportSink old =
        Sys::SetReportSink([](const Vyx::Objects::ErrorReport& r, void* log)
                           { static_cast<std::vector<Vyx::Objects::ErrorReport>*>(log)->push_back(r); },
                           &sunk);
    sunk.reserve(1);
    CountingAllocator alloc;
    {
        RoutedAllocation routed;
        alloc.Fail(true);
        EXPECT_NO_THROW(Sys::Error("Out of memory: a report that cannot be built.", "Test"));
        EXPECT_NO_THROW(Sys::Warning(u"A wide report that cannot be built either.", u"Test"));
        alloc.Fail(false);
    }
    Sys::SetReportSink(old, nullptr);
    EXPECT_TRUE(sunk.empty()) << "a report without memory is dropped, not half made";
}
} // namespace DeviceTests
