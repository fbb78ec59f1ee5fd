#pragma once

#include "foundation/Export.h"
#include "text/nodes/SingleTextNode.h"

namespace Vyx::Text
{

// A label always drawn as glyph geometry (text flags 0x100 and 0x4).
class VYX_GRAPHICS_API GeometryTextNode : public SingleTextNode, public Objects::NetObjectCountImpl<GeometryTextNode>
{
    VYX_NET_OBJECT_COUNT(GeometryTextNode);

public:
    GeometryTextNode();
    // Takes a copy of the other node's full text (null without one).
    explicit GeometryTextNode(ATextNode& other);

    VYX_CLASS_IDENTITY(GeometryTextNode, u"GeometryTextNode", SingleTextNode, ATextNode)

protected:
    ~GeometryTextNode() override = default;
};

} // namespace Vyx::Text
