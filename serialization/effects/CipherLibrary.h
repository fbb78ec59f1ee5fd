#pragma once

struct ossl_lib_ctx_st;

namespace Vyx::Serialization
{

// The libcrypto context of the compiled-effect ciphers: a context of its own
// with the default and legacy providers loaded, so that the process's default
// context is left as the host set it up.
class CipherLibrary
{
public:
    // Made once, on first use; null when the legacy provider cannot be loaded.
    static ossl_lib_ctx_st* Context();
};

} // namespace Vyx::Serialization
