/*
 * Draws through a RecordingDevice, which writes each device call as a line of text, and compares
 * those lines with the expected ones. DrawFrame produces one fixed frame, so its log can be
 * checked word for word and then against a second run. The other tests cover the list of live
 * devices, the stock effects in the caches, the choice of geometry and effect instance in a
 * standard draw, and the activation of an effect's passes. Objects start without references, so a
 * test adds its own after creation and releases it before the fixture shuts the system down.
 */
#include "platform/devices/RecordingDevice.h"
#include "platform/devices/DrawManager.h"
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
    StateSetter setter(&device);
    setter.SetBlendEnable(0, true);
    setter.SourceBlend(0, eBlendSrcAlpha);
    setter.DestinationBlend(0, eBlendInvSrcAlpha);
    // The changes above are gathered and reach the device here as one call, which is why the log
    // has a single SetBlendState line for three setters.
    setter.CommitNewStates();
    ADrawContext dc(&device);
    for (int i = 0; i < 2; ++i)
    {
        // Twelve floats make four vertices. The first item has three indices and the second none,
        // giving "DrawMesh 4 4 3" and "DrawMesh 2 4 0": primitive type, vertices, indices.
        RenderItem* item = new RenderItem(
            Solid(device, 1, 0, 0),
            MakeMesh(i == 0 ? Vyx::Objects::EPRIMITIVE_TRIANGLELIST : Vyx::Objects::EPRIMITIVE_LINELIST,
                     {-1, -1, 0, 1, 1, 0, 1, -1, 0, 0, 0, 0},
                     i == 0 ? std::vector<uint32_t>{0, 1, 2} : std::vector<uint32_t>{}));
        // This is the item's only reference from here, so the release after drawing frees it
        // before the next round.
        item->AddRef();
        item->Draw(dc);
        item->ReleaseRef();
    }
    // Logs the second SetBlendState, with blending off; it has to come before Submit to match the
    // expected order.
    setter.RestorePreviousState();
    device.Submit(0);
    device.EndDraw(false);
    device.EndFrame();
}

// Devices must be released inside the test body, since TearDown shuts the system down right after
// it.
class RecordingDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override { Sys::Initialize(); }
    void TearDown() override { Sys::Shutdown(); }
};

TEST_F(RecordingDeviceTest, LogsEveryCallOfAFrameInOrder)
{
    RecordingDevice* device = new RecordingDevice();
    device->AddRef();
    DrawFrame(*device);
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
    // The log grows from frame to frame, so it is emptied before the second run; the first run was
    // copied out above.
    device->ClearLog();
    DrawFrame(*device);
    EXPECT_EQ(device->Log(), first);
    device->ReleaseRef();
}

TEST_F(RecordingDeviceTest, ClassNameAndTraversalAnswerAreChosenByTheTest)
{
    RecordingDevice* plain = new RecordingDevice();
    RecordingDevice* glLike = new RecordingDevice(u"VirtualDeviceGLCore", true);
    plain->AddRef();
    glLike->AddRef();
    EXPECT_EQ(plain->ClassName(), Vyx::Objects::Intern(u"RecordingDevice"));
    EXPECT_FALSE(plain->Caps().multiThreadedTraversal);
    EXPECT_EQ(glLike->ClassName(), Vyx::Objects::Intern(u"VirtualDeviceGLCore"));
    EXPECT_TRUE(glLike->Caps().multiThreadedTraversal);
    // Devices are listed while they live; a null request means the first.
    EXPECT_EQ(Sys::VirtualDevice(nullptr), plain);
    EXPECT_EQ(Sys::VirtualDevices().size(), 2u);
    // Devices are listed in the order they were made, so once the first is freed the second takes
    // its place as the default.
    plain->ReleaseRef();
    EXPECT_EQ(Sys::VirtualDevice(nullptr), glLike);
    glLike->ReleaseRef();
    EXPECT_TRUE(Sys::VirtualDevices().empty());
}

TEST_F(RecordingDeviceTest, StockSolidIsInEveryCache)
{
    RecordingDevice* device = new RecordingDevice();
    device->AddRef();
    // The device has caches of its own besides the system's, and the stock effect must be found in
    // both.
    for (DevCacheManager* caches : {&device->Caches(), Sys::Caches()})
    {
        ARenderEffect* solid = caches->Effects().Find(Vyx::Objects::Intern(u"Stock_Solid"));
        ASSERT_NE(solid, nullptr);
        EffectInstance* instance = solid->NewInstance();
        instance->AddRef();
        EXPECT_NE(instance->GetInterface(SolidEffectInstance::InterfaceID()), nullptr);
        instance->ReleaseRef();
    }
    device->ReleaseRef();
}

} // namespace DeviceTests

namespace DeviceTests
{

TEST_F(RecordingDeviceTest, StandardDrawUsesTheActiveGeometryAndTheOverrideFirst)
{
    RecordingDevice* device = new RecordingDevice();
    device->AddRef();
    ARenderEffect* error = device->Caches().Effects().ErrorEffect();
    ASSERT_NE(error, nullptr);
    EffectInstance* errorInstance = error->NewInstance();
    errorInstance->AddRef();
    SolidEffectInstance* solid = Solid(*device, 1, 0, 0);
    solid->AddRef();
    // Points and lines log different primitive numbers, 1 and 2, so the log shows which geometry
    // was drawn.
    IRenderGeom* points = MakeMesh(Vyx::Objects::EPRIMITIVE_POINTLIST, {0, 0, 0, 1, 1, 1});
    points->AddRef();
    IRenderGeom* lines = MakeMesh(Vyx::Objects::EPRIMITIVE_LINELIST, {0, 0, 0, 1, 1, 1});
    RenderItem* item = new RenderItem(solid, lines);
    item->AddRef();

    ADrawContext dc(device);
    dc.ActiveItem(item);
    DrawManager::StdDraw(dc); // the item's own geometry and instance
    dc.ActiveGeometry(points);
    dc.ActiveEffectInstance(errorInstance);
    DrawManager::StdDraw(dc); // the active geometry and instance
    dc.OverrideEffectInstance(solid);
    DrawManager::StdDraw(dc); // the override wins
    std::vector<std::string> seen;
    // A match at position 0 means the line starts with that word; the other calls are left out
    // because only the choice of effect and mesh matters here.
    for (const std::string& line : device->Log())
        if (line.rfind("BeginEffect", 0) == 0 || line.rfind("DrawMesh", 0) == 0)
            seen.push_back(line);
    // The first pair is the item's own effect and lines. The second is the error effect with the
    // points. In the third the override changes the effect back to the solid one, while the active
    // points stay.
    EXPECT_EQ(seen, (std::vector<std::string>{"BeginEffect Stock_Solid 1", "DrawMesh 2 2 0",
                                              "BeginEffect ErrorEffect 1", "DrawMesh 1 2 0",
                                              "BeginEffect Stock_Solid 1", "DrawMesh 1 2 0"}));
    // The context lives until the end of the test, longer than these objects, so it lets go of
    // them before they are released.
    dc.OverrideEffectInstance(nullptr);
    dc.ActiveItem(nullptr);
    dc.ActiveGeometry(nullptr);
    item->ReleaseRef();
    points->ReleaseRef();
    solid->ReleaseRef();
    errorInstance->ReleaseRef();
    device->ReleaseRef();
}

} // namespace DeviceTests

namespace DeviceTests
{

TEST_F(RecordingDeviceTest, EffectsDriveTheirPassesOnTheContextsDevice)
{
    RecordingDevice* device = new RecordingDevice();
    device->AddRef();
    ADrawContext dc(device);
    ARenderEffect* solid = device->Caches().Effects().Acquire(Vyx::Objects::Intern(u"Stock_Solid"));
    ASSERT_NE(solid, nullptr);
    EXPECT_FALSE(solid->Activate(dc)) << "no instance chosen yet";
    EffectInstance* instance = solid->NewInstance();
    instance->AddRef();
    // Update chooses the instance that Activate needs; without it Activate answers false, as
    // checked above.
    solid->Update(dc, *instance);
    ASSERT_TRUE(solid->Activate(dc));
    EXPECT_EQ(device->ActiveEffect(), solid);
    for (int p = 0; p < solid->GetPassCount(dc); ++p)
        EXPECT_TRUE(solid->ActivatePass(dc, p));
    // Terminate clears the device's active effect, after which even a valid pass number is
    // refused.
    solid->Terminate();
    EXPECT_EQ(device->ActiveEffect(), nullptr);
    EXPECT_FALSE(solid->ActivatePass(dc, 0));
    instance->ReleaseRef();
    device->ReleaseRef();
}

} // namespace DeviceTests
