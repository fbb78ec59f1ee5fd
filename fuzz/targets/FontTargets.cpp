// TrueType font files through the font layer: the bytes opened as a face,
// then its metrics, a few glyph indices, their metrics, outlines and
// coverage images, its kerning pairs and character ranges. The seed is a
// tiny font written here: three glyphs (an empty one, a square "A" and a
// triangle "V"), a format-4 character map and one kerning pair.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "platform/devices/fonts/TrueTypeFace.h"

namespace Vyx::Fuzz
{
namespace
{
// Counts what an outline hands over; a point that is not a number is a fault.
class CountingSink final : public Devices::IGlyphOutlineSink
{
public:
    void OutlinePoint(float x, float y, bool) override
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            Fault("font file: an outline point is not a finite number");
        ++points;
    }
    void OutlineContourEnd() override { ++contours; }
    void OutlineComponent(int) override {}
    void OutlineBox(float, float, float, float) override {}
    int points = 0, contours = 0;
};

// Big-endian table bytes.
struct Bytes
{
    std::vector<uint8_t> b;
    // Only the low 16 bits are kept, high byte first, so a negative value cast to uint16_t comes
    // out in two's complement: -200 is written as FF 38. Each writer returns the object so that
    // calls can be chained in field order.
    Bytes& U16(uint32_t v)
    {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
        return *this;
    }
    Bytes& U32(uint32_t v) { return U16(v >> 16).U16(v & 0xFFFF); }
    Bytes& U8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
};

// Adds the table up as big-endian 32-bit words, wrapping on overflow. The table is taken by value
// because the zero padding to a multiple of four must not reach the caller's bytes, whose true
// length goes into the directory.
uint32_t CheckSum(std::vector<uint8_t> t)
{
    t.resize((t.size() + 3) & ~size_t(3), 0);
    uint32_t sum = 0;
    for (size_t i = 0; i < t.size(); i += 4)
        sum += uint32_t(t[i]) << 24 | uint32_t(t[i + 1]) << 16 | uint32_t(t[i + 2]) << 8 | t[i + 3];
    return sum;
}

std::vector<uint8_t> SeedFont()
{
    Bytes head, hhea, maxp, hmtx, glyf, loca, cmap, kern, name, post;
    head.U32(0x00010000).U32(0x00010000).U32(0).U32(0x5F0F3CF5).U16(3).U16(1000);
    head.U32(0).U32(0).U32(0).U32(0);                     // created, modified
    head.U16(100).U16(0).U16(500).U16(700);               // bounds
    head.U16(0).U16(8).U16(2).U16(0).U16(0);              // style, ppem, hint, short loca, glyph format
    hhea.U32(0x00010000).U16(800).U16(uint16_t(-200)).U16(0).U16(600).U16(0).U16(0).U16(500);
    hhea.U16(1).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0).U16(0).U16(3);
    // The glyph count 3 here has to agree with the last field of hhea, the three hmtx records
    // below and the loca table, which holds one entry more than there are glyphs.
    maxp.U32(0x00010000).U16(3).U16(4).U16(1).U16(0).U16(0).U16(2);
    for (int i = 0; i < 8; ++i)
        maxp.U16(0);
    for (int i = 0; i < 3; ++i)
        hmtx.U16(600).U16(i == 0 ? 0 : 100);
    // "A": the square (100,0) (500,0) (500,700) (100,700), coordinates as deltas.
    glyf.U16(1).U16(100).U16(0).U16(500).U16(700).U16(3).U16(0);
    glyf.U8(1).U8(1).U8(1).U8(1);
    // All x deltas come first, then all y deltas: 100, +400, 0, -400 gives x = 100, 500, 500, 100,
    // and 0, 0, +700, 0 gives y = 0, 0, 700, 700. Flag 1 marks a point on the curve with 16-bit
    // deltas.
    glyf.U16(100).U16(400).U16(0).U16(uint16_t(-400)).U16(0).U16(0).U16(700).U16(0);
    // Two bytes of padding bring this glyph from 34 to 36 bytes, so that the next one starts on a
    // multiple of four.
    glyf.U16(0);
    // "V": the triangle (100,700) (300,0) (500,700).
    glyf.U16(1).U16(100).U16(0).U16(500).U16(700).U16(2).U16(0);
    glyf.U8(1).U8(1).U8(1);
    glyf.U16(100).U16(200).U16(200).U16(700).U16(uint16_t(-700)).U16(700);
    glyf.U8(0).U8(0).U8(0);
    // Short offsets are stored halved: 18 means byte 36, where "V" starts, and 34 means byte 68,
    // its end. Equal first entries make glyph 0 empty. Any change to the glyph bytes above has to
    // be carried over here.
    loca.U16(0).U16(0).U16(18).U16(34);
    // One format-4 map: 'A' -> 1, 'V' -> 2, and the closing segment.
    cmap.U16(0).U16(1).U16(3).U16(1).U32(12);
    cmap.U16(4).U16(40).U16(0).U16(6).U16(4).U16(1).U16(2);
    cmap.U16('A').U16('V').U16(0xFFFF).U16(0);
    cmap.U16('A').U16('V').U16(0xFFFF);
    // The delta is added to the character code modulo 65536: 'A' is 65, and 65 - 64 = 1. The
    // closing segment's 0xFFFF + 1 wraps to glyph 0.
    cmap.U16(uint16_t(1 - 'A')).U16(uint16_t(2 - 'V')).U16(1);
    cmap.U16(0).U16(0).U16(0);
    // One horizontal format-0 pair: "A" then "V" closer by 80 units.
    kern.U16(0).U16(1).U16(0).U16(20).U16(1).U16(1).U16(6).U16(0).U16(0).U16(1).U16(2).U16(uint16_t(-80));
    // The text starts at byte 18, after a 6-byte header and one 12-byte record, and is 8 bytes
    // long: four characters of two bytes each.
    name.U16(0).U16(1).U16(18).U16(3).U16(1).U16(0x409).U16(1).U16(8).U16(0);
    for (char c : std::string("Seed"))
        name.U16(uint16_t(c));
    post.U32(0x00030000).U32(0).U16(uint16_t(-100)).U16(50);
    for (int i = 0; i < 5; ++i)
        post.U32(0);

    // Kept in ascending tag order, as the font directory requires; a new table has to be put in
    // its place by tag.
    const std::pair<const char*, Bytes*> tables[] = {{"cmap", &cmap}, {"glyf", &glyf}, {"head", &head},
                                                     {"hhea", &hhea}, {"hmtx", &hmtx}, {"kern", &kern},
                                                     {"loca", &loca}, {"maxp", &maxp}, {"name", &name},
                                                     {"post", &post}};
    const uint32_t count = sizeof tables / sizeof tables[0];
    Bytes font;
    // 128 and 3 are the search fields for 8 to 15 tables: the largest power of two is 8 = 2^3,
    // times 16 bytes an entry. With ten tables the last field is 160 - 128 = 32.
    font.U32(0x00010000).U16(count).U16(128).U16(3).U16(count * 16 - 128);
    uint32_t offset = 12 + count * 16;
    for (const auto& [tag, table] : tables)
    {
        font.U8(uint8_t(tag[0])).U8(uint8_t(tag[1])).U8(uint8_t(tag[2])).U8(uint8_t(tag[3]));
        font.U32(CheckSum(table->b)).U32(offset).U32(uint32_t(table->b.size()));
        // The directory records the unpadded length but the offset moves on by the padded one. The
        // head table of 54 bytes therefore advances it by 56, which must match the padding written
        // in the loop below.
        offset += uint32_t((table->b.size() + 3) & ~size_t(3));
    }
    for (const auto& entry : tables)
    {
        std::vector<uint8_t>& t = entry.second->b;
        font.b.insert(font.b.end(), t.begin(), t.end());
        // Padding the whole font equals padding the table, because the header and directory take
        // 12 + 160 = 172 bytes, already a multiple of four.
        font.b.resize((font.b.size() + 3) & ~size_t(3), 0);
    }
    return font.b;
}
} // namespace

bool ReadFontFile(const uint8_t* data, size_t size, std::string& reason)
{
    const std::string path = InputFile("font.ttf", data, size);
    std::unique_ptr<Devices::TrueTypeFace> face(Devices::TrueTypeFace::OpenFile(path, 0, 32.0f));
    if (!face)
    {
        reason = "not a scalable face FreeType opens";
        return false;
    }
    Devices::FaceMetrics metrics;
    face->Metrics(metrics);
    // Two mapped letters, an accented letter, a space and a surrogate pair. The length below
    // counts UTF-16 units without the terminator, which makes 6.
    static const char16_t text[] = u"AV\u00E9 \xD83D\xDE00";
    const uint32_t length = sizeof text / sizeof text[0] - 1;
    uint16_t indices[length];
    face->GlyphIndices(text, length, indices);
    // These indices are tried whatever the face holds, so a font with fewer than three glyphs also
    // exercises indices past its end.
    std::vector<uint32_t> glyphs = {0, 1, 2};
    for (uint16_t index : indices)
        if (index != 0xFFFF)
            glyphs.push_back(index);
    std::vector<Devices::FaceCharRange> ranges;
    uint32_t glyphCount = 0;
    if (face->CharRanges(ranges, glyphCount) && glyphCount > 0)
        glyphs.push_back(glyphCount - 1);
    for (uint32_t index : glyphs)
    {
        Devices::FaceGlyphMetrics glyph;
        face->GlyphMetrics(index, glyph);
        CountingSink sink;
        face->Outline(index, glyph, sink);
        // The call with no buffer asks for the size, and the second one fills a buffer of exactly
        // that size. The limit of 1048576 bytes keeps a font that claims enormous glyphs from
        // exhausting memory here.
        const uint32_t bytes = face->Bitmap(index, 0, 0, &glyph, nullptr);
        if (bytes != 0xFFFFFFFF && bytes > 0 && bytes <= (1u << 20))
        {
            std::vector<uint8_t> pixels(bytes);
            face->Bitmap(index, 0, bytes, &glyph, pixels.data());
        }
    }
    std::vector<Devices::FaceKerningPair> pairs;
    face->KerningPairs(pairs);
    // Once the face has opened, the input counts as accepted whatever the later calls answered;
    // only a crash or a Fault marks it as bad.
    return true;
}

bool WriteSeedFont(const std::string& corpus)
{
    const std::filesystem::path folder = std::filesystem::path(corpus) / "font_file";
    // The error is not looked at because a folder that could not be made keeps the file from
    // opening, and the result is then false.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::vector<uint8_t> font = SeedFont();
    std::ofstream out(folder / "seed_tiny.ttf", std::ios::binary);
    out.write(reinterpret_cast<const char*>(font.data()), std::streamsize(font.size()));
    return bool(out);
}
} // namespace Vyx::Fuzz
