#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/buffers/BufferData.h"
#include "platform/devices/buffers/BufferExtras.h"
#include "platform/devices/gl/GpuHandle.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/threads/SpinMutex.h"

namespace Vyx::Objects
{
class UString;
}

namespace Vyx::Devices
{
class AVertexFormat;
class AVirtualDevice;

// Vertex data in one or more streams. The buffer always keeps its data on the
// processor (it can be mapped for reading at any time); a device makes its GL
// buffers from that data when it first draws the buffer on its own thread, and
// again after a write.
//
// The streams lie back to back in one `BufferData` record. Small data given
// when the buffer is made is shared with every live buffer made from the same
// bytes and format (a box's eight positions are held once for a whole scene
// of boxes); mapping for writing gives the buffer data of its own first. The
// name, device, instanced buffer, GL handles and usage flags other than the
// defaults live in `BufferExtras`, made when first needed, and the GL names
// themselves with the first device upload.
class VYX_DEVICES_API AVertexBuffer : public Vyx::Objects::ARefCounted
{
public:
    // The lock held around a map or a read shared between threads.
    using LockType = Vyx::Objects::Threads::SpinMutex;

    // The format is referenced; `data` (stream after stream, may be null) is copied.
    AVertexBuffer(AVertexFormat* format, int vertexCount, const void* data = nullptr, int usage = 0,
                  int access = 3, int state = 2, AVirtualDevice* device = nullptr);
    ~AVertexBuffer() override;
    AVertexBuffer(const AVertexBuffer&) = delete;
    AVertexBuffer& operator=(const AVertexBuffer&) = delete;

    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    static Vyx::Objects::UString* InterfaceID();

    // False when the buffer could not hold its data (out of memory).
    bool IsValid() const { return mValid; }

    AVertexFormat* VertexFormat() const { return mFormat; }
    int StreamCount() const;
    // Stride of a stream in floats.
    int Stride(int stream = 0) const;
    int VertexCount() const { return mData ? mData->Count() : 0; }
    int StreamIndex(int usage) const;
    // Bytes of one stream.
    size_t StreamSize(int stream) const;
    size_t SizeInMemory(int = 0) const;

    // Maps a stream: access 1 read, 2 write (3 both). Returns the stream's data, or
    // null for a bad stream. Unmapping after a write makes devices upload again.
    void* Map(int stream, int access, int offset = 0, int size = 0, int state = 0);
    void UnMap(int stream = 0, int = 0, int = 0);
    // The lock that guards map and unmap when several threads share the buffer.
    LockType& Lock() const { return mLock; }
    // Read-only view of a stream without mapping.
    const uint8_t* StreamData(int stream) const;

    Vyx::Objects::UString* Name() const { return BufferExtras::NameOf(mExtras); }
    void Name(Vyx::Objects::UString* name) { BufferExtras::Name(mExtras, name); }
    int Usage() const { return BufferExtras::UsageOf(mExtras); }
    int Access() const { return BufferExtras::AccessOf(mExtras); }
    int State() const { return BufferExtras::StateOf(mExtras); }
    void State(int state);
    AVirtualDevice* VirtualDevice() const { return BufferExtras::DeviceOf(mExtras); }
    bool IsHwBuffer() const;
    uint64_t Revision() const { return mData ? mData->Revision() : 1; }

    // Buffers below this many floats are not worth a hardware buffer of their own on
    // devices that pool small ones (our devices give every buffer its own).
    static int MinimumHardwareFloats;

    // The buffer instanced drawing takes in this one's place: the shape each
    // instance repeats, while this buffer's own vertices draw the geometry
    // without instancing. Null when none was given. The buffer holds a
    // reference on it (none on itself, as a buffer may be its own).
    AVertexBuffer* InstancedBuffer() const
    {
        const BufferExtras* e = BufferExtras::In(mExtras);
        return e ? e->instanced : nullptr;
    }
    void InstancedBuffer(AVertexBuffer* shared);

    // The device's GL objects for each stream (touched only on the owning
    // thread), made on the first call. Should they not fit in memory, a
    // handle of the thread's own stands in, whose name goes back to its
    // device at the next such call: the buffer is then uploaded each time.
    GpuHandle& Gpu(int stream);

private:
    // Bytes of the streams before `stream`.
    size_t StreamOffset(int stream) const;
    // In the base's tail padding: the object is five words.
    uint8_t mStreamCount = 0;
    uint8_t mMappedForWrite = 0;
    bool mValid = true;
    mutable LockType mLock;
    AVertexFormat* mFormat;
    // The streams and the vertex count; null only when out of memory.
    BufferData* mData = nullptr;
    BufferExtras::Slot mExtras{nullptr};
};

} // namespace Vyx::Devices
