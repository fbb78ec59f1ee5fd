#pragma once

#include <cstdint>

#include "text/fonts/geometry/Triangles.h"

namespace Vyx::Text
{

// What callers receive per glyph: its triangles (held; null when none), its
// box (empty: min 2e30, max -2e30), the frame of its last use, and the font
// height the triangles are built at (callers scale them by their own height
// over it).
struct GlyphInfoGeometry
{
    GlyphInfoGeometry() = default;
    explicit GlyphInfoGeometry(int) {}
    GlyphInfoGeometry(const GlyphInfoGeometry& o) { *this = o; }
    GlyphInfoGeometry& operator=(const GlyphInfoGeometry& o)
    {
        if (this == &o)
            return *this;
        SetTriangles(o.TriangleList);
        for (int i = 0; i < 4; ++i)
            Box[i] = o.Box[i];
        Stamp = o.Stamp;
        BuildHeight = o.BuildHeight;
        return *this;
    }
    ~GlyphInfoGeometry() { SetTriangles(nullptr); }
    void SetTriangles(Triangles* t)
    {
        if (t)
            t->AddRef();
        Triangles* old = TriangleList;
        TriangleList = t;
        if (old)
            old->ReleaseRef();
    }
    void Clear()
    {
        SetTriangles(nullptr);
        Box[0] = Box[1] = 2e30f;
        Box[2] = Box[3] = -2e30f;
    }

    Triangles* TriangleList = nullptr;
    float Box[4] = {2e30f, 2e30f, -2e30f, -2e30f};
    int32_t Stamp = 0;
    float BuildHeight = 0.0f;
};

} // namespace Vyx::Text
