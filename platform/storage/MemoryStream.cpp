/*
 * Implements the byte copying behind the typed and binary calls: writes append to the shared
 * vector, reads copy out from this object's own position. A typed read that fails blocks later
 * reads until the position is set again.
 */
#include "platform/storage/MemoryStream.h"

#include <cstring>

namespace Qs
{

bool MemoryStream::Put(const void* data, size_t size)
{
    if (size == 0)
        return true;
    if (!data)
        return false;
    try
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        mBytes->insert(mBytes->end(), p, p + size);
    }
    catch (...)
    {
        // Out of memory: the stream keeps what it held and reports the failed write.
        return false;
    }
    return true;
}

bool MemoryStream::Get(void* data, size_t size) const
{
    if (mFailed)
        return false;
    if (size == 0)
        return true;
    // A short read takes nothing: with 6 bytes held and position 4, asking for 4 fails and the
    // position stays 4.
    if (!data || size > mBytes->size() - mRead)
    {
        mFailed = true;
        return false;
    }
    std::memcpy(data, mBytes->data() + mRead, size);
    mRead += size;
    return true;
}

// Booleans are stored as one byte each, 0 or 1.
bool MemoryStream::WriteBools(const bool* d, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
    {
        const uint8_t b = d[i] ? 1 : 0;
        if (!Put(&b, 1))
            return false;
    }
    return true;
}

bool MemoryStream::ReadBools(bool* d, unsigned n) const
{
    for (unsigned i = 0; i < n; ++i)
    {
        uint8_t b = 0;
        // Values before a failure are already in `d`.
        if (!Get(&b, 1))
            return false;
        d[i] = b != 0;
    }
    return true;
}

bool MemoryStream::Rewind()
{
    mBytes->clear();
    // The position must return to 0 along with the clearing, or it would lie past the emptied
    // vector.
    RestartReading();
    return true;
}

bool MemoryStream::Seek(uint64_t offset)
{
    // An offset equal to the size is accepted; the next ReadBinary then returns 0.
    if (offset > mBytes->size())
        return false;
    mRead = static_cast<size_t>(offset);
    mFailed = false;
    return true;
}

size_t MemoryStream::ReadBinary(void* data, size_t size)
{
    if (mFailed || !data)
        return 0;
    // Unlike Get, a short read is no failure here: with 3 bytes left and 8 asked, 3 are copied.
    const size_t n = std::min(size, mBytes->size() - mRead);
    if (n)
        std::memcpy(data, mBytes->data() + mRead, n);
    mRead += n;
    return n;
}

} // namespace Qs
