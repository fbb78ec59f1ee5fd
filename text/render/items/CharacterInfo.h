#pragma once

namespace Vyx::Text
{

// One glyph of an instanced page: its box size and lower-left corner in run
// units, and its rectangle in the atlas page.
struct CharacterInfo
{
    CharacterInfo() = default;
    explicit CharacterInfo(int) {}
    float Width = 0.0f;
    float Height = 0.0f;
    float X = 0.0f;
    float Y = 0.0f;
    float ULeft = 0.0f;
    float VBottom = 0.0f;
    float URight = 0.0f;
    float VTop = 0.0f;
};

} // namespace Vyx::Text
