#pragma once

#include <cstdint>

namespace Vyx::Objects
{

// A 32-bit word of flags.
class AFlags
{
public:
    AFlags() = default;
    explicit AFlags(uint32_t flags) : mFlags(flags) {}
    uint32_t Flags() const { return mFlags; }
    void Flags(uint32_t flags) { mFlags = flags; }
    void SetFlags(uint32_t mask, bool on) { mFlags = on ? (mFlags | mask) : (mFlags & ~mask); }
    // True when any bit of the mask is set.
    bool Test(uint32_t mask) const { return (mFlags & mask) != 0; }
    bool TestAll(uint32_t mask) const { return (mFlags & mask) == mask; }
    // The bits of `mask`, shifted down to bit 0.
    uint32_t Field(uint32_t mask) const
    {
        if (!mask)
            return 0;
        return (mFlags & mask) >> __builtin_ctz(mask);
    }
    void Field(uint32_t mask, uint32_t value)
    {
        if (!mask)
            return;
        mFlags = (mFlags & ~mask) | ((value << __builtin_ctz(mask)) & mask);
    }

private:
    uint32_t mFlags = 0;
};

} // namespace Vyx::Objects
