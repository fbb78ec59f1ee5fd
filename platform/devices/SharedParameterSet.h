#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/devices/ParameterSet.h"

namespace Vyx::Devices
{

// A parameter set that can also hold parameters on loan from another set (shared
// entries), told apart from its own.
class VYX_DEVICES_API ASharedParameterSet : public AParameterSet
{
public:
    ASharedParameterSet() = default;
    // Adds a parameter of another set as a shared entry (the set holds a reference).
    bool AddShared(AParameter* parameter) { return AddEntry(parameter, true); }
    bool IsShared(int index) const { return EntryShared(index); }
    bool IsShared(const AParameter* parameter) const;
};

} // namespace Vyx::Devices
