/*
 * Evaluates a function at the centre of each texel of a texture level and encodes the colours in
 * the texture's format. FillTexture locks the level, spreads its rows over TBB tasks and passes
 * each colour to Store, which relies on Byte or Half for narrow channels. BuildProceduralTexture
 * makes an RGBA texture, runs FillTexture on it and gives it to the instance only when that
 * succeeded, so a failure leaves the instance as it was.
 */
#include "platform/devices/textures/TextureFunction.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/Formats.h"

namespace Vyx::Devices
{
namespace
{
uint8_t Byte(float v)
{
    // Written as a negated comparison so that NaN, which compares false with everything, also
    // gives 0 and never reaches lround.
    if (!(v > 0.0f))
        return 0;
    if (v >= 1.0f)
        return 255;
    // Rounds to the nearest step: 0.5 becomes 127.5 and is stored as 128.
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}

// IEEE half of a float, rounded to the nearest (ties to even).
uint16_t Half(float value)
{
    uint32_t f;
    std::memcpy(&f, &value, 4);
    const uint32_t sign = (f >> 16) & 0x8000u;
    const uint32_t magnitude = f & 0x7FFFFFFFu;
    // A NaN keeps a nonzero mantissa bit (0x200); without it the result would read as infinity.
    if (magnitude >= 0x7F800000u) // infinity or NaN
        return static_cast<uint16_t>(sign | 0x7C00u | (magnitude > 0x7F800000u ? 0x200u : 0u));
    // 0x477FF000 is 65520, halfway between the largest half (65504) and 65536. The tie goes to the
    // even side, which is infinity.
    if (magnitude >= 0x477FF000u) // rounds beyond the largest half
        return static_cast<uint16_t>(sign | 0x7C00u);
    if (magnitude < 0x38800000u) // below the smallest normal half
    {
        // Below 2^-25, half of the smallest subnormal half, the result is a signed zero.
        if (magnitude < 0x33000000u)
            return static_cast<uint16_t>(sign);
        const uint32_t exponent = magnitude >> 23;
        const uint32_t mantissa = (magnitude & 0x7FFFFFu) | 0x800000u;
        // The implicit leading one is now explicit, and the shift (14 to 24 here) lines it up with
        // units of 2^-24. For 2^-15 the exponent is 112 and the shift 14, so 0x800000 becomes
        // 0x200, that is 512 units.
        const uint32_t shift = 126 - exponent;
        uint32_t half = mantissa >> shift;
        const uint32_t rest = mantissa & ((1u << shift) - 1);
        const uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1)))
            ++half;
        // Rounding up from 0x3FF gives 0x400, which is the smallest normal half, so the carry
        // needs no special case.
        return static_cast<uint16_t>(sign | half);
    }
    // Subtracting 112 from the exponent field changes the bias from 127 to 15: 1.0 is 0x3F800000
    // and comes out as 0x3C00. A carry from the rounding below correctly moves into the exponent.
    uint32_t half = ((magnitude - 0x38000000u) >> 13);
    const uint32_t rest = magnitude & 0x1FFFu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1)))
        ++half;
    return static_cast<uint16_t>(sign | half);
}

// Writes one texel of 4, 8 or 16 bytes at t. The float formats go through memcpy, so t needs no
// particular alignment, and their values are not clamped.
void Store(uint8_t* t, Vyx::Objects::EFormat format, const vec4<float>& c)
{
    switch (format)
    {
    case Objects::EFORMAT_B8G8R8A8_UNORM:
        t[0] = Byte(c.z), t[1] = Byte(c.y), t[2] = Byte(c.x), t[3] = Byte(c.w);
        break;
    case Objects::EFORMAT_R16G16B16A16_FLOAT:
    {
        const uint16_t h[4] = {Half(c.x), Half(c.y), Half(c.z), Half(c.w)};
        std::memcpy(t, h, 8);
        break;
    }
    case Objects::EFORMAT_R32G32B32A32_FLOAT:
    {
        const float f[4] = {c.x, c.y, c.z, c.w};
        std::memcpy(t, f, 16);
        break;
    }
    // FillTexture admits four formats, so only R8G8B8A8 arrives here.
    default:
        t[0] = Byte(c.x), t[1] = Byte(c.y), t[2] = Byte(c.z), t[3] = Byte(c.w);
        break;
    }
}
} // namespace

bool FillTexture(ASimpleTexture& texture, const ATextureFunction& function, int level)
{
    const Objects::EFormat format = texture.Format();
    // All refusals come before the lock, so the texels are still untouched when they return false.
    if (!texture.IsValid() || level < 0 || level >= texture.MipLevels() ||
        (format != Objects::EFORMAT_R8G8B8A8_UNORM && format != Objects::EFORMAT_B8G8R8A8_UNORM &&
         format != Objects::EFORMAT_R16G16B16A16_FLOAT && format != Objects::EFORMAT_R32G32B32A32_FLOAT))
        return false;
    void* data = nullptr;
    int rowPitch = 0;
    size_t slicePitch = 0;
    if (!texture.LockLevel(level, 2, &data, &rowPitch, &slicePitch))
        return false;
    const int w = texture.LevelWidth(level), h = texture.LevelHeight(level), layers = texture.LevelLayers(level);
    const int bpp = texture.BytesPerPixel();
    const bool cube = texture.IsCube();
    auto* texels = static_cast<uint8_t*>(data);
    // One task row is one row of one layer.
    tbb::parallel_for(tbb::blocked_range<int>(0, layers * h),
                      [&](const tbb::blocked_range<int>& rows)
                      {
                          for (int r = rows.begin(); r != rows.end(); ++r)
                          {
                              // Layers are stacked into one row index: with h = 4, r = 9 is row 1
                              // of layer 2.
                              const int layer = r / h, y = r % h;
                              // Rows and layers are found by the pitches from the lock, which may
                              // be wider than the texels themselves.
                              uint8_t* row = texels + slicePitch * static_cast<size_t>(layer) +
                                             static_cast<size_t>(rowPitch) * static_cast<size_t>(y);
                              for (int x = 0; x < w; ++x)
                              {
                                  vec3<float> at;
                                  if (cube)
                                  {
                                      // Texel centres are mapped to -1 to 1 across the face: with
                                      // w = 4 they lie at -0.75, -0.25, 0.25 and 0.75.
                                      at = CubeFaceDirection(layer, 2.0f * (float(x) + 0.5f) / float(w) - 1.0f,
                                                             2.0f * (float(y) + 0.5f) / float(h) - 1.0f);
                                      const float n = std::sqrt(at.x * at.x + at.y * at.y + at.z * at.z);
                                      at = {at.x / n, at.y / n, at.z / n};
                                  }
                                  else
                                      at = {(float(x) + 0.5f) / float(w), (float(y) + 0.5f) / float(h),
                                            (float(layer) + 0.5f) / float(layers)};
                                  // Each task writes only its own rows, so no locking is needed
                                  // here, but Evaluate runs concurrently on the one shared
                                  // function.
                                  Store(row + static_cast<size_t>(x) * static_cast<size_t>(bpp), format,
                                        function.Evaluate(at));
                              }
                          }
                      });
    // parallel_for returns only after every row is done, so no task still writes when the level is
    // unlocked.
    texture.UnlockLevel(level);
    return true;
}

bool BuildProceduralTexture(AVirtualDevice*, TextureInstance* instance, IRenderGeom*, EffectInstance*,
                            const vec3<int>& size)
{
    ATextureFunction* function = instance ? instance->TextureFunction() : nullptr;
    if (!function)
        return false;
    const int w = size.x > 0 ? size.x : kProceduralDefaultSide;
    const int h = size.y > 0 ? size.y : kProceduralDefaultSide;
    if (w > kProceduralMaxSide || h > kProceduralMaxSide)
        return false;
    Objects::AutoPtr<ASimpleTexture> texture =
        Objects::MakeShared<ASimpleTexture>(w, h, Objects::EFORMAT_R8G8B8A8_UNORM, nullptr);
    if (texture.IsNull() || !texture->IsValid() || !FillTexture(*texture, *function))
        return false;
    // Setting the texture also makes the instance let go of a target it sampled.
    instance->TheTexture(texture);
    return true;
}
} // namespace Vyx::Devices
