/*
 * Keeps the settings, key and vector of a cipher and checks them against libcrypto. Initialize
 * must succeed first, because the key and vector functions refuse to fill anything before it;
 * SetKey or SetPassword then supplies the material, and Release wipes it. The algorithms come from
 * the context of CipherLibrary, so without that context Initialize fails. The key is stored as
 * given, and EffectiveKey derives the form handed to the cipher.
 */
#include "serialization/effects/CryptoCipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>

#include "serialization/effects/CipherLibrary.h"

namespace Vyx::Serialization
{
namespace
{
// Keys of exactly 40 bits are used with 11 zero bytes of salt behind them,
// and RC2 keys with an effective length of 40 bits, as the files' writer did.
constexpr size_t kSaltedKeyLength = 5;
constexpr size_t kSaltLength = 11;
constexpr int kRC2EffectiveBits = 40;

bool KnownKind(int kind)
{
    return kind == eCipherDES || kind == eCipherRC2 || kind == eCipherRC4;
}
} // namespace

CryptoCipher::~CryptoCipher()
{
    Release();
}

bool CryptoCipher::Initialize(const CipherParams& params)
{
    // Wipes the material of an earlier use, so an object can be initialized again. If the checks
    // below fail, it stays unready.
    Release();
    if (!KnownKind(params.kind) || params.keyLength == 0 || CipherLibrary::Context() == nullptr)
        return false;
    mKind = params.kind;
    mMode = params.mode;
    mKeyLength = params.keyLength;
    mBlockLength = params.blockLength;
    mReady = true;
    return true;
}

void CryptoCipher::Release()
{
    // The key and vector are filled only while ready, so there is nothing to wipe otherwise.
    if (!mReady)
        return;
    // Key material is wiped, not only dropped.
    OPENSSL_cleanse(mKey.data(), mKey.size());
    OPENSSL_cleanse(mIV.data(), mIV.size());
    mKey.clear();
    mIV.clear();
    mHasKey = false;
    mReady = false;
}

bool CryptoCipher::SetKey(const unsigned char* key, const unsigned char* iv)
{
    if (!mReady || key == nullptr || (mBlockLength > 0 && iv == nullptr))
        return false;
    // Called for their sizing: both buffers get the lengths set by Initialize, and the random
    // bytes are then overwritten with the caller's. The caller must supply at least that many
    // bytes.
    if (!GenerateKey() || !GenerateIV())
        return false;
    std::memcpy(mKey.data(), key, mKeyLength);
    if (mBlockLength > 0)
        std::memcpy(mIV.data(), iv, mBlockLength);
    mHasKey = false;
    // The key is only accepted when the library offers the algorithm with
    // this key length.
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(CipherLibrary::Context(), AlgorithmName(), nullptr);
    if (cipher == nullptr)
        return false;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    bool ok = ctx != nullptr && EVP_DecryptInit_ex2(ctx, cipher, nullptr, nullptr, nullptr) == 1;
    const std::vector<unsigned char> effective = EffectiveKey();
    // DES has a fixed key length, so another size fails here. A 5-byte RC2 or RC4 key is already
    // 16 bytes in its effective form, which is the default length of both.
    if (ok && static_cast<size_t>(EVP_CIPHER_CTX_get_key_length(ctx)) != effective.size())
        ok = EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(effective.size())) == 1;
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    mHasKey = ok;
    return ok;
}

// Derives the key from the MD5 hash of the text without its terminator. The hash has 16 bytes, so
// a longer key length fails, and a 5-byte key takes the first 5. The same text gives the same key
// but a new vector each time, so GetIV is needed to pass the vector on.
bool CryptoCipher::SetPassword(const char* text)
{
    if (!mReady || text == nullptr)
        return false;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    EVP_MD* md5 = EVP_MD_fetch(CipherLibrary::Context(), "MD5", nullptr);
    const bool hashed =
        md5 != nullptr && EVP_Digest(text, std::strlen(text), digest, &digestLength, md5, nullptr) == 1;
    EVP_MD_free(md5);
    if (!hashed || digestLength < mKeyLength)
        return false;
    // The key is the leading bytes of the hash, with a fresh vector.
    std::vector<unsigned char> iv(mBlockLength);
    if (mBlockLength > 0 && RAND_bytes_ex(CipherLibrary::Context(), iv.data(), iv.size(), 0) != 1)
        return false;
    const bool ok = SetKey(digest, iv.data());
    OPENSSL_cleanse(digest, sizeof(digest));
    return ok;
}

// Hands out a copy that the caller frees with delete[]. It goes by the stored bytes and not by
// mHasKey, so a key from GenerateKey can be read as well.
bool CryptoCipher::GetKey(unsigned char*& bytes, size_t& length) const
{
    bytes = nullptr;
    length = 0;
    if (mKey.empty())
        return false;
    bytes = new unsigned char[mKey.size()];
    std::memcpy(bytes, mKey.data(), mKey.size());
    length = mKey.size();
    return true;
}

bool CryptoCipher::GetIV(unsigned char*& bytes, size_t& length) const
{
    bytes = nullptr;
    length = 0;
    if (mIV.empty())
        return false;
    bytes = new unsigned char[mIV.size()];
    std::memcpy(bytes, mIV.data(), mIV.size());
    length = mIV.size();
    return true;
}

bool CryptoCipher::GenerateIV()
{
    if (!mReady)
        return false;
    mIV.resize(mBlockLength);
    // A block length of zero means no vector, which counts as success.
    return mIV.empty() || RAND_bytes_ex(CipherLibrary::Context(), mIV.data(), mIV.size(), 0) == 1;
}

bool CryptoCipher::GenerateKey()
{
    if (!mReady)
        return false;
    mKey.resize(mKeyLength);
    return RAND_bytes_ex(CipherLibrary::Context(), mKey.data(), mKey.size(), 0) == 1;
}

const char* CryptoCipher::AlgorithmName() const
{
    switch (mKind)
    {
    case eCipherDES:
        return "DES-CBC";
    case eCipherRC2:
        return "RC2-CBC";
    case eCipherRC4:
        return "RC4";
    default:
        return "";
    }
}

std::vector<unsigned char> CryptoCipher::EffectiveKey() const
{
    std::vector<unsigned char> key = mKey;
    // A 5-byte key grows to 5 + 11 = 16 bytes with zeros at the end. DES keys and other lengths
    // pass unchanged.
    if (mKind != eCipherDES && key.size() == kSaltedKeyLength)
        key.resize(kSaltedKeyLength + kSaltLength, 0);
    return key;
}

int CryptoCipher::RC2KeyBits() const
{
    if (mKind != eCipherRC2)
        return 0;
    // Goes by the stored key, not the padded one: 5 bytes give 40 bits although the cipher gets 16
    // bytes, while a stored key of 16 bytes gives 128. The zero above stands for ciphers without
    // this setting.
    return mKey.size() == kSaltedKeyLength ? kRC2EffectiveBits : static_cast<int>(mKey.size() * 8);
}

} // namespace Vyx::Serialization
