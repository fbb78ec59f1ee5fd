#pragma once

#include "core/nodes/ARenderNode.h"
#include "foundation/Export.h"
#include "platform/devices/drawing/RenderItem.h"

namespace Vyx
{
namespace Graphics
{
// One source mesh of a multi-draw draw: where its indices and vertices lie,
// relative to the draw's start index and base vertex, and whose they are.
struct VYX_GRAPHICS_API MeshDesc
{
    int indexCount = 0;
    int indexStart = 0;
    int vertexStart = 0;
    int vertexCount = 0;
    Objects::AutoPtr<ARenderNode> node;
    Objects::AutoPtr<Devices::IRenderItem> item;
};
} // namespace Graphics
} // namespace Vyx
