#pragma once

#include "platform/devices/DevicesExport.h"

namespace Vyx::Objects
{
class UString;
}

namespace Vyx::Devices
{
class AVertexFormat;
class AVertexBuffer;
class AIndexBuffer;

// Geometry whose buffers consolidation may read and replace (found by its interface id).
class VYX_DEVICES_API IConsolidateableGeom
{
public:
    static Vyx::Objects::UString* InterfaceID();
    virtual ~IConsolidateableGeom() = default;
    virtual AVertexBuffer* SafeVertexBuffer() const = 0;
    virtual AIndexBuffer* SafeIndexBuffer() const = 0;
    virtual void VertexBuffer(AVertexBuffer* vertices) = 0;
    virtual void IndexBuffer(AIndexBuffer* indices) = 0;
    virtual AVertexFormat* VertexFormat() const = 0;
};

} // namespace Vyx::Devices
