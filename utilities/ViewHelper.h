#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class TraversalState;
}

namespace Utilities
{
// Bounding boxes of worlds and node children, and the placement of cameras so
// that a box or a sphere is seen and tightly enclosed by near and far planes.
class VYX_GRAPHICS_API ViewHelper
{
public:
    ViewHelper() = delete;

    static Objects::SBox3 GetWorldBox(double runValue, unsigned int mask, Objects::IWorld* world,
                                      bool select);
    static Devices::EWorldBoxStatus GetBoxFromChildren(Devices::ADrawContext& dc,
                                                       Graphics::TraversalState& state, Objects::SBox3& box,
                                                       unsigned int mask, bool select);
    static Devices::EWorldBoxStatus GetBoxFromIterator(Objects::IWorldIterator* it, Devices::ADrawContext* dc,
                                                       Graphics::TraversalState* parent, Objects::SBox3* box,
                                                       unsigned int mask, bool select);
    static Devices::EWorldBoxStatus GetBoxFromNode(Devices::ADrawContext* dc, Graphics::TraversalState* state,
                                                   Objects::SBox3* box, unsigned int mask, bool select);

    // The spacing of single-precision values at the magnitude of x.
    static float FloatStep(float x);
};
} // namespace Utilities
} // namespace Vyx
