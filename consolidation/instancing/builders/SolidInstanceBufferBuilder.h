#pragma once

#include "consolidation/instancing/builders/AInstanceBufferBuilder.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
// The records of "Stock_Solid" instances: the item's world matrix (floats
// 0-15, rows in order), its colour (16-18) and the draw-order channel (19).
// Each instanced effect instance carries its own record layout, attached
// under "InstancingStreamVF" on first request.
class VYX_GRAPHICS_API SolidInstanceBufferBuilder : public AInstanceBufferBuilder
{
public:
    // Floats of a record up to the colour, and the record's size.
    static constexpr int kColorEnd = 19;
    static constexpr int kRecordFloats = 20;
    // The draw-order value the record carries until a wrapping builder
    // writes its own: 1 leaves the context's draw-order depth as it is.
    static constexpr float kNeutralDrawOrder = 1.0f;

    SolidInstanceBufferBuilder() = default;

    // The layout attached to the effect instance, attached first when it
    // has none; null without an effect instance.
    Devices::AVertexFormat* RequiredInstanceVertexFormat(Devices::EffectInstance* instancedEffect) override;
    // Refuses a null item, an instanced effect that is not a solid effect
    // instance, and an item whose own effect instance is not one (its colour
    // could not be read).
    bool ComputeInstanceData(Devices::IRenderItem* item, Devices::VertexBufferBuilder& vertices, int index,
                             Devices::EffectInstance* instancedEffect, TraversalState* state) override;

    // The name of the attachment that holds an effect instance's layout.
    static Objects::UString* FormatAttachmentName();

protected:
    ~SolidInstanceBufferBuilder() override = default;
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
