#pragma once

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"

#include <cstddef>

namespace Vyx
{
namespace Graphics
{
class TraversalState;

// A pooled array of traversal states that owns them: agents hand deferred
// states to the pipeline in it. Clear gives every state back with Delete.
class VYX_GRAPHICS_API TraversalStateArray : public Objects::_ArrayList<TraversalState*>
{
public:
    TraversalStateArray() = default;
    explicit TraversalStateArray(int capacity) : Objects::_ArrayList<TraversalState*>(capacity) {}
    TraversalStateArray(const TraversalStateArray& other) : Objects::_ArrayList<TraversalState*>(other) {}
    ~TraversalStateArray() override;

    void Clear();

    // Blocks of exactly this class's size come from a fixed-block pool; any
    // other size from the default allocator. Null on failure.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block, size_t size) noexcept;
};
} // namespace Graphics
} // namespace Vyx
