/*
 * Fills the printable characters of two real fonts under both fill rules and compares the
 * triangles with the outlines they came from. Each glyph passes three independent checks: total
 * area, triangle centres lying inside the shape, and a sample grid that must be covered exactly
 * once inside and never outside. The font files must be installed, because a missing one fails the
 * test instead of skipping it.
 */
#include "primitives/contour/ContourFill.h"
#include "tests/primitives/contour/ContourTestSupport.h"
#include "tests/primitives/contour/GlyphOutlines.h"

#include <gtest/gtest.h>

using namespace ContourTest;
using namespace Vyx::Tarvik;

namespace
{
const char* const kFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-BoldItalic.ttf",
};
} // namespace

// The glyph fills pass each outline as a borrowed set of even-odd contours;
// under the nonzero rule (the rule TrueType outlines are drawn with) the
// same outlines cover the same area.
TEST(GlyphFill, TrianglesCoverEachOutlineExactly)
{
    for (const char* font : kFonts)
        for (int32_t rule : {0, 1})
        {
            GlyphOutlineReader reader(font, 8);
            ASSERT_TRUE(reader.IsOpen()) << font << " (package fonts-dejavu-core)";
            auto glyphs = reader.ReadPrintableAscii();
            // The reader tries 94 characters, 0x21 to 0x7e, so up to four may lack an outline.
            ASSERT_GE(glyphs.size(), 90u) << font;
            for (const GlyphOutline& g : glyphs)
            {
                const char c = char(g.charCode);
                Contours shape(g.contours);
                // The set borrows the arrays of g, which outlives it within this iteration.
                ZR_Contour_Set_Data set(int32_t(g.counts.size()), g.counts.data(), g.points.data(), false);
                set.mFillRule = rule;
                bool complete = false;
                auto tris = Fill(set, &complete);
                EXPECT_TRUE(complete) << font << " '" << c << "', rule " << rule;

                // One sample per strip is enough, since the width changes linearly between levels.
                double outline = FilledArea(shape, false, 1);
                EXPECT_NEAR(TotalArea(tris), outline, 1e-4 * outline)
                    << font << " '" << c << "', rule " << rule;

                int outside = 0;
                for (const Triangle& t : tris)
                {
                    // The centre of a sliver lies so close to an edge that rounding could put it
                    // on the wrong side.
                    if (std::fabs(SignedArea(t)) < 1e-3)
                        continue;
                    double cx = (t.p[0].x + t.p[1].x + t.p[2].x) / 3,
                           cy = (t.p[0].y + t.p[1].y + t.p[2].y) / 3;
                    if (!shape.Inside(cx, cy, false))
                        ++outside;
                }
                EXPECT_EQ(outside, 0) << font << " '" << c << "', rule " << rule;
                // Equal area alone could hide an overlap that makes up for a gap; these 24 x 24
                // samples look for both.
                EXPECT_EQ(CoverageErrors(shape, tris, false, 24), 0)
                    << font << " '" << c << "', rule " << rule;
            }
        }
}
