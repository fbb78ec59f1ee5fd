#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/os/OS.h"

// The host storage interfaces: storages that hold named child storages and
// named streams, typed write and read streams whose values follow one another
// without names, and binary streams of raw bytes. A host implements them; the
// library writes and reads through them. Every value is stored little-endian,
// wide text as UTF-16LE code units.
namespace Qs
{
using Vyx::wchar;

// Typed writes, each of `count` scalars from `data`; false when the stream
// cannot take them.
class IWriteStreamBase
{
public:
    virtual ~IWriteStreamBase() = default;
    virtual bool WriteDoubles(const double* data, unsigned count) = 0;
    virtual bool WriteFloats(const float* data, unsigned count) = 0;
    virtual bool WriteUInt16s(const uint16_t* data, unsigned count) = 0;
    virtual bool WriteUInt32s(const uint32_t* data, unsigned count) = 0;
    // One 32-bit length (of a text, in UTF-16 units).
    virtual bool WriteLength(const uint32_t* length) = 0;
    virtual bool WriteWideChars(const wchar* data, unsigned count) = 0;
    virtual bool WriteBytes(const uint8_t* data, unsigned count) = 0;
    virtual bool WriteInt64s(const int64_t* data, unsigned count) = 0;
    virtual bool WriteInt32s(const int32_t* data, unsigned count) = 0;
    virtual bool WriteUInt64s(const uint64_t* data, unsigned count) = 0;
    virtual bool WriteChars(const char* data, unsigned count) = 0;
    virtual bool WriteBools(const bool* data, unsigned count) = 0;
    // The closing call after all writes.
    virtual bool CloseWrite() = 0;
};

// Typed reads mirroring the writes; false when fewer values remain than asked.
class IReadStreamBase
{
public:
    virtual ~IReadStreamBase() = default;
    // Told of a text length above the limit; the stream then refuses further reads.
    virtual void RejectLength() const = 0;
    virtual bool ReadDoubles(double* data, unsigned count) const = 0;
    virtual bool ReadFloats(float* data, unsigned count) const = 0;
    virtual bool ReadUInt16s(uint16_t* data, unsigned count) const = 0;
    virtual bool ReadUInt32s(uint32_t* data, unsigned count) const = 0;
    virtual bool ReadLength(uint32_t* length) const = 0;
    virtual bool ReadWideChars(wchar* data, unsigned count) const = 0;
    virtual bool ReadBytes(uint8_t* data, unsigned count) const = 0;
    virtual bool ReadInt64s(int64_t* data, unsigned count) const = 0;
    virtual bool ReadInt32s(int32_t* data, unsigned count) const = 0;
    virtual bool ReadUInt64s(uint64_t* data, unsigned count) const = 0;
    virtual bool ReadChars(char* data, unsigned count) const = 0;
    virtual bool ReadBools(bool* data, unsigned count) const = 0;
    // True when every value has been read (or the stream has failed).
    virtual bool AtEnd() const = 0;
    // Bytes not yet read: a reader never sizes a block beyond them.
    virtual uint64_t Remaining() const = 0;
    virtual bool CloseRead() const = 0;
};

class IBinaryStreamBase
{
public:
    virtual ~IBinaryStreamBase() = default;
};

class IBinaryWriteStream : public virtual IBinaryStreamBase
{
public:
    // Positions the stream at its start, dropping what it held.
    virtual bool Rewind() = 0;
    virtual bool CloseBinary() = 0;
    virtual bool WriteBinary(const void* data, size_t size) = 0;
    virtual uint64_t Position() const = 0;
};

class IBinaryReadStream : public virtual IBinaryStreamBase
{
public:
    virtual bool Seek(uint64_t offset) = 0;
    // Up to `size` bytes; 0 at the end.
    virtual size_t ReadBinary(void* data, size_t size) = 0;
    virtual uint64_t Size() const = 0;
};

// A storage: named child storages and named streams. Every object handed out
// belongs to the storage and lives as long as it does.
class IStorageBase
{
public:
    virtual ~IStorageBase() = default;
    // The child storage of that name; with `write` created when missing,
    // otherwise null when missing.
    virtual IStorageBase* OpenStorage(const wchar* name, bool write) = 0;
    // A typed read stream over the named stream from its start; null when missing.
    virtual IReadStreamBase* OpenReadStream(const wchar* name) = 0;
    // A typed write stream over the named stream, emptied first.
    virtual IWriteStreamBase* CreateWriteStream(const wchar* name) = 0;
    // A binary stream for reading; null when missing.
    virtual IBinaryReadStream* OpenBinaryReadStream(const wchar* name) = 0;
    // A binary stream for writing at its end, created when missing.
    virtual IBinaryWriteStream* OpenBinaryWriteStream(const wchar* name) = 0;
    // The closing call after a pass.
    virtual bool CloseStorage() = 0;
};

} // namespace Qs
