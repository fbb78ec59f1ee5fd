#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{

// Where a shape's pen strokes go: straight lines and circular arcs (centre,
// radius, start angle and signed sweep in radians, counter-clockwise
// positive), in shape units.
class IShapeStrokeSink
{
public:
    virtual ~IShapeStrokeSink() = default;
    virtual void Line(double x0, double y0, double x1, double y1) = 0;
    virtual void Arc(double cx, double cy, double radius, double start, double sweep) = 0;
};

// What drawing a shape gave: where the pen ended (the advance) and the box
// of its strokes.
struct ShapeStrokes
{
    double endX = 0, endY = 0;
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// A compiled shape-font file: a regular shape font ("AutoCAD-86 shapes
// 1.0"/"1.1"), a big font ("AutoCAD-86 bigfont 1.0", shapes numbered by
// double-byte codes whose lead bytes its escape ranges name) or a Unicode
// font ("AutoCAD-86 unifont 1.0"). Outside input: every read is
// bounds-checked, a file that does not hold together is refused with a
// reason, and drawing a shape stops at its end, at a stack over- or
// underflow, at a nesting of subshapes deeper than 8, after 2^20 codes in
// all (subshapes calling subshapes many times) or at a malformed code.
// Read-only after reading: any thread may draw.
class VYX_DEVICES_API ShapeFontFile
{
public:
    enum class Kind
    {
        Shapes,
        BigFont,
        Unifont,
    };

    // Null with `error` set when the bytes are not a shape-font file.
    static ShapeFontFile* Read(const uint8_t* bytes, size_t size, std::string* error);
    static ShapeFontFile* Open(const std::string& path, std::string* error);

    Kind FileKind() const { return mKind; }
    const std::string& Name() const { return mName; }
    // The font's height above and below the baseline and its modes (bit 0:
    // vertical text supported); above is 0 for a file of plain shapes.
    int Above() const { return mAbove; }
    int Below() const { return mBelow; }
    int Modes() const { return mModes; }
    bool IsTextFont() const { return mAbove > 0; }

    bool Has(uint32_t number) const { return mShapes.count(number) != 0; }
    size_t ShapeCount() const { return mShapes.size(); }
    // The numbers of the shapes, in order.
    std::vector<uint32_t> Numbers() const;
    // Big fonts: whether a byte begins a double-byte code.
    bool IsLeadByte(uint8_t byte) const;

    // Draws a shape into `sink` (may be null: only measured). False when the
    // shape is missing or malformed; the strokes drawn before the fault stay.
    bool Draw(uint32_t number, bool vertical, IShapeStrokeSink* sink, ShapeStrokes& out) const;

private:
    struct State;
    bool Run(uint32_t number, State& state, int depth) const;

    Kind mKind = Kind::Shapes;
    std::string mName;
    int mAbove = 0;
    int mBelow = 0;
    int mModes = 0;
    std::vector<std::pair<uint16_t, uint16_t>> mRanges;
    std::map<uint32_t, std::vector<uint8_t>> mShapes; // shape bytes, name removed
};

} // namespace Vyx::Devices
