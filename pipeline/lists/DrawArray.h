#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class TraversalState;

// States of one draw group; the array owns them.
class VYX_GRAPHICS_API DrawArray : public Objects::_ArrayList<TraversalState*>
{
public:
    DrawArray() : Objects::_ArrayList<TraversalState*>(16) {}
    ~DrawArray() override;
    DrawArray(const DrawArray&) = delete;
    DrawArray& operator=(const DrawArray&) = delete;

    // Gives every state back.
    void Clear();
    // Activates and draws every state while the context is not aborted;
    // answers the number of states drawn.
    int Draw(Devices::ADrawContext& dc);
};
} // namespace Graphics
} // namespace Vyx
