/*
 * Turns a stream of rich-text runs back into multi-line-text markup. BeginDocument opens a
 * document, Receive writes one run per call and EndDocument flushes the output. mState enforces
 * that order: 0 is closed, 1 is open and 2 is abandoned. Receive writes the codes for what the run
 * changed before its text, and mLastColor carries the last colour written from one run to the
 * next.
 */
#include "text/mtext/MTextSink.h"

#include "text/mtext/MTextPalette.h"
#include "text/richtext/Particles.h"

namespace Vyx::Text
{
using namespace RichText::Plexa;

namespace
{
template <class P> const P* FindIn(IStyleDescription& style, uint32_t kind)
{
    return static_cast<const P*>(style.Find(kind));
}
} // namespace

Status MTextSink::BeginDocument()
{
    if (mState != 0)
        return kWrongState;
    // No 24-bit colour equals this value, so the first fill colour of a document is written
    // whatever it is.
    mLastColor = 0xFFFFFFFFu;
    mState = 1;
    return kOk;
}

Status MTextSink::Abandon(const IAbandonment&)
{
    if (mState != 1)
        return kWrongState;
    // From here further runs are refused, and EndDocument is what brings the sink back to 0.
    mState = 2;
    return kOk;
}

Status MTextSink::EndDocument()
{
    if (mState != 1 && mState != 2)
        return kWrongState;
    std::fflush(Out());
    mState = 0;
    return kOk;
}

void MTextSink::Write(const char* text) const
{
    std::fputs(text, Out());
}

void MTextSink::WriteWide(const wchar* text, int32_t length) const
{
    // In pieces through a terminated buffer, never splitting a surrogate pair.
    wchar piece[257];
    // Three bytes per UTF-16 unit are enough for UTF-8, since a surrogate pair takes four bytes
    // for its two units.
    char bytes[257 * 3 + 1];
    int32_t i = 0;
    while (i < length)
    {
        int32_t count = length - i < 256 ? length - i : 256;
        if (count == 256 && text[i + count - 1] >= 0xD800 && text[i + count - 1] < 0xDC00)
            --count;
        for (int32_t k = 0; k < count; ++k)
            piece[k] = text[i + k];
        piece[count] = 0;
        OS::wcstombs(bytes, piece, sizeof(bytes));
        Write(bytes);
        i += count;
    }
}

Status MTextSink::Receive(ITextRun& run)
{
    if (mState != 1)
        return kWrongState;
    IStyleChange* change = run.StyleChange();
    if (!change)
        return kInvalidArgument;
    IStyleDescription& style = change->Description();
    char buffer[160];
    bool fontWritten = false;
    for (Particle* p = change->FirstChange(); p; p = p->Next())
    {
        switch (p->Kind())
        {
        case kTypeface:
        case kPitchFamily:
        case kCharacterSet:
        case kFontWeight:
        {
            // One group states the whole font, so a run that changes both typeface and weight must
            // not write it twice.
            if (fontWritten)
                break;
            fontWritten = true;
            Write("\\f");
            if (const auto* face = FindIn<TypefaceStyleParticle>(style, kTypeface))
                WriteWide(face->Value().TextData(), face->Value().Length());
            const auto* weight = FindIn<FontWeightStyleParticle>(style, kFontWeight);
            const auto* italic = FindIn<ItalicStyleParticle>(style, kItalic);
            const auto* pitch = FindIn<PitchFamilyStyleParticle>(style, kPitchFamily);
            const auto* charset = FindIn<CharacterSetStyleParticle>(style, kCharacterSet);
            // Values come from the full description, with defaults for what it lacks: weight 700
            // and nothing else gives "|b1|i0|p18|c0;".
            OS::sprintf_s(buffer, "|b%d|i%d|p%ld|c%ld;", weight && weight->Value() > 699 ? 1 : 0,
                          italic && italic->Value() ? 1 : 0, long(pitch ? pitch->Value() : 18),
                          long(charset ? charset->Value() : 0));
            Write(buffer);
            break;
        }
        case kCapSize:
        {
            const MeasuredValue v = static_cast<const CapSizeStyleParticle*>(p)->Value();
            Write("\\H");
            // Points are divided by 72, so 36 points give 0.500000; a fraction of 2 gives
            // 2.000000x, where the x marks it as relative.
            if (v.Unit == kUnitAbsolute)
                OS::sprintf_s(buffer, "%f", double(v.Value));
            else if (v.Unit == kUnitPoints)
                OS::sprintf_s(buffer, "%f", double(v.Value) / 72.0);
            else if (v.Unit == kUnitLineFraction || v.Unit == kUnitRelative)
                OS::sprintf_s(buffer, "%fx", double(v.Value));
            else
                buffer[0] = 0;
            Write(buffer);
            Write(";");
            break;
        }
        case kFillColor:
        {
            const Color c = static_cast<const FillColorStyleParticle*>(p)->Value();
            const uint32_t rgb = c & 0xFFFFFF;
            if (rgb == mLastColor)
                break;
            // The lookup gets an opaque colour, and the comparison above ignores alpha too, so
            // alpha alone does not cause a new code.
            const int index = MTextPaletteIndex(c | 0xFF000000u);
            if (index >= 0)
                OS::sprintf_s(buffer, "\\C%ld;", long(index));
            else
            {
                // Red and blue trade places for the direct colour code: 0x112233 becomes 0x332211
                // and is written as 3351057.
                const uint32_t swapped = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
                OS::sprintf_s(buffer, "\\c%ld;", long(swapped));
            }
            Write(buffer);
            mLastColor = rgb;
            break;
        }
        default: break;
        }
    }
    const auto* field = FindIn<ReferenceExpansionStyleParticle>(style, kReferenceExpansion);
    const bool unresolved = field && field->Value() == 1;
    if (unresolved)
        Write("%<");
    WriteWide(run.Text(), run.TextLength());
    if (unresolved)
        Write(">%");
    return kOk;
}

} // namespace Vyx::Text
