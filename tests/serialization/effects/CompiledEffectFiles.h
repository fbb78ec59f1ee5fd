#pragma once

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "serialization/effects/CompiledEffectReader.h"

// Compiled effect files as their writer makes them, for tests: the reader has
// no writer, so the tests encipher their own files.
namespace CompiledEffectFiles
{
using Vyx::Serialization::CompiledEffectReader;
using Bytes = std::vector<unsigned char>;

inline std::string Base64(const Bytes& bytes)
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

inline Bytes Of(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// RC4 written out here, so that the reader's handling of 40-bit keys (eleven
// zero bytes of salt behind them) is checked against an encipherer that does
// not share its code.
inline Bytes RC4(const Bytes& key, const Bytes& data)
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
inline Bytes BlockEncipher(const char* name, Bytes key, const Bytes& iv, const Bytes& data, int rc2Bits)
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

inline const Bytes kKey = {0x13, 0x57, 0x9b, 0xdf, 0x24, 0x68, 0xac, 0xe0, 0x11, 0x22};
inline const Bytes kIV = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};

inline Bytes Salted(const Bytes& key)
{
    Bytes k(key.begin(), key.begin() + 5);
    k.resize(16, 0);
    return k;
}

// The ciphertext a writer for the tag makes of the text.
inline Bytes Encipher(const std::string& tag, const Bytes& key, const std::string& text)
{
    if (tag == "BaseD")
        return BlockEncipher("DES-CBC", Bytes(key.begin(), key.begin() + 8), kIV, Of(text), 0);
    if (tag == "BaseR2")
        return BlockEncipher("RC2-CBC", Salted(key), kIV, Of(text), 40);
    return RC4(Salted(key), Of(text));
}

inline std::string Field(const std::string& block)
{
    char digits[5];
    std::snprintf(digits, sizeof(digits), "%04X", static_cast<unsigned>(block.size()));
    return digits + block;
}

inline std::string CompiledFile(const std::string& tag, const Bytes& key, const Bytes& iv,
                                const std::string& payload)
{
    return std::string(CompiledEffectReader::HeaderText()) + Field(Base64(key)) + Field(Base64(iv)) +
           Field(Base64(Of(tag))) + payload;
}

} // namespace CompiledEffectFiles
