#pragma once

#include <cstdint>

namespace Vyx::Devices
{
// A packed 32-bit ARGB colour, as a colour vertex field holds it (bytes B, G,
// R, A in memory).
struct DWColor
{
    uint32_t argb = 0;

    DWColor() = default;
    constexpr explicit DWColor(uint32_t value) : argb(value) {}
    constexpr DWColor(uint8_t a, uint8_t r, uint8_t g, uint8_t b)
        : argb(uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b))
    {
    }

    constexpr uint8_t Alpha() const { return uint8_t(argb >> 24); }
    constexpr uint8_t Red() const { return uint8_t(argb >> 16); }
    constexpr uint8_t Green() const { return uint8_t(argb >> 8); }
    constexpr uint8_t Blue() const { return uint8_t(argb); }
    constexpr operator uint32_t() const { return argb; }
    constexpr bool operator==(const DWColor& other) const { return argb == other.argb; }
};
} // namespace Vyx::Devices
