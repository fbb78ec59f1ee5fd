#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class TraversalState;

// Bounding boxes of worlds and of nodes' children, found by walking them with
// pooled traversal states and realizing each node's world box. A mask of 0
// takes every node's own box; otherwise leaves count by their item flags
// (select: flags in the mask count, else flags outside it count).
class VYX_GRAPHICS_API WorldBoxes
{
public:
    WorldBoxes() = delete;

    static Objects::SBox3 GetWorldBox(double runValue, unsigned int mask, Objects::IWorld* world,
                                      bool select);
    static Devices::EWorldBoxStatus GetBoxFromChildren(Devices::ADrawContext& dc, TraversalState& state,
                                                       Objects::SBox3& box, unsigned int mask, bool select);
    static Devices::EWorldBoxStatus GetBoxFromIterator(Objects::IWorldIterator* it, Devices::ADrawContext* dc,
                                                       TraversalState* parent, Objects::SBox3* box,
                                                       unsigned int mask, bool select);
    static Devices::EWorldBoxStatus GetBoxFromNode(Devices::ADrawContext* dc, TraversalState* state,
                                                   Objects::SBox3* box, unsigned int mask, bool select);
};
} // namespace Graphics
} // namespace Vyx
