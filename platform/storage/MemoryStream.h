/*
 * Presents one shared byte vector through four stream interfaces at once. The typed calls turn a
 * count of values into a count of bytes and pass it to Put or Get, which hold the bounds and
 * failure rules. Writing always happens at the end of the vector, while reading follows a separate
 * position, so one object can write values and then read them back from the start.
 */
#pragma once

#include <memory>
#include <vector>

#include "platform/storage/StorageInterfaces.h"

namespace Qs
{

// One stream of bytes held in memory, seen as a typed write or read stream
// and as a binary stream. Values are appended at the end; reads run from a
// position of their own and never past the bytes held.
class MemoryStream : public IWriteStreamBase,
                     public IReadStreamBase,
                     public IBinaryWriteStream,
                     public IBinaryReadStream
{
public:
    using Bytes = std::vector<uint8_t>;
    // `bytes` must not be null, as the methods use it unchecked. Sharing it lets the bytes outlive
    // the map entry they came from.
    explicit MemoryStream(std::shared_ptr<Bytes> bytes) : mBytes(std::move(bytes)) {}

    // Values are copied as they lie in memory, with no type tag or byte swapping, so a reader must
    // ask for the same types in the same order.
    bool WriteDoubles(const double* d, unsigned n) override { return Put(d, n * sizeof(double)); }
    bool WriteFloats(const float* d, unsigned n) override { return Put(d, n * sizeof(float)); }
    bool WriteUInt16s(const uint16_t* d, unsigned n) override { return Put(d, n * 2u); }
    bool WriteUInt32s(const uint32_t* d, unsigned n) override { return Put(d, n * 4u); }
    bool WriteLength(const uint32_t* length) override { return Put(length, 4u); }
    bool WriteWideChars(const wchar* d, unsigned n) override { return Put(d, n * 2u); }
    bool WriteBytes(const uint8_t* d, unsigned n) override { return Put(d, n); }
    bool WriteInt64s(const int64_t* d, unsigned n) override { return Put(d, n * 8u); }
    bool WriteInt32s(const int32_t* d, unsigned n) override { return Put(d, n * 4u); }
    bool WriteUInt64s(const uint64_t* d, unsigned n) override { return Put(d, n * 8u); }
    bool WriteChars(const char* d, unsigned n) override { return Put(d, n); }
    bool WriteBools(const bool* d, unsigned n) override;
    bool CloseWrite() override { return true; }

    // Sets the same flag as a failed Get, so one bad length stops the reads that follow.
    void RejectLength() const override { mFailed = true; }
    bool ReadDoubles(double* d, unsigned n) const override { return Get(d, n * sizeof(double)); }
    bool ReadFloats(float* d, unsigned n) const override { return Get(d, n * sizeof(float)); }
    bool ReadUInt16s(uint16_t* d, unsigned n) const override { return Get(d, n * 2u); }
    bool ReadUInt32s(uint32_t* d, unsigned n) const override { return Get(d, n * 4u); }
    bool ReadLength(uint32_t* length) const override { return Get(length, 4u); }
    bool ReadWideChars(wchar* d, unsigned n) const override { return Get(d, n * 2u); }
    bool ReadBytes(uint8_t* d, unsigned n) const override { return Get(d, n); }
    bool ReadInt64s(int64_t* d, unsigned n) const override { return Get(d, n * 8u); }
    bool ReadInt32s(int32_t* d, unsigned n) const override { return Get(d, n * 4u); }
    bool ReadUInt64s(uint64_t* d, unsigned n) const override { return Get(d, n * 8u); }
    bool ReadChars(char* d, unsigned n) const override { return Get(d, n); }
    bool ReadBools(bool* d, unsigned n) const override;
    // A failed stream counts as ended, so a loop that reads until the end stops.
    bool AtEnd() const override { return mFailed || mRead >= mBytes->size(); }
    uint64_t Remaining() const override { return mFailed ? 0 : mBytes->size() - mRead; }
    bool CloseRead() const override { return true; }

    bool Rewind() override;
    bool CloseBinary() override { return true; }
    bool WriteBinary(const void* data, size_t size) override { return Put(data, size); }
    // Equals the size because writes only append; the read position plays no part.
    uint64_t Position() const override { return mBytes->size(); }

    bool Seek(uint64_t offset) override;
    size_t ReadBinary(void* data, size_t size) override;
    uint64_t Size() const override { return mBytes->size(); }

    // Starts reading again from the first byte.
    void RestartReading() const
    {
        // Clearing the failure too makes the stream readable again after a rejected length or a
        // short read.
        mRead = 0;
        mFailed = false;
    }

private:
    bool Put(const void* data, size_t size);
    bool Get(void* data, size_t size) const;

    // Shared with the storage's map and with other streams on the same entry.
    std::shared_ptr<Bytes> mBytes;
    // Mutable because the typed reads are const in their interface yet must move the position.
    mutable size_t mRead = 0;
    // Set by a failed Get or RejectLength; cleared by Seek, RestartReading and Rewind.
    mutable bool mFailed = false;
};

} // namespace Qs
