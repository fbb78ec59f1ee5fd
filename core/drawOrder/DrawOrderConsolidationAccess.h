#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class BaseBucketKey;
class BaseDrawOrderWorld;
class DrawOrderConsolidationData;

// What the draw-order worlds need of the consolidation layer, which lies
// above them: a world's key and agent lists, the own world of a segment of a
// consolidated draw-order world, and the start-up and shut-down of the
// draw-order instance builder. The
// consolidation layer installs it at start-up and takes it back at
// shut-down; without it the segments of a consolidated world keep their
// nodes in plain render skip lists.
struct DrawOrderConsolidationAccess
{
    // The world's key and agent lists: takes ownership of `key`; for a
    // consolidated world a null key becomes the default key and the agent
    // lists are composed once. Null when memory is short (the key is then
    // deleted).
    DrawOrderConsolidationData* (*newWorldData)(BaseDrawOrderWorld& world, BaseBucketKey* key,
                                                bool consolidated);
    // A new consolidating own world for a segment of the world, built with a
    // copy of the world's key and clones of its agent lists, with no
    // reference yet (the caller takes the first); null when none can be made.
    Objects::IWorld* (*newSegmentWorld)(BaseDrawOrderWorld& world);
    // Run by DrawOrderWorld::Startup and Shutdown; each may run again without
    // harm.
    void (*startup)();
    void (*shutdown)();
};

// The installed access (null when none), and its setter (null takes it back).
VYX_GRAPHICS_API const DrawOrderConsolidationAccess* DrawOrderConsolidation();
VYX_GRAPHICS_API void DrawOrderConsolidation(const DrawOrderConsolidationAccess* access);
} // namespace Graphics
} // namespace Vyx
