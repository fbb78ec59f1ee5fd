/*
 * Turns the face name of a style into at most two open shape-font files and answers metrics, shape
 * numbers and pen strokes from them. The queries start at Load, which opens the files on first use
 * and keeps the result until the typeface changes; Lookup then picks the file and shape number for
 * a character. QueryCharacterValidity produces the character list and flags that
 * QueryCharacterMetrics takes, and DrawCharacter expects the same flag for its character. Metrics
 * and strokes share one scale, Unit, so measured boxes and drawn lines agree before width and
 * slant are applied.
 */
#include "text/fonts/devices/SHFontDevice.h"

#include <cmath>
#include <iconv.h>
#include <new>
#include <string>
#include <sys/stat.h>

#include "platform/objects/model/ObjModel.h"
#include "text/codepages/WrelCodePage.h"
#include "text/fonts/outlines/ASHDraw.h"
#include "text/settings/TextGlobalSetting.h"

namespace Vyx::Text
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

std::string ToUtf8(const wchar* text, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
    {
        uint32_t c = text[i];
        // A surrogate pair is joined into one code point and the low half is consumed here: D83D
        // DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[++i]) - 0xDC00);
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800)
        {
            // Two bytes hold 11 bits: U+00E9 gives C3 A9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000)
        {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
        else
        {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Trimmed(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ')
        ++a;
    while (b > a && s[b - 1] == ' ')
        --b;
    return s.substr(a, b - a);
}

// A face part names a file of the directories, never a path.
bool SafeName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name != "." && name != "..";
}

bool IsFile(const std::string& path)
{
    // Requires a regular file, so a directory that happens to carry a font's name is passed over.
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The file of a name in the shape-font directories (".shx" added when the
// name has no extension of that kind), or empty.
std::string Find(std::string name)
{
    if (name.size() < 4 || (name.compare(name.size() - 4, 4, ".shx") != 0 && name.compare(name.size() - 4, 4, ".SHX") != 0))
        name += ".shx";
    const TextStringList& dirs = TextGlobalSetting::SHFontDirectories();
    for (int i = 0; i < dirs.Count(); ++i)
    {
        std::string dir = ToUtf8(dirs[i].TextData(), dirs[i].Length());
        // An empty entry must be skipped before the slash is added, or it would turn into the root
        // directory.
        if (dir.empty())
            continue;
        if (dir.back() != '/')
            dir += '/';
        // The first directory holding the name wins, so the order of the setting decides between
        // files of equal name.
        if (IsFile(dir + name))
            return dir + name;
    }
    return std::string();
}

// The double-byte code of a character in a code page, or 0.
uint32_t DoubleByteCode(char16_t c, uint32_t codePage)
{
    const std::string name = "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open(name.c_str(), "UTF-16LE");
    if (cd == iconv_t(-1))
        return 0;
    // The bytes go in low first, to match the UTF-16LE named above whatever the machine's byte
    // order.
    char in[2] = {char(c & 0xFF), char(c >> 8)};
    char out[8] = {};
    char* ip = in;
    char* op = out;
    size_t il = 2, ol = sizeof out;
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    // Exactly two output bytes are required, so characters with a single-byte code give 0 like
    // those that cannot be converted. For example, U+4E2D in code page 936 yields D6 D0, returned
    // as 0xD6D0.
    if (r == size_t(-1) || sizeof out - ol != 2)
        return 0;
    return (uint32_t(uint8_t(out[0])) << 8) | uint8_t(out[1]);
}

// Strokes in the device's units into a drawing sink, with the width factor
// and the slant applied; arcs become lines when the two deform them.
class StrokeAdapter final : public Devices::IShapeStrokeSink
{
public:
    StrokeAdapter(ASHDraw* draw, double unit, double width, double slant)
        : mDraw(draw), mUnit(unit), mWidth(width), mSlant(slant)
    {
    }
    void Line(double x0, double y0, double x1, double y1) override
    {
        double a[3], b[3];
        Map(x0, y0, a);
        Map(x1, y1, b);
        mDraw->DrawLine(a, b);
    }
    void Arc(double cx, double cy, double r, double start, double sweep) override
    {
        // Only an even scale keeps a circle round, so true arcs are passed on just when width is 1
        // and slant is 0.
        if (mWidth == 1.0 && mSlant == 0.0)
        {
            double c[3], s[3];
            Map(cx, cy, c);
            Map(cx + r * std::cos(start), cy + r * std::sin(start), s);
            const double up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
            if (std::fabs(sweep) >= 2 * kPi - 1e-12)
                mDraw->DrawCircle(c, r * mUnit, up);
            else
                mDraw->DrawArc(c, s, sweep >= 0 ? up : down, std::fabs(sweep), 0.0, 0.0);
            return;
        }
        // Chords span at most 1/32 of pi, with two as the minimum: a half circle takes 32, a
        // quarter 16. Line does the mapping, so the points passed to it stay in shape units.
        const int steps = std::max(2, int(std::ceil(std::fabs(sweep) / (kPi / 32))));
        for (int i = 0; i < steps; ++i)
        {
            const double t0 = start + sweep * i / steps, t1 = start + sweep * (i + 1) / steps;
            Line(cx + r * std::cos(t0), cy + r * std::sin(t0), cx + r * std::cos(t1), cy + r * std::sin(t1));
        }
    }

private:
    void Map(double x, double y, double out[3]) const
    {
        // Slant shifts x in proportion to the height above the baseline, so points on the baseline
        // stay put. With width 1 and slant 0.25, the point (2, 4) becomes (3, 4) before the unit
        // is applied.
        out[0] = (x * mWidth + y * mSlant) * mUnit;
        out[1] = y * mUnit;
        out[2] = 0.0;
    }
    ASHDraw* mDraw;
    double mUnit, mWidth, mSlant;
};
} // namespace

SHFontDevice::SHFontDevice(const SHFontDevice& other) : ASHFontDevice(other)
{
    // The mutex itself is not copied, so each clone has its own; it shares the opened files
    // through their shared pointers. The cast is needed because the source is const.
    std::lock_guard<std::mutex> guard(const_cast<SHFontDevice&>(other).mLock);
    mFonts = other.mFonts;
}

SHFontDevice* SHFontDevice::Clone() { return new (std::nothrow) SHFontDevice(*this); }

void SHFontDevice::TextStyle(const Text::TextStyle& style)
{
    if (mAttributesApplied)
        return;
    std::lock_guard<std::mutex> guard(mLock);
    // Only the typeface selects files, so a change of width, angle or charset keeps the opened
    // fonts. The comparison has to come before the style is overwritten.
    if (!(style.Typeface == mStyle.Typeface))
        mFonts = Fonts();
    mStyle = style;
}

bool SHFontDevice::FindFiles(const TextString& face, std::string& main, std::string& big)
{
    main.clear();
    big.clear();
    const std::string name = ToUtf8(face.TextData(), face.Length());
    const size_t comma = name.find(',');
    // Without a comma the whole name is the text font. "a, b" gives "a" and "b", and ",b" gives an
    // empty text font and the big font "b".
    const std::string mainName = Trimmed(name.substr(0, comma));
    const std::string bigName = comma == std::string::npos ? std::string() : Trimmed(name.substr(comma + 1));
    if ((!mainName.empty() && !SafeName(mainName)) || (!bigName.empty() && !SafeName(bigName)))
        return false;
    if (!mainName.empty())
    {
        main = Find(mainName);
        if (main.empty())
            return false;
    }
    // A missing big font is no failure while the text font was found; the result then simply has
    // an empty big path.
    if (!bigName.empty())
        big = Find(bigName);
    return !main.empty() || !big.empty();
}

SHFontDevice::Fonts& SHFontDevice::Load()
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mFonts.opened)
        return mFonts;
    // Set before the search, so a failed lookup or open is remembered and not repeated or reported
    // again for each query until the typeface changes.
    mFonts.opened = true;
    std::string main, big, error;
    if (!FindFiles(mStyle.Typeface, main, big))
        return mFonts;
    auto open = [&](const std::string& path) -> std::shared_ptr<Devices::ShapeFontFile> {
        if (path.empty())
            return nullptr;
        Devices::ShapeFontFile* file = Devices::ShapeFontFile::Open(path, &error);
        if (!file)
        {
            const std::string message = "Error in SHFontDevice: " + path + ": " + error;
            Objects::ObjModel::Error(message.c_str());
        }
        // A failed open wraps a null pointer, which the tests on main and big treat as no font.
        return std::shared_ptr<Devices::ShapeFontFile>(file);
    };
    mFonts.main = open(main);
    mFonts.big = open(big);
    // A text font named must have been read; a big font alone serves too.
    mFonts.servable = main.empty() ? mFonts.big != nullptr : mFonts.main != nullptr;
    return mFonts;
}

uint32_t SHFontDevice::QueryFontStatus() { return Load().servable ? 0 : kFailure; }

float SHFontDevice::Unit(const Fonts& fonts) const
{
    const Devices::ShapeFontFile* f = fonts.main ? fonts.main.get() : fonts.big.get();
    const int above = f && f->Above() > 0 ? f->Above() : 1;
    // With 6 units above the baseline the unit is 1 / 4.5, so a shape 6 high measures 1.333, and
    // 0.75 × text height × 1.333 gives the text height back. A height of zero or less counts as 1
    // to avoid dividing by zero.
    return 1.0f / (0.75f * float(above));
}

uint32_t SHFontDevice::QueryFontMetrics(FontMetrics& metrics)
{
    Fonts& fonts = Load();
    if (!fonts.servable)
        return kFailure;
    // A servable device has at least one file, so f is not null here; the text font sets the
    // metrics when both are open.
    const Devices::ShapeFontFile* f = fonts.main ? fonts.main.get() : fonts.big.get();
    metrics = FontMetrics();
    const int above = f->Above() > 0 ? f->Above() : 1;
    metrics.ReferenceHeight = above;
    metrics.CapHeight = above;
    metrics.CellAscent = above;
    metrics.CellDescent = f->Below();
    metrics.Ascent = above;
    // Descent is negated while CellDescent keeps the sign: 6 above and 2 below give Descent -2,
    // CellDescent 2 and VerticalAdvance 8.
    metrics.Descent = -f->Below();
    metrics.VerticalAdvance = above + f->Below();
    metrics.MaxCharWidth = above;
    metrics.VerticalWidth = above;
    return 0;
}

uint32_t SHFontDevice::QueryGlyphFullSize()
{
    FontMetrics m;
    return QueryFontMetrics(m) == 0 ? uint32_t(m.ReferenceHeight) : kFailure;
}

bool SHFontDevice::Lookup(Fonts& fonts, char16_t c, const Devices::ShapeFontFile*& file, uint32_t& number) const
{
    if (fonts.main)
    {
        const bool unicode = fonts.main->FileKind() == Devices::ShapeFontFile::Kind::Unifont;
        // A text font that is not Unicode numbers its shapes by code, so characters above 255 must
        // not be matched against it by value.
        if ((unicode || c <= 0xFF) && fonts.main->Has(c))
        {
            file = fonts.main.get();
            number = c;
            return true;
        }
    }
    if (fonts.big)
    {
        uint32_t code = 0;
        const uint32_t codePage = WrelCodePage::CharSetToCodePage(mStyle.Charset);
        if (c >= 0x80 && WrelCodePage::CodePageIsDoubleByte(codePage))
            code = DoubleByteCode(c, codePage);
        // A code whose high byte the big font does not declare as a lead byte is dropped, and the
        // character's own value is tried instead.
        if (code == 0 || !fonts.big->IsLeadByte(uint8_t(code >> 8)))
            code = c;
        if (fonts.big->Has(code))
        {
            file = fonts.big.get();
            number = code;
            return true;
        }
    }
    return false;
}

int SHFontDevice::QueryGlyphIndices(const char16_t* text, uint32_t count, uint16_t* indices)
{
    Fonts& fonts = Load();
    if (!fonts.servable || (count && (!text || !indices)))
        return -1;
    for (uint32_t i = 0; i < count; ++i)
    {
        const Devices::ShapeFontFile* file = nullptr;
        uint32_t number = 0;
        // Shape number 0xFFFF would read as kMissingGlyph, so it is reported as missing. Numbers
        // from the text font and the big font share this one range, and the result does not tell
        // which file they came from.
        indices[i] = Lookup(fonts, text[i], file, number) && number < 0xFFFF ? uint16_t(number) : kMissingGlyph;
    }
    return 0;
}

uint32_t SHFontDevice::QueryCharacterValidity(const TextString& text, WideCharList& characters,
                                              std::vector<bool>& valid)
{
    Fonts& fonts = Load();
    const int n = text.Length();
    characters.Clear();
    if (characters.Capacity() < n && !characters.SetCapacity(n))
        return kFailure;
    valid.assign(size_t(n), false);
    uint32_t invalid = 0;
    for (int i = 0; i < n; ++i)
    {
        const Devices::ShapeFontFile* file = nullptr;
        uint32_t number = 0;
        const bool found = fonts.servable && Lookup(fonts, text[i], file, number);
        valid[size_t(i)] = found;
        // Missing characters are stored as 0, not left out, so positions in the list, the flags
        // and the text stay aligned.
        characters.Add(found ? text[i] : char16_t(0));
        invalid += found ? 0 : 1;
    }
    return invalid;
}

void SHFontDevice::QueryCharacterMetrics(WideCharList& characters, const std::vector<bool>& valid, int count,
                                         GlyphMetricsList& metrics, bool vertical, ASHDraw*)
{
    Fonts& fonts = Load();
    // The count is cut to the list's length; positions beyond the flags are treated as invalid.
    count = std::min(count, characters.Count());
    metrics.Clear();
    if (count <= 0 || (metrics.Capacity() < count && !metrics.SetCapacity(count)))
        return;
    const float unit = Unit(fonts);
    const Devices::ShapeFontFile* f = fonts.main ? fonts.main.get() : fonts.big.get();
    const float cell = f ? float(f->Above() + f->Below()) * unit : 0.0f;
    for (int i = 0; i < count; ++i)
    {
        GlyphMetrics m;
        const Devices::ShapeFontFile* file = nullptr;
        uint32_t number = 0;
        Devices::ShapeStrokes strokes;
        if (fonts.servable && size_t(i) < valid.size() && valid[size_t(i)] &&
            Lookup(fonts, characters[i], file, number))
        {
            // No sink is passed: the call only collects the extents and the end point of the pen.
            file->Draw(number, vertical, nullptr, strokes);
            if (strokes.any)
            {
                m.BlackBoxX = float(strokes.maxX - strokes.minX) * unit;
                m.BlackBoxY = float(strokes.maxY - strokes.minY) * unit;
                m.GlyphOriginX = float(strokes.minX) * unit;
                m.GlyphOriginY = float(strokes.maxY) * unit;
                // The three widths add up to the advance: ink from 1 to 5 with the pen ending at 7
                // gives A 1, B 4 and C 2, which is CellIncX 7, each times the unit.
                m.AWidth = float(strokes.minX) * unit;
                m.BWidth = m.BlackBoxX;
                m.CWidth = float(strokes.endX - strokes.maxX) * unit;
            }
            else
                m.CWidth = float(strokes.endX) * unit;
            m.CellIncX = float(strokes.endX) * unit;
            m.CellIncY = vertical ? cell : float(strokes.endY) * unit;
        }
        // Invalid characters add zero metrics, keeping one entry for each position.
        metrics.Add(m);
    }
}

void SHFontDevice::DrawCharacter(char16_t c, bool valid, bool vertical, ASHDraw* draw)
{
    if (!valid || !draw)
        return;
    Fonts& fonts = Load();
    const Devices::ShapeFontFile* file = nullptr;
    uint32_t number = 0;
    if (!fonts.servable || !Lookup(fonts, c, file, number))
        return;
    const float oblique = mStyle.ObliqueAngle;
    // The tangent grows without bound near 90 degrees, so angles of 85 or more either way draw
    // upright. An angle of 45 gives a slant of 1.
    const double slant = std::fabs(oblique) < 85.0f ? std::tan(double(oblique) * kPi / 180.0) : 0.0;
    // A width factor of zero or less falls back to 1, so the strokes do not collapse or mirror.
    StrokeAdapter adapter(draw, Unit(fonts), mStyle.Width > 0.0f ? mStyle.Width : 1.0, slant);
    Devices::ShapeStrokes strokes;
    file->Draw(number, vertical, &adapter, strokes);
}

} // namespace Vyx::Text
