#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/textures/Target.h"

namespace Vyx
{
namespace Graphics
{
// A target taken from a device's target cache, shared by every copy of the
// object that took it: the target goes back to the cache with the last of
// them, so no holder gives back a target that another still draws into.
class VYX_GRAPHICS_API CachedTarget : public Objects::ARefCounted
{
public:
    // The cache's target of that description; null when the cache has none.
    static CachedTarget* Acquire(Devices::AVirtualDevice& device, int width, int height,
                                 Objects::EFormat format, int multisampleType);
    ~CachedTarget() override;
    CachedTarget(const CachedTarget&) = delete;
    CachedTarget& operator=(const CachedTarget&) = delete;

    Devices::ATarget* Target() const { return mTarget.Get(); }
    // Whether the target has this description.
    bool Matches(int width, int height, Objects::EFormat format, int multisampleType) const;

private:
    CachedTarget(Devices::AVirtualDevice* device, Devices::ATarget* target);

    Objects::AutoPtr<Devices::AVirtualDevice> mDevice;
    Objects::AutoPtr<Devices::ATarget> mTarget;
};
} // namespace Graphics
} // namespace Vyx
