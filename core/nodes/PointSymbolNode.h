#pragma once

#include "core/nodes/ARenderNode.h"

namespace Vyx
{
namespace Devices
{
class ADrawContext;
class RenderItem;
} // namespace Devices

namespace Graphics
{
// What the traversal's agents use of a node that draws one point symbol
// (the node itself, SymbolNode, belongs to symbolization/): its render
// item, realized for a draw context, and its per-viewport visibility mask.
// Such a node answers InterfaceID() with this part.
class VYX_GRAPHICS_API APointSymbolNode : public ARenderNode
{
public:
    static Objects::UString* InterfaceID()
    {
        static Objects::UString* const id = Objects::Intern(u"Vyx.Graphics.APointSymbolNode");
        return id;
    }
    // The render item with its geometry made for the context (null when
    // there is none).
    virtual Devices::RenderItem* RealizedItem(Devices::ADrawContext& context) = 0;
    // Visibility per viewport 0 to 31 (others: nothing set, false answered).
    virtual void IsVisible(bool on, int viewport) = 0;
    virtual bool IsVisible(int viewport) const = 0;

protected:
    APointSymbolNode() = default;
    APointSymbolNode(const APointSymbolNode& other) = default;
    APointSymbolNode& operator=(const APointSymbolNode& other) = default;
    ~APointSymbolNode() override = default;
};
} // namespace Graphics
} // namespace Vyx
