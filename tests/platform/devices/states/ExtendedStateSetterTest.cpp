/*
 * Takes a state setter through its whole cycle on a recording device: values are gathered,
 * committed, restored, committed again and undone once more when the setter is destroyed.
 */
#include "platform/devices/states/ExtendedStateSetter.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/Sys.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

TEST(StateSetterTest, TheExtendedSetterCarriesTheAlphaTestToTheDeviceAndBack)
{
    Sys::Initialize();
    Vyx::Objects::AutoPtr<RecordingDevice> device = Vyx::Objects::MakeShared<RecordingDevice>();
    {
        // The inner scope ends the setter while the device is still alive, so its destructor can
        // write the old states back.
        ExtendedStateSetter setter(device);
        EXPECT_FALSE(setter.HoldsStates());
        setter.AlphaTestEnabled(true);
        setter.AlphaTestFunction(eCompareGreater);
        setter.AlphaTestReference(0.5f);
        setter.PointSize(4.0f);
        EXPECT_TRUE(setter.HoldsStates());
        setter.CommitNewStates();
        EXPECT_TRUE(device->AlphaTestEnabled());
        EXPECT_EQ(device->AlphaTestFunction(), eCompareGreater);
        EXPECT_FLOAT_EQ(device->RasterizerState().pointSize, 4.0f);
        setter.RestorePreviousState();
        EXPECT_FALSE(device->AlphaTestEnabled());
        EXPECT_FLOAT_EQ(device->RasterizerState().pointSize, 1.0f);
        // Nothing is set anew here, so the setter must still hold its states after a restore. This
        // commit gives the destructor something to undo.
        setter.CommitNewStates();
    } // the setter restores what it applied when it goes
    EXPECT_FALSE(device->AlphaTestEnabled());
    // The device is released before the system is shut down.
    device = nullptr;
    Sys::Shutdown();
}

} // namespace DeviceTests
