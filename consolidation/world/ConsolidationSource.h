#pragma once

#include <vector>

#include "core/nodes/ARenderNode.h"
#include "foundation/Export.h"
#include "platform/devices/drawing/RenderItem.h"

namespace Vyx
{
namespace Graphics
{
namespace Occurrences
{
class AOccurrenceNode;
}

// Where one source render item lies inside a merged mesh.
struct VYX_GRAPHICS_API ConsolidationSource
{
    int indexStart = 0;
    // 0 when the source geometry had no index buffer.
    int indexCount = 0;
    // The source's first vertex, as a vertex number.
    int vertexStart = 0;
    // The source's vertex count times a vertex-format stride in 32-bit values.
    int vertexDataLength = 0;
    // The item's index among its node's cached items (per-LOD merging); -1 otherwise.
    int slotIndex = -1;
    Objects::AutoPtr<ARenderNode> node;
    Objects::AutoPtr<Devices::IRenderItem> item;

    bool operator==(const ConsolidationSource& o) const
    {
        return indexStart == o.indexStart && indexCount == o.indexCount && vertexStart == o.vertexStart &&
               vertexDataLength == o.vertexDataLength && slotIndex == o.slotIndex &&
               item.Get() == o.item.Get() && node.Get() == o.node.Get();
    }
    // Back to the defaults, releasing both pointers.
    void Reset() { *this = ConsolidationSource(); }

    void Occurrence(Occurrences::AOccurrenceNode* occurrence);
    Occurrences::AOccurrenceNode* Occurrence() const;
};

using ConsolidationSources = std::vector<ConsolidationSource>;
} // namespace Graphics
} // namespace Vyx
