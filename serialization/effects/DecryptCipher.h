#pragma once

#include "serialization/effects/CryptoCipher.h"

namespace Vyx::Serialization
{

// A cipher that deciphers. Only reading is offered: the files it reads carry
// their own key.
class DecryptCipher : public CryptoCipher
{
public:
    DecryptCipher() = default;
    ~DecryptCipher() override;

    // Deciphers length bytes. Answers a new buffer (freed with delete[]) of
    // at least outLength + 1 bytes, zero after the plain text, with outLength
    // set to the plain length; null when the cipher is not ready, has no key,
    // is given no data, or refuses the data (bad padding, library failure).
    unsigned char* Decrypt(const unsigned char* data, size_t length, size_t& outLength);
};

} // namespace Vyx::Serialization
