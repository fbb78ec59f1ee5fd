#pragma once

#include "foundation/Export.h"
#include "foundation/PooledAllocation.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/spatial/IWorldIterator.h"

namespace Vyx
{
namespace Graphics
{
// Chains two iterators, which it owns: the first one's nodes, then the
// second one's. Either may be null.
class VYX_GRAPHICS_API UnbundleNodeIterator : public Objects::IWorldIterator
{
    VYX_POOLED_ALLOCATION(UnbundleNodeIterator, 32)

public:
    UnbundleNodeIterator(Objects::IWorldIterator* first, Objects::IWorldIterator* second,
                         Devices::ADrawContext& dc)
        : mFirst(first), mSecond(second)
    {
        // The draw context is part of the iterators' common signature; this
        // one walks its two iterators without it.
        (void)dc;
    }
    UnbundleNodeIterator(const UnbundleNodeIterator&) = delete;
    UnbundleNodeIterator& operator=(const UnbundleNodeIterator&) = delete;
    ~UnbundleNodeIterator() override;

    void MoveFirst(vec3<float> eye) override;
    Objects::ISpatialNode* MoveNext() override;
    void Delete() override;

private:
    vec3<float> mEye{0.0f, 0.0f, 0.0f};
    Objects::IWorldIterator* mFirst;
    Objects::IWorldIterator* mSecond;
};
} // namespace Graphics
} // namespace Vyx
