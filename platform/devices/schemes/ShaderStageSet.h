#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{

// A set of shader stages that replaces parts of the effects of a node's items.
class VYX_DEVICES_API ShaderStageSet : public Vyx::Objects::ARefCounted
{
public:
    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
};

} // namespace Vyx::Devices
