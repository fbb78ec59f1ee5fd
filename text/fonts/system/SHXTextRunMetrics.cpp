/*
 * Measures and draws a text run whose characters are made of strokes, in stages that must run in
 * order: indices, metrics, extents, outlines. The font engine supplies the character indices;
 * metrics turn them into scaled advances and running positions; extents turn the positions into
 * glyph origins and an ink box, adding justification space; outlines place each character's
 * strokes at those origins. Flags let the first three stages reuse an earlier result. On a
 * vertical baseline the advance is the negated end position.
 */
#include "text/fonts/system/SHXTextRunMetrics.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/objects/geometry/curves/Circle.h"
#include "platform/objects/geometry/curves/CircleArc.h"
#include "platform/objects/geometry/curves/LineSegment.h"
#include "platform/objects/geometry/curves/ListOfCurves.h"
#include "platform/objects/model/ObjModel.h"
#include "text/fonts/devices/IFontDevice.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/engine/FontEngine.h"
#include "text/fonts/outlines/VyxSHDraw.h"
#include "text/fonts/system/TextSystem.h"
#include "text/language/MultiLanguageHandler.h"
#include "text/model/ATextRun.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextStatus.h"
#include "text/styles/TextStyleCache.h"

namespace Vyx::Text
{
namespace
{
// The state once positions have been derived from metrics; a run with fixed positions gets only
// the first two bits.
constexpr uint32_t kComputedBits = ATextRunMetrics::MetricsComputed | ATextRunMetrics::MetricsValid |
                                   ATextRunMetrics::PositionsPresent | ATextRunMetrics::PositionsFromMetrics;

FontEngine* Engine()
{
    TextSystem* system = TextSystem::Instance();
    return system ? system->GetFontEngine() : nullptr;
}

bool StyleOf(uint32_t key, TextStyle& out)
{
    TextStyleCache* styles = TextStyleCache::Instance();
    return styles && styles->Find(key, out);
}

// Without a language handler only the plain space is justifiable.
bool Justifiable(wchar ch)
{
    TextSystem* system = TextSystem::Instance();
    MultiLanguageHandler* handler = system ? system->GetMultiLanguageHandler() : nullptr;
    return handler ? handler->IsJustifiableChar(ch) : ch == u' ';
}

bool ZeroMetrics(GlyphMetricsList& list, int n)
{
    // Capacity is secured before SetCount, so the loop writes within the storage.
    if (list.Capacity() < n && !list.SetCapacity(n))
        return false;
    list.SetCount(n);
    for (int i = 0; i < n; ++i)
        list.Data()[i] = GlyphMetrics();
    return true;
}
} // namespace

ATextRunMetrics* SHXTextRunMetrics::Clone() const { return new (std::nothrow) SHXTextRunMetrics(*this); }

bool SHXTextRunMetrics::HasGlyph(int index)
{
    return index >= 0 && index < mCharacters.Count() && mCharacters.Data()[index] != 0;
}

bool SHXTextRunMetrics::Horizontal() const { return mRun ? mRun->IsHorizontalBaseline() : true; }

uint32_t SHXTextRunMetrics::AcquireIndices()
{
    // Only a run with every glyph present is reused; one with gaps is looked up again on each
    // call.
    if (TestFlags(IndicesAcquired) && TestFlags(AllGlyphsPresent))
        return kTextSuccess;
    SetFlags(IndicesAcquired, false);
    const int count = mRun ? int(mRun->StringLength()) : 0;
    if (count == 0)
    {
        mCharacters.Clear();
        mCharacterValid.clear();
        SetFlags(IndicesAcquired | AllGlyphsPresent, true);
        return kTextSuccess;
    }
    FontEngine* engine = Engine();
    bool all = false;
    // Both lists must come back with one entry per character, because the later stages index them
    // by character.
    if (!engine || engine->SHXCharacterValidation(mStyleKey, TextString(mRun->TextStringStart(), count), mCharacters,
                                                  mCharacterValid, all) != 1 ||
        mCharacters.Count() != count || int(mCharacterValid.size()) != count)
    {
        Objects::ObjModel::Error("Error in SHTextRun::AcquireIndices: acquire indices failure.");
        return kTextFailure;
    }
    SetFlags(IndicesAcquired, true);
    SetFlags(AllGlyphsPresent, all);
    // IndicesAcquired is already set, so metrics can still be calculated after this result.
    if (!all && TextGlobalSetting::GetFontSubstitutionSetting().TestSetting(1))
        return kTextGlyphsMissing;
    return kTextSuccess;
}

// Replaces old numbers with a zero-width state: three characters get three zeroed metrics and,
// unless positions are fixed, four zero positions. MetricsComputed without MetricsValid lets
// extents still be calculated, while the next CalculateMetrics tries again.
uint32_t SHXTextRunMetrics::Fail()
{
    const int count = mCharacters.Count();
    ZeroMetrics(mGlyphMetrics, count);
    SetFlags(MetricsValid, false);
    SetFlags(MetricsComputed, true);
    if (!TestFlags(PositionsFixed))
    {
        if (mPositions.Capacity() >= count + 1 || mPositions.SetCapacity(count + 1))
        {
            mPositions.SetCount(count + 1);
            for (int i = 0; i <= count; ++i)
                mPositions.Data()[i] = 0.0f;
        }
        SetFlags(PositionsPresent, true);
        SetFlags(PositionsFromMetrics, false);
    }
    return kTextNoMetrics;
}

uint32_t SHXTextRunMetrics::CalculateMetrics(bool, bool, bool)
{
    const bool horizontal = Horizontal();
    // Orientation is part of the result: a run turned from horizontal to vertical is measured
    // again.
    if (TestFlags(MetricsComputed) && TestFlags(MetricsValid) && mHorizontalStamp == horizontal)
        return kTextSuccess;
    if (!TestFlags(IndicesAcquired))
        return kTextFailure;
    mHorizontalStamp = horizontal;
    mAscent = mDescent = mAdvance = 0.0f;
    mGlyphMetrics.Clear();
    SetFlags(MetricsComputed, false);
    // Fixed positions are input to the calculation and are kept; others are rebuilt from zero.
    if (!TestFlags(PositionsFixed))
    {
        mPositions.Clear();
        SetFlags(PositionsPresent, false);
    }
    FontEngine* engine = Engine();
    TextStyle style;
    FontMetrics font;
    if (!engine || !StyleOf(mStyleKey, style) || engine->Acquire(mStyleKey, font) != 1)
        return Fail();
    const float u = float(font.Ascent - font.Descent);
    // The span is the divisor below, so a zero or negative one must not get through.
    if (u < 1.0f)
        return Fail();
    // Height 10, Width 0.5, Ascent 8 and Descent -2 give u = 10, mScale = 1, mHeightScale = 7.5
    // and mAdvanceScale = 3.75. The font's ascent and descent use mScale, glyph metrics the other
    // two.
    mScale = style.Height / u;
    mHeightScale = style.Height * 3.0f * 0.25f;
    mAdvanceScale = mHeightScale * style.Width;
    const int count = mCharacters.Count();
    if (count == 0)
    {
        mPositions.Add(0.0f);
        SetFlags(kComputedBits, true);
        mAscent = float(font.Ascent) * mScale;
        mDescent = float(font.Descent) * mScale;
        return kTextSuccess;
    }
    if (engine->Acquire(mStyleKey, mCharacters, mCharacterValid, count, mGlyphMetrics, !horizontal) != 1 ||
        mGlyphMetrics.Count() != count)
        return Fail();

    // The widest black box sets the size across a vertical baseline, half to each side.
    float widest = 0.0f;
    for (int i = 0; i < count; ++i)
        widest = std::max(widest, mGlyphMetrics.Data()[i].BlackBoxX);
    const GlyphMetrics& last = mGlyphMetrics.Data()[count - 1];
    if (TestFlags(PositionsFixed))
    {
        // Only the end of the run is missing here. For a vertical run with last position -20,
        // widths summing to 4 and mAdvanceScale 2, the end is -28 and the advance 28.
        const float lastPosition = mPositions.Count() > 0 ? mPositions.Data()[mPositions.Count() - 1] : 0.0f;
        if (horizontal)
        {
            mAdvance = (last.BWidth + last.AWidth) * mAdvanceScale + lastPosition;
            mPositions.Add(mAdvance);
            mAscent = float(font.Ascent) * mScale;
            mDescent = float(font.Descent) * mScale;
        }
        else
        {
            mAdvance = lastPosition - (last.BWidth + last.AWidth) * mAdvanceScale;
            mPositions.Add(mAdvance);
            mAdvance = -mAdvance;
            mAscent = widest * 0.5f * mAdvanceScale;
            mDescent = -widest * 0.5f * mAdvanceScale;
        }
        SetFlags(MetricsComputed | MetricsValid, true);
        return kTextSuccess;
    }
    // Room for all count + 1 entries is secured first, so a shortage ends in Fail and not in a
    // partly filled list.
    if (mPositions.Capacity() < count + 1 && !mPositions.SetCapacity(count + 1))
        return Fail();
    mPositions.Add(0.0f);
    for (int i = 0; i < count; ++i)
    {
        const GlyphMetrics& g = mGlyphMetrics.Data()[i];
        // A running total: CellIncX 2 and 3 with CharacterSpace 1 and mAdvanceScale 10 give
        // positions 0, 20 and 50. Entry i is where character i starts, and the last entry is the
        // end of the run.
        mAdvance += (horizontal ? g.CellIncX : g.CellIncY) * style.CharacterSpace * mAdvanceScale;
        mPositions.Add(mAdvance);
    }
    if (horizontal)
    {
        mAscent = float(font.Ascent) * mScale;
        mDescent = float(font.Descent) * mScale;
    }
    else
    {
        // The stored positions keep their sign; only the advance is negated.
        mAdvance = -mAdvance;
        mAscent = widest * 0.5f * mAdvanceScale;
        mDescent = -widest * 0.5f * mAdvanceScale;
    }
    SetFlags(kComputedBits, true);
    return kTextSuccess;
}

// Puts the caret at the end of character charIndex - 1, from that glyph's own widths and not from
// the next position, so CharacterSpace has no part in it.
bool SHXTextRunMetrics::GetCaretPosition(uint32_t charIndex, bool, float& position)
{
    if (!TestFlags(MetricsComputed) || !(TestFlags(PositionsPresent) || TestFlags(PositionsFixed)) ||
        mHorizontalStamp != Horizontal())
        return false;
    position = 0.0f;
    if (charIndex == 0)
        return true;
    const uint32_t j = charIndex - 1;
    // An index past the run has no character to end at.
    if (j >= uint32_t(mGlyphMetrics.Count()) || j >= uint32_t(mPositions.Count()))
        return false;
    const GlyphMetrics& g = mGlyphMetrics.Data()[j];
    const float d = (g.BWidth + g.AWidth) * mAdvanceScale;
    // Vertical positions are negated so that the result grows along the run: position -20 and d =
    // 8 give 28.
    position = mHorizontalStamp ? d + mPositions.Data()[j] : d - mPositions.Data()[j];
    return true;
}

bool SHXTextRunMetrics::CalculateExtents(float justifiableSpace, float letterSpace, bool justify,
                                         bool trimTrailingSpaces)
{
    if (!TestFlags(MetricsComputed) || !(TestFlags(PositionsPresent) || TestFlags(PositionsFixed)))
        return false;
    // The arguments play no part in this test, so new spacing takes effect only after one of these
    // flags is cleared.
    if (TestFlags(ExtentsComputed) && TestFlags(ExtentsValid))
        return true;
    mGlyphOrigins.Clear();
    mExtentBox.Clear();
    SetFlags(ExtentsComputed, false);
    const int count = mGlyphMetrics.Count();
    if (count == 0)
        mExtentBox = Objects::_Box2(0.0f, std::fmin(mDescent, mAscent), 0.0f, std::fmax(mDescent, mAscent));
    else
    {
        const wchar* text = mRun ? mRun->TextStringStart() : nullptr;
        // Trailing spaces keep their origins but add no justification space: "ab" followed by two
        // spaces gives 2.
        int justified = count;
        if (justify && trimTrailingSpaces && text)
            while (justified > 0 && text[justified - 1] == u' ')
                --justified;
        float extra = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            const GlyphMetrics& g = mGlyphMetrics.Data()[i];
            // The justification shift is applied to the origin only; mPositions stays as it was.
            const float p = extra + (i < mPositions.Count() ? mPositions.Data()[i] : 0.0f);
            float x0 = g.GlyphOriginX * mAdvanceScale;
            // GlyphOriginY is the top of the black box: 7 with a BlackBoxY of 9 puts the lower
            // edge at -2, before scaling.
            float y0 = (g.GlyphOriginY - g.BlackBoxY) * mHeightScale;
            if (mHorizontalStamp)
            {
                mGlyphOrigins.Add(vec2<float>{p, 0.0f});
                x0 += p;
            }
            else
            {
                mGlyphOrigins.Add(vec2<float>{0.0f, p});
                y0 += p;
            }
            // A glyph with an empty black box gets an origin but does not widen the ink box.
            if (g.BlackBoxX > 0.0f || g.BlackBoxY > 0.0f)
            {
                mExtentBox.Include(vec2<float>{x0, y0});
                mExtentBox.Include(vec2<float>{x0 + g.BlackBoxX * mAdvanceScale, y0 + g.BlackBoxY * mHeightScale});
            }
            // Added after the glyph is placed, so the space falls behind it: letterSpace 1 and
            // justifiableSpace 5 shift the characters of "a b" by 0, 1 and 7.
            if (!TestFlags(PositionsFixed) && justify && i < justified)
            {
                extra += letterSpace;
                if (text && Justifiable(text[i]))
                    extra += justifiableSpace;
            }
        }
    }
    SetFlags(ExtentsComputed | ExtentsValid, true);
    return true;
}

bool SHXTextRunMetrics::GenerateOutlines(bool, bool, Objects::ListOfCurves<float>& out)
{
    FontDeviceCache* cache = FontDeviceCache::Instance();
    IFontDevice* device = cache ? cache->Acquire(mStyleKey) : nullptr;
    const int count = mCharacters.Count();
    // The origins come from CalculateExtents, which therefore has to run first.
    if (!device || mGlyphOrigins.Count() < count)
        return false;
    const bool vertical = !mHorizontalStamp;
    const float k = mHeightScale;
    VyxSHDraw draw;
    for (int i = 0; i < count; ++i)
    {
        draw.Reset();
        const bool valid = size_t(i) < mCharacterValid.size() && mCharacterValid[size_t(i)];
        device->DrawCharacter(mCharacters.Data()[i], valid, vertical, &draw);
        const vec2<float> origin = mGlyphOrigins.Data()[i];
        const float ox = origin.x + mOutlineOffset.x, oy = origin.y + mOutlineOffset.y;
        // Scales both axes alike and flattens z: k = 7.5, p = (2, 4), origin (10, 0) and no offset
        // give (25, 30).
        auto place = [&](const vec3<float>& p) { return vec3<float>{k * p.x + ox, k * p.y + oy, 0.0f}; };
        auto* strokes = new (std::nothrow) Objects::ListOfCurves<float>();
        if (!strokes)
            return false;
        // Held while the list is filled; the release below leaves it to out, or frees it when out
        // did not take it.
        strokes->AddRef();
        bool ok = true;
        auto add = [&](Objects::Curve<float>* curve) {
            if (curve && strokes->Add(curve))
                return;
            ok = false;
            if (curve)
            {
                curve->AddRef(); // frees the curve the list did not take
                curve->ReleaseRef();
            }
        };
        for (int j = 0; j < draw.Lines().Count() && ok; ++j)
        {
            const Objects::LineSegment<float>& line = draw.Lines()[j];
            add(new (std::nothrow) Objects::LineSegment<float>(place(line.Start()), place(line.End())));
        }
        for (int j = 0; j < draw.Circles().Count() && ok; ++j)
        {
            const Objects::Circle<float>& circle = draw.Circles()[j];
            // Even scaling leaves normals and arc angles unchanged, so only points and the radius
            // are converted.
            add(new (std::nothrow) Objects::Circle<float>(place(circle.Center()), circle.Radius() * k, circle.Norm()));
        }
        for (int j = 0; j < draw.Arcs().Count() && ok; ++j)
        {
            const Objects::CircleArc<float>& arc = draw.Arcs()[j];
            add(new (std::nothrow) Objects::CircleArc<float>(place(arc.Center()), place(arc.StartPoint()), arc.Norm(),
                                                             arc.Angle()));
        }
        // A character without strokes still adds an empty list. After a failure, the lists of
        // earlier characters remain in out.
        ok = ok && out.Add(strokes);
        strokes->ReleaseRef();
        if (!ok)
            return false;
    }
    return true;
}

} // namespace Vyx::Text
