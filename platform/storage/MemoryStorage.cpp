/*
 * Keeps child storages and byte vectors in two maps by name, and opens stream objects over those
 * vectors. A stream and the map entry it came from hold the same vector, so bytes appended through
 * one stream are seen by others opened on that entry. Each successful open of a stream makes a new
 * MemoryStream with its own read position, which stays in the storage's list, so callers get raw
 * pointers they must not delete.
 */
#include "platform/storage/MemoryStorage.h"

namespace Qs
{

namespace
{
// A null name becomes the empty key, because a u16string must not be built from a null pointer.
std::u16string NameOf(const wchar* name)
{
    return name ? std::u16string(name) : std::u16string();
}
} // namespace

MemoryStorage* MemoryStorage::Child(const std::u16string& name) const
{
    auto it = mChildren.find(name);
    return it == mChildren.end() ? nullptr : it->second.get();
}

MemoryStorage* MemoryStorage::AddChild(const std::u16string& name)
{
    if (MemoryStorage* found = Child(name))
        return found;
    try
    {
        auto made = std::make_unique<MemoryStorage>();
        // Taken before the move empties `made`; it stays valid because the map owns the child
        // through a pointer.
        MemoryStorage* raw = made.get();
        mChildren.emplace(name, std::move(made));
        return raw;
    }
    catch (...)
    {
        // Out of memory: no child.
        return nullptr;
    }
}

std::shared_ptr<MemoryStream::Bytes> MemoryStorage::StreamBytes(const std::u16string& name) const
{
    auto it = mStreams.find(name);
    return it == mStreams.end() ? nullptr : it->second;
}

void MemoryStorage::SetStream(const std::u16string& name, MemoryStream::Bytes bytes)
{
    // Puts a new vector in the entry, so streams already open under this name keep their former
    // bytes.
    mStreams[name] = std::make_shared<MemoryStream::Bytes>(std::move(bytes));
}

MemoryStream* MemoryStorage::NewStream(const std::shared_ptr<MemoryStream::Bytes>& bytes)
{
    try
    {
        mHandedOut.push_back(std::make_unique<MemoryStream>(bytes));
        return mHandedOut.back().get();
    }
    catch (...)
    {
        // Out of memory: no stream.
        return nullptr;
    }
}

IStorageBase* MemoryStorage::OpenStorage(const wchar* name, bool write)
{
    const std::u16string key = NameOf(name);
    return write ? AddChild(key) : Child(key);
}

IReadStreamBase* MemoryStorage::OpenReadStream(const wchar* name)
{
    auto bytes = StreamBytes(NameOf(name));
    return bytes ? NewStream(bytes) : nullptr;
}

IWriteStreamBase* MemoryStorage::CreateWriteStream(const wchar* name)
{
    try
    {
        auto bytes = std::make_shared<MemoryStream::Bytes>();
        // Replacing the vector is what empties the stream; readers opened earlier still hold the
        // old one.
        mStreams[NameOf(name)] = bytes;
        return NewStream(bytes);
    }
    catch (...)
    {
        // Out of memory: no stream.
        return nullptr;
    }
}

IBinaryReadStream* MemoryStorage::OpenBinaryReadStream(const wchar* name)
{
    auto bytes = StreamBytes(NameOf(name));
    return bytes ? NewStream(bytes) : nullptr;
}

IBinaryWriteStream* MemoryStorage::OpenBinaryWriteStream(const wchar* name)
{
    const std::u16string key = NameOf(name);
    auto bytes = StreamBytes(key);
    // Only a missing name gets a new vector; existing bytes are kept and writes go after them.
    if (!bytes)
    {
        try
        {
            bytes = std::make_shared<MemoryStream::Bytes>();
            mStreams[key] = bytes;
        }
        catch (...)
        {
            // Out of memory: no stream.
            return nullptr;
        }
    }
    return NewStream(bytes);
}

} // namespace Qs
