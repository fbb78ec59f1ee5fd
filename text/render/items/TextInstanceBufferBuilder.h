#pragma once

#include "consolidation/instancing/builders/AInstanceBufferBuilder.h"
#include "foundation/Export.h"

namespace Vyx::Text
{

// Writes the per-instance records of instanced text items: per glyph, 25
// floats (the glyph box's placement matrix times the item's world matrix,
// colour, opacity, page rectangle, 1). Registered under "TextEffectInstance"
// by the text system's start.
class VYX_GRAPHICS_API TextInstanceBufferBuilder : public Graphics::Instancing::AInstanceBufferBuilder
{
public:
    static constexpr int kRecordFloats = 25;

    TextInstanceBufferBuilder();
    ~TextInstanceBufferBuilder() override;

    Devices::AVertexFormat* RequiredInstanceVertexFormat(Devices::EffectInstance* instancedEffect) override;
    bool ComputeInstanceData(Devices::IRenderItem* item, Devices::VertexBufferBuilder& vertices, int index,
                             Devices::EffectInstance* instancedEffect, Graphics::TraversalState* state) override;
    // Registers one builder with the process-wide builder cache (once).
    static bool Register();

private:
    Devices::AVertexFormat* mFormat = nullptr;
};

} // namespace Vyx::Text
