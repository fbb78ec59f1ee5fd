#pragma once

#include "core/style/StyleFragment.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx::Graphics
{
template <class T> class StylizedLineItem;

// A hand-drawn, multi-stroke look in screen space: every stylized line item
// becomes one that draws each polyline "count" times, every copy of every
// vertex moved in x and y by (JitterTable entry - 0.5) x "delta", the entries
// read two by two from "seed" on. Its output persists.
class VYX_GRAPHICS_API JitterFragment : public StyleFragment
{
public:
    // The inputs after "inputCacheID", in order.
    enum EParameter : int
    {
        eCount,
        eDelta,
        eSeed,
    };

    JitterFragment();
    JitterFragment(const JitterFragment& other) = default;

    VYX_CLASS_IDENTITY(JitterFragment, u"JitterFragment", StyleFragment)
    VYX_CLONE_COPY(JitterFragment)

    bool IsViewDependent() override { return true; }
    void LineProcessed(StyleGraphContext& context) override;
    Devices::AParameter* Parameter(EParameter p) const;

    // The jittered copy of an item, or null (count below 1, no memory).
    static StylizedLineItem<float>* Jitter(StylizedLineItem<float>& item, int count, float delta, unsigned seed);

protected:
    bool ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* item, CacheContainer& output) override;
};
} // namespace Vyx::Graphics
