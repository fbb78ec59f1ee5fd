/*
 * Reads characters from a font file through FreeType and turns their outlines into point lists
 * that a contour set can borrow. Read lets FT_Outline_Decompose drive the static callbacks, which
 * share a Walk record: each appends to the newest contour and moves the current position. Only
 * when the whole outline has been walked does Finish trim the contours and build the flat arrays
 * from them.
 */
#pragma once

#include "primitives/contour/ContourSet.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <string>
#include <vector>

// Glyph outlines of a TrueType font as polygon contours, in font units, with
// each conic and cubic segment flattened into a fixed number of steps. Used
// by the contour tests and the contour fill benchmark.
namespace ContourTest
{

// After a successful read, counts[i] is the size of contours[i]. Contours of 4 and 3 points give
// counts {4, 3} and 7 points, with the second contour starting at index 4.
struct GlyphOutline
{
    unsigned long charCode = 0;
    std::vector<std::vector<Vyx::Tarvik::ZR_Point>> contours;
    std::vector<Vyx::Tarvik::ZR_Point> points; // all contours, one after the other
    std::vector<int32_t> counts;
};

class GlyphOutlineReader
{
public:
    // Failure is not reported here; it leaves mFace null, which IsOpen and Read test.
    explicit GlyphOutlineReader(const std::string& fontPath, int curveSteps = 8) : mSteps(curveSteps)
    {
        if (FT_Init_FreeType(&mLibrary) != 0)
            return;
        if (FT_New_Face(mLibrary, fontPath.c_str(), 0, &mFace) != 0)
            mFace = nullptr;
    }
    ~GlyphOutlineReader()
    {
        // The face goes first, because closing the library also destroys the faces that belong to
        // it.
        if (mFace)
            FT_Done_Face(mFace);
        if (mLibrary)
            FT_Done_FreeType(mLibrary);
    }
    // A copy would release the same FreeType handles a second time.
    GlyphOutlineReader(const GlyphOutlineReader&) = delete;
    GlyphOutlineReader& operator=(const GlyphOutlineReader&) = delete;

    bool IsOpen() const { return mFace != nullptr; }

    // The outline of one character; false when the font has no outline for it.
    bool Read(unsigned long charCode, GlyphOutline& out)
    {
        out = GlyphOutline();
        out.charCode = charCode;
        // Unscaled loading yields font units, so no character size has to be set first.
        if (!mFace || FT_Load_Char(mFace, charCode, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0 ||
            mFace->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return false;
        // Zeroing also clears shift and delta, so coordinates reach the callbacks unchanged.
        FT_Outline_Funcs funcs = {};
        funcs.move_to = &MoveTo;
        funcs.line_to = &LineTo;
        funcs.conic_to = &ConicTo;
        funcs.cubic_to = &CubicTo;
        Walk walk{&out, mSteps, 0.0, 0.0};
        if (FT_Outline_Decompose(&mFace->glyph->outline, &funcs, &walk) != 0)
            return false;
        Finish(out);
        return true;
    }

    // Outlines of the printable ASCII characters that have any.
    std::vector<GlyphOutline> ReadPrintableAscii()
    {
        std::vector<GlyphOutline> result;
        for (unsigned long c = 0x21; c < 0x7f; ++c)
        {
            GlyphOutline g;
            // An outline with no contours reads successfully but leaves counts empty, so it is
            // dropped here.
            if (Read(c, g) && !g.counts.empty())
                result.push_back(std::move(g));
        }
        return result;
    }

private:
    struct Walk
    {
        GlyphOutline* out;
        int steps;
        // The end of the last segment; FreeType passes a curve's control and end points but not
        // its start.
        double x, y;
    };

    static void Add(Walk* w, double x, double y)
    {
        // Needs an open contour, which MoveTo provides before any other segment arrives.
        w->out->contours.back().push_back(Vyx::Tarvik::ZR_Point{float(x), float(y), 0.0f});
        w->x = x;
        w->y = y;
    }
    static int MoveTo(const FT_Vector* to, void* user)
    {
        Walk* w = static_cast<Walk*>(user);
        w->out->contours.emplace_back();
        Add(w, double(to->x), double(to->y));
        // A nonzero result from a callback would stop the walk and make Read return false.
        return 0;
    }
    static int LineTo(const FT_Vector* to, void* user)
    {
        Add(static_cast<Walk*>(user), double(to->x), double(to->y));
        return 0;
    }
    static int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user)
    {
        Walk* w = static_cast<Walk*>(user);
        // The start is saved because Add overwrites w->x and w->y at every step.
        double x0 = w->x, y0 = w->y;
        // Step 0 is skipped as that point is already stored; the last step has t = 1 and lands on
        // the end point. Halfway, x values of 0, 100 and 100 give 0 + 50 + 25 = 75.
        for (int i = 1; i <= w->steps; ++i)
        {
            double t = double(i) / w->steps, s = 1.0 - t;
            Add(w, s * s * x0 + 2 * s * t * c->x + t * t * to->x,
                s * s * y0 + 2 * s * t * c->y + t * t * to->y);
        }
        return 0;
    }
    static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        Walk* w = static_cast<Walk*>(user);
        double x0 = w->x, y0 = w->y;
        for (int i = 1; i <= w->steps; ++i)
        {
            double t = double(i) / w->steps, s = 1.0 - t;
            Add(w, s * s * s * x0 + 3 * s * s * t * c1->x + 3 * s * t * t * c2->x + t * t * t * to->x,
                s * s * s * y0 + 3 * s * s * t * c1->y + 3 * s * t * t * c2->y + t * t * t * to->y);
        }
        return 0;
    }
    // Contours are closed implicitly: a last point repeating the first goes.
    static void Finish(GlyphOutline& g)
    {
        // Trimming comes before counting, so a square stored as five points with the first
        // repeated is counted as 4.
        for (auto& c : g.contours)
            if (c.size() > 1 && c.back().x == c.front().x && c.back().y == c.front().y)
                c.pop_back();
        for (const auto& c : g.contours)
        {
            g.counts.push_back(int32_t(c.size()));
            g.points.insert(g.points.end(), c.begin(), c.end());
        }
    }

    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
    // Must be at least 1, or curves would add no points at all.
    int mSteps;
};

} // namespace ContourTest
