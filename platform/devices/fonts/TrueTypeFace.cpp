/*
 * Finds scalable font files through fontconfig, opens them with FreeType at one height, and
 * answers metrics, character maps, kerning, outlines, rasters and HarfBuzz shaping from the open
 * face. A request goes through a kept table of matches to a file path and index, and from there to
 * a FreeType face. Three kinds of lock are used: one for fontconfig and the tables built from it,
 * one for the shared FreeType library, and one in each face. Opening by request takes the first
 * and then the second, so code that needs both must keep that order. Glyph calls load into the
 * face's single glyph slot and read their result from there, so the face's lock must be held from
 * the load to the last read.
 */
#include "platform/devices/fonts/TrueTypeFace.h"

#include "platform/devices/fonts/KernTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <tuple>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <hb-ft.h>
#include <hb.h>

namespace Vyx::Devices
{
namespace
{
// The largest raster a glyph renders to: 16384 pixels a side, 16 M pixels.
constexpr long long kMaxGlyphSide = 16384;
// The side limit alone would admit 16384 by 16384, 268 million pixels. With this one, a glyph
// 16384 columns wide can have at most 1024 rows.
constexpr long long kMaxGlyphPixels = 1ll << 24;
// The longest run whose shaping buffer a face keeps for the next one.
constexpr uint32_t kKeptBufferLength = 4096;

// The FreeType library all faces share; creating and freeing faces holds its
// lock (FreeType's rule for a shared library).
struct SharedLibrary
{
    std::mutex lock;
    FT_Library library = nullptr;
    // The result is not kept; OpenFile tests the pointer for null before it uses the library.
    SharedLibrary() { FT_Init_FreeType(&library); }
    ~SharedLibrary()
    {
        if (library)
            FT_Done_FreeType(library);
    }
};

SharedLibrary& Library()
{
    // Made at the first call, which C++ guarantees happens once even when several threads arrive
    // together.
    static SharedLibrary shared;
    return shared;
}

std::mutex& FontconfigLock()
{
    static std::mutex lock;
    return lock;
}

// Joins a surrogate pair into one character before encoding it: D83D DE00 gives 0x10000 + (0x3D <<
// 10) + 0x200 = 0x1F600, written as F0 9F 98 80. A surrogate without its partner takes the
// three-byte branch as an ordinary value.
std::string ToUtf8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80)
            out += char(c);
        else if (c < 0x800)
        {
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

// Null gives an empty string. Malformed input does not stop the conversion: a stray continuation
// byte becomes a character of its own value, and a sequence cut short yields the bits read so far.
std::u16string ToUtf16(const char* text)
{
    std::u16string out;
    if (!text)
        return out;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (*s)
    {
        uint32_t c = *s++;
        int more = 0;
        if (c >= 0xF0)
            c &= 0x07, more = 3;
        else if (c >= 0xE0)
            c &= 0x0F, more = 2;
        else if (c >= 0xC0)
            c &= 0x1F, more = 1;
        // Stops at the first byte that is not a continuation, the terminating zero included, so a
        // truncated sequence cannot run past the end. E2 82 AC goes 0x02, 0x82, 0x20AC.
        for (; more > 0 && (*s & 0xC0) == 0x80; --more)
            c = (c << 6) | (*s++ & 0x3F);
        if (c >= 0x10000)
        {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        }
        else
            out += char16_t(c);
    }
    return out;
}

// Folds case for A to Z only; other letters must match exactly, so names differing in the case of
// an accented letter count as different families.
bool SameFamily(const std::u16string& a, const std::u16string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// The header keeps the face as void* and so needs no FreeType include; this is where it gets its
// type back.
FT_Face AsFace(void* face) { return static_cast<FT_Face>(face); }

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2, where std::lround would
// give -3.
int Round(double v) { return int(std::floor(v + 0.5)); }

// Passes FreeType's outline to a sink as closed quadratic contours.
struct Decomposer
{
    IGlyphOutlineSink* sink;
    // The current point in FreeType's 1/64 pixel units. FreeType passes a cubic without its start,
    // so each callback must store its end here for CubicTo to find.
    FT_Vector last{0, 0};
    // FreeType has no callback for the end of a contour. MoveTo closes the previous one when this
    // is set, and Outline closes the last one after the decomposition.
    bool open = false;

    // Outline coordinates are 26.6 fixed point: 96 is 1.5 pixels.
    static float X(const FT_Vector* v) { return float(v->x) / 64.0f; }
    static float Y(const FT_Vector* v) { return float(v->y) / 64.0f; }
    void Point(double x, double y, bool on) { sink->OutlinePoint(float(x), float(y), on); }

    // Like the other callbacks it returns 0, because any other value makes FreeType abandon the
    // outline.
    static int MoveTo(const FT_Vector* to, void* user)
    {
        auto* self = static_cast<Decomposer*>(user);
        if (self->open)
            self->sink->OutlineContourEnd();
        self->open = true;
        self->sink->OutlinePoint(X(to), Y(to), true);
        self->last = *to;
        return 0;
    }
    static int LineTo(const FT_Vector* to, void* user)
    {
        auto* self = static_cast<Decomposer*>(user);
        self->sink->OutlinePoint(X(to), Y(to), true);
        self->last = *to;
        return 0;
    }
    static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
    {
        auto* self = static_cast<Decomposer*>(user);
        self->sink->OutlinePoint(X(control), Y(control), false);
        self->sink->OutlinePoint(X(to), Y(to), true);
        self->last = *to;
        return 0;
    }
    // A cubic becomes two quadratics, one per half (split at t = 0.5); the
    // control of each is where the half's end tangents meet, approximated
    // by (3 (c1 + c2) - p0 - p3) / 4.
    static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
    {
        auto* self = static_cast<Decomposer*>(user);
        const double p0x = self->last.x / 64.0, p0y = self->last.y / 64.0;
        const double p1x = c1->x / 64.0, p1y = c1->y / 64.0, p2x = c2->x / 64.0, p2y = c2->y / 64.0;
        const double p3x = to->x / 64.0, p3y = to->y / 64.0;
        // Repeated midpoints split the cubic at its middle. For x values 0, 0, 8, 8: ab = 0, bc =
        // 4, cd = 8, then abc = 2, bcd = 6, and the split point m = 4.
        const double abx = (p0x + p1x) / 2, aby = (p0y + p1y) / 2, bcx = (p1x + p2x) / 2, bcy = (p1y + p2y) / 2;
        const double cdx = (p2x + p3x) / 2, cdy = (p2y + p3y) / 2;
        const double abcx = (abx + bcx) / 2, abcy = (aby + bcy) / 2, bcdx = (bcx + cdx) / 2, bcdy = (bcy + cdy) / 2;
        const double mx = (abcx + bcdx) / 2, my = (abcy + bcdy) / 2;
        // The first half has the cubic points p0, ab, abc, m. With the values above, its control
        // is (3 * (0 + 2) - 0 - 4) / 4 = 0.5, and the second half's is (3 * (6 + 8) - 4 - 8) / 4 =
        // 7.5.
        self->Point((3 * (abx + abcx) - p0x - mx) / 4, (3 * (aby + abcy) - p0y - my) / 4, false);
        // The split point lies on the curve and is sent once, as the end of the first quadratic
        // and the start of the second.
        self->Point(mx, my, true);
        self->Point((3 * (bcdx + cdx) - mx - p3x) / 4, (3 * (bcdy + cdy) - my - p3y) / 4, false);
        self->Point(p3x, p3y, true);
        self->last = *to;
        return 0;
    }
};

} // namespace

namespace
{
// What fontconfig matched for a family, weight class and slant. Faces of
// one family are opened at many heights (one device a text style), and a
// match costs far more than opening the file, so matches are kept for the
// process; fontconfig's configuration does not change while it runs. The
// table is emptied when it grows past kMatchesKept families, so that texts
// naming ever new families cannot make it grow without bound.
struct FaceMatch
{
    // Empty when fontconfig gave no file. Such an entry is kept as well, so a failed request is
    // not asked again while it stays in the table.
    std::string path;
    int index = 0;
    // The first family name of the matched face, which may not be the one requested.
    std::u16string matched;
    bool serves = false;
};
using MatchKey = std::tuple<std::u16string, bool, bool>;
// Entries are counted by family, weight class and slant, so one family can take up to four of
// them.
constexpr size_t kMatchesKept = 1024;
// Guarded by FontconfigLock. Requests answered from the table do not count, nor do the language
// matches of MatchLanguage.
uint64_t gMatchesMade = 0;

std::map<MatchKey, FaceMatch>& Matches()
{
    static std::map<MatchKey, FaceMatch> matches;
    return matches;
}

// Under FontconfigLock. False when fontconfig matches nothing.
bool MatchFace(const FontFaceRequest& request, FaceMatch& out)
{
    // Only two weight classes exist: 400 and 500 share one entry, and 600 and 900 share another.
    const bool bold = request.weight > 500;
    // The family is compared here as spelled, so two spellings that differ only in case get
    // separate entries even though SameFamily treats them as equal.
    MatchKey key{request.family, bold, request.italic};
    std::map<MatchKey, FaceMatch>& matches = Matches();
    if (const auto it = matches.find(key); it != matches.end())
    {
        out = it->second;
        return !out.path.empty();
    }
    FcPattern* pattern = FcPatternCreate();
    // Nothing is stored on this path, so the next request tries again.
    if (!pattern)
        return false;
    ++gMatchesMade;
    const std::string family = ToUtf8(request.family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // fontconfig requires both substitutions before FcFontMatch: the first applies the configured
    // aliases and rules, the second fills in the properties left unset. The null configuration
    // means the current one.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    FaceMatch found;
    if (match)
    {
        // Both strings belong to the match and end with it, so they are copied out before
        // FcPatternDestroy.
        FcChar8* file = nullptr;
        FcChar8* name = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            found.path = reinterpret_cast<const char*>(file);
        // The index stays 0, the first face of the file, when the pattern has none.
        FcPatternGetInteger(match, FC_INDEX, 0, &found.index);
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
            found.matched = ToUtf16(reinterpret_cast<const char*>(name));
        // A face may carry several family names (a condensed face names its
        // base family too): serving any of them serves the request.
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
            if (SameFamily(ToUtf16(reinterpret_cast<const char*>(name)), request.family))
                found.serves = true;
        FcPatternDestroy(match);
    }
    // The whole table goes at once, before the new entry is added. Callers hold copies of entries,
    // not references, so clearing it leaves nothing dangling.
    if (matches.size() >= kMatchesKept)
        matches.clear();
    // The table takes a copy first; only then may the result be moved to the caller.
    matches.emplace(std::move(key), found);
    out = std::move(found);
    return !out.path.empty();
}
} // namespace

uint64_t TrueTypeFace::MatchesMade()
{
    std::lock_guard<std::mutex> guard(FontconfigLock());
    return gMatchesMade;
}

// Keeps the fontconfig lock through OpenFile, which takes the library lock inside it. The face
// returned is made with new and belongs to the caller.
TrueTypeFace* TrueTypeFace::Open(const FontFaceRequest& request)
{
    std::lock_guard<std::mutex> guard(FontconfigLock());
    FaceMatch match;
    if (!MatchFace(request, match))
        return nullptr;
    TrueTypeFace* face = OpenFile(match.path, match.index, request.height);
    if (!face)
        return nullptr;
    // OpenFile has marked the face as serving and named it from the file; the match knows better
    // on both counts.
    face->mServes = match.serves;
    // A served request keeps the caller's own spelling: asking for "arial" and getting "Arial"
    // reports "arial". A substitute reports the name fontconfig gave it.
    if (!match.matched.empty())
        face->mFamily = match.serves ? request.family : match.matched;
    return face;
}

// Builds the object first and attaches the FreeType face to it, so that a failure at any later
// step is undone by deleting the object. Null is the answer to every failure.
TrueTypeFace* TrueTypeFace::OpenFile(const std::string& path, int index, float height)
{
    auto* face = new (std::nothrow) TrueTypeFace();
    if (!face)
        return nullptr;
    SharedLibrary& shared = Library();
    {
        // Held only while the shared library changes; the steps after this block touch nothing but
        // the new face, which no other thread can see yet.
        std::lock_guard<std::mutex> guard(shared.lock);
        FT_Face ft = nullptr;
        if (!shared.library || FT_New_Face(shared.library, path.c_str(), index, &ft) != 0)
        {
            // mFace is still null, so the destructor does not take the library lock. It must not:
            // this thread holds it, and std::mutex is not recursive.
            delete face;
            return nullptr;
        }
        face->mFace = ft;
    }
    FT_Face ft = AsFace(face->mFace);
    face->mFile = path;
    face->mIndex = index;
    face->mFamily = ToUtf16(ft->family_name);
    face->mBold = (ft->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    face->mItalic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    face->mUnitsPerEm = ft->units_per_EM;
    // A face opened by its path is by definition the one asked for; Open and Reopen overwrite this
    // with what they know.
    face->mServes = true;
    // Bitmap-only files are refused, since the rest of the class scales font units by height over
    // units per em. The deletion below comes after the library lock is released, because the
    // destructor now needs it.
    if (!FT_IS_SCALABLE(ft) || !face->SetHeight(height))
    {
        delete face;
        return nullptr;
    }
    return face;
}

// The HarfBuzz font only borrows the FreeType face, so it must go before the face is closed.
TrueTypeFace::~TrueTypeFace()
{
    if (mShapingBuffer)
        hb_buffer_destroy(static_cast<hb_buffer_t*>(mShapingBuffer));
    if (mShapingFont)
        hb_font_destroy(static_cast<hb_font_t*>(mShapingFont));
    if (mFace)
    {
        std::lock_guard<std::mutex> guard(Library().lock);
        FT_Done_Face(AsFace(mFace));
    }
}

// Gives an independent face with its own lock and caches. The members read here are set before a
// face is handed out and not changed after, so the face's lock is not needed.
TrueTypeFace* TrueTypeFace::Reopen(float height) const
{
    TrueTypeFace* face = OpenFile(mFile, mIndex, height);
    if (face)
    {
        // OpenFile took the name from the file; the copy must report the same family and the same
        // answer from Serves as this face.
        face->mFamily = mFamily;
        face->mServes = mServes;
    }
    return face;
}

bool TrueTypeFace::SetHeight(float height)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative heights.
    if (!(height > 0.0f) || height > kLargestHeight)
        return false;
    // The size is in 1/64 point, and at 72 dots an inch a point is a pixel: a height of 12.5 is
    // passed as 800. The zero width means the same as the height.
    if (FT_Set_Char_Size(AsFace(mFace), 0, FT_F26Dot6(std::lround(height * 64.0f)), 72, 72) != 0)
        return false;
    mHeight = height;
    return true;
}

bool TrueTypeFace::Metrics(FaceMetrics& out)
{
    std::lock_guard<std::mutex> guard(mLock);
    FT_Face ft = AsFace(mFace);
    // Pixels per font unit. At 20 pixels and 2048 units per em, an ascender of 1854 becomes 18.1
    // and rounds to 18.
    const double scale = double(mHeight) / double(mUnitsPerEm);
    out = FaceMetrics();
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    double capHeight = 0.0;
    // The OS/2 table carries a cap height only from version 2 on. Older tables, and a zero value,
    // fall back to the top of the letter H.
    if (os2 && os2->version >= 2 && os2->sCapHeight > 0)
        capHeight = os2->sCapHeight;
    else
    {
        const FT_UInt h = FT_Get_Char_Index(ft, 'H');
        // Loaded unscaled so that the result is in font units, like sCapHeight, and the one scale
        // below fits both. A face without an H reports a cap height of 0.
        if (h && FT_Load_Glyph(ft, h, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
            capHeight = double(ft->glyph->metrics.horiBearingY);
    }
    const int ascent = Round(ft->ascender * scale);
    // FreeType gives the descender as negative below the baseline, so the subtraction in the
    // vertical line width adds the two: 18 - (-4) = 22.
    const int descent = Round(ft->descender * scale);
    out.values[0] = Round(mHeight);                    // reference height: the em
    out.values[1] = Round(mUnitsPerEm * scale);        // cap base
    out.values[2] = Round(capHeight * scale);          // cap height
    out.values[3] = Round(ft->height * scale);         // line height
    out.values[4] = Round(ft->bbox.yMax * scale);      // cell top
    out.values[5] = Round(ft->bbox.yMin * scale);      // cell bottom
    out.values[6] = ascent;
    out.values[7] = descent;
    out.values[8] = Round(ft->underline_position * scale);
    out.values[9] = Round(ft->underline_thickness * scale);
    out.values[10] = int32_t(mUnitsPerEm);
    out.values[11] = Round(mHeight);                   // vertical advance
    out.values[12] = Round(ft->max_advance_width * scale);
    out.values[13] = ascent - descent;                 // vertical line width
    FT_UInt gindex = 0;
    // A first character beyond 16 bits is reported as 0xFFFF instead of being cut to its low half.
    out.chars[0] = char16_t(std::min<FT_ULong>(FT_Get_First_Char(ft, &gindex), 0xFFFF));
    out.chars[1] = u'\xFFFF';
    out.chars[2] = 0; // missing characters draw the face's glyph 0
    out.chars[3] = u' ';
    return true;
}

void TrueTypeFace::GlyphIndices(const char16_t* text, uint32_t count, uint16_t* out)
{
    std::lock_guard<std::mutex> guard(mLock);
    FT_Face ft = AsFace(mFace);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t c = text[i];
        const bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
        if (pair)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        // Character 0 is not looked up and is reported as missing.
        const FT_UInt g = c ? FT_Get_Char_Index(ft, c) : 0;
        // Glyph 0 is the font's picture for a missing character, so it counts as missing; indices
        // that do not fit below the 0xFFFF marker do too.
        out[i] = (g == 0 || g >= 0xFFFF) ? 0xFFFF : uint16_t(g);
        if (pair)
        {
            out[i + 1] = out[i];
            ++i;
        }
    }
}

// The caller holds the face's lock, and the result stays in the face's glyph slot until the next
// load replaces it. Hinting is off so that shapes and advances scale evenly, and embedded bitmaps
// are skipped so that an outline is loaded where the font has one.
bool TrueTypeFace::LoadGlyph(uint32_t index, int flags)
{
    FT_Face ft = AsFace(mFace);
    if (index >= uint32_t(ft->num_glyphs))
        return false;
    return FT_Load_Glyph(ft, index, flags | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0;
}

// Reads the glyph slot, so it is valid only straight after a successful LoadGlyph under the same
// lock.
void TrueTypeFace::FillMetrics(FaceGlyphMetrics& out) const
{
    const FT_Glyph_Metrics& m = AsFace(mFace)->glyph->metrics;
    out.blackBoxX = float(m.width) / 64.0f;
    out.blackBoxY = float(m.height) / 64.0f;
    out.originX = float(m.horiBearingX) / 64.0f;
    out.originY = float(m.horiBearingY) / 64.0f;
    // This advance is 16.16 fixed point, unlike the 26.6 fields around it, and is not rounded to
    // whole pixels.
    out.cellIncX = float(AsFace(mFace)->glyph->linearHoriAdvance) / 65536.0f;
    out.cellIncY = 0.0f;
    out.aWidth = out.originX;
    out.bWidth = out.blackBoxX;
    // The three widths add up to the advance: a bearing of 1, a box of 8 and an advance of 10
    // leave 1. The value is negative when the glyph reaches past its advance.
    out.cWidth = out.cellIncX - out.aWidth - out.bWidth;
}

bool TrueTypeFace::GlyphMetrics(uint32_t index, FaceGlyphMetrics& out)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (!LoadGlyph(index, FT_LOAD_DEFAULT))
        return false;
    FillMetrics(out);
    return true;
}

bool TrueTypeFace::KerningPairs(std::vector<FaceKerningPair>& out)
{
    std::lock_guard<std::mutex> guard(mLock);
    out.clear();
    FT_Face ft = AsFace(mFace);
    FT_ULong length = 0;
    // With no buffer FreeType only reports the table's length. Fewer than 4 bytes cannot hold the
    // table's header.
    if (FT_Load_Sfnt_Table(ft, TTAG_kern, 0, nullptr, &length) != 0 || length < 4)
        return true; // no table: no pairs
    std::vector<FT_Byte> table(length);
    if (FT_Load_Sfnt_Table(ft, TTAG_kern, 0, table.data(), &length) != 0)
        return false;
    // Glyph to character, the lowest character of each glyph.
    std::vector<uint16_t> charOf(size_t(ft->num_glyphs), 0);
    FT_UInt g = 0;
    // Characters come in ascending order, so the first one seen for a glyph is its lowest. Zero in
    // charOf means no character, and g becomes 0 when the map ends.
    for (FT_ULong c = FT_Get_First_Char(ft, &g); g != 0 && c <= 0xFFFF; c = FT_Get_Next_Char(ft, c, &g))
        if (g < charOf.size() && charOf[g] == 0)
            charOf[g] = uint16_t(c);
    const double scale = double(mHeight) / double(mUnitsPerEm);
    std::vector<KernGlyphPair> pairs;
    if (!ReadKernTable(table.data(), table.size(), pairs))
        return true; // a table of another version: no pairs
    for (const KernGlyphPair& pair : pairs)
    {
        // The glyph numbers come from the font file, so they are checked before indexing. Pairs
        // with a glyph that no 16-bit character reaches, such as many ligatures, cannot be
        // expressed as characters and are dropped.
        if (pair.left >= charOf.size() || pair.right >= charOf.size() || !charOf[pair.left] || !charOf[pair.right])
            continue;
        // A value of -113 units at 20 pixels and 2048 units per em is -1.1, stored as -1. Small
        // values can round to 0 and are still listed.
        out.push_back({charOf[pair.left], charOf[pair.right], Round(pair.value * scale)});
    }
    return true;
}

// The sink receives the points and contour ends first, then one component, then the box. A failure
// during the decomposition returns false after part of the outline has already been sent, with the
// metrics filled.
bool TrueTypeFace::Outline(uint32_t index, FaceGlyphMetrics& metrics, IGlyphOutlineSink& sink)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (!LoadGlyph(index, FT_LOAD_DEFAULT))
        return false;
    FT_GlyphSlot slot = AsFace(mFace)->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    FillMetrics(metrics);
    // Zeroed so that FreeType's shift and delta are 0 and coordinates reach the callbacks
    // unchanged.
    FT_Outline_Funcs funcs{};
    funcs.move_to = &Decomposer::MoveTo;
    funcs.line_to = &Decomposer::LineTo;
    funcs.conic_to = &Decomposer::ConicTo;
    funcs.cubic_to = &Decomposer::CubicTo;
    Decomposer decomposer{&sink};
    if (FT_Outline_Decompose(&slot->outline, &funcs, &decomposer) != 0)
        return false;
    if (decomposer.open)
        sink.OutlineContourEnd();
    // FreeType merges composite glyphs: one component of all contours.
    if (slot->outline.n_contours > 0)
        sink.OutlineComponent(slot->outline.n_contours);
    // The control box also encloses the off-curve points, so it can be larger than the drawn
    // shape. A glyph without points, such as a space, sends no box and still succeeds.
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    if (slot->outline.n_points > 0)
        sink.OutlineBox(box.xMin / 64.0f, box.yMin / 64.0f, box.xMax / 64.0f, box.yMax / 64.0f);
    return true;
}

uint32_t TrueTypeFace::Bitmap(uint32_t index, int option, uint32_t size, FaceGlyphMetrics* metrics, void* pixels)
{
    std::lock_guard<std::mutex> guard(mLock);
    // The option is not part of the key, because the kept raster has one byte per pixel and is
    // widened only when copied out.
    if (index != mLastIndex || mHeight != mLastHeight)
    {
        // Forgotten before the work starts, so after a failure below the previous glyph is
        // rendered again instead of being taken from the cache.
        mLastIndex = 0xFFFFFFFFu;
        if (!LoadGlyph(index, FT_LOAD_DEFAULT))
            return 0xFFFFFFFF;
        FT_GlyphSlot slot = AsFace(mFace)->glyph;
        FaceGlyphMetrics m;
        FillMetrics(m);
        // The outline's points come from the font file: a damaged glyph can
        // span millions of pixels at any size (a 495-byte font made FreeType
        // clear 210 MB for one glyph). Such a glyph has no raster.
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE)
        {
            FT_BBox box;
            FT_Outline_Get_CBox(&slot->outline, &box);
            // The two extra columns cover the division's truncation and partly covered pixels at
            // both edges: from 32 to 96, half a pixel to one and a half, gives 1 + 2 = 3 where two
            // are touched. Widening first keeps the subtraction from overflowing where FreeType's
            // positions are 32 bits.
            const long long columns = (static_cast<long long>(box.xMax) - box.xMin) / 64 + 2;
            const long long rows = (static_cast<long long>(box.yMax) - box.yMin) / 64 + 2;
            if (columns > kMaxGlyphSide || rows > kMaxGlyphSide || columns * rows > kMaxGlyphPixels)
                return 0xFFFFFFFF;
        }
        // Rendering allocates the image and turns the slot from an outline into a bitmap, so the
        // size check has to come before it.
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
            return 0xFFFFFFFF;
        const FT_Bitmap& bitmap = slot->bitmap;
        // Box and origin now describe the image in whole pixels, while the a, b and c widths and
        // the advance keep the outline's unrounded values.
        m.blackBoxX = float(bitmap.width);
        m.blackBoxY = float(bitmap.rows);
        m.originX = float(slot->bitmap_left);
        m.originY = float(slot->bitmap_top);
        try
        {
            mLastBitmap.resize(size_t(bitmap.width) * bitmap.rows);
        }
        catch (...)
        {
            // Out of memory: the glyph has no raster.
            return 0xFFFFFFFF;
        }
        // A glyph can render to no columns (or to no buffer at all) while
        // still naming rows: it then has no texels to copy.
        if (bitmap.width != 0 && bitmap.buffer)
            for (uint32_t y = 0; y < bitmap.rows; ++y)
                std::memcpy(mLastBitmap.data() + size_t(y) * bitmap.width,
                            bitmap.buffer + ptrdiff_t(y) * bitmap.pitch, bitmap.width);
        // The key is written only once metrics, size and pixels are all in place, so a matching
        // key means a complete raster.
        mLastMetrics = m;
        mLastWidth = bitmap.width;
        mLastRows = bitmap.rows;
        mLastIndex = index;
        mLastHeight = mHeight;
    }
    const uint32_t bytes = option == 2 ? 4u : 1u;
    // A 9 by 12 image needs 108 bytes, or 432 for option 2.
    const uint32_t needed = mLastWidth * mLastRows * bytes;
    // Filled before the size is looked at, so a caller whose buffer is too small still gets them.
    if (metrics)
        *metrics = mLastMetrics;
    // A glyph without pixels also answers 0 here, which is a size and not a failure.
    if (size == 0)
        return needed;
    if (size < needed || !pixels)
        return 0xFFFFFFFF;
    auto* dst = static_cast<uint8_t*>(pixels);
    if (bytes == 1)
        std::memcpy(dst, mLastBitmap.data(), needed);
    else
        for (uint8_t c : mLastBitmap)
            for (uint32_t b = 0; b < bytes; ++b)
                *dst++ = c;
    return needed;
}

bool TrueTypeFace::CharRanges(std::vector<FaceCharRange>& out, uint32_t& glyphCount)
{
    std::lock_guard<std::mutex> guard(mLock);
    FT_Face ft = AsFace(mFace);
    glyphCount = uint32_t(ft->num_glyphs);
    // The face's character map does not change: it is walked once.
    if (!mRangesKnown)
    {
        mRanges.clear();
        FT_UInt g = 0;
        for (FT_ULong c = FT_Get_First_Char(ft, &g); g != 0 && c <= 0xFFFF; c = FT_Get_Next_Char(ft, c, &g))
        {
            // Characters arrive in ascending order, so comparing with the last range is enough:
            // 41, 42, 43, 61 give 41-43 and 61-61. Adding 1u computes in a wider type, so a range
            // ending at FFFF does not wrap to 0.
            if (!mRanges.empty() && mRanges.back().last + 1u == c)
                mRanges.back().last = char16_t(c);
            else
                mRanges.push_back({char16_t(c), char16_t(c)});
        }
        mRangesKnown = true;
    }
    out = mRanges;
    return true;
}

bool TrueTypeFace::Shape(const char16_t* text, uint32_t count, std::vector<ShapedGlyph>& out,
                         ShapeDirection direction)
{
    out.clear();
    if (count == 0)
        return true;
    // HarfBuzz takes lengths as int, so a longer run could not be passed on.
    if (!text || count > 0x7FFFFFFF)
        return false;
    std::lock_guard<std::mutex> guard(mLock);
    // The HarfBuzz font and buffer are made with the first shaping and kept
    // for the face's life: the face's lock guards them with the face.
    if (!mShapingFont)
    {
        // The null destroy callback leaves the FreeType face owned by this object. On allocation
        // failure HarfBuzz answers its shared empty font instead of null, hence both tests.
        hb_font_t* made = hb_ft_font_create(AsFace(mFace), nullptr);
        if (!made || made == hb_font_get_empty())
            return false;
        // Matches LoadGlyph's flag, so that shaped advances agree with the unhinted glyph metrics.
        hb_ft_font_set_load_flags(made, FT_LOAD_NO_HINTING);
        mShapingFont = made;
    }
    if (!mShapingBuffer)
    {
        hb_buffer_t* made = hb_buffer_create();
        if (!hb_buffer_allocation_successful(made))
            return false;
        mShapingBuffer = made;
    }
    hb_font_t* font = static_cast<hb_font_t*>(mShapingFont);
    hb_buffer_t* buffer = static_cast<hb_buffer_t*>(mShapingBuffer);
    // Drops the previous run's text, script and direction but keeps the memory. The guess below
    // fills in only properties that are unset, so leftovers would carry over into this run.
    hb_buffer_clear_contents(buffer);
    bool shaped = false;
    {
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text), int(count), 0, int(count));
        hb_buffer_guess_segment_properties(buffer);
        // Applied after the guess, so the script found in the text stays and only the direction is
        // replaced.
        if (direction != ShapeDirection::ByScript)
            hb_buffer_set_direction(buffer, direction == ShapeDirection::RightToLeft ? HB_DIRECTION_RTL
                                                                                     : HB_DIRECTION_LTR);
        hb_shape(font, buffer, nullptr, 0);
        unsigned int n = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
        // HarfBuzz records a failed allocation in the buffer rather than reporting it per call;
        // when this is false no glyph is copied and the output stays empty.
        shaped = hb_buffer_allocation_successful(buffer);
        // HarfBuzz places glyphs at FreeType's size, which is never below a
        // 1-pixel em: a smaller face's positions are scaled down to it.
        const float unit = (mHeight * 64.0f < 63.5f ? mHeight : 1.0f) / 64.0f;
        for (unsigned int i = 0; shaped && i < n; ++i)
        {
            ShapedGlyph g;
            // Missing glyphs get the same 0xFFFF marker as in GlyphIndices.
            g.index = info[i].codepoint < 0xFFFF && info[i].codepoint != 0 ? uint16_t(info[i].codepoint) : 0xFFFF;
            // The index in the text of the UTF-16 unit where the glyph's cluster starts. With
            // glyphs in visual order, these fall instead of rise along a right-to-left run.
            g.cluster = info[i].cluster;
            // Positions are in 1/64 pixel: 640 is 10 pixels. For a face 0.5 pixels high, FreeType
            // works at 1 pixel, so an advance of 32 becomes 32 * 0.5 / 64 = 0.25.
            g.advanceX = float(pos[i].x_advance) * unit;
            g.advanceY = float(pos[i].y_advance) * unit;
            g.offsetX = float(pos[i].x_offset) * unit;
            g.offsetY = float(pos[i].y_offset) * unit;
            g.unsafeToBreak = (hb_glyph_info_get_glyph_flags(&info[i]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK) != 0;
            out.push_back(g);
        }
    }
    // A buffer that grew for a long run gives its memory back.
    if (!shaped || count > kKeptBufferLength)
    {
        // The next call makes a new buffer. A run of 4096 units keeps its buffer, one of 4097 does
        // not.
        hb_buffer_destroy(buffer);
        mShapingBuffer = nullptr;
    }
    return shaped;
}

bool TrueTypeFace::ListFaces(const std::u16string* family, std::vector<FaceInfo>& out)
{
    std::lock_guard<std::mutex> guard(FontconfigLock());
    out.clear();
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return false;
    std::string name;
    if (family)
    {
        name = ToUtf8(*family);
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    }
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Lists the properties copied into each result; the null ends the argument list.
    FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_FULLNAME, FC_WEIGHT, nullptr);
    FcFontSet* set = fields ? FcFontList(nullptr, pattern, fields) : nullptr;
    FcPatternDestroy(pattern);
    if (fields)
        FcObjectSetDestroy(fields);
    if (!set)
        return false;
    for (int i = 0; i < set->nfont; ++i)
    {
        FcPattern* font = set->fonts[i];
        FaceInfo info;
        FcChar8* text = nullptr;
        // The strings belong to the font set, so they are converted before it is destroyed. A
        // property the face lacks leaves its field empty.
        if (FcPatternGetString(font, FC_FAMILY, 0, &text) == FcResultMatch)
            info.family = ToUtf16(reinterpret_cast<const char*>(text));
        if (FcPatternGetString(font, FC_STYLE, 0, &text) == FcResultMatch)
            info.style = ToUtf16(reinterpret_cast<const char*>(text));
        if (FcPatternGetString(font, FC_FILE, 0, &text) == FcResultMatch)
            info.file = ToUtf16(reinterpret_cast<const char*>(text));
        if (FcPatternGetString(font, FC_FULLNAME, 0, &text) == FcResultMatch)
            info.fullName = ToUtf16(reinterpret_cast<const char*>(text));
        int weight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        // Reduces fontconfig's scale to two classes; a semi-bold face lies below FC_WEIGHT_BOLD
        // and is listed as 400.
        info.weight = weight >= FC_WEIGHT_BOLD ? 700 : 400;
        out.push_back(std::move(info));
    }
    FcFontSetDestroy(set);
    return true;
}

bool TrueTypeFace::FamilyForLanguage(const std::string& language, std::u16string& family)
{
    std::lock_guard<std::mutex> guard(FontconfigLock());
    family.clear();
    // fontconfig's configuration is read once a process: each language's
    // answer is asked for once and kept (an empty family for none).
    static std::map<std::string, std::u16string> answers;
    const auto known = answers.find(language);
    if (known != answers.end())
    {
        // A kept empty family means an earlier question found nothing, and it answers false
        // without asking again.
        family = known->second;
        return !family.empty();
    }
    const bool found = MatchLanguage(language, family);
    try
    {
        answers.emplace(language, found ? family : std::u16string());
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory: the answer holds, and is asked for again next time.
        return found;
    }
    return found;
}

// The caller holds the fontconfig lock. Failures fall through to the common cleanup at the end,
// where each object is released only if it was made.
bool TrueTypeFace::MatchLanguage(const std::string& language, std::u16string& family)
{
    FcPattern* pattern = FcPatternCreate();
    FcLangSet* wanted = FcLangSetCreate();
    bool found = false;
    if (pattern && wanted && FcLangSetAdd(wanted, reinterpret_cast<const FcChar8*>(language.c_str())))
    {
        // The pattern stores its own copy, so the language set is still released here.
        FcPatternAddLangSet(pattern, FC_LANG, wanted);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        if (match)
        {
            // fontconfig always answers some face: keep it only when its
            // languages include the one asked for.
            FcLangSet* langs = nullptr;
            FcChar8* name = nullptr;
            // A face made for another territory of the same language is accepted; only a different
            // language is refused. The set read here belongs to the match and is not destroyed
            // separately.
            if (FcPatternGetLangSet(match, FC_LANG, 0, &langs) == FcResultMatch && langs &&
                FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(language.c_str())) != FcLangDifferentLang &&
                FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
            {
                family = ToUtf16(reinterpret_cast<const char*>(name));
                found = !family.empty();
            }
            FcPatternDestroy(match);
        }
    }
    if (wanted)
        FcLangSetDestroy(wanted);
    if (pattern)
        FcPatternDestroy(pattern);
    return found;
}

bool TrueTypeFace::FallbackFamilies(size_t limit, std::vector<std::u16string>& out)
{
    std::lock_guard<std::mutex> guard(FontconfigLock());
    out.clear();
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (!pattern)
        return false;
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcFalse turns trimming off, so fonts that add no characters beyond the earlier ones stay in
    // the list.
    FcFontSet* set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!set)
        return false;
    for (int i = 0; i < set->nfont && out.size() < limit; ++i)
    {
        FcChar8* name = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch || !name)
            continue;
        std::u16string family = ToUtf16(reinterpret_cast<const char*>(name));
        // Regular, bold and italic faces of a family appear as separate fonts, so a name is taken
        // only at its first and best place. Names are compared exactly here, case included.
        if (!family.empty() && std::find(out.begin(), out.end(), family) == out.end())
            out.push_back(std::move(family));
    }
    FcFontSetDestroy(set);
    return true;
}

} // namespace Vyx::Devices
