/*
 * Builds labels with the geometry and level-of-detail flags set, the second constructor first
 * taking over a copy of another node's full text.
 */
#include "text/nodes/GeometryTextNode.h"

#include "text/fulltext/AFullText.h"

namespace Vyx::Text
{

GeometryTextNode::GeometryTextNode()
{
    SetTextFlags(eGeometryText, true);
    SetTextFlags(eLevelsOfDetail, true);
}

GeometryTextNode::GeometryTextNode(ATextNode& other)
{
    ReplaceFullText(other.CopyInternalRepresentation());
    InvalidRealization();
    SetTextFlags(eGeometryText, true);
    SetTextFlags(eLevelsOfDetail, true);
}

} // namespace Vyx::Text
