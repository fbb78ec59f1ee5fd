/*
 * Answers single questions about text in a style: extents, widths, outlines, font metrics,
 * installed faces, cap heights and substituted faces. The metric queries take the engine from
 * TextSystem, turn the style into a key through the style cache and ask the engine by that key, so
 * they return false while there is no engine. Shape fonts and TrueType part early, because their
 * glyph numbers are scaled differently. Enumeration instead makes a font device for the length of
 * the call. Answers come back through the arguments, and the returned bool tells whether to use
 * them.
 */
#include "text/fonts/system/TextUtilities.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/objects/model/ObjModel.h"
#include "text/fonts/devices/FontDeviceFactory.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/engine/FontEngine.h"
#include "text/fonts/outlines/TTRawGlyph.h"
#include "text/fonts/system/TextSystem.h"
#include "text/language/MultiLanguageHandler.h"
#include "text/model/ATextRun.h"
#include "text/model/TextRunList.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextStatus.h"
#include "text/styles/TextStyleCache.h"

namespace Vyx::Text
{
namespace
{
// Null until an engine is made or set; asking here never starts the system.
FontEngine* Engine()
{
    TextSystem* system = TextSystem::Instance();
    return system ? system->GetFontEngine() : nullptr;
}

uint32_t KeyOf(const TextStyle& style)
{
    TextStyleCache* styles = TextStyleCache::Instance();
    return styles ? styles->Key(style) : kInvalidStyleKey;
}

// When the capacity cannot be had, the list comes back empty.
Objects::_ArrayList<uint16_t> ListOf(const uint16_t* values, int n)
{
    Objects::_ArrayList<uint16_t> list;
    if (list.SetCapacity(n))
        for (int i = 0; i < n; ++i)
            list.Add(values[i]);
    return list;
}

// Gives the list n entries, so that they can be reached through Data() by index.
bool Sized(GlyphMetricsList& list, int n)
{
    if (!list.SetCapacity(n))
        return false;
    list.SetCount(n);
    return true;
}

// Swaps the two axes, which turns a box measured along a line into one for vertical text: (0, -2,
// 10, 8) becomes (-2, 0, 8, 10). A null box is skipped.
void Transpose(Objects::_Box2* box)
{
    if (box)
        *box = Objects::_Box2(box->mMin.y, box->mMin.x, box->mMax.y, box->mMax.x);
}

// The height-`full` copy of a style and its key; the ratio of the style's
// height to the full size.
bool AtFullSize(FontEngine& engine, const TextStyle& style, TextStyle& atFull, float& ratio)
{
    int full = 0;
    if (engine.AcquireGlyphFullSize(KeyOf(style), full) != 1)
        return false;
    atFull = style;
    atFull.Height = float(full);
    // A style of height 12 in a face of full size 2048 gives 12 / 2048 = 0.00586. Multiplying a
    // full-size measure by it leads back to the style's height. A full size of 0 gives 1 rather
    // than a division by zero.
    ratio = full != 0 ? style.Height / float(full) : 1.0f;
    return true;
}

// One character's glyph metrics of the style (TrueType); false for a
// missing character.
bool CharMetrics(FontEngine& engine, const TextStyle& style, char16_t c, GlyphMetrics& out)
{
    // 0xFFFF marks a missing glyph. It is set beforehand, so an index that was never written also
    // reads as missing.
    uint16_t index = 0xFFFF;
    const uint32_t key = KeyOf(style);
    const wchar text[2] = {c, 0};
    if (key == kInvalidStyleKey || engine.GetGlyphIndicesW(key, TextString(text, 1), &index) != 1 || index == 0xFFFF)
        return false;
    GlyphMetricsList metrics;
    if (!Sized(metrics, 1) || engine.Acquire(key, ListOf(&index, 1), metrics) != 1)
        return false;
    out = metrics.Data()[0];
    return true;
}

// One shape-font character's metrics (horizontal); false when invalid.
bool SHXCharMetrics(FontEngine& engine, const TextStyle& style, char16_t c, GlyphMetrics& out)
{
    const uint32_t key = KeyOf(style);
    WideCharList characters;
    std::vector<bool> valid;
    bool allValid = false;
    const wchar text[2] = {c, 0};
    if (engine.SHXCharacterValidation(key, TextString(text, 1), characters, valid, allValid) != 1 || valid.empty() ||
        !valid[0])
        return false;
    GlyphMetricsList metrics;
    if (!Sized(metrics, 1) || engine.Acquire(key, characters, valid, 1, metrics, false) != 1)
        return false;
    out = metrics.Data()[0];
    return true;
}

// Walks the characters with a pen and gathers their boxes. The boxes are only ever grown, never
// reset, so what they hold on entry becomes part of the result. Here x is stretched by the style's
// width at the very end, while the advances get it one by one.
bool SHXExtents(FontEngine& engine, const TextStyle& style, bool horizontal, const TextString& text, float scale,
                int inkMode, Objects::_Box2* extentBox, Objects::_Box2* inkBox, float* advances)
{
    const uint32_t key = KeyOf(style);
    FontMetrics font;
    if (engine.Acquire(key, font) != 1)
        return false;
    const float u = float(font.Ascent - font.Descent);
    // Also keeps the division by u below away from zero.
    if (u < 1.0f)
        return false;
    // Glyph numbers are scaled by three quarters of the text height, the ratio CapRatio gives for
    // shape fonts. Height 20 at scale 2 gives k = 30.
    const float k = style.Height * 0.75f * scale;
    // A spacing within a millionth of 1 counts as exactly 1, so rounding noise does not move the
    // glyphs.
    const float cs = std::fabs(style.CharacterSpace - 1.0f) < 1e-6f ? 1.0f : style.CharacterSpace;
    // Empty text still has a height: both boxes get a line at x = 0 from descent to ascent. With
    // height 10, scale 1, ascent 8 and descent -2, u is 10, t is 1 and the line runs from -2 to 8.
    // The advances are left alone.
    if (text.Length() == 0)
    {
        const float t = style.Height * scale / u;
        for (Objects::_Box2* box : {extentBox, inkBox})
            if (box)
            {
                box->Include(vec2<float>{0.0f, float(font.Descent) * t});
                box->Include(vec2<float>{0.0f, float(font.Ascent) * t});
            }
        return true;
    }
    WideCharList characters;
    std::vector<bool> valid;
    bool allValid = false;
    GlyphMetricsList metrics;
    if (engine.SHXCharacterValidation(key, text, characters, valid, allValid) != 1 ||
        !Sized(metrics, characters.Count()) ||
        engine.Acquire(key, characters, valid, characters.Count(), metrics, !horizontal) != 1)
        return false;
    float pen = 0.0f;
    for (int i = 0; i < metrics.Count(); ++i)
    {
        const GlyphMetrics& g = metrics.Data()[i];
        // The spacing factor moves the glyph's origin and its advance, but does not widen its ink.
        // The y origin is the top of the black box, so its height is taken off to get the bottom.
        float x0 = k * g.GlyphOriginX * cs, y0 = (g.GlyphOriginY - g.BlackBoxY) * k;
        if (horizontal)
            x0 += pen;
        else
            y0 += pen;
        const float x1 = x0 + k * g.BlackBoxX, y1 = y0 + k * g.BlackBoxY;
        const float adv = k * (horizontal ? g.CellIncX : g.CellIncY) * cs;
        // Vertical advances change sign, so a pen that moves down reports positive steps. The
        // width factor acts on x and therefore only on horizontal advances.
        if (advances)
            advances[i] = horizontal ? adv * style.Width : -adv;
        pen += adv;
        // Joins the glyph's box with the pen's path along the line, so blank characters and side
        // gaps count too. Horizontal text reaches from 0 to the pen, vertical text from the pen up
        // to 0.
        const vec2<float> lo = horizontal ? vec2<float>{std::min(x0, 0.0f), y0} : vec2<float>{x0, std::min(y0, pen)};
        const vec2<float> hi = horizontal ? vec2<float>{std::max(x1, pen), y1} : vec2<float>{x1, std::max(y1, 0.0f)};
        if (extentBox)
        {
            extentBox->Include(lo);
            extentBox->Include(hi);
        }
        if (inkBox)
        {
            // Mode 0 gives the ink box the same corners as the extent box; other modes take the
            // black box alone.
            inkBox->Include(inkMode == 0 ? lo : vec2<float>{x0, y0});
            inkBox->Include(inkMode == 0 ? hi : vec2<float>{x1, y1});
        }
    }
    for (Objects::_Box2* box : {extentBox, inkBox})
        if (box)
        {
            box->mMin.x *= style.Width;
            box->mMax.x *= style.Width;
        }
    return true;
}
} // namespace

namespace
{
// Measures TrueType text in a frame of its own, with the pen running along the line and a second
// range across it. Scale and width are applied after the loop, and vertical text is then flipped
// to run downwards and its axes are swapped. Shape fonts leave for SHXExtents at the start.
bool MeasureExtents(const TextStyle& style, bool unitScale, bool tightSpacing, bool horizontal, const TextString& text,
                    float scale, int inkMode, bool nodeKerning, Objects::_Box2* extentBox, Objects::_Box2* inkBox,
                    float* advances)
{
    FontEngine* engine = Engine();
    if (!engine)
        return false;
    if (style.IsSHX)
        return SHXExtents(*engine, style, horizontal, text, scale, inkMode, extentBox, inkBox, advances);

    // Only the copy is turned for vertical text. The tests on orientation further down read the
    // caller's style, which stays unturned.
    TextStyle m = style;
    if (!horizontal)
        m.Orientation += 270.0f;
    float s = scale;
    // Without unit scale the text is measured at the face's full size and s brings it back. Height
    // 12, full size 2048 and scale 2 give s = 12 / 2048 * 2 = 0.0117.
    if (!unitScale)
    {
        int full = 0;
        if (engine->AcquireGlyphFullSize(KeyOf(m), full) != 1)
            return false;
        m.Height = float(full);
        if (full != 0)
            s = style.Height / float(full) * scale;
    }
    const uint32_t key = KeyOf(m);
    FontMetrics font;
    if (key == kInvalidStyleKey || engine->Acquire(key, font) != 1)
        return false;
    // The angle is cut to a whole number first, so 0.5 degrees still counts as upright.
    const bool upright = int(style.Orientation) == 0;
    // The extent across the line comes from the font and not from the characters: descent to
    // ascent for upright text, otherwise half the vertical width on either side. A vertical width
    // of 1000 at s = 0.01 gives -5 to 5.
    const float e0 = upright ? float(font.Descent) * s : -float(font.VerticalWidth) * s * 0.5f;
    const float e1 = upright ? float(font.Ascent) * s : float(font.VerticalWidth) * s * 0.5f;
    const int n = text.Length();
    if (n == 0)
    {
        for (Objects::_Box2* box : {extentBox, inkBox})
            if (box)
            {
                box->Include(vec2<float>{0.0f, e0});
                box->Include(vec2<float>{0.0f, e1});
                if (!horizontal)
                    Transpose(box);
            }
        return true;
    }
    // Prefilled with the mark for a missing glyph, which the loop at the end looks for.
    std::vector<uint16_t> idx(size_t(n), 0xFFFF);
    if (engine->GetGlyphIndicesW(key, text, idx.data()) != 1)
        return false;
    const Objects::_ArrayList<uint16_t> indices = ListOf(idx.data(), n);
    GlyphMetricsList metrics;
    if (!Sized(metrics, n) || engine->Acquire(key, indices, metrics) != 1)
        return false;
    std::vector<int> kerning(size_t(n), 0);
    const int32_t mode = TextGlobalSetting::Misc().EnableKerning();
    // Mode 1 kerns always, mode 2 only when the node asks for it, and other modes never. Text that
    // is not upright keeps the zeros.
    if (upright && (mode == 1 || (mode == 2 && nodeKerning)))
    {
        if (engine->Acquire(key, indices, kerning.data()) != 1)
            return false;
        // The last character has no follower to be kerned against.
        kerning[size_t(n - 1)] = 0;
    }
    // Rewrites the fetched metrics, so that the loop below serves this case unchanged. Each glyph
    // is centred across the line: a black box 600 wide in vertical text reaches from -300 to 300.
    // Half the vertical advance goes before the glyph and half after it.
    if (!upright)
    {
        const float v = float(font.VerticalAdvance);
        for (int i = 0; i < n; ++i)
        {
            GlyphMetrics& g = metrics.Data()[i];
            if (!horizontal)
            {
                g.GlyphOriginX = -g.BlackBoxX * 0.5f;
                g.GlyphOriginY = -v * 0.5f;
                g.BWidth = g.BlackBoxY;
            }
            else
            {
                g.GlyphOriginX = v * 0.5f;
                g.GlyphOriginY = g.BlackBoxY * 0.5f;
                g.BWidth = g.BlackBoxX;
            }
            g.AWidth = g.CWidth = v * 0.5f;
        }
    }
    const float maxWidth = float(font.MaxCharWidth);
    // Tight spacing takes the character space as a length, divided by s here because the pen is
    // multiplied by s later: 2 at s = 0.01 adds 200. Otherwise it is a factor on the widest
    // character: 1.1 with a width of 2000 also adds 200, and 1 adds nothing.
    const float extra = tightSpacing ? style.CharacterSpace / s : maxWidth * style.CharacterSpace - maxWidth;
    float pen = 0.0f;
    float aMin = metrics.Data()[0].AWidth, aMax = aMin;
    // Starting at 0 keeps the baseline inside the range across the line, even when all ink lies to
    // one side of it.
    float cMin = 0.0f, cMax = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const GlyphMetrics& g = metrics.Data()[i];
        const float lo = horizontal ? g.GlyphOriginY - g.BlackBoxY : g.GlyphOriginX;
        const float hi = horizontal ? g.GlyphOriginY : g.GlyphOriginX + g.BlackBoxX;
        cMin = std::min(cMin, lo);
        cMax = std::max(cMax, hi);
        const float start = pen;
        // Loose text uses the side bearings: with A 50, B 500, C 50, no extra and kerning -20, the
        // ink runs from 50 to 550 and the pen ends at 580. Tight text drops bearings and kerning,
        // so the same glyph moves the pen by 500.
        if (!tightSpacing)
        {
            const float a = pen + g.AWidth;
            aMin = std::min(aMin, a);
            pen = a + g.BWidth + extra;
            aMax = std::max(aMax, pen);
            pen += g.CWidth + float(kerning[size_t(i)]);
        }
        else
        {
            aMin = std::min(aMin, pen);
            pen += g.BWidth + extra;
            aMax = std::max(aMax, pen);
        }
        if (advances)
            advances[i] = pen - start;
    }
    // The width factor stretches the line only in its own direction; the range across it gets s
    // alone.
    const float w = m.Width * s;
    pen *= w;
    aMin *= w;
    aMax *= w;
    // Vertical text runs towards negative y. The change of sign swaps the smaller and the larger
    // end, which is why they are sorted again below.
    if (!horizontal)
    {
        pen = -pen;
        aMin = -aMin;
        aMax = -aMax;
    }
    const float lo = std::min(aMin, aMax), hi = std::max(aMin, aMax);
    const float p0 = std::min(0.0f, pen), p1 = std::max(0.0f, pen);
    // Assigned here and not grown, unlike the empty-text case above. A non-zero mode keeps to the
    // ink; mode 0 also takes in the path from 0 to the pen, with its bearings and trailing blanks.
    if (inkBox)
    {
        *inkBox = inkMode != 0 ? Objects::_Box2(lo, cMin * s, hi, cMax * s)
                               : Objects::_Box2(std::min(lo, p0), cMin * s, std::max(hi, p1), cMax * s);
        if (!horizontal)
            Transpose(inkBox);
    }
    if (extentBox)
    {
        *extentBox = Objects::_Box2(std::min(lo, p0), e0, std::max(hi, p1), e1);
        if (!horizontal)
            Transpose(extentBox);
    }
    // A missing glyph makes the call fail only now, after the boxes and advances have been
    // written.
    for (uint16_t i : idx)
        if (i == 0xFFFF)
            return false;
    return true;
}

// A null box was not asked for and passes.
bool Finite(const Objects::_Box2* box)
{
    return !box || (std::isfinite(box->mMin.x) && std::isfinite(box->mMin.y) && std::isfinite(box->mMax.x) &&
                    std::isfinite(box->mMax.y));
}
} // namespace

bool TextUtilities::GetTextExtents(const TextStyle& style, bool unitScale, bool tightSpacing, bool horizontal,
                                   const TextString& text, float scale, int inkMode, bool nodeKerning,
                                   Objects::_Box2* extentBox, Objects::_Box2* inkBox, float* advances)
{
    // This failure is returned without a message; only an extent that is not finite is reported.
    if (!MeasureExtents(style, unitScale, tightSpacing, horizontal, text, scale, inkMode, nodeKerning, extentBox,
                        inkBox, advances))
        return false;
    // A height or scale that is no finite number measures nothing.
    if (!Finite(extentBox) || !Finite(inkBox))
    {
        Objects::ObjModel::Error(u"Error in TextUtilities::GetTextExtents: the extent is not a finite number "
                                 u"(text height or scale).");
        return false;
    }
    return true;
}

bool TextUtilities::GetCharWidthW(const TextStyle& style, bool unitScale, bool inkOnly, char16_t c, float widthFactor,
                                  float& width)
{
    FontEngine* engine = Engine();
    if (!engine)
        return false;
    GlyphMetrics g;
    if (style.IsSHX)
    {
        if (!SHXCharMetrics(*engine, style, c, g))
            return false;
        // Unit scale and the ink-only wish play no part for shape fonts. Widths 0.1, 0.6 and 0.1
        // at height 20 give 0.8 * 15 = 12, times the width factor.
        width = (g.BWidth + g.AWidth + g.CWidth) * style.Height * 0.75f * widthFactor;
        return true;
    }
    TextStyle measured = style;
    float r = 1.0f;
    // With unit scale the style is measured at its own height and r stays 1.
    if (!unitScale && !AtFullSize(*engine, style, measured, r))
        return false;
    if (!CharMetrics(*engine, measured, c, g))
        return false;
    // At height 12 and full size 2048, a character 1024 units wide gives 6 before the width
    // factor. Ink only leaves out the bearings on both sides.
    width = r * widthFactor * (inkOnly ? g.BWidth : g.AWidth + g.BWidth + g.CWidth);
    return true;
}

bool TextUtilities::GetGlyphMetrics(const TextStyle& style, char16_t c, GlyphMetrics& metrics)
{
    FontEngine* engine = Engine();
    if (!engine)
        return false;
    // The metrics are passed on unscaled: TrueType ones belong to the style's own height, and
    // shape-font ones still need the factor that GetCharWidthW applies.
    return style.IsSHX ? SHXCharMetrics(*engine, style, c, metrics) : CharMetrics(*engine, style, c, metrics);
}

bool TextUtilities::GetGlyphOutlineW(const TextStyle& style, char16_t c, TTRawGlyph& glyph)
{
    FontEngine* engine = Engine();
    // Shape-font styles are refused, as the result is a TrueType glyph.
    if (!engine || style.IsSHX)
        return false;
    const uint32_t key = KeyOf(style);
    uint16_t index = 0xFFFF;
    const wchar text[2] = {c, 0};
    // For a 16-bit index, above 65534 means exactly 0xFFFF, the mark of a missing glyph.
    if (key == kInvalidStyleKey || engine->GetGlyphIndicesW(key, TextString(text, 1), &index) != 1 || index > 65534)
        return false;
    return engine->AcquireTTRawGlyph(key, index, glyph) == 1;
}

bool TextUtilities::GetFontMetrics(const TextStyle& style, FontMetrics& metrics)
{
    FontEngine* engine = Engine();
    return engine && engine->Acquire(KeyOf(style), metrics) == 1;
}

bool TextUtilities::GetFontEmSquareSize(const TextStyle& style, int& size)
{
    FontEngine* engine = Engine();
    return engine && engine->AcquireGlyphFullSize(KeyOf(style), size) == 1;
}

bool TextUtilities::EnumFontsW(TextStyle::CharSetType charset, Objects::KString* face, FontBasicInfoList& list)
{
    // Interned once, on the first call, and kept for later ones.
    static Objects::UString* const names[] = {Objects::Intern(u"GDIFontDevice"), Objects::Intern(u"FreeTypeFontDevice")};
    const FontDeviceType type = TextGlobalSetting::GetFontDeviceSetting().TrueTypeFontDevice();
    // Type 1 picks FreeType and every other value GDI. The device belongs to this call and must be
    // deleted before returning, which is why the result is held in a variable. The engine is not
    // asked, so this does not depend on a started system.
    IFontDevice* device = CreateFontDevice(type == 1 ? names[1] : names[0]);
    if (!device)
        return false;
    const bool result = device->EnumFontsW(charset, face, list);
    device->Delete();
    return result;
}

bool TextUtilities::EnumAllFonts(FontBasicInfoList& list)
{
    static Objects::UString* const names[] = {Objects::Intern(u"GDIFontDevice"), Objects::Intern(u"FreeTypeFontDevice")};
    const FontDeviceType type = TextGlobalSetting::GetFontDeviceSetting().TrueTypeFontDevice();
    // The same choice and lifetime of the device as in EnumFontsW.
    IFontDevice* device = CreateFontDevice(type == 1 ? names[1] : names[0]);
    if (!device)
        return false;
    const bool result = device->EnumAllFonts(list);
    device->Delete();
    return result;
}

namespace
{
// Cap height per unit of text height of the face that serves the style.
bool CapRatio(const TextStyle& style, float& ratio, bool& shx)
{
    FontEngine* engine = Engine();
    FontDeviceCache* devices = FontDeviceCache::Instance();
    const uint32_t key = KeyOf(style);
    uint32_t valid = key;
    // The check may answer with another key than the one asked for. The ratio is taken from the
    // style found under that answer, which can even be a shape font when the caller's style is
    // not.
    if (!engine || !devices || key == kInvalidStyleKey || !devices->CheckTextStyleValid(key, valid))
        return false;
    TextStyle served;
    if (!TextStyleCache::Instance()->Find(valid, served))
        return false;
    shx = served.IsSHX;
    if (shx)
    {
        ratio = 0.75f;
        return true;
    }
    TextStyle atFull;
    float r = 1.0f;
    if (!AtFullSize(*engine, served, atFull, r))
        return false;
    FontMetrics font;
    // A cap base of 0 would divide by zero here, and a cap height of 0 would do so later in
    // CapHeightToHeight.
    if (engine->Acquire(KeyOf(atFull), font) != 1 || font.CapBase == 0 || font.CapHeight == 0)
        return false;
    ratio = float(font.CapHeight) / float(font.CapBase);
    return true;
}
} // namespace

// Converts the height passed in; the style only picks the face. A ratio of 0.7 turns 10 into 7,
// and a shape font turns 20 into 15.
bool TextUtilities::HeightToCapHeight(const TextStyle& style, float height, float& capHeight)
{
    float ratio = 0.0f;
    bool shx = false;
    if (!CapRatio(style, ratio, shx))
        return false;
    capHeight = shx ? height * 3.0f * 0.25f : ratio * height;
    return true;
}

bool TextUtilities::CapHeightToHeight(const TextStyle& style, float capHeight, float& height)
{
    float ratio = 0.0f;
    bool shx = false;
    if (!CapRatio(style, ratio, shx))
        return false;
    // Undoes HeightToCapHeight: 15 in a shape font gives 20 again. The ratio cannot be 0, since
    // CapRatio fails in that case.
    height = shx ? capHeight * 4.0f / 3.0f : capHeight / ratio;
    return true;
}

// True means that the check went through, not that the style's face has every character. The
// replaced stretches are in the list, and an empty list after true means that no other typeface
// was needed.
bool TextUtilities::CheckIfAllCharSupport(const TextStyle& style, const TextString& text,
                                          Objects::_ArrayList<FontSubstitutionInfo>& infos)
{
    infos.Clear();
    // Empty text needs no face, so it succeeds even without a handler.
    if (text.IsEmpty())
        return true;
    TextSystem* system = TextSystem::Instance();
    MultiLanguageHandler* handler = system ? system->GetMultiLanguageHandler() : nullptr;
    const uint32_t key = TextStyleCache::Instance()->Key(style);
    if (!handler || key == kInvalidStyleKey)
        return false;
    ATextRun run;
    if (run.SetText(text.TextData(), uint32_t(text.Length())) != kTextSuccess)
        return false;
    ATextRunMetrics* metrics = run.CreateTextRunMetrics(key);
    if (!metrics || metrics->AcquireIndices() == kTextFailure)
        return false;
    TextRunList pieces;
    if (handler->FontSubstitution(key, &run, pieces) != kTextSuccess)
        return false;
    bool ok = true;
    uint32_t offset = 0;
    for (ATextRun* piece = pieces.Begin(); piece; piece = piece->NextTextRun())
    {
        const uint32_t pieceKey = piece->GetTextStyleKey(key);
        TextStyle given;
        // A piece is listed only when its typeface differs; one whose key differs for another
        // reason is passed over.
        if (pieceKey != key && TextStyleCache::Instance()->Find(pieceKey, given) && given.Typeface != style.Typeface)
            ok = ok && infos.Add(FontSubstitutionInfo{given.Typeface, offset, offset + piece->StringLength()});
        // Moves on for unlisted pieces too, so offsets count from the start of the text. Pieces of
        // 3 and 2 characters with the second one replaced give the range 3 to 5, its end not
        // included.
        offset += piece->StringLength();
    }
    pieces.ReleaseAll();
    // Drops a list that ran out of room, so a caller never sees part of the answer.
    if (!ok)
        infos.Clear();
    return ok;
}

} // namespace Vyx::Text
