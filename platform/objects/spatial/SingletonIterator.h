#pragma once

#include "platform/objects/spatial/IWorldIterator.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{

// Yields one node once (nothing when the node is null).
class VYX_OBJECTS_API SingletonIterator : public IWorldIterator
{
public:
    explicit SingletonIterator(ISpatialNode* node) : mNode(node) {}
    void MoveFirst(vec3<float>) override { mDone = false; }
    ISpatialNode* MoveNext() override;

private:
    ISpatialNode* mNode;
    bool mDone = false;
};

} // namespace Vyx::Objects
