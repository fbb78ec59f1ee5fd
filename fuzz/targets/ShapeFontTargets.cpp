// Compiled shape-font files: the bytes read as a text font, a big font or a
// Unicode font, then every shape drawn horizontally and vertically (pen
// strokes measured and handed to a sink that checks them). The seeds are
// three tiny files written here, one of each kind.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "platform/devices/fonts/ShapeFontFile.h"

namespace Vyx::Fuzz
{
namespace
{
// A stroke that is not a number is a fault.
class CheckingSink final : public Devices::IShapeStrokeSink
{
public:
    void Line(double x0, double y0, double x1, double y1) override
    {
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
            Fault("shape font: a line end is not a finite number");
    }
    void Arc(double cx, double cy, double r, double start, double sweep) override
    {
        // The sign needs its own test, since a negative radius is still finite. A radius of zero
        // passes.
        if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r) || !std::isfinite(start) ||
            !std::isfinite(sweep) || r < 0)
            Fault("shape font: an arc is not a finite circle");
    }
};

using Bytes = std::vector<uint8_t>;

// Writes the low byte first and drops bits above the sixteenth: 0x8140 becomes 0x40, 0x81.
void U16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void Append(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

struct Shape
{
    // Kept apart from the data because each file kind stores it in a table or header before the
    // bytes.
    uint32_t number;
    Bytes data; // name, NUL, codes, 0
};

// The codes must bring their own closing 0, as none is added. Name "A" with codes 1, 0x84, 0 gives
// five bytes: 0x41, 0, 1, 0x84, 0.
Shape MakeShape(uint32_t number, const std::string& name, const Bytes& codes)
{
    Shape s{number, Bytes(name.begin(), name.end())};
    s.data.push_back(0);
    s.data.insert(s.data.end(), codes.begin(), codes.end());
    return s;
}

// Every code of the shape language once: vectors, pen, scale, stack,
// subshape, displacements, octant, fractional and bulge arcs, vertical-only.
std::vector<Shape> SeedShapes()
{
    // The numbers must stay ascending with 'D' last, because ShapesFile writes 0 and 'D' as the
    // bounds. In 'B' the scale is doubled by 4, 2 and halved again by 3, 2, and 0xFD is the signed
    // step -3. Its list after code 9 ends at the pair 0, 0, and the third 0 ends the shape. 'D'
    // calls 'A' as a subshape, so 'A' has to stay in the file.
    return {MakeShape(0, "seed", {8, 2, 0, 0}),
            MakeShape('A', "A", {1, 0x84, 0x80, 0x8C, 2, 0x40, 0}),
            MakeShape('B', "B", {4, 2, 5, 1, 8, 3, 0xFD, 6, 3, 2, 9, 2, 2, 1, 0xFF, 0, 0, 0}),
            MakeShape('C', "C", {2, 8, 8, 4, 1, 10, 4, 0x00, 11, 0x20, 0x40, 0, 3, 0x92, 0}),
            MakeShape('D', "D", {1, 12, 8, 0, 127, 13, 4, 4, 0xC0, 2, 2, 0x10, 0, 0, 14, 0x8C, 7, 'A', 0})};
}

Bytes ShapesFile()
{
    const std::vector<Shape> shapes = SeedShapes();
    Bytes b;
    // The length is given so that the literal's own NUL stays out: 21 characters of text, CR, LF
    // and 0x1A make 24. It must change with the text.
    Append(b, std::string("AutoCAD-86 shapes 1.0\r\n\x1A", 24));
    U16(b, 0);
    U16(b, 'D');
    U16(b, uint32_t(shapes.size()));
    // The table holds no offsets, so a shape's place follows from the lengths before it. Both
    // loops must therefore run in the same order.
    for (const Shape& s : shapes)
    {
        U16(b, s.number);
        U16(b, uint32_t(s.data.size()));
    }
    for (const Shape& s : shapes)
        b.insert(b.end(), s.data.begin(), s.data.end());
    return b;
}

Bytes BigFontFile()
{
    // The bytes 0x81, 0x41 near the end of "K" are the number of "L", high byte first, unlike the
    // numbers U16 writes.
    const std::vector<Shape> shapes = {MakeShape(0, "seedbig", {8, 2, 0, 0}),
                                       MakeShape(0x8140, "K", {1, 0x82, 2, 0x8E, 7, 0, 0x81, 0x41, 0}),
                                       MakeShape(0x8141, "L", {1, 0x88, 0})};
    Bytes b;
    Append(b, std::string("AutoCAD-86 bigfont 1.0\r\n\x1A", 25));
    U16(b, uint32_t(shapes.size()));
    U16(b, uint32_t(shapes.size()));
    // One range of lead bytes, 0x81 to 0xFE, which covers the 0x81 that starts both character
    // numbers.
    U16(b, 1);
    U16(b, 0x81);
    U16(b, 0xFE);
    // Offsets count from the start of the file. The 35 bytes so far and three entries of 8 put the
    // first shape at 59; its 12 bytes put the next at 71, and 11 more put the last at 82.
    size_t offset = b.size() + shapes.size() * 8;
    for (const Shape& s : shapes)
    {
        U16(b, s.number);
        U16(b, uint32_t(s.data.size()));
        U16(b, uint32_t(offset & 0xFFFF));
        U16(b, uint32_t(offset >> 16));
        offset += s.data.size();
    }
    for (const Shape& s : shapes)
        b.insert(b.end(), s.data.begin(), s.data.end());
    return b;
}

Bytes UnifontFile()
{
    const std::vector<Shape> shapes = {MakeShape(0x2603, "SNOWMAN", {1, 10, 3, 0x00, 7, 0x00, 0x41, 0}),
                                       MakeShape(0x41, "A", {1, 0x84, 0})};
    Bytes b;
    Append(b, std::string("AutoCAD-86 unifont 1.0\r\n\x1A", 25));
    // The extra one counts the font's own entry, number 0, which is written ahead of the shapes.
    U16(b, uint32_t(shapes.size() + 1));
    U16(b, 0);
    const Bytes info = {'s', 'e', 'e', 'd', 'u', 'n', 'i', 0, 8, 2, 0, 0, 0, 0};
    // The size is taken from the block, 14 bytes here, so it stays right if the name changes.
    U16(b, uint32_t(info.size()));
    b.insert(b.end(), info.begin(), info.end());
    // Here the data directly follows its number and length, with no separate table. The snowman
    // calls 0x41, which comes later in the file.
    for (const Shape& s : shapes)
    {
        U16(b, s.number);
        U16(b, uint32_t(s.data.size()));
        b.insert(b.end(), s.data.begin(), s.data.end());
    }
    return b;
}
} // namespace

bool ReadShapeFont(const uint8_t* data, size_t size, std::string& reason)
{
    // A null result means the bytes were refused; that is an ordinary outcome and returns false,
    // while a bad number in an accepted font is a fault.
    std::unique_ptr<Devices::ShapeFontFile> font(Devices::ShapeFontFile::Read(data, size, &reason));
    if (!font)
        return false;
    CheckingSink sink;
    for (uint32_t number : font->Numbers())
        for (bool vertical : {false, true})
        {
            // Fresh for each drawing, so the end point checked below belongs to this shape and
            // direction alone.
            Devices::ShapeStrokes strokes;
            font->Draw(number, vertical, &sink, strokes);
            if (!std::isfinite(strokes.endX) || !std::isfinite(strokes.endY))
                Fault("shape font: the pen ends at a point that is not a number");
        }
    return true;
}

bool WriteSeedShapeFonts(const std::string& corpus)
{
    const std::filesystem::path folder = std::filesystem::path(corpus) / "shape_font";
    // A folder that could not be made shows up below, when the file in it fails to open.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::pair<const char*, Bytes> files[] = {
        {"seed_shapes.shx", ShapesFile()}, {"seed_bigfont.shx", BigFontFile()}, {"seed_unifont.shx", UnifontFile()}};
    for (const auto& file : files)
    {
        // Binary mode matters: a line feed expanded to two bytes would shift the data away from
        // the big font's stored offsets.
        std::ofstream out(folder / file.first, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.second.data()), std::streamsize(file.second.size()));
        // A stream that failed to open also fails this test, and the remaining files are then not
        // written.
        if (!out)
            return false;
    }
    return true;
}
} // namespace Vyx::Fuzz
