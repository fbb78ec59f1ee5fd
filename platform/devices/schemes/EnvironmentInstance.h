#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{

// Something of a scene's environment that is switched on and off as a whole
// (lights); on when made.
class VYX_DEVICES_API EnvironmentInstance : public Vyx::Objects::ARefCounted
{
public:
    bool Enabled() const { return mEnabled; }
    void Enabled(bool on) { mEnabled = on; }

private:
    bool mEnabled = true;
};

} // namespace Vyx::Devices
