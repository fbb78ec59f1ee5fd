/*
 * Implements byte streams over two kinds of storage, shared memory buffers and stdio files, behind
 * common read and write interfaces. Each stream is opened before use, and opening again starts
 * over from the beginning. A memory writer collects bytes privately and hands them to its target
 * only in a successful close, while a file writer changes the file from open onwards. A write
 * failure is remembered until close, whose result tells whether the output is complete.
 */
#include "platform/data/DataStreams.h"

#include <cstring>

#include "platform/os/OS.h"

namespace quorvan::platform::core::io
{

bool MemoryDataReadStream::open()
{
    mPosition = 0;
    return mBytes != nullptr;
}

size_t MemoryDataReadStream::read(void* buffer, size_t n)
{
    if (!mBytes || !buffer)
        return 0;
    // With 10 bytes held and the position at 8, a request for 5 copies 2. The subtraction relies
    // on the position never passing the size, which seek keeps by clamping.
    const size_t k = std::min(n, mBytes->size() - mPosition);
    if (k)
        std::memcpy(buffer, mBytes->data() + mPosition, k);
    mPosition += k;
    return k;
}

uint64_t MemoryDataReadStream::seek(int64_t offset, int origin)
{
    const size_t size = mBytes ? mBytes->size() : 0;
    if (origin == 2)
        mPosition = size;
    else
    {
        const int64_t base = origin == 1 ? static_cast<int64_t>(mPosition) : 0;
        int64_t to = base + offset;
        // Clamped before the unsigned cast below, which would turn -2 into a huge value and land
        // at the end instead of the start.
        if (to < 0)
            to = 0;
        mPosition = static_cast<uint64_t>(to) > size ? size : static_cast<size_t>(to);
    }
    return mPosition;
}

bool MemoryDataWriteStream::open()
{
    mPending.clear();
    mOpen = mTarget != nullptr;
    mFailed = false;
    return mOpen;
}

bool MemoryDataWriteStream::write(const void* data, size_t n)
{
    if (!mOpen || (n && !data))
        return false;
    try
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        mPending.insert(mPending.end(), p, p + n);
    }
    catch (...)
    {
        // Out of memory: the write is lost and close reports it.
        mFailed = true;
        return false;
    }
    return true;
}

void MemoryDataWriteStream::reserve(size_t n)
{
    try
    {
        mPending.reserve(mPending.size() + n);
    }
    catch (...)
    {
        // Out of memory: the bytes are added as they come.
    }
}

bool MemoryDataWriteStream::close()
{
    if (!mOpen)
        return false;
    mOpen = false;
    // Returning before the swap leaves the target with its former content after a lost write.
    if (mFailed)
        return false;
    // The swap copies no bytes; the target's former content lands in mPending and is dropped.
    mTarget->swap(mPending);
    mPending.clear();
    return true;
}

FileDataReadStream::FileDataReadStream(const string::WideString& path, int) : mPath(path) {}

FileDataReadStream::~FileDataReadStream()
{
    close();
}

bool FileDataReadStream::open()
{
    close();
    mFile = Vyx::OS::ufopen(mPath.c_str(), "rb");
    if (!mFile)
        return false;
    std::fseek(mFile, 0, SEEK_END);
    const long size = std::ftell(mFile);
    mSize = size > 0 ? static_cast<uint64_t>(size) : 0;
    std::fseek(mFile, 0, SEEK_SET);
    return true;
}

void FileDataReadStream::close()
{
    if (mFile)
        std::fclose(mFile);
    mFile = nullptr;
}

bool FileDataReadStream::available() const
{
    return remaining() > 0;
}

uint64_t FileDataReadStream::remaining() const
{
    if (!mFile)
        return 0;
    const long at = std::ftell(mFile);
    // A file can be positioned past its end: at 120 of 100 bytes this gives 0 instead of wrapping
    // around.
    return at >= 0 && static_cast<uint64_t>(at) < mSize ? mSize - static_cast<uint64_t>(at) : 0;
}

size_t FileDataReadStream::read(void* buffer, size_t n)
{
    return mFile && buffer ? std::fread(buffer, 1, n, mFile) : 0;
}

uint64_t FileDataReadStream::seek(int64_t offset, int origin)
{
    if (!mFile)
        return 0;
    std::fseek(mFile, static_cast<long>(offset), origin == 2 ? SEEK_END : origin == 1 ? SEEK_CUR : SEEK_SET);
    const long at = std::ftell(mFile);
    return at > 0 ? static_cast<uint64_t>(at) : 0;
}

FileDataWriteStream::FileDataWriteStream(const string::WideString& path, int) : mPath(path) {}

FileDataWriteStream::~FileDataWriteStream()
{
    // The result is dropped here, so a caller that needs to know of lost bytes calls close itself.
    close();
}

bool FileDataWriteStream::open()
{
    close();
    mFailed = false;
    mFile = Vyx::OS::ufopen(mPath.c_str(), "wb");
    return mFile != nullptr;
}

bool FileDataWriteStream::write(const void* data, size_t n)
{
    if (!mFile || (n && !data))
        return false;
    if (std::fwrite(data, 1, n, mFile) != n)
    {
        mFailed = true;
        return false;
    }
    return true;
}

bool FileDataWriteStream::close()
{
    if (!mFile)
        return false;
    // fclose comes first so that the handle is released even after a failed write; it also flushes
    // buffered bytes, so it can fail by itself.
    const bool ok = std::fclose(mFile) == 0 && !mFailed;
    mFile = nullptr;
    return ok;
}

} // namespace quorvan::platform::core::io
