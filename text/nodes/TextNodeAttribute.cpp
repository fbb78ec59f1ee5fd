/*
 * Hands edge-contour readers the stored text node and its outline curves, or null for both when no
 * node is set.
 */
#include "text/nodes/TextNodeAttribute.h"

#include "platform/objects/geometry/curves/ListOfCurves.h"
#include "text/nodes/ATextNode.h"

namespace Vyx::Text
{
Graphics::ARenderNode* TextNodeAttribute::ContourNode() const
{
    return mNode;
}

Objects::ListOfCurves<float>* TextNodeAttribute::ContourCurves() const
{
    return mNode ? mNode->OutlineCurves() : nullptr;
}
} // namespace Vyx::Text
