#include "consolidation/instancing/items/InstanceRecordBuffer.h"

#include <new>

#include "platform/devices/buffers/ScaleAndOffsetInstanceBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
namespace
{
// The format bit of a layout of several streams.
constexpr uint32_t kSeveralStreams = 0x80000;

bool StartsWithMatrix(const Devices::AVertexFormat* format)
{
    if (!format || format->FieldCount() < 4)
        return false;
    for (int f = 0; f < 4; ++f)
    {
        const Devices::VertexField& field = format->Field(f);
        if (field.type != Devices::eFieldFloat4 || field.offset != f * 4 || field.stream != 0)
            return false;
    }
    return true;
}
} // namespace

int InstanceRecordBuffer::GetMatrixFieldIndex() const
{
    return StartsWithMatrix(VertexFormat()) ? 0 : -1;
}

Devices::BaseInstanceBuffer* InstanceRecordBuffer::Wrap(Devices::AVertexBuffer* records)
{
    if (!records)
        return nullptr;
    Devices::AVertexFormat* format = records->VertexFormat();
    if (format && (format->FormatBits(true) & kSeveralStreams))
        return new (std::nothrow) Devices::BaseInstanceBuffer(records);
    if (StartsWithMatrix(format))
        return new (std::nothrow) InstanceRecordBuffer(records);
    return new (std::nothrow) Devices::ScaleAndOffsetInstanceBuffer(records);
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
