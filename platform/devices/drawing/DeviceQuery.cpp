/*
 * Runs one occlusion query through the device: Begin and End bracket the draws, and GetData
 * fetches the sample count afterwards. The active flag pairs the calls, so End does nothing after
 * a Begin that failed.
 */
#include "platform/devices/drawing/DeviceQuery.h"

#include <cstring>

#include "platform/devices/VirtualDevice.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

ADeviceQuery::~ADeviceQuery()
{
    mGpu.Release();
}

Vyx::Objects::UString* ADeviceQuery::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.ADeviceQuery");
    return id;
}

void* ADeviceQuery::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

bool ADeviceQuery::Begin(ADrawContext&)
{
    // A second Begin while the query is active returns false before reaching the device, leaving
    // the running measurement alone.
    if (!mDevice || mActive || !mDevice->BeginQuery(*this))
        return false;
    mActive = true;
    return true;
}

void ADeviceQuery::End(ADrawContext&)
{
    if (!mActive)
        return;
    mDevice->EndQuery(*this);
    mActive = false;
}

bool ADeviceQuery::GetData(void* result, int size, bool flush)
{
    if (!result || (size != 4 && size != 8) || !mDevice)
        return false;
    uint64_t samples = 0;
    if (!mDevice->QueryResult(*this, samples, flush))
        return false;
    if (size == 8)
        std::memcpy(result, &samples, 8);
    else
    {
        // A 4-byte result is capped instead of wrapped: 5,000,000,000 samples read as
        // 4,294,967,295, not 705,032,704.
        const uint32_t narrow = samples > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(samples);
        std::memcpy(result, &narrow, 4);
    }
    return true;
}

} // namespace Vyx::Devices
