#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvan::platform::core::io
{

// The CRC-32 of zip entries (zlib's crc32): carry-less multiplication
// folds sixteen bytes a step where the processor has it, zlib's own tables
// do the rest and serve processors without it.
class Crc32
{
public:
    // The CRC of `size` more bytes after `crc` (0 to start).
    static uint32_t Update(uint32_t crc, const uint8_t* data, size_t size);
};

} // namespace quorvan::platform::core::io
