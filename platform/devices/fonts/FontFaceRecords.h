#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Vyx::Devices
{

// What a caller asks of a TrueType face: the family, the em height in
// pixels, the weight (400 regular, above 500 bold) and the slant.
struct FontFaceRequest
{
    std::u16string family;
    float height = 12.0f;
    uint32_t weight = 400;
    bool italic = false;
};

// Font-wide metrics in the order the text system reads them: fourteen
// signed values, then four characters (the third is the default character).
struct FaceMetrics
{
    int32_t values[14] = {};
    char16_t chars[4] = {};
};

// The metrics of one glyph: ink box, its origin, advance and the A, B and C
// widths along the advance.
struct FaceGlyphMetrics
{
    float blackBoxX = 0, blackBoxY = 0, originX = 0, originY = 0, cellIncX = 0, cellIncY = 0;
    float aWidth = 0, bWidth = 0, cWidth = 0;
};

struct FaceKerningPair
{
    uint16_t first = 0;
    uint16_t second = 0;
    int32_t amount = 0;
};

// A closed range of characters a face maps.
struct FaceCharRange
{
    char16_t first = 0;
    char16_t last = 0;
};

// One glyph of shaped text, in visual order: its index, the UTF-16
// position of the first character of its cluster, its advance and its
// offset from the pen (pixels at the face's height), and whether cutting
// the text before its cluster would shape either side differently (when
// not, the two sides shaped alone give these very glyphs and positions).
struct ShapedGlyph
{
    uint16_t index = 0;
    uint32_t cluster = 0;
    float advanceX = 0, advanceY = 0, offsetX = 0, offsetY = 0;
    bool unsafeToBreak = false;
};

// A face found on the system.
struct FaceInfo
{
    std::u16string family;
    std::u16string style;
    std::u16string file;
    std::u16string fullName;
    int32_t weight = 400;
};

// Receives a glyph outline: points of closed contours (off-curve points are
// quadratic controls), the end of each contour, the contour count of each
// component and the ink box.
class IGlyphOutlineSink
{
public:
    virtual ~IGlyphOutlineSink() = default;
    virtual void OutlinePoint(float x, float y, bool onCurve) = 0;
    virtual void OutlineContourEnd() = 0;
    virtual void OutlineComponent(int contourCount) = 0;
    virtual void OutlineBox(float minX, float minY, float maxX, float maxY) = 0;
};

} // namespace Vyx::Devices
