/*
 * Drives a recording device through real drawing calls and compares what it noted, as text lines
 * or draw records, with what the calls should have caused. The same frame is drawn twice to show
 * that the log is repeatable, and other tests go through the effects, the draw manager or the
 * device directly. Begun effects are tracked per thread, so the threaded tests check each thread's
 * view of the active effect. Sys has to be initialized before a device is made, and the tests drop
 * their devices before it is shut down.
 */
#include "platform/devices/recording/RecordingDevice.h"

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

// One small frame: clear, a state change, two items, a submission step.
void DrawFrame(AVirtualDevice& device)
{
    device.BeginFrame(nullptr);
    device.BeginDraw();
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    device.Clear(eClearAll, grey, 1.0f, 0);
    // The setter gathers the blend calls and passes them on at the commit, which is why the log
    // shows a single SetBlendState line for the three of them.
    StateSetter setter(&device);
    setter.SetBlendEnable(0, true);
    setter.SourceBlend(0, eBlendSrcAlpha);
    setter.DestinationBlend(0, eBlendInvSrcAlpha);
    setter.CommitNewStates();
    ADrawContext dc(&device);
    for (int i = 0; i < 2; ++i)
    {
        // Twelve floats make four vertices in both rounds. The first mesh has three indices and is
        // logged as "DrawMesh 4 4 3" (primitive type, vertices, indices); the second has none and
        // gives "DrawMesh 2 4 0".
        Vyx::Objects::AutoPtr<RenderItem> item = Vyx::Objects::MakeShared<RenderItem>(
            Solid(device, 1, 0, 0),
            MakeMesh(i == 0 ? Vyx::Objects::EPRIMITIVE_TRIANGLELIST : Vyx::Objects::EPRIMITIVE_LINELIST,
                     {-1, -1, 0, 1, 1, 0, 1, -1, 0, 0, 0, 0},
                     i == 0 ? std::vector<uint32_t>{0, 1, 2} : std::vector<uint32_t>{}));
        item->Draw(dc);
        item = nullptr;
    }
    // Restoring has to come before Submit to match the expected log. It also turns blending off
    // again, so a second frame starts from the same state as the first.
    setter.RestorePreviousState();
    device.Submit(eSubmitFlush);
    device.EndDraw(false);
    device.EndFrame();
}

class RecordingDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override { Sys::Initialize(); }
    void TearDown() override { Sys::Shutdown(); }
};

TEST_F(RecordingDeviceTest, LogsEveryCallOfAFrameInOrder)
{
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    DrawFrame(*device);
    // The comparison is exact in text and order, so an extra, missing or moved device call fails
    // the test. A change to DrawFrame needs the matching change here.
    const std::vector<std::string> expected = {
        "BeginFrame",
        "BeginDraw",
        "Clear 7 0.5 0.5 0.5 1 1 0",
        "SetBlendState on 5 6 2 1",
        "BeginEffect Stock_Solid 1",
        "BeginPass 0",
        "DrawMesh 4 4 3",
        "EndEffect",
        "BeginEffect Stock_Solid 1",
        "BeginPass 0",
        "DrawMesh 2 4 0",
        "EndEffect",
        "SetBlendState off 2 1 2 1",
        "Submit 0",
        "EndDraw 0",
        "EndFrame",
    };
    EXPECT_EQ(device->Log(), expected);

    // The same drawing logs the same calls again.
    const std::vector<std::string> first = device->Log();
    // Without this the second frame's lines would follow the first's, and the log could not equal
    // the saved copy.
    device->ClearLog();
    DrawFrame(*device);
    EXPECT_EQ(device->Log(), first);
    device = nullptr;
}

TEST_F(RecordingDeviceTest, ClassNameAndTraversalAnswerAreChosenByTheTest)
{
    // The order of creation matters: plain is made first, so it is the device a null request finds
    // until it is released.
    Vyx::Objects::AutoPtr<RecordingDevice> plain = Vyx::Objects::MakeShared<RecordingDevice>();
    Vyx::Objects::AutoPtr<RecordingDevice> glLike =
        Vyx::Objects::MakeShared<RecordingDevice>(u"VirtualDeviceGLCore", true);
    EXPECT_EQ(plain->ClassName(), Vyx::Objects::Intern(u"RecordingDevice"));
    EXPECT_FALSE(plain->Caps().multiThreadedTraversal);
    EXPECT_EQ(glLike->ClassName(), Vyx::Objects::Intern(u"VirtualDeviceGLCore"));
    EXPECT_TRUE(glLike->Caps().multiThreadedTraversal);
    // Devices are listed while they live; a null request means the first.
    EXPECT_EQ(Sys::VirtualDevice(nullptr), plain);
    EXPECT_EQ(Sys::VirtualDevices().size(), 2u);
    // Dropping the last reference takes the device off the list, so the list itself does not keep
    // devices alive.
    plain = nullptr;
    EXPECT_EQ(Sys::VirtualDevice(nullptr), glLike);
    glLike = nullptr;
    EXPECT_TRUE(Sys::VirtualDevices().empty());
}

TEST_F(RecordingDeviceTest, StockSolidIsInEveryCache)
{
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    // The device's own caches and the ones held by Sys are looked up separately, so the effect
    // must be found in both.
    for (DevCacheManager* caches : {&device->Caches(), Sys::Caches()})
    {
        ARenderEffect* solid = caches->Effects().Find(Vyx::Objects::Intern(u"Stock_Solid"));
        ASSERT_NE(solid, nullptr);
        Vyx::Objects::AutoPtr<EffectInstance> instance = solid->NewInstance();
        EXPECT_NE(instance->GetInterface(SolidEffectInstance::InterfaceID()), nullptr);
        instance = nullptr;
    }
    device = nullptr;
}

} // namespace DeviceTests

namespace DeviceTests
{

TEST_F(RecordingDeviceTest, StandardDrawUsesTheActiveGeometryAndTheOverrideFirst)
{
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    ARenderEffect* error = device->Caches().Effects().ErrorEffect();
    ASSERT_NE(error, nullptr);
    Vyx::Objects::AutoPtr<EffectInstance> errorInstance = error->NewInstance();
    Vyx::Objects::AutoPtr<SolidEffectInstance> solid = Solid(*device, 1, 0, 0);
    Vyx::Objects::AutoPtr<IRenderGeom> points =
        MakeMesh(Vyx::Objects::EPRIMITIVE_POINTLIST, {0, 0, 0, 1, 1, 1});
    IRenderGeom* lines = MakeMesh(Vyx::Objects::EPRIMITIVE_LINELIST, {0, 0, 0, 1, 1, 1});
    Vyx::Objects::AutoPtr<RenderItem> item = Vyx::Objects::MakeShared<RenderItem>(solid, lines);

    ADrawContext dc(device);
    dc.ActiveItem(item);
    DrawManager::StdDraw(dc); // the item's own geometry and instance
    dc.ActiveGeometry(points);
    dc.ActiveEffectInstance(errorInstance);
    DrawManager::StdDraw(dc); // the active geometry and instance
    dc.OverrideEffectInstance(solid);
    DrawManager::StdDraw(dc); // the override wins
    std::vector<std::string> seen;
    // Keeps the lines that start with either word; passes and effect ends would only blur which
    // instance and mesh were chosen.
    for (const std::string& line : device->Log())
        if (line.rfind("BeginEffect", 0) == 0 || line.rfind("DrawMesh", 0) == 0)
            seen.push_back(line);
    // From the first draw to the second both effect and mesh change, from lines (2) to points (1).
    // The third changes the effect alone, as the override replaces the instance but not the active
    // geometry.
    EXPECT_EQ(seen, (std::vector<std::string>{"BeginEffect Stock_Solid 1", "DrawMesh 2 2 0",
                                              "BeginEffect ErrorEffect 1", "DrawMesh 1 2 0",
                                              "BeginEffect Stock_Solid 1", "DrawMesh 1 2 0"}));
    // The context is emptied first, so it no longer refers to the objects released below.
    dc.OverrideEffectInstance(nullptr);
    dc.ActiveItem(nullptr);
    dc.ActiveGeometry(nullptr);
    item = nullptr;
    points = nullptr;
    solid = nullptr;
    errorInstance = nullptr;
    device = nullptr;
}

} // namespace DeviceTests

namespace DeviceTests
{

TEST_F(RecordingDeviceTest, EffectsDriveTheirPassesOnTheContextsDevice)
{
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    ADrawContext dc(device);
    ARenderEffect* solid = device->Caches().Effects().Acquire(Vyx::Objects::Intern(u"Stock_Solid"));
    ASSERT_NE(solid, nullptr);
    EXPECT_FALSE(solid->Activate(dc)) << "no instance chosen yet";
    Vyx::Objects::AutoPtr<EffectInstance> instance = solid->NewInstance();
    // Update hands the effect the instance to draw with; the same Activate call that failed above
    // succeeds after it.
    solid->Update(dc, *instance);
    ASSERT_TRUE(solid->Activate(dc));
    EXPECT_EQ(device->ActiveEffect(), solid);
    for (int p = 0; p < solid->GetPassCount(dc); ++p)
        EXPECT_TRUE(solid->ActivatePass(dc, p));
    solid->Terminate();
    EXPECT_EQ(device->ActiveEffect(), nullptr);
    // A pass can be activated only while its effect is active, so the index accepted before
    // Terminate is refused now.
    EXPECT_FALSE(solid->ActivatePass(dc, 0));
    instance = nullptr;
    device = nullptr;
}

TEST_F(RecordingDeviceTest, AnEffectBegunOnOneThreadIsNotEndedOrReplacedByAnother)
{
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    ADrawContext dc(device);
    Vyx::Objects::AutoPtr<SolidEffectInstance> solid = Solid(*device, 1, 0, 0);
    Vyx::Objects::AutoPtr<EffectInstance> error = device->Caches().Effects().ErrorEffect()->NewInstance();
    ASSERT_GT(device->BeginEffect(dc, *solid), 0);
    std::thread other(
        [&]
        {
            ADrawContext otherDc(device);
            EXPECT_EQ(device->ActiveEffect(), nullptr) << "nothing is begun on this thread";
            EXPECT_GT(device->BeginEffect(otherDc, *error), 0);
            EXPECT_EQ(device->ActiveEffect(), error->Effect());
            EXPECT_FALSE(device->BeginPass(otherDc, *solid, 0))
                << "the other thread's effect is not active here";
            // Ends the effect begun on this thread; the one begun on the main thread must survive
            // it, as is checked after the join.
            error->Effect()->Terminate();
            EXPECT_EQ(device->ActiveEffect(), nullptr);
        });
    // Waiting here makes sure the other thread has begun and ended its effect before the main
    // thread looks at its own.
    other.join();
    EXPECT_EQ(device->ActiveEffect(), solid->Effect());
    EXPECT_EQ(device->ActiveInstance(), solid);
    EXPECT_TRUE(device->BeginPass(dc, *solid, 0));
    device->EndEffect();
    EXPECT_EQ(device->ActiveEffect(), nullptr);
    error = nullptr;
    solid = nullptr;
    device = nullptr;
}

TEST_F(RecordingDeviceTest, ConcurrentDrawsFromEightThreadsAreEachLoggedWithTheirOwnEffect)
{
    Vyx::Objects::AutoPtr<RecordingDevice> device =
        Vyx::Objects::MakeShared<RecordingDevice>(u"RecordingDevice", true);
    constexpr int kThreads = 8, kDraws = 400;
    // Thread t draws a point list of t + 1 points, with a solid instance of its
    // own on even threads and an instance of the error effect on odd ones.
    std::vector<RenderItem*> items;
    for (int t = 0; t < kThreads; ++t)
    {
        EffectInstance* instance = t % 2 ? device->Caches().Effects().ErrorEffect()->NewInstance()
                                         : Solid(*device, float(t) / kThreads, 0, 0);
        ASSERT_NE(instance, nullptr);
        // Detach leaves the reference with the raw pointer in the list, which the loop at the end
        // gives back with ReleaseRef.
        items.push_back(Vyx::Objects::MakeShared<RenderItem>(
                            instance, MakeMesh(Vyx::Objects::EPRIMITIVE_POINTLIST,
                                               std::vector<float>(size_t(3 * (t + 1)), 0.0f)))
                            .Detach());
    }
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                ADrawContext dc(device);
                ready.fetch_add(1);
                // Holds the threads until all eight have arrived, so that their draws overlap
                // rather than run one after another.
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                for (int i = 0; i < kDraws; ++i)
                    items[size_t(t)]->Draw(dc);
            });
    for (std::thread& thread : threads)
        thread.join();

    const std::vector<RecordingDevice::DrawRecord> draws = device->Draws();
    // Eight threads with 400 draws each must give 3200 records.
    EXPECT_EQ(draws.size(), size_t(kThreads * kDraws)) << "no draw is dropped";
    std::map<int, int> perThread;
    std::map<int, std::thread::id> drawingThread;
    for (const RecordingDevice::DrawRecord& d : draws)
    {
        // The vertex count tells whose draw it was: 5 points belong to thread 4, which is even and
        // so uses a solid instance.
        const int t = d.vertexCount - 1;
        // Stops the test before a wrong count could index outside the items.
        ASSERT_TRUE(t >= 0 && t < kThreads) << d.vertexCount;
        ++perThread[t];
        const EffectInstance* instance = items[size_t(t)]->EffectInst();
        EXPECT_EQ(d.instance, instance) << "draw of thread " << t;
        EXPECT_EQ(d.effect, instance->Effect()) << "draw of thread " << t;
        // emplace stores the thread id for the first draw of an item and leaves it alone
        // afterwards, so later draws are compared with the first.
        auto [it, fresh] = drawingThread.emplace(t, d.thread);
        EXPECT_EQ(it->second, d.thread) << "one thread draws each item";
    }
    // Counting over the thread numbers rather than the map's entries also catches a thread with no
    // draws, which reads as 0.
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(perThread[t], kDraws) << "thread " << t;
    EXPECT_EQ(device->ActiveEffect(), nullptr);
    for (RenderItem* item : items)
        item->ReleaseRef();
    device = nullptr;
}

} // namespace DeviceTests

namespace DeviceTests
{

// Uses no fixture, so the body itself initializes Sys and shuts it down.
TEST(RecordingEventsTest, ThreadBookkeepingAndDebuggerEventsAreLogged)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device =
        Vyx::Objects::MakeShared<RecordingDevice>(u"VirtualDeviceGLCore", true);
    device->PrepareThreadForDrawing();
    device->PrepareThreadForDrawing();
    // Both calls come from the same thread, so the count follows calls and not distinct threads.
    EXPECT_EQ(device->PreparedThreadCount(), 2);
    device->ReleaseThread();
    device->BeginEvent(u"Opaque");
    device->SetMarker(u"half way");
    device->EndEvent();
    device->TraversalThreadEnded();
    // One release brings the count from 2 to 1; the end of the traversal thread is logged but does
    // not lower it further.
    EXPECT_EQ(device->PreparedThreadCount(), 1);
    EXPECT_EQ(device->Log(),
              (std::vector<std::string>{"PrepareThreadForDrawing", "PrepareThreadForDrawing", "ReleaseThread",
                                        "BeginEvent Opaque", "SetMarker half way", "EndEvent",
                                        "TraversalThreadEnded"}));
    // The device must go before Shutdown, since the pointer would otherwise hold it until the end
    // of the body.
    device = nullptr;
    Sys::Shutdown();
}

} // namespace DeviceTests
