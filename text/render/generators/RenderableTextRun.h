#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/devices/drawing/ListOfRenderables.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Text
{

// The render items of one run, and the run metrics' glyph origins (not owned;
// null for the background entry).
struct RenderableTextRun
{
    Devices::ListOfRenderables Items;
    Objects::_ArrayList<vec2<float>>* GlyphOrigins = nullptr;
};

// One entry of a node's level ladder: its level and the runs made for it.
struct LodRenderableTextRun
{
    int Level = -1;
    std::unique_ptr<std::vector<std::unique_ptr<RenderableTextRun>>> Runs;
};

// Items generated for one pixel size of screen-resolution glyphs: the size
// they were made for, the size they are scaled to now (-1 unset) and the
// clock value of their last use (-1 never used).
struct CachedLodRenderableTextRun
{
    float Resolution = -1.0f;
    float ScaledResolution = -1.0f;
    int Age = -1;
    std::unique_ptr<std::vector<std::unique_ptr<RenderableTextRun>>> Runs;
};

// A node's screen-resolution glyphs by pixel size. Entry 0 is never used;
// `Current` is the entry whose items are in the ladder (-1 none).
struct TextResolutionCache
{
    std::vector<CachedLodRenderableTextRun> Entries;
    int Clock = 0;
    int Current = -1;
};

// A node's level ladder, ascending, with its shape-font and background runs,
// the instanced bit it was built for and the mask of ladder entries that hold
// generated items.
struct TextLodCache
{
    std::unique_ptr<TextResolutionCache> ResolutionCache;
    std::vector<std::unique_ptr<LodRenderableTextRun>> Ladder;
    LodRenderableTextRun ShapeFontRun;
    LodRenderableTextRun BackgroundRun;
    uint8_t Instanced = 0;
    uint32_t GeneratedLevels = 0;
};

} // namespace Vyx::Text
