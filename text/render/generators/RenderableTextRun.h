#pragma once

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

// A node's level ladder, ascending, with its shape-font and background runs.
struct TextLodCache
{
    std::vector<std::unique_ptr<LodRenderableTextRun>> Ladder;
    LodRenderableTextRun ShapeFontRun;
    LodRenderableTextRun BackgroundRun;
};

} // namespace Vyx::Text
