#pragma once

#include <cstdint>

#include "platform/objects/Formats.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Devices
{
// The vertex side of geometry that the foundation's primitives sample into.
// Declared here so that the foundation does not depend on the device layer;
// the device layer's builders implement it. Vertex indices are 0-based;
// operations that add vertices return the index of the first added vertex,
// or -1 when the builder could not grow.
class VYX_OBJECTS_API IVertexBufferBuilder
{
public:
    virtual ~IVertexBufferBuilder() = default;

    virtual void Clear() = 0;
    virtual int VertexCount() const = 0;
    virtual bool SetVertexCount(int count) = 0;
    virtual int VertexCapacity() const = 0;
    virtual bool SetVertexCapacity(int capacity) = 0;

    virtual int AddPosition(float x, float y, float z) = 0;
    virtual int AddPosition(double x, double y, double z) = 0;
    // `xyz` holds 3 * count values.
    virtual int AddPositions(int count, const float* xyz) = 0;
    virtual int AddPositions(int count, const double* xyz) = 0;

    // Per-vertex channels; false when the vertex format has no such channel or
    // the vertex does not exist.
    virtual bool SetPosition(int vertex, float x, float y, float z) = 0;
    virtual bool SetNormal(int vertex, float x, float y, float z) = 0;
    virtual bool SetTexCoord2D(int vertex, float u, float v) = 0;
    virtual bool SetColor(int vertex, uint32_t argb) = 0;
};

} // namespace Vyx::Devices
