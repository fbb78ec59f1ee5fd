/*
 * Checks that device memory is counted from reported allocations and frees and turned into a
 * pressure from 0 to 1, and that the system memory figures are plausible.
 */
#include "platform/objects/model/AMemoryMonitor.h"
#include "platform/objects/model/ObjModel.h"

#include <gtest/gtest.h>

using Vyx::Objects::AMemoryMonitor;

TEST(AMemoryMonitor, CountsDeviceMemoryAndItsPressureAgainstTheLimit)
{
    AMemoryMonitor monitor;
    EXPECT_EQ(monitor.UsedDeviceMemory(), 0);
    monitor.DeviceMemoryAllocated(3000);
    monitor.DeviceMemoryAllocated(1000);
    monitor.DeviceMemoryFreed(1500);
    EXPECT_EQ(monitor.UsedDeviceMemory(), 2500);
    EXPECT_EQ(monitor.DeviceMemoryPressure(), 0.0f) << "no limit known yet";
    monitor.DeviceMemoryLimit(10000);
    EXPECT_FLOAT_EQ(monitor.DeviceMemoryPressure(), 0.25f);
    monitor.DeviceMemoryAllocated(20000);
    EXPECT_EQ(monitor.DeviceMemoryPressure(), 1.0f) << "over the limit reads as full";
    // A negative limit is stored as 0, which counts as no limit, so the pressure drops from 1 to 0
    // although 22500 is still in use.
    monitor.DeviceMemoryLimit(-5);
    EXPECT_EQ(monitor.DeviceMemoryLimit(), 0);
    EXPECT_EQ(monitor.DeviceMemoryPressure(), 0.0f);
}

TEST(AMemoryMonitor, ReadsTheProcessesResidentMemory)
{
    const AMemoryMonitor& monitor = *Vyx::Objects::ObjModel::mMemoryMonitor;
    EXPECT_GT(monitor.UsedSystemMemory(), 1 << 20);
    EXPECT_GT(monitor.SystemMemoryPressure(), 0.0f);
    EXPECT_LE(monitor.SystemMemoryPressure(), 1.0f);
}
