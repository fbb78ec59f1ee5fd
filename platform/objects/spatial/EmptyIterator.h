/*
 * An iterator for when there is nothing to walk: MoveNext answers null from the first call,
 * restarted or not.
 */
#pragma once

#include "platform/objects/spatial/IWorldIterator.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{

// Yields nothing.
class VYX_OBJECTS_API EmptyIterator : public IWorldIterator
{
public:
    void MoveFirst(vec3<float>) override {}
    ISpatialNode* MoveNext() override { return nullptr; }
};

} // namespace Vyx::Objects
