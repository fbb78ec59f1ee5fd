/*
 * Recognizes a compiled effect file by its header and turns it back into plain text. Reading runs
 * strictly forward: header, key, vector and cipher tag, then the rest of the file as ciphertext.
 * The tag chooses the cipher settings, DecryptCipher does the decryption, and the result is copied
 * into memory the caller owns. Every step can fail, and the outputs are set only after the last
 * one.
 */
#include "serialization/effects/CompiledEffectReader.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/objects/IMemoryAllocator.h"
#include "platform/objects/model/ObjModel.h"
#include "serialization/effects/DecryptCipher.h"

namespace Vyx::Serialization
{
namespace
{
constexpr char kHeader[] = "VyxGraphics Effect Compiler 1.0 -- compiled effect text in base64.\r\n";
static_assert(sizeof(kHeader) - 1 == CompiledEffectReader::kHeaderLength, "the header is 68 bytes");

constexpr size_t kLengthFieldDigits = 4;

// unique_ptr does not call its deleter on null, so a file that failed to open does not reach
// fclose.
struct FileCloser
{
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Reads from the current position and, on success, leaves the file just behind the header.
bool HasHeader(FILE* file)
{
    char bytes[CompiledEffectReader::kHeaderLength];
    return std::fread(bytes, 1, sizeof(bytes), file) == sizeof(bytes) &&
           std::memcmp(bytes, kHeader, sizeof(bytes)) == 0;
}

int Base64Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One block: four hexadecimal digits of length, then that many bytes of
// base64 (fewer at the end of the file). Answers the bytes consumed, -1 for
// a malformed length field.
long ReadBlock(FILE* file, unsigned char*& decoded, size_t& decodedLength)
{
    char digits[kLengthFieldDigits];
    if (std::fread(digits, 1, sizeof(digits), file) != sizeof(digits))
        return -1;
    // Four digits allow up to 65535 characters. "000C" gives 12, the base64 size of an 8-byte key
    // with its padding.
    size_t length = 0;
    for (char d : digits)
    {
        const int v = HexValue(d);
        if (v < 0)
            return -1;
        length = length * 16 + static_cast<size_t>(v);
    }
    std::vector<char> text(length);
    const size_t got = length == 0 ? 0 : std::fread(text.data(), 1, length, file);
    decoded = CompiledEffectReader::DecodeBase64(text.data(), got, decodedLength);
    // Counts the characters read, padding included, and not the decoded bytes, because the caller
    // subtracts this from the file size.
    return static_cast<long>(kLengthFieldDigits + got);
}

// The buffers come from new[], so the deleter must use delete[]; the default one for a single
// object would not match.
struct CharsDeleter
{
    void operator()(unsigned char* p) const { delete[] p; }
};
using Bytes = std::unique_ptr<unsigned char, CharsDeleter>;
} // namespace

CompiledEffectReader::Blocks::~Blocks()
{
    delete[] key;
    delete[] iv;
    delete[] tag;
}

const char* CompiledEffectReader::HeaderText()
{
    return kHeader;
}

bool CompiledEffectReader::IsCompiledEffectFile(const wchar* path)
{
    if (path == nullptr)
        return false;
    // Binary mode matters: the header ends in a carriage return and a line feed, which must arrive
    // unchanged.
    File file(OS::ufopen(path, "rb"));
    return file && HasHeader(file.get());
}

// Expects empty blocks, as the pointers are overwritten without being freed. When a later block
// fails, those already decoded stay in blocks and are freed by its destructor.
long CompiledEffectReader::ReadCompiledEffectBlocks(FILE* file, Blocks& blocks)
{
    long consumed = 0;
    unsigned char** targets[] = {&blocks.key, &blocks.iv, &blocks.tag};
    size_t* lengths[] = {&blocks.keyLength, &blocks.ivLength, &blocks.tagLength};
    for (int i = 0; i < 3; ++i)
    {
        const long n = ReadBlock(file, *targets[i], *lengths[i]);
        if (n < 0)
            return -1;
        consumed += n;
    }
    return consumed;
}

// The comparison is exact and case-sensitive, and needs the terminating zero that DecodeBase64
// puts behind the content.
int CompiledEffectReader::CompiledEffectCipherKind(const char* tag)
{
    if (tag == nullptr || *tag == '\0')
        return eCipherNone;
    if (std::strcmp(tag, "BaseD") == 0)
        return eCipherDES;
    if (std::strcmp(tag, "BaseR2") == 0)
        return eCipherRC2;
    if (std::strcmp(tag, "BaseR4") == 0)
        return eCipherRC4;
    return eCipherNone;
}

unsigned char* CompiledEffectReader::DecodeBase64(const char* text, size_t length, size_t& decodedLength)
{
    size_t valid = 0;
    while (valid < length && Base64Value(static_cast<unsigned char>(text[valid])) >= 0)
        ++valid;
    // Whole bytes only; leftover bits are dropped. Eleven characters before a "=" carry 66 bits
    // and give 8 bytes.
    decodedLength = valid * 6 / 8;
    unsigned char* out = new unsigned char[decodedLength + 1]();
    unsigned int bits = 0;
    int bitCount = 0;
    size_t o = 0;
    for (size_t i = 0; i < valid && o < decodedLength; ++i)
    {
        // Old bits may run off the top, since at most 12 low bits are still needed. For "TWFu", T
        // (19) and W (22) make 1238; shifted right by 4 that is 77, the letter M, and 4 bits wait
        // for the next character.
        bits = (bits << 6) | static_cast<unsigned int>(Base64Value(static_cast<unsigned char>(text[i])));
        bitCount += 6;
        if (bitCount >= 8)
        {
            bitCount -= 8;
            out[o++] = static_cast<unsigned char>((bits >> bitCount) & 0xFF);
        }
    }
    return out;
}

bool CompiledEffectReader::ReadCompiledEffectFile(const wchar* path, char*& text, size_t& length)
{
    text = nullptr;
    length = 0;
    if (path == nullptr)
        return false;
    File file(OS::ufopen(path, "rb"));
    if (!file || !HasHeader(file.get()))
        return false;
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return false;
    const long size = std::ftell(file.get());
    // Also catches the -1 of a failed ftell. The seek returns to the first block, since measuring
    // the size moved the position to the end.
    if (size < static_cast<long>(kHeaderLength) ||
        std::fseek(file.get(), static_cast<long>(kHeaderLength), SEEK_SET) != 0)
        return false;

    Blocks blocks;
    const long consumed = ReadCompiledEffectBlocks(file.get(), blocks);
    if (consumed < 0)
        return false;
    // A 200-byte file with blocks of 16, 16 and 12 characters, length digits included, leaves 200
    // - 68 - 44 = 88. With two padding characters at the end, those decode to 64 bytes.
    const long payloadSize = size - static_cast<long>(kHeaderLength) - consumed;
    if (payloadSize <= 0)
        return false;
    std::vector<char> payloadText(static_cast<size_t>(payloadSize));
    if (std::fread(payloadText.data(), 1, payloadText.size(), file.get()) != payloadText.size())
        return false;
    size_t payloadLength = 0;
    Bytes payload(DecodeBase64(payloadText.data(), payloadText.size(), payloadLength));

    const int kind = CompiledEffectCipherKind(reinterpret_cast<const char*>(blocks.tag));
    CipherParams params;
    switch (kind)
    {
    case eCipherDES:
        params = {kCipherModeCBC, kind, 8, 8};
        break;
    // Both use a 5-byte key, and an 8-byte vector is required for RC4 too.
    case eCipherRC2:
    case eCipherRC4:
        params = {kCipherModeCBC, kind, 5, 8};
        break;
    default:
        return false;
    }
    DecryptCipher cipher;
    if (!cipher.Initialize(params))
        return false;
    // SetKey gets bare pointers and cannot see the block sizes, so short blocks must be refused
    // here. Longer ones pass, and their extra bytes are ignored.
    if (blocks.keyLength < params.keyLength || blocks.ivLength < params.blockLength)
        return false;
    if (!cipher.SetKey(blocks.key, blocks.iv))
        return false;
    size_t plainLength = 0;
    Bytes plain(cipher.Decrypt(payload.get(), payloadLength, plainLength));
    cipher.Release();
    if (!plain)
        return false;

    // The text goes out in a block of the foundation allocator, terminated at
    // the plain length.
    char* out = static_cast<char*>(Objects::ObjModel::mDefaultAllocator->Allocate(plainLength + 1));
    if (out == nullptr)
        return false;
    std::memcpy(out, plain.get(), plainLength);
    out[plainLength] = '\0';
    // Assigned only now, so that each earlier return leaves the null and zero set at the top.
    text = out;
    length = plainLength;
    return true;
}

} // namespace Vyx::Serialization
