#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/gl/GpuHandle.h"
#include "platform/objects/model/ARefCounted.h"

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
class VYX_DEVICES_API AVertexBuffer : public Vyx::Objects::ARefCounted
{
public:
    // The format is referenced; `data` (stream after stream, may be null) is copied.
    AVertexBuffer(AVertexFormat* format, int vertexCount, const void* data = nullptr, int usage = 0,
                  int access = 3, int state = 2, AVirtualDevice* device = nullptr);
    ~AVertexBuffer() override;

    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    static Vyx::Objects::UString* InterfaceID();

    // False when the buffer could not hold its data (out of memory).
    bool IsValid() const { return mValid; }

    AVertexFormat* VertexFormat() const { return mFormat; }
    int StreamCount() const { return static_cast<int>(mStreams.size()); }
    // Stride of a stream in floats.
    int Stride(int stream = 0) const;
    int VertexCount() const { return mVertexCount; }
    int StreamIndex(int usage) const;
    // Bytes of one stream.
    size_t StreamSize(int stream) const;
    size_t SizeInMemory(int = 0) const;

    // Maps a stream: access 1 read, 2 write (3 both). Returns the stream's data, or
    // null for a bad stream. Unmapping after a write makes devices upload again.
    void* Map(int stream, int access, int offset = 0, int size = 0, int state = 0);
    void UnMap(int stream = 0, int = 0, int = 0);
    // The lock that guards map and unmap when several threads share the buffer.
    std::mutex& Lock() const { return mLock; }
    // Read-only view of a stream without mapping.
    const uint8_t* StreamData(int stream) const;

    Vyx::Objects::UString* Name() const { return mName; }
    void Name(Vyx::Objects::UString* name) { mName = name; }
    int Usage() const { return mUsage; }
    int Access() const { return mAccess; }
    int State() const { return mState; }
    void State(int state) { mState = state; }
    AVirtualDevice* VirtualDevice() const { return mDevice; }
    bool IsHwBuffer() const;
    uint64_t Revision() const { return mRevision; }

    // Buffers below this many floats are not worth a hardware buffer of their own on
    // devices that pool small ones (our devices give every buffer its own).
    static int MinimumHardwareFloats;

    // The buffer instanced drawing takes in this one's place: the shape each
    // instance repeats, while this buffer's own vertices draw the geometry
    // without instancing. Null when none was given. The buffer holds a
    // reference on it (none on itself, as a buffer may be its own).
    AVertexBuffer* InstancedBuffer() const { return mInstanced; }
    void InstancedBuffer(AVertexBuffer* shared);

    // The device's GL objects for each stream (touched only on the owning thread).
    GpuHandle& Gpu(int stream) { return mGpu[static_cast<size_t>(stream)]; }

private:
    AVertexFormat* mFormat;
    int mVertexCount;
    int mUsage, mAccess, mState;
    AVirtualDevice* mDevice;
    AVertexBuffer* mInstanced = nullptr;
    Vyx::Objects::UString* mName = nullptr;
    std::vector<std::vector<uint8_t>> mStreams;
    std::vector<GpuHandle> mGpu;
    uint64_t mRevision = 1;
    int mMappedForWrite = 0;
    bool mValid = true;
    mutable std::mutex mLock;
};

} // namespace Vyx::Devices
