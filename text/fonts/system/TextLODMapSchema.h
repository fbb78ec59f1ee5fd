#pragma once

#include "pipeline/culling/ALODMapSchema.h"

namespace Vyx::Text
{

// Maps a raw level of detail to the subdivision mode of geometry text:
// up to t0 gives 0, up to t1 2, up to t2 4, up to t3 8, beyond 12.
class VYX_GRAPHICS_API TextLODMapSchema : public Graphics::ALODMapSchema
{
public:
    TextLODMapSchema(int t0, int t1, int t2, int t3) : mT0(t0), mT1(t1), mT2(t2), mT3(t3) {}
    TextLODMapSchema(const TextLODMapSchema& other) = default;
    TextLODMapSchema& operator=(const TextLODMapSchema& other) = default;
    ~TextLODMapSchema() override = default;

    int operator()(int level) override
    {
        if (level <= mT0)
            return 0;
        if (level <= mT1)
            return 2;
        if (level <= mT2)
            return 4;
        if (level <= mT3)
            return 8;
        return 12;
    }
    int Threshold(int i) const { return i == 0 ? mT0 : i == 1 ? mT1 : i == 2 ? mT2 : mT3; }

private:
    int mT0, mT1, mT2, mT3;
};

} // namespace Vyx::Text
