#pragma once

namespace Vyx::Text
{

// What a text effect draws: 0 textured quads with coverage in the texture's
// alpha, 1 textured quads with ClearType coverage per channel, 2 outline
// triangles with per-pixel curve coverage. Other values draw nothing.
enum TextEffectType : int
{
    eTextTextured = 0,
    eTextClearType = 1,
    eTextShader = 2,
};

} // namespace Vyx::Text
