/*
 * Default answers for spatial nodes: the plain GetIterator forwards to the filtered overload, and
 * IsOriginal follows from the class's own IsCell.
 */
#include "platform/objects/spatial/ISpatialNode.h"
#include "platform/objects/spatial/IWorldIterator.h"

namespace Vyx::Objects
{

IWorldIterator* ISpatialNode::GetIterator()
{
    return GetIterator(eSceneFilterOriginal);
}

bool ISpatialNode::IsOriginal()
{
    return !IsCell();
}

Graphics::ISpatialCell* ISpatialNode::SpatialCell()
{
    return nullptr;
}
} // namespace Vyx::Objects
