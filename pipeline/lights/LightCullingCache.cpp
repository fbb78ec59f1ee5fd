/*
 * Switches lights on at once but holds back those to switch off, until ApplyPadded decides which
 * of them stay lit. Reset starts a run, AddRecord and SwitchOn fill it, and ApplyPadded ends it.
 */
#include "pipeline/lights/LightCullingCache.h"

#include <algorithm>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/schemes/LightInstance.h"

namespace Vyx
{
namespace Graphics
{
LightCullingCache::~LightCullingCache()
{
    ClearRecords();
}

void LightCullingCache::ClearRecords()
{
    // The records hold raw pointers, so the references must be given back before Clear forgets
    // them.
    for (int i = 0; i < Count(); ++i)
        if (Devices::LightInstance* light = GetAt(i).light)
            light->ReleaseRef();
    Clear();
}

void LightCullingCache::Reset(int capacity, Devices::AVirtualDevice* device)
{
    ClearRecords();
    SetCapacity(std::max(capacity, 0));
    mDevice = device;
    mVisible = 0;
    mOccluded = 0;
}

int LightCullingCache::FrameNumber() const
{
    return mDevice ? mDevice->FrameNumber() : 0;
}

void LightCullingCache::Apply(const LightCullingRecord& record) const
{
    // A light already in the wanted state keeps its old modification stamp.
    if (!record.light || record.light->Enabled() == record.enabled)
        return;
    record.light->Enabled(record.enabled);
    record.light->StampModified(FrameNumber());
}

void LightCullingCache::SwitchOn(Devices::LightInstance* light)
{
    if (!light)
        return;
    ++mVisible;
    Apply({light, true});
}

void LightCullingCache::AddRecord(Devices::LightInstance* light, bool enabled)
{
    if (!light)
        return;
    if (enabled)
    {
        SwitchOn(light);
        return;
    }
    ++mOccluded;
    light->AddRef();
    if (!Add({light, false}))
        light->ReleaseRef(); // storage could not grow: the record is dropped
}

void LightCullingCache::ApplyPadded(int modulo)
{
    // A modulo below 1 would divide by zero: every count is a multiple of 1.
    const int m = std::max(modulo, 1);
    const int r = mVisible % m;
    const int pad = r == 0 ? 0 : m - r;
    // With 5 visible lights, modulo 4 and 6 records, pad is 3 and keep is 3: records 0 to 2 go
    // off, 3 to 5 go on, and 8 lights are lit.
    const int keep = Count() - pad;
    if (keep < 0)
        return;
    for (int i = 0; i < Count(); ++i)
    {
        LightCullingRecord record = GetAt(i);
        if (i >= keep)
            record.enabled = true;
        Apply(record);
    }
    ClearRecords();
}
} // namespace Graphics
} // namespace Vyx
