/*
 * Keeps an ordered list of name and buffer pairs whose indices stay stable, because replacing or
 * emptying a slot never removes it. Adding goes through the name lookup first and then either
 * refills the slot found or appends a new one. Buffers and the format are reference counted here,
 * while the device is stored as a plain pointer without a reference.
 */
#include "platform/devices/buffers/VertexBufferSet.h"

#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

VertexBufferSet::VertexBufferSet(AVirtualDevice* device, AVertexFormat* format, int capacity)
    : mDevice(device)
{
    VertexFormat(format);
    try
    {
        mBuffers.reserve(static_cast<size_t>(capacity > 0 ? capacity : 0));
    }
    catch (...)
    {
        // Out of memory: the capacity is only a hint; buffers are stored as they come.
    }
}

VertexBufferSet::~VertexBufferSet()
{
    for (auto& b : mBuffers)
        if (b.second)
            b.second->ReleaseRef();
    VertexFormat(nullptr);
}

Vyx::Objects::UString* VertexBufferSet::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.VertexBufferSet");
    return id;
}

void* VertexBufferSet::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* VertexBufferSet::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::UString* VertexBufferSet::StandardChannel()
{
    static Vyx::Objects::UString* name = Vyx::Objects::Intern(u"Primitive.VB.Channel.Std");
    return name;
}

// Takes the new reference before dropping the old one, so setting the format already held cannot
// destroy it midway. Null just releases, which the destructor uses.
void VertexBufferSet::VertexFormat(AVertexFormat* format)
{
    if (format)
        format->AddRef();
    AVertexFormat* old = mFormat;
    mFormat = format;
    if (old)
        old->ReleaseRef();
}

// Compares pointers, not text, so a name must be the same string object as the stored key. Null
// never matches, even against an entry stored without a name.
int VertexBufferSet::IndexOf(Vyx::Objects::UString* name) const
{
    for (size_t i = 0; i < mBuffers.size(); ++i)
        if (name && mBuffers[i].first == name)
            return static_cast<int>(i);
    return -1;
}

int VertexBufferSet::Add(AVertexBuffer* buffer, Vyx::Objects::UString* name)
{
    if (!buffer)
        return -1;
    // If the buffer has no name either, the key is null, the lookup fails and each such call
    // appends another entry.
    Vyx::Objects::UString* key = name ? name : buffer->Name();
    const int existing = IndexOf(key);
    if (existing >= 0)
        return SetBuffer(existing, buffer) ? existing : -1;
    try
    {
        mBuffers.emplace_back(key, buffer);
    }
    catch (...)
    {
        // Out of memory: the buffer is not added (nor held) and the caller hears -1.
        return -1;
    }
    // The reference is taken only once the entry is stored, so a failed insertion leaves the
    // buffer's count untouched.
    buffer->AddRef();
    return StreamCount() - 1;
}

bool VertexBufferSet::SetBuffer(int index, AVertexBuffer* buffer)
{
    if (index < 0 || index >= StreamCount())
        return false;
    if (buffer)
        buffer->AddRef();
    AVertexBuffer* old = mBuffers[static_cast<size_t>(index)].second;
    mBuffers[static_cast<size_t>(index)].second = buffer;
    // Released last, since old and new may be the same buffer.
    if (old)
        old->ReleaseRef();
    return true;
}

AVertexBuffer* VertexBufferSet::SafeBuffer(int index) const
{
    return index >= 0 && index < StreamCount() ? mBuffers[static_cast<size_t>(index)].second : nullptr;
}

Vyx::Objects::UString* VertexBufferSet::NameAt(int index) const
{
    return index >= 0 && index < StreamCount() ? mBuffers[static_cast<size_t>(index)].first : nullptr;
}

} // namespace Vyx::Devices
