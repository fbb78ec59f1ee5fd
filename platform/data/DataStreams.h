#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/data/DataTypes.h"

namespace quorvan::platform::core::io
{

class IDataReadStream
{
public:
    virtual ~IDataReadStream() = default;
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool available() const = 0;
    // Bytes copied, at most n.
    virtual size_t read(void* buffer, size_t n) = 0;
    // Origin 0 start, 1 current, 2 end; the new position.
    virtual uint64_t seek(int64_t offset, int origin) = 0;
    // Bytes not yet read.
    virtual uint64_t remaining() const = 0;
    // The bytes from the position to the end, when the stream holds them in
    // memory (so that they can be read in place); false otherwise.
    virtual bool view(const uint8_t*&, size_t&) const { return false; }
};

class IDataWriteStream
{
public:
    virtual ~IDataWriteStream() = default;
    virtual bool open() = 0;
    virtual bool write(const void* data, size_t n) = 0;
    // Room for `n` bytes more, when the stream keeps them (a hint).
    virtual void reserve(size_t) {}
    // False when something written was lost.
    virtual bool close() = 0;
};

// Reads bytes held in memory (a package part's content).
class MemoryDataReadStream : public IDataReadStream
{
public:
    explicit MemoryDataReadStream(memory::SharedPtr<const std::vector<uint8_t>> bytes)
        : mBytes(std::move(bytes))
    {
    }
    bool open() override;
    void close() override { mPosition = mBytes ? mBytes->size() : 0; }
    bool available() const override { return mBytes && mPosition < mBytes->size(); }
    size_t read(void* buffer, size_t n) override;
    uint64_t seek(int64_t offset, int origin) override;
    uint64_t remaining() const override { return mBytes ? mBytes->size() - mPosition : 0; }
    bool view(const uint8_t*& data, size_t& size) const override
    {
        if (!mBytes)
            return false;
        data = mBytes->data() + mPosition;
        size = mBytes->size() - mPosition;
        return true;
    }

private:
    memory::SharedPtr<const std::vector<uint8_t>> mBytes;
    size_t mPosition = 0;
};

// Replaces bytes held in memory with what is written, on close.
class MemoryDataWriteStream : public IDataWriteStream
{
public:
    explicit MemoryDataWriteStream(memory::SharedPtr<std::vector<uint8_t>> target)
        : mTarget(std::move(target))
    {
    }
    bool open() override;
    bool write(const void* data, size_t n) override;
    void reserve(size_t n) override;
    bool close() override;

private:
    memory::SharedPtr<std::vector<uint8_t>> mTarget;
    std::vector<uint8_t> mPending;
    bool mOpen = false;
    bool mFailed = false;
};

class FileDataReadStream : public IDataReadStream
{
public:
    FileDataReadStream(const string::WideString& path, int);
    ~FileDataReadStream() override;
    bool open() override;
    void close() override;
    bool available() const override;
    size_t read(void* buffer, size_t n) override;
    uint64_t seek(int64_t offset, int origin) override;
    uint64_t remaining() const override;

private:
    string::WideString mPath;
    std::FILE* mFile = nullptr;
    uint64_t mSize = 0;
};

class FileDataWriteStream : public IDataWriteStream
{
public:
    FileDataWriteStream(const string::WideString& path, int);
    ~FileDataWriteStream() override;
    bool open() override;
    bool write(const void* data, size_t n) override;
    bool close() override;

private:
    string::WideString mPath;
    std::FILE* mFile = nullptr;
    bool mFailed = false;
};

} // namespace quorvan::platform::core::io
