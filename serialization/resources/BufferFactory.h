#pragma once

#include <vector>

#include "serialization/core/SerializationContext.h"

namespace Vyx
{
namespace Devices
{
class AVertexBuffer;
class AIndexBuffer;
class AVertexFormat;
} // namespace Devices
namespace Serialization
{

// Device buffers made from loaded bytes. Bytes that are not whole vertices
// of the format, or whole indices, are refused and reported.
class BufferFactory
{
public:
    static Devices::AVertexBuffer* VertexBuffer(Devices::AVertexFormat* format,
                                                const std::vector<uint8_t>& bytes, SerializationContext& ctx);
    static Devices::AIndexBuffer* IndexBuffer(const std::vector<uint8_t>& bytes, bool sixteenBit,
                                              SerializationContext& ctx);
};

} // namespace Serialization
} // namespace Vyx
