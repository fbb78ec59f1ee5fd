#pragma once

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"
#include "text/nodes/ATextNode.h"

namespace Vyx::Text
{
class SingleFullText;

// A label: one plain run of text over a SingleFullText, laid out once by the
// plain layout (tab runs, marked runs and on-baseline placement by its text
// flags) and realized per level of detail.
class VYX_GRAPHICS_API SingleTextNode : public ATextNode, public Objects::NetObjectCountImpl<SingleTextNode>
{
    VYX_NET_OBJECT_COUNT(SingleTextNode);

public:
    SingleTextNode() = default;

    VYX_CLASS_IDENTITY(SingleTextNode, u"SingleTextNode", ATextNode)

    // Places the glyphs at the given advances instead of the font's; false
    // before the text system starts or when the text cannot be parsed.
    virtual bool SetGlyphPositions(const Objects::_ArrayList<float>& positions);

protected:
    ~SingleTextNode() override = default;

    void GenerateInternalRepresentation() override;
    bool GenerateLayout() override;
    bool GenerateAbsolutePosition() override;

private:
    SingleFullText* Single() const;
    void ApplyLayoutSwitches();
};

} // namespace Vyx::Text
