/*
 * Builds small shape fonts byte by byte in memory and checks that the reader, the font device, the
 * run metrics and the text utilities agree about them. The first two tests hand the bytes straight
 * to ShapeFontFile::Read; the fixture tests write them to a scratch directory, point the global
 * font directory list at it and reach the fonts by face name. TinyShapes is the common source of
 * numbers: "I" ends at 4, "O" has ink up to 8 and ends at 12, and later expectations are these
 * values times a scale. The text system must be initialised before a style key is made and is
 * released after each fixture test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/fonts/ShapeFontFile.h"
#include "platform/objects/geometry/curves/ListOfCurves.h"
#include "tests/text/TextTestSupport.h"
#include "text/fonts/devices/SHFontDevice.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/outlines/VyxSHDraw.h"
#include "text/fonts/system/SHXTextRunMetrics.h"
#include "text/fonts/system/TextSystem.h"
#include "text/fonts/system/TextUtilities.h"
#include "text/model/ATextRun.h"
#include "text/model/TextColumn.h"
#include "text/model/TextLine.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextStatus.h"
#include "text/styles/TextStyleCache.h"

using namespace Vyx;
using namespace Vyx::Text;
using Vyx::Devices::ShapeFontFile;
using Bytes = std::vector<uint8_t>;

namespace
{
// Appends the low 16 bits of v, low byte first, so 0xD6D0 becomes D0 D6. Higher bits are dropped
// without notice, so counts and sizes passed here must stay below 65536.
void U16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// Writes the low half first, which keeps the whole value little-endian: 0x00010002 becomes 02 00
// 01 00.
void U32(Bytes& b, uint32_t v)
{
    U16(b, v & 0xFFFF);
    U16(b, v >> 16);
}
void Text(Bytes& b, const char* s)
{
    for (; *s; ++s)
        b.push_back(uint8_t(*s));
}

// One shape as the three file builders take it. The number goes into the index or record header,
// while name and codes form the data block.
struct Shape
{
    uint32_t number;
    std::string name;
    Bytes codes; // ends with its 0
    // Joins the name, a closing NUL and the codes. The sizes written into the files are the length
    // of this whole block, so "I" with its six codes counts 1 + 1 + 6 = 8 bytes.
    Bytes Data() const
    {
        Bytes d(name.begin(), name.end());
        d.push_back(0);
        d.insert(d.end(), codes.begin(), codes.end());
        return d;
    }
};

// Makes the shape numbered 0 that describes the font itself. Its name is the font's name and its
// codes hold the measures above and below the baseline. The builders of text and big fonts expect
// it as the first element of their list; UnifontFile writes its own instead.
Shape Info(const std::string& name, uint8_t above, uint8_t below, uint8_t modes = 0)
{
    return {0, name, {above, below, modes, 0}};
}

// The files a compiler writes: a text font, a big font with one lead-byte
// range, a Unicode font.
Bytes ShapesFile(const std::vector<Shape>& shapes)
{
    Bytes b;
    Text(b, "AutoCAD-86 shapes 1.0\r\n\x1A");
    U16(b, 0);
    U16(b, 255);
    U16(b, uint32_t(shapes.size()));
    // The index comes first and the data blocks follow in the same order. No offsets are stored,
    // so a block's position is the sum of the sizes before it, and both loops must walk the shapes
    // in one order.
    for (const Shape& s : shapes)
    {
        U16(b, s.number);
        U16(b, uint32_t(s.Data().size()));
    }
    for (const Shape& s : shapes)
    {
        const Bytes d = s.Data();
        b.insert(b.end(), d.begin(), d.end());
    }
    return b;
}

Bytes BigFontFile(const std::vector<Shape>& shapes, uint16_t firstLead, uint16_t lastLead)
{
    Bytes b;
    Text(b, "AutoCAD-86 bigfont 1.0\r\n\x1A");
    U16(b, uint32_t(shapes.size()));
    U16(b, uint32_t(shapes.size()));
    U16(b, 1);
    U16(b, firstLead);
    U16(b, lastLead);
    // Offsets count from the start of the file. The first block lies behind the header already in
    // b and the index, whose entries take 2 + 2 + 4 = 8 bytes; with two shapes that is 35 + 16 =
    // 51.
    size_t offset = b.size() + shapes.size() * 8;
    for (const Shape& s : shapes)
    {
        U16(b, s.number);
        U16(b, uint32_t(s.Data().size()));
        U32(b, uint32_t(offset));
        offset += s.Data().size();
    }
    for (const Shape& s : shapes)
    {
        const Bytes d = s.Data();
        b.insert(b.end(), d.begin(), d.end());
    }
    return b;
}

// Unlike the other two layouts there is no index: a record carries its number and size directly in
// front of its data. The font's own description comes first with a size but no number, which is
// why the count written is one more than the shapes passed in.
Bytes UnifontFile(const std::string& name, uint8_t above, uint8_t below, const std::vector<Shape>& shapes)
{
    Bytes b;
    Text(b, "AutoCAD-86 unifont 1.0\r\n\x1A");
    U32(b, uint32_t(shapes.size() + 1));
    Bytes info(name.begin(), name.end());
    info.push_back(0);
    for (uint8_t v : {above, below, uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(0)})
        info.push_back(v);
    U16(b, uint32_t(info.size()));
    b.insert(b.end(), info.begin(), info.end());
    for (const Shape& s : shapes)
    {
        const Bytes d = s.Data();
        U16(b, s.number);
        U16(b, uint32_t(d.size()));
        b.insert(b.end(), d.begin(), d.end());
    }
    return b;
}

// "I": a stroke up 8, the pen lifted down again and 4 to the right.
// "O": a full circle of radius 4 (octant arc), ending at 12.
// "D": a half circle bulging from (0,0) to (8,0), then to 10.
// " ": only a pen move of 6.
std::vector<Shape> TinyShapes()
{
    return {Info("tiny", 8, 2),
            {'I', "I", {1, 0x84, 2, 0x8C, 0x40, 0}},
            {'O', "O", {2, 8, 8, 4, 1, 10, 4, 0x00, 2, 8, 4, uint8_t(-4), 0}},
            {'D', "D", {1, 12, 8, 0, 127, 2, 0x20, 0}},
            {' ', "SPACE", {2, 0x60, 0}},
            {'S', "S", {5, 1, 0x84, 6, 0x40, 0}},           // push, stroke, pop: the pen goes back
            {'U', "U", {6, 0}},                               // pops an empty stack
            {'R', "R", {7, 'R', 0}},                          // draws itself
            {'X', "X", {1, 0x84, 15, 0}}};                    // an undefined code after one stroke
}

// Records what a drawing emits so that a test can compare it afterwards. Entries pile up over
// several draws, so the tests assign a fresh object before they count again.
class Strokes : public Devices::IShapeStrokeSink
{
public:
    void Line(double x0, double y0, double x1, double y1) override { lines.push_back({x0, y0, x1, y1}); }
    void Arc(double cx, double cy, double r, double start, double sweep) override
    {
        // The order of the values matters to the tests, which read them by index: 0 and 1 are the
        // centre, 2 the radius, 3 the start angle and 4 the sweep.
        arcs.push_back({cx, cy, r, start, sweep});
    }
    std::vector<std::vector<double>> lines, arcs;
};

// Gives each test its own directory of fonts and a text system that looks for shape fonts there
// and nowhere else. The directory takes its name from the running test, so tests do not meet each
// other's files.
class ShapeFontDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = VyxTest::ScratchDir(std::string("shx_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        Write("tiny.shx", ShapesFile(TinyShapes()));
        Write("tinybig.shx", BigFontFile({Info("tinybig", 8, 2), {0xD6D0, "ZHONG", {1, 0x82, 2, 0x8E, 0x10, 0}},
                                          {0x4E00, "YI", {2, 0x04, 1, 0x80, 0}}},
                                         0x81, 0xFE));
        Write("tinyuni.shx", UnifontFile("tinyuni", 8, 2, {{0x2603, "SNOWMAN", {1, 0x84, 0x80, 0x8C, 0x88, 2, 0xA0, 0}}}));
        // Three bytes that cannot be a font, so the file is found by name but fails when it is
        // read.
        Write("broken.shx", Bytes{'n', 'o', 't'});
        ASSERT_TRUE(TextSystem::Instance()->Initialize(nullptr));
        TextStringList& dirs = TextGlobalSetting::SHFontDirectories();
        // Directories already in the list are dropped. Otherwise a font installed on the machine
        // could satisfy a name that a test expects to be missing.
        dirs.Clear();
        const std::string d = dir.string();
        // Widens the path byte by byte, which gives the right name as long as the scratch path is
        // plain ASCII.
        std::u16string wide(d.begin(), d.end());
        dirs.Add(TextString(wide.c_str()));
    }
    void TearDown() override
    {
        TextSystem::Release();
        std::error_code ignored;
        // The overload with an error code does not throw, so a directory that cannot be removed
        // does not fail the test.
        std::filesystem::remove_all(dir, ignored);
    }
    // Has to return void because ASSERT_TRUE leaves the function with a plain return. Binary mode
    // keeps the line ends and the 0x1A of the signatures as they are on platforms that translate
    // text files.
    void Write(const std::string& name, const Bytes& bytes)
    {
        FILE* f = std::fopen((dir / name).string().c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // Turns a face name into the style key that the device cache and the run metrics take. A face
    // is a text font, a big font after a comma, or both, as in "tiny,tinybig".
    static uint32_t Key(const char16_t* face, float height = 6.0f, int charset = 1)
    {
        TextStyle s;
        s.IsSHX = true;
        s.Typeface = face;
        s.Height = height;
        s.Charset = charset;
        return TextStyleCache::Instance()->Key(s);
    }

    std::filesystem::path dir;
};
} // namespace

TEST(ShapeFontFile, ReadsTheThreeKindsAndDrawsStrokes)
{
    std::string error;
    // Both temporary buffers are gone when this statement ends, so the later draws work only if
    // the font no longer needs the caller's bytes.
    std::unique_ptr<ShapeFontFile> font(ShapeFontFile::Read(ShapesFile(TinyShapes()).data(),
                                                            ShapesFile(TinyShapes()).size(), &error));
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->FileKind(), ShapeFontFile::Kind::Shapes);
    EXPECT_EQ(font->Name(), "tiny");
    EXPECT_EQ(font->Above(), 8);
    EXPECT_EQ(font->Below(), 2);
    EXPECT_TRUE(font->Has('I'));
    EXPECT_FALSE(font->Has('Z'));

    Strokes s;
    Devices::ShapeStrokes out;
    ASSERT_TRUE(font->Draw('I', false, &s, out));
    ASSERT_EQ(s.lines.size(), 1u);
    EXPECT_EQ(s.lines[0], (std::vector<double>{0, 0, 0, 8}));
    EXPECT_DOUBLE_EQ(out.endX, 4);
    EXPECT_DOUBLE_EQ(out.endY, 0);

    s = Strokes();
    // The pen moves to (8,4) before the circle starts, so a radius of 4 puts the centre at (4,4)
    // and the ink in 0 to 8 both ways. The last move adds 4 to the right and brings the end to 12.
    ASSERT_TRUE(font->Draw('O', false, &s, out));
    ASSERT_EQ(s.arcs.size(), 1u);
    EXPECT_DOUBLE_EQ(s.arcs[0][0], 4); // centre
    EXPECT_DOUBLE_EQ(s.arcs[0][1], 4);
    EXPECT_DOUBLE_EQ(s.arcs[0][2], 4);
    EXPECT_NEAR(s.arcs[0][4], 2 * 3.14159265358979, 1e-12);
    EXPECT_NEAR(out.minX, 0, 1e-9);
    EXPECT_NEAR(out.maxX, 8, 1e-9);
    EXPECT_NEAR(out.minY, 0, 1e-9);
    EXPECT_NEAR(out.maxY, 8, 1e-9);
    EXPECT_NEAR(out.endX, 12, 1e-9);

    // A bulge of 127 is a half circle; positive turns counter-clockwise, so
    // drawn left to right it passes below the chord.
    s = Strokes();
    // The chord is 8 long, so a half circle over it has radius 4, its centre at (4,0) and its
    // lowest point at -4. The closing move of 2 takes the end from 8 to 10.
    ASSERT_TRUE(font->Draw('D', false, &s, out));
    ASSERT_EQ(s.arcs.size(), 1u);
    EXPECT_NEAR(s.arcs[0][0], 4, 1e-6);
    EXPECT_NEAR(s.arcs[0][1], 0, 0.1);
    EXPECT_NEAR(s.arcs[0][2], 4, 0.1);
    EXPECT_GT(s.arcs[0][4], 0);
    EXPECT_NEAR(out.minY, -4, 0.1);
    EXPECT_DOUBLE_EQ(out.endX, 10);

    // A null sink measures without drawing. The same out object has just held the ink of "D", so
    // finding no ink here also shows that a draw starts its results anew.
    ASSERT_TRUE(font->Draw(' ', false, nullptr, out));
    EXPECT_FALSE(out.any);
    EXPECT_DOUBLE_EQ(out.endX, 6);
    // The stroke goes up to (0,8), the pop returns to the saved (0,0), and the move of 4 ends at
    // (4,0). Without the pop the end would be at height 8.
    ASSERT_TRUE(font->Draw('S', false, nullptr, out));
    EXPECT_DOUBLE_EQ(out.endX, 4);
    EXPECT_DOUBLE_EQ(out.endY, 0);

    // Malformed shapes stop; what was drawn before the fault stays.
    EXPECT_FALSE(font->Draw('U', false, nullptr, out));
    EXPECT_FALSE(font->Draw('R', false, nullptr, out));
    s = Strokes();
    EXPECT_FALSE(font->Draw('X', false, &s, out));
    EXPECT_EQ(s.lines.size(), 1u);
    EXPECT_FALSE(font->Draw('Z', false, nullptr, out));

    // Shapes calling each other 200 times over, eight deep, would run for
    // ever: the drawing stops after its budget of codes.
    std::vector<Shape> fan = {Info("fan", 8, 2)};
    // Levels 1 to 7 consist of 200 calls to the next level, written as code 7 and a shape number;
    // level 8 holds 200 plain moves. Level 1 would therefore take 200 to the power of 8 moves,
    // about 2.6e18, while level 8 alone is short enough to finish.
    for (uint32_t level = 1; level <= 8; ++level)
    {
        Bytes codes;
        for (int k = 0; k < 200; ++k)
        {
            codes.push_back(level < 8 ? 7 : 0x11);
            if (level < 8)
                codes.push_back(uint8_t(level + 1));
        }
        codes.push_back(0);
        fan.push_back({level, "F", codes});
    }
    const Bytes fanBytes = ShapesFile(fan);
    font.reset(ShapeFontFile::Read(fanBytes.data(), fanBytes.size(), &error));
    ASSERT_TRUE(font) << error;
    EXPECT_FALSE(font->Draw(1, false, nullptr, out));
    EXPECT_TRUE(font->Draw(8, false, nullptr, out));

    const Bytes big = BigFontFile({Info("b", 8, 2), {0xD6D0, "Z", {1, 0x82, 0}}}, 0x81, 0xFE);
    font.reset(ShapeFontFile::Read(big.data(), big.size(), &error));
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->FileKind(), ShapeFontFile::Kind::BigFont);
    EXPECT_TRUE(font->Has(0xD6D0));
    // 0xD6 is the high byte of 0xD6D0 and lies within 0x81 to 0xFE; 0x41 lies below that range and
    // so stands for a character by itself.
    EXPECT_TRUE(font->IsLeadByte(0xD6));
    EXPECT_FALSE(font->IsLeadByte(0x41));

    const Bytes uni = UnifontFile("u", 8, 2, {{0x2603, "S", {1, 0x84, 0}}});
    font.reset(ShapeFontFile::Read(uni.data(), uni.size(), &error));
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->FileKind(), ShapeFontFile::Kind::Unifont);
    EXPECT_EQ(font->Name(), "u");
    EXPECT_TRUE(font->Has(0x2603));
}

// Starts from well-formed files and damages one thing in each. The byte positions below follow
// from the builders' layouts, so a change to a signature, a name or the header moves them.
TEST(ShapeFontFile, RefusesFilesThatDoNotHoldTogether)
{
    const Bytes good = ShapesFile(TinyShapes());
    std::string error;
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"other signature", Bytes{'A', 'u', 't', 'o'}});
    // The signature takes 24 bytes and the three counts 6, so 30 bytes keep a valid header that
    // promises shapes and leave out the whole index.
    cases.push_back({"index cut", Bytes(good.begin(), good.begin() + 30)});
    cases.push_back({"shape cut", Bytes(good.begin(), good.end() - 3)});
    // The file ends with the data block 00 84 00: the end of an empty name, one code and the
    // closing 0. With both zeros replaced, a search for the end of the name runs to the end of the
    // block.
    Bytes nameless = ShapesFile({{'A', "", {0x84, 0}}});
    nameless[nameless.size() - 3] = 1; // both NULs overwritten: no name ends
    nameless[nameless.size() - 1] = 1;
    cases.push_back({"no name", nameless});
    Bytes big = BigFontFile({Info("b", 8, 2), {0xD6D0, "Z", {1, 0x82, 0}}}, 0x81, 0xFE);
    // The signature and header take 25 + 10 = 35 bytes, so the second index entry covers bytes 43
    // to 50 and its offset bytes 47 to 50.
    big[50] = 0x7F; // the second shape's offset (its top byte) far beyond the file
    cases.push_back({"offset beyond", big});
    Bytes uni = UnifontFile("u", 8, 2, {{0x2603, "S", {1, 0x84, 0}}});
    // The count follows the 25-byte signature, low byte first, so these two bytes turn it into
    // 65535.
    uni[25] = 0xFF; // a shape count the file cannot hold
    uni[26] = 0xFF;
    cases.push_back({"count beyond", uni});
    for (const Case& c : cases)
    {
        std::unique_ptr<ShapeFontFile> font(ShapeFontFile::Read(c.bytes.data(), c.bytes.size(), &error));
        EXPECT_FALSE(font) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST_F(ShapeFontDeviceTest, ServesTextAndBigFontsFromTheDirectories)
{
    FontDeviceCache* cache = FontDeviceCache::Instance();
    IFontDevice* device = cache->Acquire(Key(u"tiny,tinybig", 6.0f, 134));
    ASSERT_TRUE(dynamic_cast<SHFontDevice*>(device));
    EXPECT_NE(device->QueryFontStatus(), IFontDevice::kFailure);
    FontMetrics metrics;
    ASSERT_EQ(device->QueryFontMetrics(metrics), 0u);
    // The measures of the font's shape 0 in shape units, with the part below the baseline given as
    // a negative number.
    EXPECT_EQ(metrics.Ascent, 8);
    EXPECT_EQ(metrics.Descent, -2);

    // U+4E2D is D6D0 in the GB code page of charset 134; U+4E00 has no code
    // in the big font's ranges there either way, and is looked up by itself.
    WideCharList characters;
    std::vector<bool> valid;
    EXPECT_EQ(device->QueryCharacterValidity(TextString(u"IO\u4E2D"), characters, valid), 0u);
    // The result is the number of characters the font lacks, here one for "Z", whose entry in the
    // character list is 0.
    EXPECT_EQ(device->QueryCharacterValidity(TextString(u"IZ\u4E2D"), characters, valid), 1u);
    EXPECT_EQ(valid, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(characters[1], 0);

    VyxSHDraw draw;
    device->DrawCharacter(u'I', true, false, &draw);
    ASSERT_EQ(draw.Lines().Count(), 1);
    // Outline coordinates are shape units times this factor, where 8 is the font's measure above
    // the baseline. The stroke of "I" thus ends at 8 / 6 = 1.333 and the circle of "O" has radius
    // 4 / 6 = 0.667.
    const float unit = 1.0f / (0.75f * 8.0f);
    EXPECT_FLOAT_EQ(draw.Lines()[0].End().y, 8.0f * unit);
    draw.Reset();
    device->DrawCharacter(u'O', true, false, &draw);
    EXPECT_EQ(draw.Circles().Count(), 1);
    EXPECT_FLOAT_EQ(draw.Circles()[0].Radius(), 4.0f * unit);
    draw.Reset();
    device->DrawCharacter(u'\u4E2D', true, false, &draw);
    EXPECT_EQ(draw.Lines().Count(), 1);
    draw.Reset();
    device->DrawCharacter(u'Z', false, false, &draw);
    EXPECT_EQ(draw.Lines().Count() + draw.Circles().Count() + draw.Arcs().Count(), 0);

    // A Unicode font alone; a big font alone (named after a comma).
    device = cache->Acquire(Key(u"tinyuni"));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->QueryCharacterValidity(TextString(u"\u2603"), characters, valid), 0u);
    device = cache->Acquire(Key(u",tinybig"));
    ASSERT_TRUE(device);
    // U+4E00 is found under its own number, and "I" is the one missing character because no text
    // font stands before the comma.
    EXPECT_EQ(device->QueryCharacterValidity(TextString(u"\u4E00I"), characters, valid), 1u);
    EXPECT_FALSE(cache->Acquire(Key(u"txt,tinybig"))); // no txt.shx here
}

TEST_F(ShapeFontDeviceTest, RefusesNamesOutsideTheDirectoriesAndBrokenFiles)
{
    // Capturing starts before the first lookup, so the count of one at the end covers the whole
    // test.
    VyxTextTest::ReportCapture reports;
    std::string main, big;
    // Either part of a face can spoil it: the fourth-listed ".." and the names with a path are
    // refused, as is a good text font paired with a big font outside the directory.
    for (const char16_t* face : {u"../tiny", u"sub/tiny", u"tiny,../tinybig", u"..", u"missing"})
        EXPECT_FALSE(SHFontDevice::FindFiles(TextString(face), main, big));
    EXPECT_TRUE(SHFontDevice::FindFiles(TextString(u"tiny , tinybig"), main, big));
    EXPECT_NE(big.find("tinybig.shx"), std::string::npos);

    SHFontDevice device;
    TextStyle style;
    style.IsSHX = true;
    style.Typeface = u"broken";
    device.TextStyle(style);
    EXPECT_EQ(device.QueryFontStatus(), IFontDevice::kFailure);
    EXPECT_EQ(reports.Count(), 1);
}

TEST_F(ShapeFontDeviceTest, RunMetricsMeasureHorizontalAndVerticalRuns)
{
    const uint32_t key = Key(u"tiny", 6.0f);
    ATextRun run;
    run.SetText(u"IO", 2);
    SHXTextRunMetrics m(&run, key);
    // The indices have to be acquired before the metrics are calculated, and positions, carets,
    // extents and outlines are read after both.
    ASSERT_EQ(m.AcquireIndices(), kTextSuccess);
    ASSERT_EQ(m.CalculateMetrics(false, false, false), kTextSuccess);
    // Advances in text units: shape units × height ÷ the font's height.
    const float k = 6.0f / 8.0f;
    // Two characters give three positions: the start of each and the end of the run. They fall at
    // 0, 4 × 0.75 = 3 and 16 × 0.75 = 12.
    ASSERT_EQ(m.Positions().Count(), 3);
    EXPECT_NEAR(m.Positions()[1], 4.0f * k, 1e-5f);
    EXPECT_NEAR(m.Advance(), 16.0f * k, 1e-5f);
    // Ascent and descent share out the height of 6 over the 8 + 2 units above and below, giving
    // 4.8 and -1.2. This is a different scale from k, which divides by 8 alone.
    EXPECT_NEAR(m.Ascent(), 8.0f * 6.0f / 10.0f, 1e-5f);
    EXPECT_NEAR(m.Descent(), -2.0f * 6.0f / 10.0f, 1e-5f);
    float caret = 0;
    ASSERT_TRUE(m.GetCaretPosition(2, false, caret));
    EXPECT_NEAR(caret, 4.0f * k + 8.0f * k, 1e-4f); // the ink end of "O"
    EXPECT_FALSE(m.GetCaretPosition(3, false, caret));
    ASSERT_TRUE(m.CalculateExtents(0.0f, 0.0f, false, false));
    EXPECT_NEAR(m.ExtentBox().mMin.x, 0.0f, 1e-5f);
    // The ink ends with the circle at 4 + 8 = 12 units, or 9, short of the advance of 12 because
    // "O" closes with a pen move.
    EXPECT_NEAR(m.ExtentBox().mMax.x, 12.0f * k, 1e-4f);
    EXPECT_NEAR(m.ExtentBox().mMax.y, 8.0f * k, 1e-4f);

    Objects::ListOfCurves<float> outlines;
    ASSERT_TRUE(m.GenerateOutlines(false, false, outlines));
    ASSERT_EQ(outlines.Count(), 2);
    auto* o = static_cast<Objects::ListOfCurves<float>*>(outlines[1]);
    ASSERT_EQ(o->Count(), 1); // the circle of "O", placed after "I"
    auto* circle = dynamic_cast<Objects::Circle<float>*>((*o)[0]);
    ASSERT_TRUE(circle);
    EXPECT_NEAR(circle->Center().x, 4.0f * k + 4.0f * k, 1e-4f);
    EXPECT_NEAR(circle->Radius(), 4.0f * k, 1e-4f);

    // A missing character: not present, and with substitution on the run
    // asks for it.
    ATextRun missing;
    missing.SetText(u"IZ", 2);
    SHXTextRunMetrics n(&missing, key);
    TextGlobalSetting::GetFontSubstitutionSetting().mFlags = 1;
    EXPECT_EQ(n.AcquireIndices(), kTextGlyphsMissing);
    EXPECT_TRUE(n.HasGlyph(0));
    EXPECT_FALSE(n.HasGlyph(1));

    // Vertical: a column whose block style is not horizontal. The advance
    // runs down the line (negative), ascent and descent are half the widest
    // character either side.
    TextColumn column;
    BlockStyle* block = new BlockStyle();
    block->IsHorizontal = false;
    // The run learns its direction through its line and the column's style, as the flags passed to
    // the metrics are the same as for the horizontal run. The links must therefore be in place
    // before measuring.
    column.Style(block);
    TextLine line;
    line.ParentBlock(&column);
    ATextRun down;
    down.SetText(u"II", 2);
    down.ParentLine(&line);
    SHXTextRunMetrics v(&down, key);
    ASSERT_EQ(v.AcquireIndices(), kTextSuccess);
    ASSERT_EQ(v.CalculateMetrics(false, false, false), kTextSuccess);
    // Two characters of 10 shape units each give 2 × 10 × 0.75 = 15, negative because the run goes
    // down.
    EXPECT_NEAR(v.Advance(), -2.0f * 10.0f * k, 1e-4f);
    EXPECT_FLOAT_EQ(v.Ascent(), -v.Descent());
    down.ParentLine(nullptr);
}

TEST_F(ShapeFontDeviceTest, MeasuringWithoutANodeTakesTheShapeFontPath)
{
    TextStyle style;
    style.IsSHX = true;
    style.Typeface = u"tiny";
    style.Height = 6.0f;
    const float k = 6.0f / 8.0f;
    Objects::_Box2 extent, ink;
    float advances[2] = {};
    ASSERT_TRUE(TextUtilities::GetTextExtents(style, false, false, true, TextString(u"IO"), 1.0f, 1, false, &extent,
                                              &ink, advances));
    EXPECT_NEAR(advances[0], 4.0f * k, 1e-4f);
    // An entry is the character's own advance and not a running total: "O" gives 12 × 0.75 = 9,
    // while the extent of the string reaches 16 × 0.75 = 12.
    EXPECT_NEAR(advances[1], 12.0f * k, 1e-4f);
    EXPECT_NEAR(extent.mMax.x, 16.0f * k, 1e-4f);
    EXPECT_NEAR(ink.mMax.x, 12.0f * k, 1e-4f);
    EXPECT_NEAR(ink.mMax.y, 8.0f * k, 1e-4f);
    float width = 0;
    ASSERT_TRUE(TextUtilities::GetCharWidthW(style, false, false, u'O', 1.0f, width));
    EXPECT_NEAR(width, 12.0f * k, 1e-4f);
    EXPECT_FALSE(TextUtilities::GetCharWidthW(style, false, false, u'Z', 1.0f, width));
    float cap = 0, height = 0;
    // Converting to cap height and back must return the starting height, whatever ratio the font
    // has.
    ASSERT_TRUE(TextUtilities::HeightToCapHeight(style, 6.0f, cap));
    ASSERT_TRUE(TextUtilities::CapHeightToHeight(style, cap, height));
    EXPECT_NEAR(height, 6.0f, 1e-5f);
}
