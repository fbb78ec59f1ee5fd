#pragma once

#include <cstddef>
#include <vector>

#include "foundation/Export.h"
#include "picking/hardware/HWPickBuffer.h"
#include "platform/devices/selection/SelectionRegion2D.h"

namespace Vyx
{
namespace Graphics
{
// One boundary pixel of a scanned region: window x and y, and a tag (the
// outline edge that gave it, -1 for a horizontal edge, 0 on a circle).
using HWBoundaryPixel = vec3<int>;

// Visits exactly the pixels of a read-back that belong to a selection region
// and collects the distinct colour pairs found there. The read-back holds the
// region box [x0, x1) x [y0, y1) of the pick target, rows from the top; pixel
// (x, y) starts at byte (y - y0) * rowPitch + (x - x0) * 4. Circles and closed
// outlines leave their boundary pixels, row by row, in BoundaryList(), where
// the window test reads them.
class VYX_GRAPHICS_API HWPickRegionReader
{
public:
    struct Source
    {
        const unsigned char* pick = nullptr;
        const unsigned char* overflow = nullptr;
        int rowPitch = 0;
        // The region box in window pixels; x1 and y1 exclusive.
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // The pick target's format is 52 (bytes blue, green, red, alpha).
        bool swap = true;
        // A second pass ran: pairs take their overflow id from its buffer.
        bool overflowMode = false;
        // The selection mode: 2 reads the outline only.
        int selectionMode = 3;
    };

    void SetSource(const Source& source) { mSource = source; }
    const Source& GetSource() const { return mSource; }

    // Reads the pixels of a rectangle (the box itself), point, polygon,
    // polyline, circle or lasso; other kinds read nothing.
    void Read(Devices::ISelectionRegion* region, HWColorSet& colours);
    // Reads a polygon or polyline (regionType 4 or 8) or a lasso (32) given by
    // its window vertices.
    void ReadVertexList(const Devices::Point2DList* vertices, int regionType, HWColorSet& colours);

    const std::vector<HWBoundaryPixel>& BoundaryList() const { return mBoundary; }
    std::vector<HWBoundaryPixel>& BoundaryList() { return mBoundary; }

    // The warning of a rasterized outline pixel outside the box.
    static const wchar* OutsidePixelMessage();

private:
    void AddPixel(int x, int y, int& lastId, HWColorSet& colours) const;
    void ReadRectangle(HWColorSet& colours) const;
    void ReadCircle(const Devices::CircleRegion& circle, HWColorSet& colours);
    void RasterizeEdge(vec2<int> p, vec2<int> q, int tag, std::vector<HWBoundaryPixel>& out) const;
    static void ThinRun(std::vector<HWBoundaryPixel>& pixels, size_t first, size_t end);
    void MergeRuns(const std::vector<HWBoundaryPixel>& pixels, const std::vector<size_t>& runEnds);

    Source mSource;
    std::vector<HWBoundaryPixel> mBoundary;
};
} // namespace Graphics
} // namespace Vyx
