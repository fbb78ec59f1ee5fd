#include "platform/data/Crc32.h"

#include <zlib.h>

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VYX_CRC32_FOLDING 1
#endif

namespace quorvan::platform::core::io
{
namespace
{
// zlib's CRC of any length, fed in steps its counts hold.
uint32_t TableCrc(uint32_t crc, const uint8_t* data, size_t size)
{
    while (size > 0)
    {
        const size_t step = std::min<size_t>(size, size_t(1) << 30);
        crc = static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(step)));
        data += step;
        size -= step;
    }
    return crc;
}

#if VYX_CRC32_FOLDING
__m128i Load(const uint8_t* at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// One 128-bit lane folded over the next 128 bits by the constants `k`.
__attribute__((target("pclmul,sse4.1"))) inline __m128i FoldStep(__m128i k, __m128i x, __m128i next)
{
    const __m128i low = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// Folds a whole number of 16-byte blocks, at least four, into the CRC
// register `crc` (the inverted form zlib's CRC keeps outside): four lanes of
// 128 bits folded 64 bytes a step, joined, then reduced to 32 bits (Barrett).
// The constants are powers of x modulo the reflected polynomial 0xEDB88320.
__attribute__((target("pclmul,sse4.1"))) uint32_t Fold(uint32_t crc, const uint8_t* data, size_t size)
{
    alignas(16) static const uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const uint64_t poly[] = {0x01db710641, 0x01f7011641};
    __m128i x1 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = Load(data + 16), x3 = Load(data + 32), x4 = Load(data + 48);
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    data += 64;
    size -= 64;
    for (; size >= 64; data += 64, size -= 64)
    {
        x1 = FoldStep(k, x1, Load(data));
        x2 = FoldStep(k, x2, Load(data + 16));
        x3 = FoldStep(k, x3, Load(data + 32));
        x4 = FoldStep(k, x4, Load(data + 48));
    }
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x1 = FoldStep(k, x1, x2);
    x1 = FoldStep(k, x1, x3);
    x1 = FoldStep(k, x1, x4);
    for (; size >= 16; data += 16, size -= 16)
        x1 = FoldStep(k, x1, Load(data));
    // 128 bits to 64.
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x2 = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x00), x2);
    // Barrett reduction to 32 bits.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, low32), k, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool CanFold()
{
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return can;
}
#endif
} // namespace

uint32_t Crc32::Update(uint32_t crc, const uint8_t* data, size_t size)
{
#if VYX_CRC32_FOLDING
    if (size >= 64 && CanFold())
    {
        const size_t blocks = size & ~size_t(15);
        crc = ~Fold(~crc, data, blocks);
        data += blocks;
        size -= blocks;
    }
#endif
    return TableCrc(crc, data, size);
}

} // namespace quorvan::platform::core::io
