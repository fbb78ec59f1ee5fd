#pragma once

#include "platform/devices/buffers/BaseInstanceBuffer.h"

namespace Vyx::Devices
{

// The instance records of an indirect multi-draw: one record per draw, chosen by
// the draw's start instance (its material index, for the multi-draw material).
class VYX_DEVICES_API MultiDrawInstanceBuffer : public BaseInstanceBuffer
{
public:
    explicit MultiDrawInstanceBuffer(AVertexBuffer* buffer);

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
};

} // namespace Vyx::Devices
