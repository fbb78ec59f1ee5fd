#pragma once

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"

namespace Vyx
{
namespace Devices
{
class AVirtualDevice;
class LightInstance;
} // namespace Devices

namespace Graphics
{
// One light to be switched: the light (one reference while recorded) and the
// state to give it.
struct VYX_GRAPHICS_API LightCullingRecord
{
    Devices::LightInstance* light = nullptr;
    bool enabled = false;
};

// The records of one light-culling run: lights switched on are applied at
// once and counted; lights to switch off are counted and kept until the run
// decides how many of them really go off. Used from one thread (the light
// pipeline is serial); it takes no lock.
class VYX_GRAPHICS_API LightCullingCache : public Objects::_ArrayList<LightCullingRecord>
{
public:
    LightCullingCache() = default;
    LightCullingCache(const LightCullingCache&) = delete;
    LightCullingCache& operator=(const LightCullingCache&) = delete;
    ~LightCullingCache() override;

    // Lets every recorded light go and forgets the records (storage kept).
    void ClearRecords();
    // The start of a run: storage for exactly `capacity` records (at least
    // none), the device whose frame number stamps changed lights, no records
    // and both counters 0.
    void Reset(int capacity, Devices::AVirtualDevice* device);

    // Enabled: counted visible and applied at once; disabled: counted occluded
    // and kept (dropped when storage cannot grow). A null light is ignored.
    void AddRecord(Devices::LightInstance* light, bool enabled);
    // Gives the light the record's state when it differs, stamping it with the
    // device's frame number.
    void Apply(const LightCullingRecord& record) const;
    // Switches a light on now and counts it visible.
    void SwitchOn(Devices::LightInstance* light);

    // Applies the records so that the number of enabled lights, the visible
    // count plus the records switched back on, is a multiple of `modulo`
    // (values below 1 count as 1): the first records go off as recorded, the
    // last ones needed for the padding go back on; then the records are
    // cleared. When the padding needs more records than there are, nothing is
    // applied and the records stay until the next Reset.
    void ApplyPadded(int modulo);

    int VisibleCount() const { return mVisible; }
    void VisibleCount(int count) { mVisible = count; }
    int OccludedCount() const { return mOccluded; }
    int FrameNumber() const;
    Devices::AVirtualDevice* Device() const { return mDevice; }

private:
    Devices::AVirtualDevice* mDevice = nullptr;
    int mVisible = 0;
    int mOccluded = 0;
};
} // namespace Graphics
} // namespace Vyx
