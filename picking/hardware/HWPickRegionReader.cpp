/*
 * Walks the pixels of a read-back that belong to a selection region and passes them to
 * HWPickBuffer::AddPixelColor, which fills the caller's colour set. Read chooses the walk by
 * region kind: rectangles and points need only the region box, circles are traced with integer
 * steps, and vertex lists are rasterized edge by edge. For a closed outline the edge pixels are
 * then thinned, merged into row order and filled by parity. Box, pitch and buffers come from
 * mSource, so SetSource has to come before a read. The traced pixels of circles and filled
 * outlines stay in mBoundary afterwards.
 */
#include "picking/hardware/HWPickRegionReader.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/system/Sys.h"

namespace Vyx
{
namespace Graphics
{
using namespace Devices;

namespace
{
// Marks a thinned-out entry of the local pixel list.
constexpr int kRemoved = -1;
} // namespace

const wchar* HWPickRegionReader::OutsidePixelMessage()
{
    return u"Pixel outside of the selection region should not be counted.";
}

// Makes no bounds check: a pixel left of or above the box would wrap to a huge unsigned offset, so
// callers keep (x, y) inside the box. With x0 = 10, y0 = 20 and a pitch of 256, pixel (12, 21)
// lies at byte 256 + 2 * 4 = 264. lastId is carried from pixel to pixel through one read.
void HWPickRegionReader::AddPixel(int x, int y, int& lastId, HWColorSet& colours) const
{
    const size_t offset = static_cast<size_t>(y - mSource.y0) * static_cast<size_t>(mSource.rowPitch) +
                          static_cast<size_t>(x - mSource.x0) * 4;
    HWPickBuffer::AddPixelColor(mSource.pick, mSource.overflow, offset, mSource.swap, lastId,
                                mSource.overflowMode, colours);
}

void HWPickRegionReader::Read(ISelectionRegion* region, HWColorSet& colours)
{
    if (!region)
        return;
    // The top four bits are masked off, so a type that has bits set there still matches its kind.
    const int kind = region->RegionType() & 0x0FFFFFFF;
    switch (kind)
    {
    case eRegionRectangle:
        ReadRectangle(colours);
        break;
    case eRegionPoint:
    {
        // A point reads just the top-left pixel of the box, and nothing when the box is empty.
        int last = kHWMissingID;
        if (mSource.x1 > mSource.x0 && mSource.y1 > mSource.y0)
            AddPixel(mSource.x0, mSource.y0, last, colours);
        break;
    }
    case eRegionPolygon:
    case eRegionPolyline:
        if (auto* polygon = static_cast<PolygonRegion*>(region->GetInterface(PolygonRegion::InterfaceID())))
            ReadVertexList(&polygon->Points(), kind, colours);
        break;
    case eRegionLasso:
        if (auto* lasso = static_cast<LassoRegion*>(region->GetInterface(LassoRegion::InterfaceID())))
            ReadVertexList(&lasso->Vertices(), kind, colours);
        break;
    case eRegionCircle:
        if (auto* circle = static_cast<CircleRegion*>(region->GetInterface(CircleRegion::InterfaceID())))
            ReadCircle(*circle, colours);
        break;
    default:
        break;
    }
}

// A box of 4 x 3 takes 8 reads for the top and bottom rows, 2 for the sides and 2 inside, 12 in
// all. In a box one row high or one column wide some pixels are read twice, which adds nothing new
// to a set of distinct pairs.
void HWPickRegionReader::ReadRectangle(HWColorSet& colours) const
{
    const int w = mSource.x1 - mSource.x0, h = mSource.y1 - mSource.y0;
    if (w <= 0 || h <= 0)
        return;
    int last = kHWMissingID;
    // The outer ring first, so that outline-only reads never touch the inside.
    for (int c = 0; c < w; ++c)
    {
        AddPixel(mSource.x0 + c, mSource.y0, last, colours);
        AddPixel(mSource.x0 + c, mSource.y0 + h - 1, last, colours);
    }
    for (int r = 1; r <= h - 2; ++r)
    {
        AddPixel(mSource.x0, mSource.y0 + r, last, colours);
        AddPixel(mSource.x0 + w - 1, mSource.y0 + r, last, colours);
    }
    // Fewer than three columns leave no inside; fewer than three rows need no test, as the inner
    // loop is then empty.
    if (mSource.selectionMode == 2 || w < 3)
        return;
    for (int c = 1; c <= w - 2; ++c)
        for (int r = 1; r <= h - 2; ++r)
            AddPixel(mSource.x0 + c, mSource.y0 + r, last, colours);
}

// The circle is centred on the corner between pixels cx - 1 and cx, so it is 2r pixels wide, from
// cx - r to cx + r - 1. The radius is truncated and the centre rounded to the nearest integer; a
// radius below 1 reads nothing.
void HWPickRegionReader::ReadCircle(const CircleRegion& circle, HWColorSet& colours)
{
    mBoundary.clear();
    if (mSource.x1 <= mSource.x0 || mSource.y1 <= mSource.y0)
        return;
    const int r = static_cast<int>(circle.Radius());
    const int cx = static_cast<int>(std::floor(circle.Center().x + 0.5f));
    const int cy = static_cast<int>(std::floor(circle.Center().y + 0.5f));
    // Pixels beyond the box are moved to its border instead of dropped, which keeps the offsets
    // valid and the left/right pairs complete for the fill below.
    auto put = [&](int x, int y)
    {
        mBoundary.push_back(
            {std::clamp(x, mSource.x0, mSource.x1 - 1), std::clamp(y, mSource.y0, mSource.y1 - 1), 0});
    };
    if (r >= 1)
    {
        // d holds r*r - a*a - a - b*b, with s = 2a and e = 2b, so no square is computed in the
        // loop. For r = 3 it starts at 9 - 4 = 5, drops to 3 at a = 1, then to -1 at a = 2, where
        // b steps from 2 to 1 and d becomes 2.
        int a = 0, b = r - 1, d = 2 * r - 1, e = 2 * (r - 1), s = 0;
        while (a <= b)
        {
            put(cx - a - 1, cy + b);
            put(cx + a, cy + b);
            put(cx - b - 1, cy + a);
            put(cx + b, cy + a);
            put(cx - b - 1, cy - a - 1);
            put(cx + b, cy - a - 1);
            put(cx - a - 1, cy - b - 1);
            put(cx + a, cy - b - 1);
            s += 2;
            ++a;
            d -= s;
            if (d < 1)
            {
                --b;
                d += e - 1;
                e -= 2;
            }
        }
    }
    int last = kHWMissingID;
    for (const HWBoundaryPixel& p : mBoundary)
        AddPixel(p.x, p.y, last, colours);
    if (mSource.selectionMode == 2 || mBoundary.size() < 2)
        return;
    // put was called in left/right pairs of one row, so entries k and k + 1 bound a span. Changing
    // the order of those calls would break this fill.
    for (size_t k = 0; k + 1 < mBoundary.size(); k += 2)
    {
        const HWBoundaryPixel& left = mBoundary[k];
        const HWBoundaryPixel& right = mBoundary[k + 1];
        if (left.y == right.y && left.x < right.x - 1)
            for (int x = left.x + 1; x < right.x; ++x)
                AddPixel(x, left.y, last, colours);
    }
}

void HWPickRegionReader::RasterizeEdge(vec2<int> p, vec2<int> q, int tag,
                                       std::vector<HWBoundaryPixel>& out) const
{
    // An edge wholly beyond one side of the box gives no pixels and no warnings. Other edges are
    // walked in full, and their pixels outside the box are reported and dropped.
    const Source& s = mSource;
    if ((p.x < s.x0 && q.x < s.x0) || (p.x >= s.x1 && q.x >= s.x1) || (p.y < s.y0 && q.y < s.y0) ||
        (p.y >= s.y1 && q.y >= s.y1))
        return;
    // Walk from the end with the smaller y (on equal y the smaller x).
    vec2<int> a = q, b = p;
    if (p.y < q.y || (p.y == q.y && p.x < q.x))
    {
        a = p;
        b = q;
    }
    // After the swap dy is never negative, so rows only grow along a run; ThinRun and MergeRuns
    // depend on that order.
    const int dx = b.x - a.x, dy = b.y - a.y;
    const int adx = std::abs(dx), ady = std::abs(dy);
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const bool xMajor = !(adx < ady);
    const int major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
    // From (0,0) to (4,2) the error starts at 2 and the pixels are (0,0), (1,0), (2,1), (3,1),
    // (4,2). Both ends are included, so neighbouring edges both yield their shared vertex.
    int error = major / 2;
    int x = a.x, y = a.y;
    for (int step = 0; step <= major; ++step)
    {
        if (x >= s.x0 && x < s.x1 && y >= s.y0 && y < s.y1)
            out.push_back({x, y, tag});
        else
            Sys::Warning(OutsidePixelMessage());
        if (xMajor)
            x += sx;
        else
            y += sy;
        error -= minor;
        if (error < 0)
        {
            error += major;
            if (xMajor)
                y += sy;
            else
                x += sx;
        }
    }
}

void HWPickRegionReader::ThinRun(std::vector<HWBoundaryPixel>& pixels, size_t first, size_t end)
{
    if (first >= end)
        return;
    if (pixels[first].z == -1)
    {
        // A horizontal edge keeps its two ends; a single pixel is dropped.
        for (size_t i = first + 1; i + 1 < end; ++i)
            pixels[i].x = kRemoved;
        if (end - first == 1)
            pixels[first].x = kRemoved;
        return;
    }
    // One pixel per row: the first of each row, but the edge's last pixel on its
    // last row.
    const int lastRow = pixels[end - 1].y;
    for (size_t i = first; i < end;)
    {
        size_t j = i + 1;
        while (j < end && pixels[j].y == pixels[i].y)
            ++j;
        // The run (0,0), (1,0), (2,1), (3,1), (4,2) keeps (0,0), (2,1) and (4,2). Both ends of an
        // edge inside the box survive, which the vertex rule of the fill needs to recognise
        // corners.
        const size_t keep = pixels[i].y == lastRow ? end - 1 : i;
        for (size_t k = i; k < j; ++k)
            if (k != keep)
                pixels[k].x = kRemoved;
        i = j;
    }
}

void HWPickRegionReader::MergeRuns(const std::vector<HWBoundaryPixel>& pixels,
                                   const std::vector<size_t>& runEnds)
{
    // Each run is ordered by row; take the smallest (y, x) of the runs' next
    // entries until all are used (lower edge first on a tie). An exhausted run
    // compares above every window coordinate.
    const size_t runs = runEnds.size();
    std::vector<size_t> next(runs), end(runs);
    for (size_t k = 0; k < runs; ++k)
    {
        next[k] = k == 0 ? 0 : runEnds[k - 1];
        end[k] = runEnds[k];
    }
    auto skipRemoved = [&](size_t k)
    {
        while (next[k] < end[k] && pixels[next[k]].x == kRemoved)
            ++next[k];
    };
    for (size_t k = 0; k < runs; ++k)
        skipRemoved(k);
    for (;;)
    {
        size_t best = runs;
        int by = INT_MAX, bx = INT_MAX;
        for (size_t k = 0; k < runs; ++k)
        {
            if (next[k] >= end[k])
                continue;
            const HWBoundaryPixel& p = pixels[next[k]];
            // The strict comparison lets the earlier edge win when two runs offer the same pixel,
            // as they do at a shared vertex.
            if (p.y < by || (p.y == by && p.x < bx))
            {
                best = k;
                by = p.y;
                bx = p.x;
            }
        }
        if (best == runs)
            return;
        mBoundary.push_back(pixels[next[best]]);
        ++next[best];
        skipRemoved(best);
    }
}

void HWPickRegionReader::ReadVertexList(const Point2DList* vertices, int regionType, HWColorSet& colours)
{
    // A negative box origin is refused, so rasterized pixels have x >= 0 and cannot be confused
    // with the kRemoved mark.
    if (!vertices || mSource.x0 < 0 || mSource.y0 < 0)
        return;
    const bool closed = (regionType & (eRegionPolygon | eRegionLasso)) != 0;
    const int n = static_cast<int>(vertices->size());
    std::vector<vec2<int>> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = {static_cast<int>((*vertices)[static_cast<size_t>(i)].x),
                                     static_cast<int>((*vertices)[static_cast<size_t>(i)].y)};
    std::vector<HWBoundaryPixel> pixels;
    pixels.reserve(5000);
    std::vector<size_t> runEnds;
    // A closed outline begins with the edge from the last vertex back to the first, tagged 0; an
    // open one starts at edge 1 and has no closing edge.
    for (int k = closed ? 0 : 1; k < n; ++k)
    {
        const vec2<int> from = v[static_cast<size_t>(k == 0 ? n - 1 : k - 1)];
        const vec2<int> to = v[static_cast<size_t>(k)];
        RasterizeEdge(from, to, from.y == to.y ? -1 : k, pixels);
        // Recorded even when the edge gave no pixels, so that each run index equals its edge
        // index.
        if (closed)
            runEnds.push_back(pixels.size());
    }
    // The outline is read before thinning, which overwrites x in the entries it removes.
    int last = kHWMissingID;
    for (const HWBoundaryPixel& p : pixels)
        AddPixel(p.x, p.y, last, colours);
    if (mSource.selectionMode == 2)
        return;
    mBoundary.clear();
    if (!closed || n < 2)
        return;
    for (size_t k = 0; k < runEnds.size(); ++k)
        ThinRun(pixels, k == 0 ? 0 : runEnds[k - 1], runEnds[k]);
    MergeRuns(pixels, runEnds);

    // Fill between boundary pairs of one row while inside.
    bool inside = false;
    const size_t count = mBoundary.size();
    // Two equal pixels toggle the parity twice as the loop passes them, and each edge that has its
    // larger-y end there adds one more toggle. A side running through a vertex thus gives three
    // toggles, one crossing; a corner where both edges start gives two and one where both end
    // gives four, so neither counts as a crossing. Horizontal edges add none.
    auto vertexRule = [&](const HWBoundaryPixel& e)
    {
        const int t = e.z;
        if (t == -1)
            return;
        const vec2<int> a = v[static_cast<size_t>(t == 0 ? n - 1 : t - 1)];
        const vec2<int> b = v[static_cast<size_t>(t)];
        const vec2<int> lower = a.y > b.y ? a : b;
        if (e.x == lower.x && e.y == lower.y)
            inside = !inside;
    };
    for (size_t i = 0; i + 1 < count; ++i)
    {
        const HWBoundaryPixel p = mBoundary[i], q = mBoundary[i + 1];
        inside = !inside;
        if (p.y != q.y)
        {
            // A polygon starts each row outside, while a lasso carries the toggled state on to the
            // next row.
            if (regionType & eRegionPolygon)
                inside = false;
            continue;
        }
        // Boundary pixels at x = 0 and x = 4 fill 1, 2 and 3; the ends were already read with the
        // outline.
        if (inside && p.x < q.x - 1)
            for (int x = p.x + 1; x < q.x; ++x)
                AddPixel(x, p.y, last, colours);
        if (p.x == q.x)
        {
            vertexRule(p);
            vertexRule(q);
        }
    }
}
} // namespace Graphics
} // namespace Vyx
