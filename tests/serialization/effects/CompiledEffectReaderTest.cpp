#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/objects/IMemoryAllocator.h"
#include "platform/objects/model/ObjModel.h"
#include "serialization/effects/CompiledEffectReader.h"
#include "serialization/effects/DecryptCipher.h"
#include "tests/serialization/SerializationTestSupport.h"
#include "tests/serialization/effects/CompiledEffectFiles.h"

namespace
{
using namespace Vyx;
using Vyx::Serialization::CompiledEffectReader;
using namespace CompiledEffectFiles;

const char* kEffectText = "@effect Lambert\n@parameter float4 Diffuse 1 0.5 0.25 1\n"
                          "@technique Main\n@pass P0\n@vertex\nvoid main() { gl_Position = vec4(0.0); }\n"
                          "@fragment\nvoid main() {}\n";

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
