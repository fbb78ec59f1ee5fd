#pragma once

#include <vector>

#include "serialization/effects/ICipher.h"

namespace Vyx::Serialization
{

// A cipher over OpenSSL's libcrypto (DES and RC2 in CBC mode, RC4 from its
// legacy provider). Keys of 5 bytes are taken as the files' writer took
// them: followed by 11 zero bytes of salt, and for RC2 with an effective key
// length of 40 bits.
class CryptoCipher : public ICipher
{
public:
    CryptoCipher() = default;
    ~CryptoCipher() override;
    CryptoCipher(const CryptoCipher&) = delete;
    CryptoCipher& operator=(const CryptoCipher&) = delete;

    bool Initialize(const CipherParams& params) override;
    void Release() override;
    bool SetKey(const unsigned char* key, const unsigned char* iv) override;
    bool SetPassword(const char* text) override;
    bool GetKey(unsigned char*& bytes, size_t& length) const override;
    bool GetIV(unsigned char*& bytes, size_t& length) const override;
    bool GenerateIV() override;
    bool GenerateKey() override;

    bool IsReady() const { return mReady; }

protected:
    // The OpenSSL name of the algorithm ("DES-CBC", "RC2-CBC", "RC4").
    const char* AlgorithmName() const;
    // The key as the cipher uses it (with the salt of 5-byte keys).
    std::vector<unsigned char> EffectiveKey() const;
    // The effective key length in bits for RC2, else 0.
    int RC2KeyBits() const;

    int mKind = eCipherNone;
    int mMode = 0;
    size_t mKeyLength = 0;
    size_t mBlockLength = 0;
    std::vector<unsigned char> mKey;
    std::vector<unsigned char> mIV;
    bool mHasKey = false;
    bool mReady = false;
};

} // namespace Vyx::Serialization
