#pragma once

#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{
class AVirtualDevice;
class AVertexBuffer;
class AVertexFormat;

// Named vertex buffers that together make up one geometry's channels (the standard
// channel is "Primitive.VB.Channel.Std"); each buffer is held by one reference.
class VYX_DEVICES_API VertexBufferSet : public Vyx::Objects::ARefCounted
{
public:
    VertexBufferSet(AVirtualDevice* device = nullptr, AVertexFormat* format = nullptr, int capacity = 8);
    ~VertexBufferSet() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    // The name of the standard channel.
    static Vyx::Objects::UString* StandardChannel();

    AVertexFormat* VertexFormat() const { return mFormat; }
    void VertexFormat(AVertexFormat* format);
    Vyx::Objects::UString* Name() const { return mName; }
    void Name(Vyx::Objects::UString* name) { mName = name; }

    // Adds a buffer under a name (the buffer's own name when none is given); a buffer
    // already held under that name is replaced. Returns its index, or -1.
    int Add(AVertexBuffer* buffer, Vyx::Objects::UString* name = nullptr);
    int IndexOf(Vyx::Objects::UString* name) const;
    // Replaces buffer i (null empties the slot).
    bool SetBuffer(int index, AVertexBuffer* buffer);
    AVertexBuffer* SafeBuffer(int index) const;
    // The name buffer i is held under, or null.
    Vyx::Objects::UString* NameAt(int index) const;
    int StreamCount() const { return static_cast<int>(mBuffers.size()); }
    AVirtualDevice* VirtualDevice() const { return mDevice; }
    // The buffers already hold their data on the processor; kept for callers that ask.
    bool RealizeToSysMemory(bool) const { return true; }

private:
    AVirtualDevice* mDevice;
    AVertexFormat* mFormat = nullptr;
    Vyx::Objects::UString* mName = nullptr;
    std::vector<std::pair<Vyx::Objects::UString*, AVertexBuffer*>> mBuffers;
};

} // namespace Vyx::Devices
