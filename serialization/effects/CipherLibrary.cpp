/*
 * Holds one libcrypto context with its two providers for the whole process, built on the first
 * call and closed at exit. A failed setup leaves the context null for good, as it is not tried
 * again.
 */
#include "serialization/effects/CipherLibrary.h"

#include <openssl/crypto.h>
#include <openssl/provider.h>

namespace Vyx::Serialization
{
namespace
{
struct Library
{
    OSSL_LIB_CTX* context = nullptr;
    OSSL_PROVIDER* defaults = nullptr;
    OSSL_PROVIDER* legacy = nullptr;

    Library()
    {
        context = OSSL_LIB_CTX_new();
        if (context == nullptr)
            return;
        defaults = OSSL_PROVIDER_load(context, "default");
        legacy = OSSL_PROVIDER_load(context, "legacy");
        if (defaults == nullptr || legacy == nullptr)
            Close();
    }
    ~Library() { Close(); }
    void Close()
    {
        // Providers are unloaded before the context they belong to is freed. The nulls below make
        // a second Close harmless.
        if (legacy != nullptr)
            OSSL_PROVIDER_unload(legacy);
        if (defaults != nullptr)
            OSSL_PROVIDER_unload(defaults);
        if (context != nullptr)
            OSSL_LIB_CTX_free(context);
        legacy = nullptr;
        defaults = nullptr;
        context = nullptr;
    }
};
} // namespace

ossl_lib_ctx_st* CipherLibrary::Context()
{
    static Library library;
    return library.context;
}

} // namespace Vyx::Serialization
