#pragma once

#include <vector>

#include "foundation/Export.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/objects/model/IDelete.h"

namespace Vyx::Graphics
{
class EditableLineBuffer;

// One vertex channel of an editable line buffer: the elements of one vertex
// field, one after the other.
class VYX_GRAPHICS_API ChannelDesc : public Objects::IDelete
{
public:
    ChannelDesc(const Devices::VertexField& field, int capacityBytes);
    ChannelDesc(const ChannelDesc& other);
    ChannelDesc& operator=(const ChannelDesc&) = delete;
    ~ChannelDesc() override;
    void Delete() override { delete this; }

    Devices::VertexField& Field() { return mField; }
    const Devices::VertexField& Field() const { return mField; }
    char* Stream() { return mData; }
    const char* Stream() const { return mData; }
    // Bytes per element.
    int Stride() const { return mElementSize; }
    int Capacity() const { return mCapacity; }
    int Length() const { return mLength; }
    // Sets the bytes in use; nothing when above the capacity.
    void Length(int bytes);
    int ElementCount() const { return mElementSize > 0 ? mLength / mElementSize : 0; }

    // Makes room for `bytes` in use in all: the capacity doubles until it
    // holds them (a channel of capacity 0 takes the size needed). False when
    // the memory cannot be had; the channel is then unchanged.
    bool Reserve(int bytes);
    // Appends `count` elements read from `source`; false (nothing appended)
    // when no room can be made.
    bool AddVertices(const void* source, int count);
    // Writes element i0 + (i1 - i0) * t, component by component by the field
    // type, to `out`; nothing for an output shorter than an element or a type
    // without interpolation.
    void Interpolate(int i0, int i1, float t, void* out, int outBytes) const;
    // Inserts counts[s] evenly spaced elements into each segment s of the
    // owner's polylines (in segment order); `total` is the sum of counts.
    bool RefineAllSegmentsUniformly(EditableLineBuffer& owner, const std::vector<int>& counts, int total);

private:
    int mElementSize;
    Devices::VertexField mField;
    char* mData = nullptr;
    int mCapacity = 0;
    int mLength = 0;
};
} // namespace Vyx::Graphics
