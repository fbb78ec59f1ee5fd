/*
 * Measures one text run in a TrueType style: its characters become glyph indices, the indices
 * become metrics and kerning, and those become pen positions, an advance, a box and outlines. The
 * stages build on each other: CalculateMetrics needs the indices, GetCaretPosition and
 * CalculateExtents need the metrics, and GenerateOutlines needs the glyph origins that
 * CalculateExtents leaves. Flags record which stages hold, and a rotation stamp ties the metrics
 * to the style's and line's angle. Runs with a complex script record take glyphs and placement
 * from the shaper; plain runs take them from the font engine. SplitTail cuts a measured run in two
 * without asking the engine again.
 */
#include "text/fonts/system/TrueTypeTextRunMetrics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "platform/objects/model/ObjModel.h"
#include "text/codepages/WrelCodePage.h"
#include "text/fonts/engine/FontEngine.h"
#include "text/fonts/system/TextSystem.h"
#include "text/language/MultiLanguageHandler.h"
#include "text/model/ATextRun.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextStatus.h"
#include "text/styles/TextString.h"
#include "text/styles/TextStyleCache.h"

namespace Vyx::Text
{
namespace
{
// Style angles are in degrees while the standard trigonometric functions take radians, hence the
// kPi / 180.0 wherever an angle is used.
constexpr double kPi = 3.14159265358979323846;
// The line-break class of ideographs, which take justification space as spaces do.
constexpr int kIdeographicClass = 12;

// False when there is no style cache or the key is not found in it. Callers then give up instead
// of measuring with a default style.
bool StyleOf(uint32_t key, TextStyle& out)
{
    TextStyleCache* styles = TextStyleCache::Instance();
    return styles && styles->Find(key, out);
}

// Null while there is no text system, so callers test the result before each use.
FontEngine* Engine()
{
    TextSystem* system = TextSystem::Instance();
    return system ? system->GetFontEngine() : nullptr;
}

// Resets every entry, also those the list already held, so no metrics of an earlier measurement
// survive. When the reservation fails, the count is left alone and the caller gets false.
bool Resize(GlyphMetricsList& list, int n)
{
    if (list.Capacity() < n && !list.SetCapacity(n))
        return false;
    list.SetCount(n);
    for (int i = 0; i < n; ++i)
        list.Data()[i] = GlyphMetrics(0);
    return true;
}

// The same for lists of plain values. Calls with a literal name T explicitly, because a literal
// such as 0 deduces int and would clash with a list of uint16_t.
template <class T> bool Resize(Objects::_ArrayList<T>& list, int n, T value)
{
    if (list.Capacity() < n && !list.SetCapacity(n))
        return false;
    list.SetCount(n);
    for (int i = 0; i < n; ++i)
        list.Data()[i] = value;
    return true;
}

bool Justifiable(wchar ch)
{
    TextSystem* system = TextSystem::Instance();
    MultiLanguageHandler* handler = system ? system->GetMultiLanguageHandler() : nullptr;
    // Without a handler: spaces and ideographs, the handler's own rule.
    return handler ? handler->IsJustifiableChar(ch)
                   : (ch == u' ' || WrelCodePage::LineBreakClass(ch) == kIdeographicClass);
}

// tan of the oblique angle times the font ascent and width; 0 from 263
// degrees on.
float Slant(float obliqueAngle, float ascent, float width)
{
    // The test is written as a negation so that a NaN angle also ends here, since every comparison
    // with NaN is false.
    if (!(std::fabs(obliqueAngle) < 263.0f))
        return 0.0f;
    // The result has the sign of the tangent. For 15 degrees, an ascent of 800 and a width of 0.01
    // it is 0.268 * 800 * 0.01, about 2.14.
    return float(std::tan(obliqueAngle * kPi / 180.0)) * ascent * width;
}

// A run's glyphs stand in reverse order before its origin only on a
// reversed vertical line (bottom to top). On horizontal lines every run is
// measured left to right in visual order (a shaped right-to-left run gets
// its glyphs from the shaper in that order) and the line orders its runs.
bool GlyphsReversed(const ATextRun* run)
{
    // A null run counts as not reversed, so metrics without a run are laid out forward.
    return run && run->BaselineDirection() != 0 && !run->IsHorizontalBaseline();
}
} // namespace

// The nothrow form gives null when the object cannot be allocated, so callers have to test the
// result.
ATextRunMetrics* TrueTypeTextRunMetrics::Clone() const { return new (std::nothrow) TrueTypeTextRunMetrics(*this); }

// The pointer refers to this object's own copy, so it stays good only until the key changes and
// the style is read again. Null means the style could not be found.
const TextStyle* TrueTypeTextRunMetrics::Style()
{
    // A key's style never changes: it is read once for the key.
    if (mStyleRead != mStyleKey)
    {
        if (!StyleOf(mStyleKey, mStyle))
            return nullptr;
        // Recorded only after a successful read, so a failed lookup is tried again at the next
        // call.
        mStyleRead = mStyleKey;
    }
    return &mStyle;
}

// For a surrogate pair at units 4 and 5, asking about 5 looks at the index stored for 4. The extra
// test for a low surrogate is needed because SilentUnit is also true for line breaks, which must
// not step back. 0xFFFF marks a missing glyph, and an index outside the list answers false.
bool TrueTypeTextRunMetrics::HasGlyph(int index)
{
    // A pair's second unit has the glyph of its character, at the first.
    if (index > 0 && SilentUnit(index) && IsLowSurrogate(mRun->TextStringStart()[index]))
        --index;
    return index >= 0 && index < mGlyphIndices.Count() && mGlyphIndices.Data()[index] < 0xFFFF;
}

// Tells how glyphs stand to the baseline: 1 along it, 2 a quarter turn from it, 0 for any other
// angle, which CalculateMetrics refuses. Angles are compared in whole degrees, with the fraction
// cut off.
int TrueTypeTextRunMetrics::GlyphDirection(const TextStyle& style) const
{
    const int o = int(style.Orientation);
    const int e = int(style.Escapement);
    // In a line the orientation alone decides. A free run compares it with its own escapement.
    if (mRun && mRun->ParentLine())
        return o == 0 ? 1 : (o == 90 ? 2 : 0);
    if (o == e)
        return 1;
    // The second comparison handles the wrap at 360: escapement 270 with orientation 0 gives 0 +
    // 360 == 270 + 90, a quarter turn.
    if (o == e + 90 || o + 360 == e + 90)
        return 2;
    return 0;
}

// True in exactly the cases where GlyphDirection gives 1. It decides whether the slant of an
// oblique style is added to carets and boxes.
bool TrueTypeTextRunMetrics::IsNormal(const TextStyle& style) const
{
    const int o = int(style.Orientation);
    return (mRun && mRun->ParentLine()) ? o == 0 : o == int(style.Escapement);
}

// The total rotation in tenths of a degree, cut to an integer: 90.25 degrees gives 902. Metrics
// are bound to this number, so a turn that leaves it unchanged keeps them in use.
int32_t TrueTypeTextRunMetrics::CurrentStamp(const TextStyle& style) const
{
    const float lineEscapement = mRun ? mRun->LineEscapement() : 0.0f;
    return int32_t((style.Orientation + lineEscapement) * 10.0f);
}

// Gives 1 on success, 0 on failure, and kTextGlyphsMissing when the face lacks a glyph and font
// substitution is enabled. In that last case the indices are still stored and flagged as acquired,
// so the run can be measured as it is.
uint32_t TrueTypeTextRunMetrics::AcquireIndices()
{
    // Both flags are needed to skip the work. A run with missing glyphs is therefore looked up
    // again at each call.
    if (TestFlags(IndicesAcquired) && TestFlags(AllGlyphsPresent))
        return 1;
    SetFlags(IndicesAcquired, false);
    const int count = mRun ? int(mRun->StringLength()) : 0;
    // An empty or absent run counts as complete, with no glyph missing, and the engine is not
    // asked.
    if (count == 0)
    {
        mGlyphIndices.Clear();
        SetFlags(IndicesAcquired | AllGlyphsPresent, true);
        return 1;
    }
    bool all = true;
    if (mRun->ComplexScriptInformation())
    {
        // Complex scripts are shaped: the glyphs (in visual order) and the
        // cluster map come from the multi-language handler.
        TextSystem* system = TextSystem::Instance();
        MultiLanguageHandler* handler = system ? system->GetMultiLanguageHandler() : nullptr;
        bool applied = false;
        if (!handler || !CreateComplexScript() ||
            handler->AcquireComplexIndices(mRun, mStyleKey, applied, mGlyphIndices) != kTextSuccess)
        {
            Objects::ObjModel::Error("Error in VyxTrueTypeTextRun::AcquireIndices: acquire indices failure.");
            return 0;
        }
        // When the handler reports applied as false, the run counts as having missing glyphs even
        // if all its indices are below 0xFFFF.
        all = applied;
    }
    else
    {
        // A record from an earlier shaping must go, because the later stages choose the shaped or
        // the plain path by whether ComplexScript() gives one.
        DropComplexScript();
        FontEngine* engine = Engine();
        // The list starts filled with 0xFFFF, so a character for which the engine writes nothing
        // reads as missing.
        if (!engine || !Resize<uint16_t>(mGlyphIndices, count, 0xFFFF) ||
            engine->GetGlyphIndicesW(mStyleKey, TextString(mRun->TextStringStart(), count), mGlyphIndices.Data()) !=
                1)
        {
            Objects::ObjModel::Error("Error in VyxTrueTypeTextRun::AcquireIndices: acquire indices failure.");
            return 0;
        }
        // A leading tab has no glyph of its own: it stands as the face's
        // space (nothing drawn), and the layout gives it its gap. So do the
        // units that are no glyph (a pair's second unit, the breaks).
        const int tab = std::min(int(mRun->TabCount()), count);
        // Looked up at the first unit that needs it and then reused. If the face has no space
        // either, index 0 stands in; being below 0xFFFF, it keeps a tab or a break from making the
        // run look incomplete.
        uint16_t space = 0xFFFF;
        for (int i = 0; i < count; ++i)
        {
            if (i >= tab && !SilentUnit(i))
                continue;
            if (space == 0xFFFF &&
                (engine->GetGlyphIndicesW(mStyleKey, TextString(u" ", 1), &space) != 1 || space == 0xFFFF))
                space = 0;
            mGlyphIndices.Data()[i] = space;
        }
    }
    SetFlags(IndicesAcquired, true);
    for (int i = 0; i < mGlyphIndices.Count(); ++i)
        all = all && mGlyphIndices.Data()[i] < 0xFFFF;
    SetFlags(AllGlyphsPresent, all);
    // With substitution off, missing glyphs are accepted and the answer is 1. AllGlyphsPresent
    // still tells the difference.
    if (!all && TextGlobalSetting::GetFontSubstitutionSetting().TestSetting(FontSubstitutionSetting::kEnabled))
        return kTextGlyphsMissing;
    return 1;
}

// Builds the style at which the engine measures and returns its cache key, or kInvalidStyleKey
// when the face's full size cannot be had. The line's escapement goes into both angles, so their
// difference stays that of the run's style.
uint32_t TrueTypeTextRunMetrics::MetricStyleKey(FontEngine& engine, const TextStyle& style, bool unitScale) const
{
    TextStyle metric = style;
    const float lineEscapement = mRun ? mRun->LineEscapement() : 0.0f;
    metric.Orientation = style.Orientation + lineEscapement;
    metric.Escapement = style.Escapement + lineEscapement;
    // Without unit scale the glyphs are measured at the face's full size, and mScale brings the
    // results down to the style's height. With unit scale the style's own height is used and
    // mScale is 1.
    if (!unitScale)
    {
        int full = 0;
        if (engine.AcquireGlyphFullSize(mStyleKey, full) != 1 || full <= 0)
            return kInvalidStyleKey;
        metric.Height = float(full);
    }
    return TextStyleCache::Instance()->Key(metric);
}

// Changes the metrics of quarter-turned glyphs in place, so that each is centred on the column and
// advances down it. The entries of metrics must belong to the same glyphs, in the same order, as
// indices. False leaves metrics as they were.
bool TrueTypeTextRunMetrics::RotateForVertical(FontEngine& engine, uint32_t metricKey,
                                               const Objects::_ArrayList<uint16_t>& indices, const FontMetrics& font,
                                               GlyphMetricsList& metrics) const
{
    TextStyle upright;
    if (!StyleOf(metricKey, upright))
        return false;
    const float escapement = upright.Escapement;
    upright.Orientation = 0.0f;
    const uint32_t uprightKey = TextStyleCache::Instance()->Key(upright);
    // The same glyphs measured with orientation 0: centring needs the upright box, which the
    // turned metrics do not give directly.
    GlyphMetricsList u;
    if (uprightKey == kInvalidStyleKey || !Resize(u, indices.Count()) || engine.Acquire(uprightKey, indices, u) != 1)
        return false;
    const double a = escapement * kPi / 180.0;
    const float s = float(std::sin(a)), c = float(std::cos(a));
    const float half = float(font.VerticalAdvance) * 0.5f;
    for (int i = 0; i < metrics.Count(); ++i)
    {
        GlyphMetrics& g = metrics.Data()[i];
        const GlyphMetrics& U = u.Data()[i];
        // uu is the middle of the upright black box, measured from the pen. With escapement 270 (s
        // = -1, c = 0), AWidth 50, BlackBoxX 400, GlyphOriginY 700 and VerticalAdvance 1000, uu is
        // 250 and vv 1200, so the origin moves by -250 in x and by -1200 in y.
        const float uu = U.BlackBoxX * 0.5f + U.AWidth;
        const float vv = half + U.GlyphOriginY;
        g.GlyphOriginX += s * uu + c * vv;
        g.GlyphOriginY = g.GlyphOriginY - c * uu + s * vv;
        // The pen loop adds A, B and C widths, so they are reused for the step along the column:
        // 500 + 700 + 500 = 1700 for a box 700 high and a vertical advance of 1000. CellIncX and
        // CellIncY hold the same step turned by the escapement.
        g.AWidth = g.CWidth = half;
        g.BWidth = U.BlackBoxY;
        g.CellIncX = (float(font.VerticalAdvance) + U.BlackBoxY) * c;
        g.CellIncY = (float(font.VerticalAdvance) + U.BlackBoxY) * s;
    }
    return true;
}

// Leaves a failed measurement in a state that can be read: metrics and kerning are zero, one per
// glyph, with one more position than glyphs. MetricsComputed is set without MetricsValid, so
// carets and extents still answer while the next CalculateMetrics tries again. Fixed positions are
// kept, as they cannot be derived here.
uint32_t TrueTypeTextRunMetrics::Fail()
{
    const int count = mGlyphIndices.Count();
    Resize(mGlyphMetrics, count);
    Resize<int32_t>(mKerning, count, 0);
    SetFlags(MetricsValid, false);
    SetFlags(MetricsComputed, true);
    if (!TestFlags(PositionsFixed))
    {
        Resize<float>(mPositions, count + 1, 0.0f);
        SetFlags(PositionsPresent, true);
        SetFlags(PositionsFromMetrics, false);
    }
    return kTextNoMetrics;
}

// Gives 1 when the metrics hold, 0 when nothing could be started (no style, an unsupported angle,
// no indices), and kTextNoMetrics through Fail when the work broke off. Everything the later
// stages read, from pens to scale, is set here.
uint32_t TrueTypeTextRunMetrics::CalculateMetrics(bool unitScale, bool nodeKerning, bool tightSpacing)
{
    const TextStyle* styled = Style();
    if (!styled)
        return 0;
    const TextStyle& style = *styled;
    const int direction = GlyphDirection(style);
    if (direction == 0)
        return 0;
    const bool vertical = direction == 2;
    const int32_t kerningMode = TextGlobalSetting::Misc().EnableKerning();
    // Mode 1 turns kerning on for all text, mode 2 leaves it to the node, and any other value
    // turns it off. When the outcome differs from the last one, metrics and extents are dropped,
    // since each pen after a kerned pair would move.
    const bool kerningOn = kerningMode == 1 || (kerningMode == 2 && nodeKerning);
    if (kerningOn != mKerningOn)
    {
        SetFlags(MetricsValid | ExtentsValid, false);
        mKerningOn = kerningOn;
    }
    const int32_t stamp = CurrentStamp(style);
    if (TestFlags(MetricsComputed) && TestFlags(MetricsValid) && stamp == mRotationStamp)
        return 1;
    if (!TestFlags(IndicesAcquired))
        return 0;

    // Stored before the first possible Fail, so that the zeroed metrics also pass the stamp test
    // in GetCaretPosition and CalculateExtents.
    mRotationStamp = stamp;
    mGlyphOffsets.Clear();
    mShapedPositions = false;
    mCharacterAdvancesKept = false;
    mAscent = mDescent = mAdvance = mScale = 0.0f;
    const int count = mGlyphIndices.Count();
    // The engine fills every glyph's metrics below, or the computation fails
    // (and Fail clears them).
    if (mGlyphMetrics.Capacity() < count && !mGlyphMetrics.SetCapacity(count))
        return Fail();
    mGlyphMetrics.SetCount(count);
    SetFlags(MetricsComputed, false);
    // Fixed positions were set from outside this computation, so they are neither cleared nor laid
    // out anew.
    const bool fixed = TestFlags(PositionsFixed);
    if (!fixed)
    {
        mPositions.Clear();
        SetFlags(PositionsPresent, false);
    }

    FontEngine* engine = Engine();
    if (!engine)
        return Fail();
    const uint32_t metricKey = MetricStyleKey(*engine, style, unitScale);
    FontMetrics font;
    if (metricKey == kInvalidStyleKey || engine->Acquire(metricKey, font) != 1)
        return Fail();
    // Turns engine units into the style's: height 12 against a reference height of 2048 gives
    // about 0.00586. The negated test that follows rejects zero, negative and NaN, which matters
    // because the scale is a divisor further down.
    mScale = unitScale ? 1.0f : (font.ReferenceHeight > 0 ? style.Height / float(font.ReferenceHeight) : 0.0f);
    if (!(mScale > 0.0f))
        return Fail();
    if (!vertical)
    {
        mAscent = float(font.Ascent) * mScale;
        mDescent = float(font.Descent) * mScale;
    }
    else
    {
        // On a vertical baseline the line runs through the middle of the column, so half the width
        // lies on each side of it.
        mAscent = float(font.VerticalWidth) * mScale * 0.5f;
        mDescent = -mAscent;
    }

    // No glyphs is a success: the single position 0 keeps the rule of one more position than
    // glyphs.
    if (count == 0)
    {
        mAdvance = 0.0f;
        mKerning.Clear();
        SetFlags(MetricsComputed | MetricsValid, true);
        if (!fixed)
        {
            mPositions.Add(0.0f);
            SetFlags(PositionsPresent | PositionsFromMetrics, true);
        }
        return 1;
    }

    const bool reversed = GlyphsReversed(mRun);
    Objects::_ArrayList<uint16_t> indices;
    if (!Resize<uint16_t>(indices, count, 0))
        return Fail();
    // The glyphs are measured in the order in which they stand along the line, so for a reversed
    // run of three the indices go out as 2, 1, 0.
    for (int i = 0; i < count; ++i)
        indices.Data()[i] = mGlyphIndices.Data()[reversed ? count - 1 - i : i];
    if (engine->Acquire(metricKey, indices, mGlyphMetrics) != 1)
        return Fail();
    if (!Resize<int32_t>(mKerning, count, 0))
        return Fail();
    // A shaped run stands where the shaper placed its glyphs: its advances
    // (with the font's own kerning) and the offsets of marks.
    const ComplexScriptClusters* shaped = ComplexScript();
    // Reading the first glyph's placement shows whether the shaper's record holds placements at
    // all. If not, the run is laid out from the glyph metrics like a plain one.
    ShapedGlyphPlacement probe;
    const bool placed = shaped && !fixed && !reversed && !vertical && shaped->GlyphCount == uint32_t(count) &&
                        shaped->Placement(0, probe);
    if (kerningOn && !vertical && !placed)
    {
        if (engine->Acquire(metricKey, indices, mKerning.Data()) != 1)
            return Fail();
        // The last glyph has no partner inside the run, so its kerning must not count in the
        // advance.
        mKerning.Data()[count - 1] = 0;
    }
    if (vertical && !RotateForVertical(*engine, metricKey, indices, font, mGlyphMetrics))
        return Fail();
    // The tab's glyph neither advances nor inks: its gap is the layout's.
    // Nor do the silent units; a pair's glyph is not kerned with its second
    // unit.
    // Glyphs in the order measured; kerning by character.
    const int tab = PlainTabGlyphs();
    // Indexed in measured order, like the glyph metrics, so the pen loop can leave out the
    // character spacing for units that are no glyph.
    std::vector<bool> silent(size_t(count), false);
    for (int i = 0; i < count; ++i)
    {
        const bool unit = !ComplexScript() && i >= tab && SilentUnit(i);
        if (i >= tab && !unit)
            continue;
        const int j = reversed ? count - 1 - i : i;
        silent[size_t(j)] = unit;
        mGlyphMetrics.Data()[j] = GlyphMetrics(0);
        mKerning.Data()[i] = 0;
        if (unit && i > 0)
            mKerning.Data()[i - 1] = 0;
    }

    const float w = mScale * style.Width;
    const float maxWidth = float(font.MaxCharWidth);
    // Extra space per glyph in engine units, as the pens are multiplied by w afterwards. With
    // tight spacing CharacterSpace is a distance, divided by mScale to cancel that factor.
    // Otherwise it is a factor on the widest character: 1 adds nothing, and 1.2 with a width of
    // 1000 adds 200.
    const float extra = tightSpacing ? style.CharacterSpace / mScale : maxWidth * style.CharacterSpace - maxWidth;
    const GlyphMetrics* g = mGlyphMetrics.Data();
    const int32_t* k = mKerning.Data();
    // PlaceShaped reads the width and spacing, so they are set before it is called. They are also
    // kept for SplitShapedTail, which places both parts again without the font's metrics.
    mShapedPositions = placed;
    mShapedWidth = style.Width;
    mShapedSpacing = extra * w;
    if (placed)
    {
        if (!Resize<vec2<float>>(mGlyphOffsets, count, vec2<float>{0.0f, 0.0f}))
            return Fail();
        for (int i = 0; i < count; ++i)
        {
            ShapedGlyphPlacement at;
            shaped->Placement(uint32_t(i), at);
            mGlyphOffsets.Data()[i] = vec2<float>{at.OffsetX * style.Width, at.OffsetY};
        }
        if (!PlaceShaped(*shaped, 0, uint32_t(count), mPositions, mAdvance))
            return Fail();
        SetFlags(PositionsPresent | PositionsFromMetrics, true);
    }
    else if (!fixed)
    {
        // Forward, each position is the pen before its glyph: advances of 500 and 600, a kerning
        // of -20 between them, w = 0.01 and no extra give 0, 4.8 and the end 10.8. Reversed and
        // without kerning, the glyph is added first and the pen negated: -5, -11, then 0 for the
        // run's origin.
        float pen = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            if (reversed)
            {
                const int j = count - 1 - i;
                pen += g[i].AWidth + g[i].BWidth + g[i].CWidth + float(k[j]);
                mPositions.Add(-pen * w);
            }
            else
            {
                mPositions.Add(pen * w);
                // Tight spacing counts the black boxes alone, without side bearings or kerning. It
                // has no effect on vertical text.
                pen += (tightSpacing && !vertical) ? g[i].BWidth : g[i].AWidth + g[i].BWidth + g[i].CWidth + float(k[i]);
            }
            if (!silent[size_t(i)])
                pen += extra;
        }
        mAdvance = pen * w;
        mPositions.Add(reversed ? 0.0f : mAdvance);
        SetFlags(PositionsPresent | PositionsFromMetrics, true);
    }
    else
    {
        // With fixed positions only the advance is derived: a last position of 40 and a last glyph
        // 500 wide at w = 0.01 give 45.
        const GlyphMetrics& last = g[count - 1];
        const float lastPosition = mPositions.Count() > 0 ? mPositions.Data()[mPositions.Count() - 1] : 0.0f;
        if (reversed)
        {
            mAdvance = -lastPosition;
            mPositions.Add(0.0f);
        }
        else
        {
            mAdvance = (last.AWidth + last.BWidth + last.CWidth) * w + lastPosition;
            mPositions.Add(mAdvance);
        }
    }
    mSlantAdvance = 0.0f;
    if (!vertical)
    {
        // A positive slant lengthens the run past its last pen; a negative one leaves the advance
        // alone. The amount is kept in mSlantAdvance, because after a split each part needs it at
        // its own end.
        const float t = Slant(style.ObliqueAngle, float(font.Ascent), w);
        if (t > 0.0f)
            mSlantAdvance = t;
        mAdvance += mSlantAdvance;
    }
    // Kept for splitting: the scale and mode with which kerning entered the pens, and whether the
    // pens are a plain forward sum that can be cut at any glyph.
    mPenScale = w;
    mTightSpacing = tightSpacing && !vertical;
    mPlainPositions = !fixed && !reversed && !vertical;
    SetFlags(MetricsComputed | MetricsValid, true);
    return 1;
}

// True for units that draw nothing of their own: line feed, carriage return, the Unicode line and
// paragraph separators, and the second unit of a pair. A low surrogate without a high one before
// it is not silent and keeps its own glyph. For a letter, a pair and a letter (four units), only
// index 2 is silent.
bool TrueTypeTextRunMetrics::SilentUnit(int i) const
{
    if (!mRun || i < 0 || uint32_t(i) >= mRun->StringLength())
        return false;
    const wchar* text = mRun->TextStringStart();
    const wchar c = text[i];
    if (c == 0x000A || c == 0x000D || c == 0x2028 || c == 0x2029)
        return true;
    return i > 0 && IsLowSurrogate(c) && IsHighSurrogate(text[i - 1]);
}

// Builds a table of the advance of the first n characters for each n, so that AdvanceOf becomes a
// lookup instead of a sum over glyphs at each call.
void TrueTypeTextRunMetrics::KeepCharacterAdvances() const
{
    // Set before the early returns, so a table that cannot be built is not tried again for these
    // metrics. It then stays empty, and AdvanceOf goes to the base class.
    mCharacterAdvancesKept = true;
    mCharacterAdvances.Clear();
    const ComplexScriptClusters* shaped = ComplexScript();
    const size_t characters = shaped ? shaped->ClusterMap.size() : 0;
    const uint32_t glyphs = shaped ? shaped->GlyphCount : 0;
    if (characters == 0 || mPositions.Count() != int(glyphs) + 1 ||
        (mCharacterAdvances.Capacity() < int(characters) + 1 && !mCharacterAdvances.SetCapacity(int(characters) + 1)))
        return;
    const OwnedArray<uint16_t>& map = shaped->ClusterMap;
    // The map has to rise throughout (left to right) or fall throughout (right to left). With a
    // mixed order the first n characters need not own one connected stretch of glyphs, so no table
    // is made.
    bool forward = true, backward = true;
    for (size_t c = 1; c < characters; ++c)
    {
        forward = forward && map[c - 1] <= map[c];
        backward = backward && map[c - 1] >= map[c];
    }
    if (!forward && !backward)
        return;
    const float* p = mPositions.Data();
    auto step = [&](uint32_t g) {
        const float d = p[g + 1] - p[g];
        return d < 0.0f ? -d : d;
    };
    // The same sums in the same order as the base's, each count's from the
    // one before: left to right the glyphs up to the first cluster not held,
    // right to left from the end down to the last held cluster's start.
    mCharacterAdvances.SetCount(int(characters) + 1);
    float* out = mCharacterAdvances.Data();
    out[0] = 0.0f;
    float sum = 0.0f;
    // With glyph steps 5, 6, 7, the forward map 0, 0, 1, 2 gives 0, 5, 5, 11, 18: a cluster counts
    // in full as soon as its first character is held. The backward map 2, 1, 0, 0 adds from the
    // last glyph down and gives 0, 7, 13, 18, 18.
    uint32_t g = forward ? map[0] : glyphs;
    size_t next = 0;
    for (size_t kept = 1; kept <= characters; ++kept)
    {
        if (forward)
        {
            uint32_t end = glyphs;
            // next and g move in one direction only, so the whole table costs one pass over
            // characters and glyphs.
            next = std::max(next, kept);
            while (next < characters && map[next] == map[kept - 1])
                ++next;
            if (next < characters)
                end = map[next];
            for (; g < end && g < glyphs; ++g)
                sum += step(g);
        }
        else
            for (; g > map[kept - 1]; --g)
                sum += step(g - 1);
        out[kept] = sum;
    }
}

// Answers from the table for shaped runs with the shaper's own pens. The base class takes the
// other cases: plain or fixed positions, a count that ends within the tab, and a count that
// reaches the end of the run.
float TrueTypeTextRunMetrics::AdvanceOf(uint32_t count) const
{
    const uint32_t tab = mRun ? mRun->TabCount() : 0;
    if (!mShapedPositions || !ComplexScript() || TestFlags(PositionsFixed))
        return ATextRunMetrics::AdvanceOf(count);
    if (!mCharacterAdvancesKept)
        KeepCharacterAdvances();
    // An empty table gives -1 here, which the next test sends to the base class.
    const int characters = mCharacterAdvances.Count() - 1;
    if (characters < 1 || count <= tab ||
        count - tab >= uint32_t(characters))
        return ATextRunMetrics::AdvanceOf(count);
    return mCharacterAdvances.Data()[count - tab];
}

// The number of glyphs at the start that stand for the tab. Shaped runs have none, as their glyphs
// begin after the tab.
int TrueTypeTextRunMetrics::PlainTabGlyphs() const
{
    if (!mRun || ComplexScript())
        return 0;
    return std::min(int(mRun->TabCount()), mGlyphIndices.Count());
}

// The cut must fall strictly inside the run, so that each part keeps at least one glyph. The
// counts are checked because SplitTail copies and moves the lists by them without further tests.
bool TrueTypeTextRunMetrics::CanCut(uint32_t at) const
{
    const uint32_t computed = IndicesAcquired | MetricsComputed | MetricsValid | PositionsPresent | PositionsFromMetrics;
    const int n = mGlyphIndices.Count();
    return (mFlags & computed) == computed && mPlainPositions && !ComplexScript() && at > 0 && int64_t(at) < n &&
           mPositions.Count() == n + 1 && mKerning.Count() == n && mGlyphMetrics.Count() == n;
}

// Takes over the single values that describe how the run was measured. This class's lists are left
// out, because both ways of splitting fill them for the tail.
TrueTypeTextRunMetrics::TrueTypeTextRunMetrics(const TrueTypeTextRunMetrics& other, ValuesOnly)
    : ATextRunMetrics(other, ValuesOnly{}), mKerningOn(other.mKerningOn), mRotationStamp(other.mRotationStamp),
      mScale(other.mScale), mPenScale(other.mPenScale), mTightSpacing(other.mTightSpacing),
      mPlainPositions(other.mPlainPositions), mSlantAdvance(other.mSlantAdvance),
      mShapedPositions(other.mShapedPositions), mShapedWidth(other.mShapedWidth), mShapedSpacing(other.mShapedSpacing)
{
}

// Lays out the glyphs from first up to, but not including, end, with the pen starting at 0 for the
// first of them. Advances of 5 and 6 with width 1 and spacing 0.5 give 0, 5.5 and the end 12.
// False, before anything is written, when the record does not cover the range or memory runs out.
bool TrueTypeTextRunMetrics::PlaceShaped(const ComplexScriptClusters& shaped, uint32_t first, uint32_t end,
                                         Objects::_ArrayList<float>& positions, float& advance) const
{
    const int count = int(end - first);
    if (shaped.GlyphDataSize < sizeof(ShapedGlyphPlacement) || end > shaped.GlyphCount ||
        size_t(end) * shaped.GlyphDataSize > shaped.GlyphData.size() ||
        (positions.Capacity() < count + 1 && !positions.SetCapacity(count + 1)))
        return false;
    positions.SetCount(count + 1);
    float* out = positions.Data();
    // The stride is GlyphDataSize, which may be larger than ShapedGlyphPlacement; only the front
    // of each entry is read. The copy is by bytes because the buffer promises no alignment.
    const uint8_t* data = shaped.GlyphData.data() + size_t(first) * shaped.GlyphDataSize;
    float pen = 0.0f;
    for (int i = 0; i < count; ++i, data += shaped.GlyphDataSize)
    {
        ShapedGlyphPlacement at;
        std::memcpy(&at, data, sizeof(at));
        out[i] = pen;
        pen += at.AdvanceX * mShapedWidth + mShapedSpacing;
    }
    advance = pen;
    out[count] = advance;
    return true;
}

// Cuts a shaped run before the character from and returns the tail, or null with this run
// unchanged. A cut is refused within the tab, where CutBefore finds none, or when the lists and
// the shaper's record disagree on the number of glyphs.
ATextRunMetrics* TrueTypeTextRunMetrics::SplitShapedTail(uint32_t from)
{
    const ComplexScriptClusters* shaped = ComplexScript();
    const uint32_t computed = IndicesAcquired | MetricsComputed | MetricsValid | PositionsPresent | PositionsFromMetrics;
    const int n = mGlyphIndices.Count();
    const uint32_t tab = mRun ? mRun->TabCount() : 0;
    ClusterCut cut;
    if (!shaped || !mShapedPositions || (mFlags & computed) != computed || from <= tab ||
        shaped->GlyphCount != uint32_t(n) || mPositions.Count() != n + 1 || mGlyphOffsets.Count() != n ||
        mKerning.Count() != n || mGlyphMetrics.Count() != n || !shaped->CutBefore(from - tab, cut))
        return nullptr;
    auto* tail = new (std::nothrow) TrueTypeTextRunMetrics(*this, ValuesOnly{});
    ComplexScriptClusters* tailShaped = tail ? tail->CreateComplexScript() : nullptr;
    if (!tailShaped)
    {
        delete tail;
        return nullptr;
    }
    // Each side takes its slice of the glyphs, its characters' cluster map
    // counted from its first glyph, and its pens from its own start.
    struct Side
    {
        // Glyphs and characters have separate ranges, because in a right-to-left run the first
        // characters own the last glyphs.
        TrueTypeTextRunMetrics* metrics;
        uint32_t first, end;
        size_t character, characters;
    };
    const size_t c = from - tab;
    const Side sides[2] = {{this, cut.HeadFirst, cut.HeadEnd, 0, c},
                           {tail, cut.TailFirst, cut.TailEnd, c, shaped->ClusterMap.size() - c}};
    // Both parts are built in these locals first. Whatever can run out of memory happens before
    // the swaps, so a failure needs no repair of this run.
    ComplexScriptClusters pieces[2];
    Objects::_ArrayList<uint16_t> indices[2];
    GlyphMetricsList metrics[2];
    Objects::_ArrayList<int32_t> kerning[2];
    Objects::_ArrayList<vec2<float>> offsets[2];
    Objects::_ArrayList<float> positions[2];
    float advances[2] = {0.0f, 0.0f};
    for (int k = 0; k < 2; ++k)
    {
        const Side& side = sides[k];
        const int count = int(side.end - side.first);
        ComplexScriptClusters& piece = pieces[k];
        piece.GlyphCount = uint32_t(count);
        piece.Second = shaped->Second;
        piece.GlyphDataSize = shaped->GlyphDataSize;
        if (!piece.Glyphs.assign(shaped->Glyphs.data() + side.first, size_t(count)) ||
            !piece.ClusterMap.assign(shaped->ClusterMap.data() + side.character, side.characters) ||
            !piece.GlyphData.assign(shaped->GlyphData.data() + size_t(side.first) * shaped->GlyphDataSize,
                                    size_t(count) * shaped->GlyphDataSize) ||
            !indices[k].SetCapacity(count) || !metrics[k].SetCapacity(count) || !kerning[k].SetCapacity(count) ||
            !offsets[k].SetCapacity(count) || !PlaceShaped(*shaped, side.first, side.end, positions[k], advances[k]))
        {
            delete tail;
            return nullptr;
        }
        // Cluster values count glyphs of the uncut run, so each part subtracts its first glyph:
        // with a part starting at glyph 7, the value 9 becomes 2.
        for (size_t i = 0; i < side.characters; ++i)
            piece.ClusterMap[i] = uint16_t(piece.ClusterMap[i] - side.first);
        indices[k].SetCount(count);
        metrics[k].SetCount(count);
        kerning[k].SetCount(count);
        offsets[k].SetCount(count);
        std::copy_n(mGlyphIndices.Data() + side.first, count, indices[k].Data());
        std::copy_n(mGlyphMetrics.Data() + side.first, count, metrics[k].Data());
        std::copy_n(mKerning.Data() + side.first, count, kerning[k].Data());
        std::copy_n(mGlyphOffsets.Data() + side.first, count, offsets[k].Data());
    }
    for (int k = 0; k < 2; ++k)
    {
        TrueTypeTextRunMetrics& m = *sides[k].metrics;
        // For the first part this is the very record that shaped points to, so from here on shaped
        // no longer describes the whole run and must not be read for it.
        ComplexScriptClusters& record = k == 0 ? *ComplexScript() : *tailShaped;
        record.GlyphCount = pieces[k].GlyphCount;
        record.Second = pieces[k].Second;
        record.GlyphDataSize = pieces[k].GlyphDataSize;
        record.Glyphs.swap(pieces[k].Glyphs);
        record.ClusterMap.swap(pieces[k].ClusterMap);
        record.GlyphData.swap(pieces[k].GlyphData);
        m.mGlyphIndices.Swap(indices[k]);
        m.mGlyphMetrics.Swap(metrics[k]);
        m.mKerning.Swap(kerning[k]);
        m.mGlyphOffsets.Swap(offsets[k]);
        m.mPositions.Swap(positions[k]);
        m.mAdvance = advances[k] + mSlantAdvance;
        // The table of character advances belonged to the uncut run; it is built again at the next
        // AdvanceOf.
        m.mCharacterAdvancesKept = false;
        bool all = true;
        for (int i = 0; i < m.mGlyphIndices.Count(); ++i)
            all = all && m.mGlyphIndices.Data()[i] < 0xFFFF;
        m.SetFlags(AllGlyphsPresent, all);
        // The old box covers both parts. With the origins cleared too, GenerateOutlines refuses a
        // part that has glyphs until its extents are calculated.
        m.SetFlags(ExtentsComputed | ExtentsValid, false);
        m.mGlyphOrigins.Clear();
    }
    // The tail is not tied to a run yet; the text and line it needs come with the run it is given
    // later.
    tail->mRun = nullptr;
    return tail;
}

// Splits before the character from: this object keeps the front, and the caller owns the returned
// tail. Null means the run could not be cut, and nothing has changed.
ATextRunMetrics* TrueTypeTextRunMetrics::SplitTail(uint32_t from)
{
    if (ComplexScript())
        return SplitShapedTail(from);
    if (!CanCut(from))
        return nullptr;
    const int n = mGlyphIndices.Count();
    const int k = int(from), m = n - k;
    // The tail takes these lists, its glyphs moved to their front; these
    // keep copies of their first glyphs (a line's worth, where the tail may
    // hold most of a run).
    auto* tail = new (std::nothrow) TrueTypeTextRunMetrics(*this, ValuesOnly{});
    Objects::_ArrayList<uint16_t> indices;
    GlyphMetricsList metrics;
    Objects::_ArrayList<int32_t> kerning;
    Objects::_ArrayList<float> positions;
    // All reservations come before the first swap, so giving up here leaves the run whole.
    // Positions need one entry more than glyphs, for the closing pen.
    if (!tail || !indices.SetCapacity(k) || !metrics.SetCapacity(k) || !kerning.SetCapacity(k) ||
        !positions.SetCapacity(k + 1))
    {
        delete tail;
        return nullptr;
    }
    indices.SetCount(k);
    metrics.SetCount(k);
    kerning.SetCount(k);
    positions.SetCount(k + 1);
    std::copy_n(mGlyphIndices.Data(), k, indices.Data());
    std::copy_n(mGlyphMetrics.Data(), k, metrics.Data());
    std::copy_n(mKerning.Data(), k, kerning.Data());
    std::copy_n(mPositions.Data(), k + 1, positions.Data());
    // The first four swaps hand the full lists to the tail and leave this object with empty ones;
    // the next four put the copied front in their place.
    tail->mGlyphIndices.Swap(mGlyphIndices);
    tail->mGlyphMetrics.Swap(mGlyphMetrics);
    tail->mKerning.Swap(mKerning);
    tail->mPositions.Swap(mPositions);
    mGlyphIndices.Swap(indices);
    mGlyphMetrics.Swap(metrics);
    mKerning.Swap(kerning);
    mPositions.Swap(positions);

    // The tail: its pens measured from its first glyph.
    std::memmove(tail->mGlyphIndices.Data(), tail->mGlyphIndices.Data() + k, size_t(m) * sizeof(uint16_t));
    std::memmove(static_cast<void*>(tail->mGlyphMetrics.Data()), tail->mGlyphMetrics.Data() + k,
                 size_t(m) * sizeof(GlyphMetrics));
    // The ranges overlap when the tail is longer than the front, which memmove allows and memcpy
    // does not.
    std::memmove(tail->mKerning.Data(), tail->mKerning.Data() + k, size_t(m) * sizeof(int32_t));
    float* p = tail->mPositions.Data();
    // Read before the loop, which may overwrite p[k]. Going upward is needed too, as each entry is
    // read before its place is reused. Positions 0, 5, 11, 18 cut at 2 leave the tail with 0 and
    // 7.
    const float origin = p[k];
    for (int i = 0; i <= m; ++i)
        p[i] = p[k + i] - origin;
    tail->mGlyphIndices.SetCount(m);
    tail->mGlyphMetrics.SetCount(m);
    tail->mKerning.SetCount(m);
    tail->mPositions.SetCount(m + 1);
    tail->mAdvance = p[m] + mSlantAdvance;
    tail->mRun = nullptr;

    // The front: the last kept glyph loses its kerning with the first
    // dropped one.
    const float end = mPositions.Data()[k] - (mTightSpacing ? 0.0f : float(mKerning.Data()[k - 1]) * mPenScale);
    mKerning.Data()[k - 1] = 0;
    mPositions.Data()[k] = end;
    mAdvance = end + mSlantAdvance;

    for (TrueTypeTextRunMetrics* part : {this, tail})
    {
        bool all = true;
        // Found anew for each part, since a glyph missing from the whole run may lie on just one
        // side of the cut.
        for (int i = 0; i < part->mGlyphIndices.Count(); ++i)
            all = all && part->mGlyphIndices.Data()[i] < 0xFFFF;
        part->SetFlags(AllGlyphsPresent, all);
        part->SetFlags(ExtentsComputed | ExtentsValid, false);
        part->mGlyphOrigins.Clear();
    }
    return tail;
}

// Gives the position just after the first charIndex characters, so 0 is the run's start and 3 is
// the end of the third. False when the metrics are not computed, belong to another rotation, or do
// not reach that character.
bool TrueTypeTextRunMetrics::GetCaretPosition(uint32_t charIndex, bool inkEnd, float& position)
{
    const TextStyle* styled = Style();
    if (!styled)
        return false;
    const TextStyle& style = *styled;
    if (!TestFlags(MetricsComputed) ||
        !(TestFlags(PositionsPresent) || TestFlags(PositionsFixed)) || mRotationStamp != CurrentStamp(style))
        return false;
    position = 0.0f;
    if (charIndex == 0)
        return true;
    uint32_t j = charIndex - 1;
    // Complex runs: the glyph the character's cluster starts at (the map
    // covers the characters after the run's tab).
    if (const ComplexScriptClusters* clusters = ComplexScript())
    {
        const uint32_t tab = mRun ? mRun->TabCount() : 0;
        if (j < tab || j - tab >= clusters->ClusterMap.size())
            return false;
        // Characters of one cluster share its first glyph and therefore get the same caret
        // position.
        j = clusters->ClusterMap[j - tab];
    }
    // An index past the run has no glyph to end at.
    if (j >= uint32_t(mGlyphMetrics.Count()) || j >= uint32_t(mPositions.Count()))
        return false;
    if (GlyphsReversed(mRun))
    {
        // Reversed positions were stored as negated pens that already include the glyph, so
        // turning the sign gives the far edge directly.
        position = -mPositions.Data()[j];
        return true;
    }
    const GlyphMetrics& g = mGlyphMetrics.Data()[j];
    const bool normal = IsNormal(style);
    const float kerning = j < uint32_t(mKerning.Count()) ? float(mKerning.Data()[j]) : 0.0f;
    // With widths A 50, B 400, C 50, no kerning, a combined scale of 0.01 and a pen at 20, the
    // full advance ends at 25. The other branch, for glyphs standing across the baseline, adds the
    // black box alone and ends at 24.
    if (normal || !inkEnd)
        position = (g.CWidth + g.BWidth + g.AWidth + kerning) * style.Width * mScale + mPositions.Data()[j];
    else
        position = g.BWidth * style.Width * mScale + mPositions.Data()[j];
    if (normal)
    {
        // mAscent is already scaled, so only the style's width is passed here, where
        // CalculateMetrics passes the raw ascent with the combined scale.
        const float t = Slant(style.ObliqueAngle, mAscent, style.Width);
        if (t > 0.0f)
            position += t;
    }
    return true;
}

// Computes each glyph's origin and the box around all the ink, spreading justification space on
// the way. Needs metrics for the current rotation.
bool TrueTypeTextRunMetrics::CalculateExtents(float justifiableSpace, float letterSpace, bool justify,
                                              bool trimTrailingSpaces)
{
    const TextStyle* styled = Style();
    if (!styled)
        return false;
    const TextStyle& style = *styled;
    if (!TestFlags(MetricsComputed) ||
        !(TestFlags(PositionsPresent) || TestFlags(PositionsFixed)) || mRotationStamp != CurrentStamp(style))
        return false;
    // The arguments play no part in this test: extents are reused for as long as their flags
    // stand.
    if (TestFlags(ExtentsComputed) && TestFlags(ExtentsValid))
        return true;
    mGlyphOrigins.Clear();
    mExtentBox.Clear();
    SetFlags(ExtentsComputed, false);
    const int count = mGlyphMetrics.Count();
    if (count == 0)
    {
        // An empty run still has the height of its font, with no width, so it can hold a line
        // open.
        mExtentBox = Objects::_Box2(0.0f, std::fmin(mDescent, mAscent), 0.0f, std::fmax(mDescent, mAscent));
    }
    else
    {
        const wchar* text = mRun ? mRun->TextStringStart() : nullptr;
        // Trailing spaces get no justification: for two letters followed by two spaces, only the
        // first two glyphs gain space.
        int justified = count;
        if (justify && trimTrailingSpaces && text)
            while (justified > 0 && text[justified - 1] == u' ')
                --justified;
        const bool reversedLine = GlyphsReversed(mRun) && mRun->BaselineDirection() == 1;
        const double angle = ((mRun ? mRun->LineEscapement() : 0.0f) + style.Escapement) * kPi / 180.0;
        const float s = float(std::sin(angle)), c = float(std::cos(angle));
        float extra = 0.0f;
        Objects::_Box2 box;
        const bool offsets = mGlyphOffsets.Count() == count;
        if (mGlyphOrigins.Capacity() < count && !mGlyphOrigins.SetCapacity(count))
            return false;
        for (int i = 0; i < count; ++i)
        {
            const GlyphMetrics& g = mGlyphMetrics.Data()[reversedLine ? count - 1 - i : i];
            const float p = extra + (i < mPositions.Count() ? mPositions.Data()[i] : 0.0f);
            // The pen, and the shaper's offset of the glyph from it, turned
            // with the baseline.
            const vec2<float> d = offsets ? mGlyphOffsets.Data()[i] : vec2<float>{0.0f, 0.0f};
            // A turn by the baseline angle: at 90 degrees, a pen at 10 without offset lands at (0,
            // 10).
            const vec2<float> origin{(p + d.x) * c - d.y * s, (p + d.x) * s + d.y * c};
            mGlyphOrigins.Add(origin);
            const float x0 = g.GlyphOriginX * mScale * style.Width + origin.x;
            const float y0 = (g.GlyphOriginY - g.BlackBoxY) * mScale + origin.y;
            const float x1 = x0 + g.BlackBoxX * mScale * style.Width, y1 = y0 + g.BlackBoxY * mScale;
            // Plain comparisons: the library calls of fmin and fmax cost
            // more than the rest of the loop.
            box.mMin.x = std::min({box.mMin.x, x0, x1});
            box.mMin.y = std::min({box.mMin.y, y0, y1});
            box.mMax.x = std::max({box.mMax.x, x0, x1});
            box.mMax.y = std::max({box.mMax.y, y0, y1});
            // This comes after the glyph is placed, so a glyph's own share moves the glyphs behind
            // it and not itself. Fixed positions are taken as they are.
            if (!TestFlags(PositionsFixed) && justify && i < justified)
            {
                extra += letterSpace;
                // Spaces and ideographs take the justification space.
                if (text && Justifiable(text[i]))
                    extra += justifiableSpace;
            }
        }
        mExtentBox = box;
        if (IsNormal(style))
        {
            // The slant widens the box on the side to which the glyphs lean: left when negative,
            // right when positive.
            const float t = Slant(style.ObliqueAngle, mAscent, style.Width);
            if (t < 0.0f)
                mExtentBox.mMin.x += t;
            else
                mExtentBox.mMax.x += t;
        }
    }
    SetFlags(ExtentsComputed | ExtentsValid, true);
    return true;
}

// Appends the outlines of the run's glyphs to out, scaled and moved into place. Since mScale comes
// from CalculateMetrics, unitScale must be the value given there. Outlines added before a failure
// stay in out.
bool TrueTypeTextRunMetrics::GenerateOutlines(bool unitScale, bool noOriginShift, Objects::ListOfCurves<float>& out)
{
    FontEngine* engine = Engine();
    const int count = mGlyphIndices.Count();
    const TextStyle* styled = Style();
    // Outlines are placed at the glyph origins the extents computed.
    if (!engine || !styled || mGlyphOrigins.Count() < count)
        return false;
    const TextStyle& style = *styled;
    const uint32_t metricKey = MetricStyleKey(*engine, style, unitScale);
    if (metricKey == kInvalidStyleKey)
        return false;
    const bool reversed = GlyphsReversed(mRun);
    Objects::_ArrayList<uint16_t> indices;
    if (!Resize<uint16_t>(indices, count, 0))
        return false;
    for (int i = 0; i < count; ++i)
        indices.Data()[i] = mGlyphIndices.Data()[reversed ? count - 1 - i : i];
    GlyphMetricsList metrics;
    TTGlyphOutlineList<float> outlines;
    if (engine->Acquire(metricKey, indices, metrics, outlines) != 1)
        return false;
    FontMetrics font;
    // Repeats the turn made in CalculateMetrics, because the engine has just delivered fresh
    // metrics for these glyphs.
    if (GlyphDirection(style) == 2 &&
        (engine->Acquire(metricKey, font) != 1 || !RotateForVertical(*engine, metricKey, indices, font, metrics)))
        return false;
    const float t = std::fabs(style.ObliqueAngle) <= 1e-6f ? 0.0f : float(std::tan(style.ObliqueAngle * kPi / 180.0));
    const int tab = PlainTabGlyphs();
    for (int i = 0; i < count && i < outlines.Count(); ++i)
    {
        // A tab has no outline.
        if (reversed ? i >= count - tab : i < tab)
            continue;
        TTGlyphOutline<float>* outline = outlines.Data()[i];
        const GlyphMetrics& g = metrics.Data()[i];
        const Objects::_Box2& box = outline->Box();
        const float width = box.mMax.x - box.mMin.x, height = box.mMax.y - box.mMin.y;
        // The glyph's left bearing is added to its origin unless the caller asks for outlines
        // without that shift.
        const float x0 = mGlyphOrigins.Data()[i].x + (noOriginShift ? 0.0f : g.GlyphOriginX * mScale * style.Width);
        const float y0 = (g.GlyphOriginY - g.BlackBoxY) * mScale + mGlyphOrigins.Data()[i].y;
        // A glyph without extent (a space) is placed unscaled.
        const float sx = width > 0.0f ? mScale * g.BlackBoxX * style.Width / width : 0.0f;
        // Fits the outline's own box to the glyph's black box: an outline 700 high with BlackBoxY
        // 1400 and a scale of 0.01 gets 14 / 700 = 0.02.
        const float sy = height > 0.0f ? g.BlackBoxY * mScale / height : 0.0f;
        auto place = [&](vec3<float> p) {
            // The slant uses y before the outline offset is added, so moving the text does not
            // change how far it leans.
            const float y = (p.y - box.mMin.y) * sy + y0;
            const float x = (p.x - box.mMin.x) * sx + x0 + y * t + mOutlineOffset.x;
            return vec3<float>{x, y + mOutlineOffset.y, 0.0f};
        };
        for (int ci = 0; ci < outline->Count(); ++ci)
        {
            auto* component = static_cast<Objects::ListOfCurves<float>*>((*outline)[ci]);
            for (int k = 0; k < component->Count(); ++k)
            {
                auto* contour = static_cast<Objects::ListOfCurves<float>*>((*component)[k]);
                for (int m = 0; m < contour->Count(); ++m)
                {
                    Objects::Curve<float>* curve = (*contour)[m];
                    if (auto* segment = dynamic_cast<Objects::LineSegment<float>*>(curve))
                    {
                        const vec3<float> a = place(segment->Start()), b = place(segment->End());
                        segment->Start(a);
                        segment->End(b);
                    }
                    else if (auto* bezier = dynamic_cast<Objects::BezierCurve<float>*>(curve))
                    {
                        // Moving the control points is enough, because a Bezier curve follows any
                        // scaling, shear and shift of its points. Curves that are neither segments
                        // nor Beziers pass through unchanged.
                        Objects::ListOfPoints3D<float> points;
                        for (const vec3<float>& p : bezier->ControlPoints())
                            points.Add(place(p));
                        bezier->Set(points);
                    }
                }
            }
        }
        // The extra reference keeps the outline alive during Add, whatever its result, and is
        // given back straight after.
        outline->AddRef();
        const bool added = out.Add(outline);
        outline->ReleaseRef();
        if (!added)
            return false;
    }
    return true;
}

} // namespace Vyx::Text
