#pragma once

#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// The values the hardware pick agent hands to the selection effect instance
// before each item is drawn: the level the ids count at, how the item is
// instanced, and the ids it starts from.
class VYX_GRAPHICS_API HWSelectionState
{
public:
    HWSelectionState() = default;
    HWSelectionState(const HWSelectionState&) = default;
    HWSelectionState& operator=(const HWSelectionState&) = default;
    HWSelectionState& operator=(HWSelectionState&&) = default;

#define VYX_HW_STATE_FIELD(Type, Name, Default)                                                              \
public:                                                                                                      \
    Type Name() const                                                                                        \
    {                                                                                                        \
        return m##Name;                                                                                      \
    }                                                                                                        \
    void Name(Type v)                                                                                        \
    {                                                                                                        \
        m##Name = v;                                                                                         \
    }                                                                                                        \
                                                                                                             \
private:                                                                                                     \
    Type m##Name = Default;

    // One id for the whole item (or instance), or one per triangle, line or point.
    VYX_HW_STATE_FIELD(bool, ObjectLevelSelection, false)
    VYX_HW_STATE_FIELD(bool, EdgeLevelSelection, false)
    VYX_HW_STATE_FIELD(bool, FaceLevelSelection, false)
    VYX_HW_STATE_FIELD(bool, VertexLevelSelection, false)
    // Front faces are counter-clockwise.
    VYX_HW_STATE_FIELD(bool, CounterClockWise, false)
    // The item is an instanced mesh; its instances hold scale and offset only.
    VYX_HW_STATE_FIELD(bool, InstancedFlag, false)
    VYX_HW_STATE_FIELD(bool, UseSimpleInstancedDraw, false)
    // Ids one instance uses, and the item's first id.
    VYX_HW_STATE_FIELD(int, InstancePrimitiveCount, 0)
    VYX_HW_STATE_FIELD(int, RenderItemPrimitiveBase, 0)
    VYX_HW_STATE_FIELD(int, PrimitiveCount, 0)
    // The primitive index comes from the vertices (devices without one).
    VYX_HW_STATE_FIELD(bool, UseVertexColor, false)
    // Draw in the background id: an occluder.
    VYX_HW_STATE_FIELD(bool, UseBackgroundColor, false)
    // The texture-coordinate index where instance data starts.
    VYX_HW_STATE_FIELD(int, StartTexcoord, 1)
#undef VYX_HW_STATE_FIELD
};
} // namespace Graphics
} // namespace Vyx
