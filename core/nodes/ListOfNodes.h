#pragma once

#include "core/nodes/ARenderNode.h"
#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"

namespace Vyx
{
namespace Graphics
{
// An ordered list of render nodes holding one reference per entry.
class VYX_GRAPHICS_API ListOfNodes
    : public Objects::_ArrayList<ARenderNode*, Objects::RefCountedLifetime<ARenderNode*>>
{
public:
    using Base = Objects::_ArrayList<ARenderNode*, Objects::RefCountedLifetime<ARenderNode*>>;
    ListOfNodes() = default;
    explicit ListOfNodes(int capacity) : Base(capacity) {}
    ListOfNodes(const ListOfNodes& other) = default;
    ListOfNodes& operator=(const ListOfNodes& other) = default;
};
} // namespace Graphics
} // namespace Vyx
