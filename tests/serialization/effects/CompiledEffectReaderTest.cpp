#include <gtest/gtest.h>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/objects/IMemoryAllocator.h"
#include "platform/objects/model/ObjModel.h"
#include "serialization/effects/CompiledEffectReader.h"
#include "serialization/effects/DecryptCipher.h"
#include "tests/serialization/SerializationTestSupport.h"

namespace
{
using namespace Vyx;
using Vyx::Serialization::CompiledEffectReader;
using Bytes = std::vector<unsigned char>;

const char* kEffectText = "@effect Lambert\n@parameter float4 Diffuse 1 0.5 0.25 1\n"
                          "@technique Main\n@pass P0\n@vertex\nvoid main() { gl_Position = vec4(0.0); }\n"
                          "@fragment\nvoid main() {}\n";

std::string Base64(const Bytes& bytes)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        unsigned v = bytes[i] << 16;
        if (i + 1 < bytes.size())
            v |= bytes[i + 1] << 8;
        if (i + 2 < bytes.size())
            v |= bytes[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[v & 63] : '=';
    }
    return out;
}

Bytes Of(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// RC4 written out here, so that the reader's handling of 40-bit keys (eleven
// zero bytes of salt behind them) is checked against an encipherer that does
// not share its code.
Bytes RC4(const Bytes& key, const Bytes& data)
{
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i)
    {
        j = (j + s[i] + key[i % key.size()]) & 255;
        std::swap(s[i], s[j]);
    }
    Bytes out(data.size());
    for (size_t n = 0, i = 0, j = 0; n < data.size(); ++n)
    {
        i = (i + 1) & 255;
        j = (j + s[i]) & 255;
        std::swap(s[i], s[j]);
        out[n] = data[n] ^ s[(s[i] + s[j]) & 255];
    }
    return out;
}

// DES-CBC and RC2-CBC through libcrypto; RC2 takes the 5-byte key with its
// salt and 40 effective bits.
Bytes BlockEncipher(const char* name, Bytes key, const Bytes& iv, const Bytes& data, int rc2Bits)
{
    static OSSL_LIB_CTX* context = []
    {
        OSSL_LIB_CTX* c = OSSL_LIB_CTX_new();
        OSSL_PROVIDER_load(c, "default");
        OSSL_PROVIDER_load(c, "legacy");
        return c;
    }();
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(context, name, nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EXPECT_NE(cipher, nullptr);
    EXPECT_EQ(EVP_EncryptInit_ex2(ctx, cipher, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size())), 1);
    if (rc2Bits > 0)
    {
        size_t bits = static_cast<size_t>(rc2Bits);
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_RC2_KEYBITS, &bits),
                                     OSSL_PARAM_construct_end()};
        EXPECT_EQ(EVP_CIPHER_CTX_set_params(ctx, params), 1);
    }
    EXPECT_EQ(EVP_EncryptInit_ex2(ctx, nullptr, key.data(), iv.data(), nullptr), 1);
    Bytes out(data.size() + 16);
    int n = 0, tail = 0;
    EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size())), 1);
    EXPECT_EQ(EVP_EncryptFinal_ex(ctx, out.data() + n, &tail), 1);
    out.resize(static_cast<size_t>(n + tail));
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    return out;
}

const Bytes kKey = {0x13, 0x57, 0x9b, 0xdf, 0x24, 0x68, 0xac, 0xe0, 0x11, 0x22};
const Bytes kIV = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};

Bytes Salted(const Bytes& key)
{
    Bytes k(key.begin(), key.begin() + 5);
    k.resize(16, 0);
    return k;
}

// The ciphertext a writer for the tag makes of the text.
Bytes Encipher(const std::string& tag, const Bytes& key, const std::string& text)
{
    if (tag == "BaseD")
        return BlockEncipher("DES-CBC", Bytes(key.begin(), key.begin() + 8), kIV, Of(text), 0);
    if (tag == "BaseR2")
        return BlockEncipher("RC2-CBC", Salted(key), kIV, Of(text), 40);
    return RC4(Salted(key), Of(text));
}

std::string Field(const std::string& block)
{
    char digits[5];
    std::snprintf(digits, sizeof(digits), "%04X", static_cast<unsigned>(block.size()));
    return digits + block;
}

std::string CompiledFile(const std::string& tag, const Bytes& key, const Bytes& iv,
                         const std::string& payload)
{
    return std::string(CompiledEffectReader::HeaderText()) + Field(Base64(key)) + Field(Base64(iv)) +
           Field(Base64(Of(tag))) + payload;
}

std::u16string WriteFile(const std::string& name, const std::string& content)
{
    const std::string path = SerializationTests::OutputPath(name);
    std::ofstream(path, std::ios::binary) << content;
    return OS::Utf8ToUtf16(path);
}

struct ReadResult
{
    bool ok = false;
    std::string text;
    bool nothingHandedOut = false;
};

ReadResult Read(const std::u16string& path)
{
    char* text = reinterpret_cast<char*>(1);
    size_t length = 99;
    ReadResult r;
    r.ok = CompiledEffectReader::ReadCompiledEffectFile(path.c_str(), text, length);
    if (r.ok)
    {
        EXPECT_EQ(text[length], '\0');
        r.text.assign(text, length);
        Objects::ObjModel::mDefaultAllocator->Free(text);
    }
    r.nothingHandedOut = text == nullptr && length == 0;
    return r;
}

TEST(CompiledEffectReader, EachTagReadsBackToThePlainText)
{
    for (const char* tag : {"BaseD", "BaseR2", "BaseR4"})
    {
        SCOPED_TRACE(tag);
        const std::u16string path =
            WriteFile(std::string(tag) + ".vyxfxo",
                      CompiledFile(tag, kKey, kIV, Base64(Encipher(tag, kKey, kEffectText))));
        EXPECT_TRUE(CompiledEffectReader::IsCompiledEffectFile(path.c_str()));
        const ReadResult r = Read(path);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.text, kEffectText);
    }
}

TEST(CompiledEffectReader, FortyBitKeysAreSaltedWithZeros)
{
    // A writer that enciphered with the bare 5-byte key made a file this
    // reader does not take for the text.
    const Bytes bare(kKey.begin(), kKey.begin() + 5);
    const std::u16string path =
        WriteFile("bare.vyxfxo", CompiledFile("BaseR4", kKey, kIV, Base64(RC4(bare, Of(kEffectText)))));
    const ReadResult r = Read(path);
    EXPECT_TRUE(!r.ok || r.text != kEffectText);
}

TEST(CompiledEffectReader, BadFilesAnswerFalseWithNothingHandedOut)
{
    const std::string good = Base64(Encipher("BaseD", kKey, kEffectText));
    const std::string blocksOnly = CompiledFile("BaseD", kKey, kIV, "");
    Bytes otherKey = kKey;
    otherKey[0] ^= 0x40;
    otherKey[3] ^= 0x10;
    struct Case
    {
        const char* name;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"plain effect file", std::string(kEffectText) + std::string(80, ' ')},
        {"shorter than the header", std::string(CompiledEffectReader::HeaderText()).substr(0, 40)},
        {"tag with a character more", CompiledFile("BaseD2", kKey, kIV, good)},
        {"tag differing in its last character", CompiledFile("BaseR3", kKey, kIV, good)},
        {"empty tag", CompiledFile("", kKey, kIV, good)},
        {"ends after the third block", blocksOnly},
        {"payload cut mid-way", CompiledFile("BaseD", kKey, kIV, good.substr(0, good.size() / 2))},
        {"line break in the payload",
         CompiledFile("BaseD", kKey, kIV, good.substr(0, 10) + "\n" + good.substr(10))},
        {"length field not hexadecimal", std::string(CompiledEffectReader::HeaderText()) + "00G4" + good},
        {"key shorter than the cipher's",
         CompiledFile("BaseD", Bytes(kKey.begin(), kKey.begin() + 4), kIV, good)},
        {"vector shorter than a block",
         CompiledFile("BaseD", kKey, Bytes(kIV.begin(), kIV.begin() + 3), good)},
        {"cipher refuses the data (other key)", CompiledFile("BaseD", otherKey, kIV, good)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ReadResult r = Read(WriteFile("bad.vyxfxo", c.content));
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.nothingHandedOut);
    }
    EXPECT_FALSE(CompiledEffectReader::IsCompiledEffectFile(WriteFile("plain.fx", kEffectText).c_str()));
    const ReadResult missing = Read(u"/nonexistent/folder/effect.vyxfxo");
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.nothingHandedOut);
}

TEST(CompiledEffectReader, CipherKindsAndBase64)
{
    struct Case
    {
        const char* tag;
        int kind;
    };
    for (const Case& c : {Case{"BaseD", 1}, Case{"BaseR2", 2}, Case{"BaseR4", 16}, Case{"BaseD ", 0},
                          Case{"based", 0}, Case{"", 0}, Case{nullptr, 0}})
        EXPECT_EQ(CompiledEffectReader::CompiledEffectCipherKind(c.tag), c.kind) << (c.tag ? c.tag : "null");

    // Decoding stops at the first character outside the alphabet, and the
    // buffer carries a zero after the content.
    for (const char* text : {"QmFzZVI0", "QmFzZVI=", "QmFzZQ==", "QmFz\nZVI0"})
    {
        size_t length = 0;
        unsigned char* decoded = CompiledEffectReader::DecodeBase64(text, std::strlen(text), length);
        const std::string expected = std::strcmp(text, "QmFzZVI0") == 0   ? "BaseR4"
                                     : std::strcmp(text, "QmFzZVI=") == 0 ? "BaseR"
                                     : std::strcmp(text, "QmFzZQ==") == 0 ? "Base"
                                                                          : "Bas";
        EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded), length), expected) << text;
        EXPECT_EQ(decoded[length], 0);
        delete[] decoded;
    }
}

TEST(CompiledEffectReader, DecryptCipherNeedsAKeyAndData)
{
    Serialization::DecryptCipher cipher;
    size_t length = 7;
    const unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(cipher.Decrypt(data, sizeof(data), length), nullptr); // not initialized
    EXPECT_FALSE(cipher.Initialize({1, 5, 8, 8}));                  // unknown kind
    ASSERT_TRUE(cipher.Initialize({1, Serialization::eCipherDES, 8, 8}));
    EXPECT_EQ(cipher.Decrypt(data, sizeof(data), length), nullptr); // no key yet
    ASSERT_TRUE(cipher.SetKey(kKey.data(), kIV.data()));
    EXPECT_EQ(cipher.Decrypt(data, 0, length), nullptr);
    EXPECT_EQ(length, 0u);
    unsigned char* key = nullptr;
    size_t keyLength = 0;
    ASSERT_TRUE(cipher.GetKey(key, keyLength));
    EXPECT_EQ(Bytes(key, key + keyLength), Bytes(kKey.begin(), kKey.begin() + 8));
    delete[] key;
}

} // namespace
