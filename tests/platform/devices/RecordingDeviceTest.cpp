#include "platform/devices/RecordingDevice.h"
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
    setter.CommitNewStates();
    ADrawContext dc(&device);
    for (int i = 0; i < 2; ++i)
    {
        RenderItem* item = new RenderItem(
            Solid(device, 1, 0, 0),
            MakeMesh(i == 0 ? Vyx::Objects::EPRIMITIVE_TRIANGLELIST : Vyx::Objects::EPRIMITIVE_LINELIST,
                     {-1, -1, 0, 1, 1, 0, 1, -1, 0, 0, 0, 0},
                     i == 0 ? std::vector<uint32_t>{0, 1, 2} : std::vector<uint32_t>{}));
        item->AddRef();
        item->Draw(dc);
        item->ReleaseRef();
    }
    setter.RestorePreviousState();
    device.Submit(0);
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
    plain->ReleaseRef();
    EXPECT_EQ(Sys::VirtualDevice(nullptr), glLike);
    glLike->ReleaseRef();
    EXPECT_TRUE(Sys::VirtualDevices().empty());
}

TEST_F(RecordingDeviceTest, StockSolidIsInEveryCache)
{
    RecordingDevice* device = new RecordingDevice();
    device->AddRef();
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
