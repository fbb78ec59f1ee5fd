#pragma once

#include <cstddef>
#include <cstdio>

#include "platform/os/OS.h"

namespace Vyx::Serialization
{

// Reads effect files shipped "compiled": a fixed 68-byte header, three
// length-prefixed base64 blocks (key, initialization vector, cipher tag) and
// the base64 ciphertext of the effect text. The key travels with the file, so
// this is a file format, not protection.
class CompiledEffectReader
{
public:
    // The header every compiled effect file starts with (no terminator).
    static constexpr size_t kHeaderLength = 68;
    static const char* HeaderText();

    // True when the file opens and its first 68 bytes are the header.
    static bool IsCompiledEffectFile(const wchar* path);

    // On success hands out a new NUL-terminated text, allocated with the
    // foundation allocator (the caller frees it there), and its length without
    // the terminator. On any failure answers false with text null and length 0.
    static bool ReadCompiledEffectFile(const wchar* path, char*& text, size_t& length);

    // The three decoded blocks, each one byte longer than its content and
    // zero-filled (so the tag reads as a terminated string).
    struct Blocks
    {
        unsigned char* key = nullptr;
        size_t keyLength = 0;
        unsigned char* iv = nullptr;
        size_t ivLength = 0;
        unsigned char* tag = nullptr;
        size_t tagLength = 0;
        Blocks() = default;
        Blocks(const Blocks&) = delete;
        Blocks& operator=(const Blocks&) = delete;
        ~Blocks();
    };
    // Reads the blocks from the file's current position; answers the bytes
    // consumed, or -1 when a length field is not four hexadecimal digits.
    static long ReadCompiledEffectBlocks(FILE* file, Blocks& blocks);

    // 1 "BaseD", 2 "BaseR2", 16 "BaseR4"; 0 for anything else, null or empty.
    static int CompiledEffectCipherKind(const char* tag);

    // Standard base64, decoded up to the first character outside the
    // alphabet. The result is one byte longer than the content, zero-filled,
    // freed with delete[]; decodedLength excludes that byte.
    static unsigned char* DecodeBase64(const char* text, size_t length, size_t& decodedLength);
};

} // namespace Vyx::Serialization
