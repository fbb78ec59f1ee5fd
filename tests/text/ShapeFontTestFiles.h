#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace VyxTextTest
{

// A compiled shape-font file ("AutoCAD-86 shapes 1.0") of a few shapes, and a
// temporary directory holding it that the text settings search.
struct ShapeSpec
{
    uint32_t number;
    std::string name;
    std::vector<uint8_t> codes; // ends with its 0
};

inline std::vector<uint8_t> ShapesFileBytes(const std::vector<ShapeSpec>& shapes)
{
    std::vector<uint8_t> b;
    auto u16 = [&](uint32_t v)
    {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    for (const char* s = "AutoCAD-86 shapes 1.0\r\n\x1A"; *s; ++s)
        b.push_back(uint8_t(*s));
    u16(0);
    u16(255);
    u16(uint32_t(shapes.size()));
    auto data = [](const ShapeSpec& s)
    {
        std::vector<uint8_t> d(s.name.begin(), s.name.end());
        d.push_back(0);
        d.insert(d.end(), s.codes.begin(), s.codes.end());
        return d;
    };
    for (const ShapeSpec& s : shapes)
    {
        u16(s.number);
        u16(uint32_t(data(s).size()));
    }
    for (const ShapeSpec& s : shapes)
    {
        const std::vector<uint8_t> d = data(s);
        b.insert(b.end(), d.begin(), d.end());
    }
    return b;
}

// "hi.shx", 8 units above the baseline and 2 below:
// "H": three strokes (up 8; across at 4; down 8), advance 6.
// "i": a stem of two strokes (3 then 2) and a dot, a circle of radius 1 at
//      (0, 7), advance 3.
// "v": one stroke across 4, preceded in vertical text by one up 8.
inline std::vector<ShapeSpec> HiShapes()
{
    return {{0, "hi", {8, 2, 0, 0}},
            {'H', "H", {1, 0x84, 2, 0x4C, 1, 0x40, 2, 0x44, 1, 0x8C, 2, 0x20, 0}},
            {'i', "i", {1, 0x34, 0x24, 2, 8, 1, 2, 1, 10, 1, 0x00, 2, 8, 2, uint8_t(-7), 0}},
            {'v', "v", {1, 14, 0x84, 0x40, 0}}};
}

inline bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.string().c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace VyxTextTest
