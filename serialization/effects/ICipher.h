#pragma once

#include <cstddef>

namespace Vyx::Serialization
{

// The parameters of one cipher of compiled effect files.
struct CipherParams
{
    int mode = 0;           // 1: cipher-block chaining (ignored by the stream cipher)
    int kind = 0;           // 1 DES, 2 RC2, 16 RC4; 0 none
    size_t keyLength = 0;   // key bytes taken from the file
    size_t blockLength = 0; // block bytes; also the length of the initialization vector
};

// The cipher kinds of compiled effect files.
enum ECipherKind
{
    eCipherNone = 0,
    eCipherDES = 1,
    eCipherRC2 = 2,
    eCipherRC4 = 16
};

constexpr int kCipherModeCBC = 1;

// A symmetric cipher whose key and vector come from a compiled effect file.
// These ciphers are read for compatibility with files written for them; they
// are weak and the key travels with the data, so nothing is ever protected
// with them.
class ICipher
{
public:
    virtual ~ICipher() = default;
    virtual bool Initialize(const CipherParams& params) = 0;
    virtual void Release() = 0;
    virtual bool SetKey(const unsigned char* key, const unsigned char* iv) = 0;
    virtual bool SetPassword(const char* text) = 0;
    // Copies in new buffers (freed with delete[]); false when there are none.
    virtual bool GetKey(unsigned char*& bytes, size_t& length) const = 0;
    virtual bool GetIV(unsigned char*& bytes, size_t& length) const = 0;
    virtual bool GenerateIV() = 0;
    virtual bool GenerateKey() = 0;
};

} // namespace Vyx::Serialization
