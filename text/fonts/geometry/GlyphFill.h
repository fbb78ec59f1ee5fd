#pragma once

#include "foundation/Export.h"
#include "text/fonts/geometry/Triangles.h"
#include "text/fonts/outlines/TTGlyphOutline.h"

namespace Vyx::Text::GlyphFill
{

// Fills a glyph outline into triangles. Mode 0: each curve whose hull
// overlaps nothing else of its component becomes one curve triangle (kind 0
// bulging out of its chord, 1 bulging in), the rest of the outline interior
// triangles (kind 2, all of one orientation); curves whose hulls overlap are
// split until they do not. Mode n > 0: each curve becomes a fan through n
// interior curve points, each triangle's kind its own orientation. Returns
// false only when the triangles cannot be stored.
VYX_GRAPHICS_API bool Fill(const TTGlyphOutline<float>& outline, int mode, Triangles& out);

// The area an outline encloses (nonzero rule for consistently oriented
// contours): the shoelace sum with each quadratic's exact segment area.
VYX_GRAPHICS_API double OutlineArea(const TTGlyphOutline<float>& outline);

} // namespace Vyx::Text::GlyphFill
