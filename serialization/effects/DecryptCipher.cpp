/*
 * Deciphers one whole block of bytes through OpenSSL's EVP interface, with a fresh cipher and
 * context on each call. The base class supplies the algorithm name, the effective key and the RC2
 * key bits, so it must be ready and hold a key first. Key length and RC2 bits are set between two
 * init calls, because they must be in place before the key is loaded.
 */
#include "serialization/effects/DecryptCipher.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <climits>
#include <cstring>
#include <memory>

#include "serialization/effects/CipherLibrary.h"

namespace Vyx::Serialization
{
namespace
{
struct CipherDeleter
{
    void operator()(EVP_CIPHER* c) const { EVP_CIPHER_free(c); }
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
} // namespace

DecryptCipher::~DecryptCipher() = default;

unsigned char* DecryptCipher::Decrypt(const unsigned char* data, size_t length, size_t& outLength)
{
    outLength = 0;
    // EVP counts lengths in int, so a length that would not fit is refused before the casts below.
    if (!mReady || !mHasKey || data == nullptr || length == 0 || length > static_cast<size_t>(INT_MAX) - 64)
        return nullptr;
    std::unique_ptr<EVP_CIPHER, CipherDeleter> cipher(
        EVP_CIPHER_fetch(CipherLibrary::Context(), AlgorithmName(), nullptr));
    std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!cipher || !ctx || EVP_DecryptInit_ex2(ctx.get(), cipher.get(), nullptr, nullptr, nullptr) != 1)
        return nullptr;
    // A 5-byte key comes back salted, so the context is told 16 bytes, not 5.
    const std::vector<unsigned char> key = EffectiveKey();
    if (EVP_CIPHER_CTX_set_key_length(ctx.get(), static_cast<int>(key.size())) != 1)
        return nullptr;
    if (const int bits = RC2KeyBits(); bits > 0)
    {
        size_t keyBits = static_cast<size_t>(bits);
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_RC2_KEYBITS, &keyBits),
                                     OSSL_PARAM_construct_end()};
        if (EVP_CIPHER_CTX_set_params(ctx.get(), params) != 1)
            return nullptr;
    }
    const unsigned char* iv = mIV.empty() ? nullptr : mIV.data();
    if (EVP_DecryptInit_ex2(ctx.get(), nullptr, key.data(), iv, nullptr) != 1)
        return nullptr;

    // Room for the data, a terminator and one block, zero-filled.
    const size_t capacity = length + 1 + mBlockLength;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[capacity]());
    int written = 0;
    if (EVP_DecryptUpdate(ctx.get(), buffer.get(), &written, data, static_cast<int>(length)) != 1)
        return nullptr;
    int tail = 0;
    // The last block's padding is checked here: a wrong key or damaged data
    // is refused rather than handed out.
    if (EVP_DecryptFinal_ex(ctx.get(), buffer.get() + written, &tail) != 1)
    {
        OPENSSL_cleanse(buffer.get(), capacity);
        return nullptr;
    }
    // For 16 bytes in 8-byte blocks with 3 bytes of padding, written is 8 and tail 5: outLength is
    // 13, and the other 12 of the 25 bytes are cleared.
    outLength = static_cast<size_t>(written) + static_cast<size_t>(tail);
    std::memset(buffer.get() + outLength, 0, capacity - outLength);
    return buffer.release();
}

} // namespace Vyx::Serialization
