#pragma once

#include "foundation/Export.h"
#include "pipeline/culling/ABandLODStrategy.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// Levels by the node's projected diameter in pixels.
class VYX_GRAPHICS_API PixelBasedLODStrategy : public ABandLODStrategy
{
public:
    PixelBasedLODStrategy();
    PixelBasedLODStrategy(const PixelBasedLODStrategy& other);
    PixelBasedLODStrategy& operator=(const PixelBasedLODStrategy& other) = default;

    VYX_CLASS_IDENTITY(PixelBasedLODStrategy, u"Vyx.Gfx.PixelBasedLODStrategy", ALODStrategy)
    VYX_CLONE_COPY(PixelBasedLODStrategy)

    void PixelScale(float scale);
    float PixelScale() const { return mScale; }
    float PixelScaleReciprocal() const { return mReciprocal; }
    void ComputeLOD(TraversalState* state, int) override;

protected:
    ~PixelBasedLODStrategy() override = default;
};
} // namespace Graphics
} // namespace Vyx
