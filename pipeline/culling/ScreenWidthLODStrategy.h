/*
 * Keeps a full-resolution area and its reciprocal as a pair, and uses them to turn the screen area
 * in a traversal state into levels. FullResArea sets both values and marks the strategy unbuilt,
 * so neither should be changed alone.
 */
#pragma once

#include "foundation/Export.h"
#include "pipeline/culling/ABandLODStrategy.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// Levels by the node's share of the screen area.
class VYX_GRAPHICS_API ScreenWidthLODStrategy : public ABandLODStrategy
{
public:
    ScreenWidthLODStrategy();
    ScreenWidthLODStrategy(const ScreenWidthLODStrategy& other);
    ScreenWidthLODStrategy& operator=(const ScreenWidthLODStrategy& other) = default;

    VYX_CLASS_IDENTITY(ScreenWidthLODStrategy, u"Vyx.Gfx.ScreenWidthLODStrategy", ALODStrategy)
    VYX_CLONE_COPY(ScreenWidthLODStrategy)

    // 0 stores 0.0005.
    void FullResArea(float area);
    float FullResArea() const { return mScale; }
    // Lets ComputeLOD multiply instead of dividing for every node.
    float FullResAreaReciprocal() const { return mReciprocal; }
    void ComputeLOD(TraversalState* state, int) override;

protected:
    ~ScreenWidthLODStrategy() override = default;
};
} // namespace Graphics
} // namespace Vyx
