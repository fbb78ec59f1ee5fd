#pragma once

#include "foundation/Export.h"
#include "platform/devices/buffers/BaseInstanceBuffer.h"

namespace Vyx
{
namespace Devices
{
class AVertexBuffer;
}

namespace Graphics
{
namespace Instancing
{
// The instance buffer of instancing records whose first four fields hold the
// instance's world matrix, rows in order (what the instance-buffer builders
// write): its instances' matrices bound and pick the instances.
class VYX_GRAPHICS_API InstanceRecordBuffer : public Devices::BaseInstanceBuffer
{
public:
    explicit InstanceRecordBuffer(Devices::AVertexBuffer* records) : BaseInstanceBuffer(records) {}
    // 0 when the layout starts with four four-float fields at offsets 0, 4,
    // 8 and 12, else -1.
    int GetMatrixFieldIndex() const override;

    // The instance buffer for records of a layout: one with several streams
    // is a BaseInstanceBuffer, one that starts with a matrix an
    // InstanceRecordBuffer, any other a ScaleAndOffsetInstanceBuffer. Null
    // without records or when memory is short.
    static Devices::BaseInstanceBuffer* Wrap(Devices::AVertexBuffer* records);
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
