#pragma once

#include "foundation/Export.h"
#include "platform/devices/selection/IntersectionCreator.h"

namespace Vyx
{
namespace Graphics
{
// Makes the scene graph's hit records (node, path and matrix still null).
// It has no state; picking installs one into the hit list of each query.
class VYX_GRAPHICS_API GFXIntersectionCreator : public Devices::IIntersectionCreator
{
public:
    Devices::IIntersection* NewItemIntersection() override;
    Devices::IIntersection* NewVertexIntersection() override;
    Devices::IIntersection* NewFacetIntersection() override;
    Devices::IIntersection* NewEdgeIntersection() override;
};
} // namespace Graphics
} // namespace Vyx
