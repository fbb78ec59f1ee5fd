/*
 * Turns multi-line-text markup into a stream of text runs sent to the environment's sink. Parse
 * brackets the work with BeginDocument and EndDocument, and ParseContext reads the markup once
 * from left to right. Plain characters gather in the current run; codes, breaks and braces send
 * what is pending and then change the run's style, location or transform for what follows. Each
 * brace group recurses with a child run of its own. The first failure is reported to the sink
 * once, and nothing more is sent after it.
 */
#include "text/mtext/MTextParser.h"

#include <cstdlib>
#include <cstdint>

#include "text/mtext/MTextPalette.h"
#include "text/richtext/Elements.h"

namespace Vyx::Text
{
namespace
{
using namespace RichText::Plexa;

constexpr float kPi = 3.1415927f;
// Mandatory breaks besides LF: CR alone or before LF ends a line, U+2028 is
// a line break and U+2029 a paragraph break; none of them is text.
constexpr wchar kCarriageReturn = 0x000D;
constexpr wchar kLineSeparator = 0x2028;
constexpr wchar kParagraphSeparator = 0x2029;
constexpr wchar kFormatName[] = u"TEXT_MTEXT";

bool IsBlank(wchar c)
{
    return c == u' ' || c == u'\t';
}

// A number over [s, e): optional sign, digits, a point and digits; the whole
// span must be read.
bool ParseNumber(const wchar* s, const wchar* e, double& value)
{
    char buffer[64];
    const ptrdiff_t n = e - s;
    // The buffer needs room for the terminator, so a span of 64 characters or more is refused, as
    // is an empty one.
    if (n <= 0 || n >= ptrdiff_t(sizeof(buffer)))
        return false;
    for (ptrdiff_t i = 0; i < n; ++i)
    {
        const wchar c = s[i];
        // This filter also keeps out forms that strtod would take, such as exponents, hexadecimal,
        // "inf" and leading blanks: "1e5" is no number here.
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+'))
            return false;
        buffer[i] = char(c);
    }
    buffer[n] = 0;
    char* end = nullptr;
    value = std::strtod(buffer, &end);
    // strtod stops at the first character that does not fit, so "1.2.3" and a lone "-" end early
    // and are refused.
    return end == buffer + n;
}

// Reads through a double, which holds every 32-bit integer exactly. A point is refused wherever it
// stands, so "7." fails while "-3" passes.
bool ParseInteger(const wchar* s, const wchar* e, long& value)
{
    double d = 0;
    if (!ParseNumber(s, e, d))
        return false;
    for (const wchar* p = s; p < e; ++p)
        if (*p == u'.')
            return false;
    // Beyond what any code's integer holds (a colour reaches 32 bits): not a
    // number, rather than a conversion out of range.
    if (!(d >= double(INT32_MIN) && d <= double(UINT32_MAX)))
        return false;
    value = long(d);
    return true;
}

int HexDigit(wchar c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The state of one parse: `pos` is the next unread character and mFailed, once set, stops the
// loops and the sending. It is made for one Run.
class ParseContext
{
public:
    // Nothing passed in is owned, and `env` must not be null, since its sink is fetched here.
    ParseContext(const IParser* parser, const wchar* markup, int32_t length, IEnvironment* env)
        : mParser(parser), m(markup), n(length), mEnv(env), mSink(env->Sink())
    {
    }

    bool Run()
    {
        // The outermost run starts from the environment's ambient style, if there is one, with its
        // height entry taken out.
        TextRunElement top;
        if (IStyleDescription* ambient = mEnv->AmbientStyle())
            top.Style().Description().MergeAll(*ambient);
        top.Style().Description().Remove(kHeight);
        Sequence(top, 0);
        if (!mFailed)
            Send(top); // the end sends the last run, empty or not
        return !mFailed;
    }

private:
    // A null character ends the markup even before the given length. The length is tested first,
    // so m[n] is not read.
    bool AtEnd(int32_t i) const { return i >= n || m[i] == 0; }

    // Parses until the end or the closing brace of this group; true when the
    // group was closed by its brace.
    bool Sequence(TextRunElement& run, int depth)
    {
        while (!mFailed && !AtEnd(pos))
        {
            const wchar c = m[pos];
            if (c == u'{')
            {
                // The parent's pending text must reach the sink before anything the group sends,
                // or the order of the text would change.
                Flush(run);
                if (mFailed)
                    return false;
                // Each group is one more level of recursion, so this limit bounds the stack that
                // nested braces can use.
                if (depth + 1 > MTextParser::kMaxGroupDepth)
                {
                    Fail(kUnbalancedMarkup, pos, 1);
                    return false;
                }
                // The brace's position is kept so that an unclosed group can be reported from its
                // opening to the end of the markup.
                const int32_t open = pos++;
                TextRunElement child(&run);
                const bool closed = Sequence(child, depth + 1);
                if (mFailed)
                    return false;
                if (!closed)
                {
                    Fail(kUnbalancedMarkup, open, n - open);
                    return false;
                }
                CloseGroup(child, run);
            }
            else if (c == u'}')
            {
                Flush(run);
                if (mFailed)
                    return false;
                // At depth 0 there is no group to close, so a stray brace abandons the parse.
                if (depth == 0)
                {
                    Fail(kMissingTerminator, pos, 1);
                    return false;
                }
                ++pos;
                return true;
            }
            else if (c == kCarriageReturn && !AtEnd(pos + 1) && m[pos + 1] == u'\n')
                ++pos; // CR LF is one break, at its LF; the CR is no text
            else if (c == u'\n' || c == kCarriageReturn || c == kLineSeparator)
            {
                // There is no flush here: pending text goes out in the same run as the break. In
                // "ab", CR, LF, "cd" the CR is skipped, "ab" is sent with the line break, and "cd"
                // follows.
                run.LocationOf().Kind(kLineBreak);
                run.LocationOf().Add(LineBreakLocationParticle());
                Send(run);
                ++pos;
            }
            else if (c == kParagraphSeparator)
            {
                // As \P: the text before it, then the paragraph's end.
                Flush(run);
                if (mFailed)
                    return false;
                run.LocationOf().Kind(kParagraph);
                run.LocationOf().Add(LineBreakLocationParticle());
                Send(run);
                ++pos;
            }
            else if (c == u'%' && !AtEnd(pos + 1) && m[pos + 1] == u'%' && !AtEnd(pos + 2) && Special(m[pos + 2]))
            {
                // Only three characters that Special knows get here; in "%%%c" the first percent
                // sign stays text and the remaining "%%c" becomes one character.
                Flush(run);
                run.SetCharacter(Special(m[pos + 2]));
                Send(run);
                pos += 3;
            }
            else if (c == u'%' && !AtEnd(pos + 1) && m[pos + 1] == u'<')
                Field(run);
            else if (c == u'\\')
            {
                Flush(run);
                if (!mFailed)
                    Code(run);
            }
            else
            {
                // Text gathers one character at a time and is sent by the next code, break or
                // brace, or at the end by Run.
                run.ExtendText(m + pos);
                ++pos;
            }
        }
        // At the end the caller sends the top run, pending text or not; an
        // open group fails there.
        return false;
    }

    // The character that a letter after "%%" stands for, in either case. Zero means no such code,
    // and the caller then treats the percent sign as text.
    static wchar Special(wchar c)
    {
        switch (c)
        {
        case u'c':
        case u'C': return 0x00D8;
        case u'd':
        case u'D': return 0x00B0;
        case u'p':
        case u'P': return 0x00B1;
        default: return 0;
        }
    }

    // A closing group hands back to its parent the values it changed.
    void CloseGroup(TextRunElement& child, TextRunElement& parent)
    {
        // Compares the kinds that both runs hold. Where the values differ, the parent's own
        // particle is added to the parent as a change: if the group set an underline that the
        // parent has off, the parent announces "off" again.
        IStyleDescription& outer = parent.Style().Description();
        for (Particle* p = child.Style().Description().First(); p; p = p->Next())
            if (Particle* q = outer.Find(p->Kind()); q && !q->Equals(*p))
                parent.Style().AddChangeOnly(*q);
    }

    // Sends only when there is text, so style changes alone wait in the run and go out with
    // whatever is sent next.
    void Flush(TextRunElement& run)
    {
        if (run.HasText())
            Send(run);
    }

    void Send(TextRunElement& run)
    {
        if (mFailed)
            return;
        const Status s = mSink->Receive(run);
        if (Failed(s))
        {
            // Text that points into the markup gives the exact place of the failure; text from
            // elsewhere, such as a resolved reference, falls back to the read position.
            const int32_t at = run.Text() >= m && run.Text() < m + n ? int32_t(run.Text() - m) : pos;
            Fail(s, at, run.TextLength());
            return;
        }
        // Only an accepted run is reset for the next piece.
        run.Reset();
    }

    void Fail(Status code, int32_t start, int32_t length)
    {
        // The first failure wins, so Abandon is called at most once in a parse even when callers
        // up the recursion fail as well.
        if (mFailed)
            return;
        mFailed = true;
        if (start < 0)
            start = 0;
        if (start > n)
            start = n;
        // The reported span is cut to the markup: with 10 characters, a start of 8 and a length of
        // 5 give a length of 2.
        if (length < 0 || start + length > n)
            length = n - start;
        AbandonmentElement a;
        a.mCode = code;
        a.mParser = mParser;
        a.mContext = m;
        a.mContextLength = n;
        // The line around the failure is found by line feeds alone. In "ab", LF, "cd}" with the
        // failure at index 5, the line starts at 3, ends at 6 and is "cd}".
        int32_t lineStart = start;
        while (lineStart > 0 && m[lineStart - 1] != u'\n')
            --lineStart;
        int32_t lineEnd = start;
        while (!AtEnd(lineEnd) && m[lineEnd] != u'\n')
            ++lineEnd;
        a.mLine = m + lineStart;
        a.mLineLength = lineEnd - lineStart;
        a.mSpan = m + start;
        a.mSpanLength = length;
        mSink->Abandon(a);
    }

    // The argument from `start` to its ';'.
    Status Argument(int32_t start, int32_t& end) const
    {
        // On success `end` is the index of the semicolon; on failure it is left alone. A backslash
        // is accepted only when doubled, and both characters stay in the argument, so a semicolon
        // cannot be escaped.
        int32_t i = start;
        while (true)
        {
            if (AtEnd(i))
                return kMissingTerminator;
            if (m[i] == u';')
            {
                end = i;
                return kOk;
            }
            if (m[i] == u'\\')
            {
                if (AtEnd(i + 1) || m[i + 1] != u'\\')
                    return kMissingTerminator;
                i += 2;
                continue;
            }
            ++i;
        }
    }

    void Field(TextRunElement& run)
    {
        Flush(run);
        if (mFailed)
            return;
        // In "%<ab>%" starting at index 0, `close` stops at 4, the field is the 2 characters from
        // index 2, and reading goes on at 6.
        const int32_t open = pos;
        int32_t close = pos + 2;
        while (!AtEnd(close) && !(m[close] == u'>' && !AtEnd(close + 1) && m[close + 1] == u'%'))
            ++close;
        if (AtEnd(close))
        {
            Fail(kUnbalancedMarkup, open, n - open);
            return;
        }
        const wchar* field = m + open + 2;
        const int32_t fieldLength = close - open - 2;
        bool resolved = false;
        if (IReferenceResolver* resolver = mEnv->References())
        {
            const wchar* text = nullptr;
            int32_t textLength = 0;
            // 10 is the length of kFormatName without its terminator.
            const Status s = resolver->Resolve(kFormatName, 10, field, fieldLength, text, textLength);
            // A status that is no failure may still mean there is no text, hence the separate
            // tests. If the text cannot be stored in the run either, the field counts as
            // unresolved.
            if (!Failed(s) && s != kNothingToRemove && text && textLength >= 0)
                resolved = run.SetOwnText(text, textLength);
        }
        // The run is marked 2 when it carries the resolved text and 1 when it carries the raw
        // field without its delimiters. The mark goes back to 0 after the send, so that later text
        // is not taken for a reference.
        run.Style().Add(ReferenceExpansionStyleParticle(resolved ? 2 : 1));
        if (!resolved)
            run.SetText(field, fieldLength, false);
        Send(run);
        run.Style().Add(ReferenceExpansionStyleParticle(0));
        pos = close + 2;
    }

    // After the backslash at pos.
    void Code(TextRunElement& run)
    {
        // Sequence has already flushed, so a code affects only what comes after it. Each branch
        // moves `pos` past its code itself; on failure `pos` stays at the backslash.
        const int32_t at = pos;
        if (AtEnd(pos + 1))
        {
            Fail(kBadMarkupArgument, at, 1);
            return;
        }
        const wchar code = m[pos + 1];
        const int32_t argStart = pos + 2;
        switch (code)
        {
        case u'L':
        case u'l':
            run.Style().Add(UnderlineStyleParticle(code == u'L'));
            pos += 2;
            return;
        case u'O':
        case u'o':
            run.Style().Add(OverlineStyleParticle(code == u'O'));
            pos += 2;
            return;
        case u'N':
        case u'P':
            // The text ahead has gone out already, so this run carries the break alone.
            run.LocationOf().Kind(code == u'N' ? kColumnBreak : kParagraph);
            run.LocationOf().Add(LineBreakLocationParticle());
            Send(run);
            pos += 2;
            return;
        case u'~':
            // The code for a no-break space, sent as a run of its own.
            run.SetCharacter(0x00A0);
            Send(run);
            pos += 2;
            return;
        case u'\\':
        case u'{':
        case u'}':
            // Points at the second character, so the escaping backslash is left out of the text.
            run.SetText(m + pos + 1, 1, false);
            Send(run);
            pos += 2;
            return;
        case u'U': Unicode(run); return;
        case u'A':
        case u'C':
        case u'c':
        case u'F':
        case u'f':
        case u'H':
        case u'p':
        case u'Q':
        case u'S':
        case u'T':
        // These codes take an argument up to a semicolon, read below.
        case u'W': break;
        default:
            // Not a code: the backslash and the character are text.
            run.SetText(m + pos, 2, false);
            // The two characters are left pending, so plain text behind them can extend the same
            // run.
            pos += 2;
            return;
        }
        int32_t argEnd = 0;
        // \A and \c report a malformed argument as a missing terminator; the other codes report it
        // as a bad argument.
        const bool terminatorCode = code == u'A' || code == u'c';
        if (Failed(Argument(argStart, argEnd)))
        {
            Fail(terminatorCode ? kMissingTerminator : kBadMarkupArgument, at, n - at);
            return;
        }
        const Status s = WithArgument(run, code, m + argStart, m + argEnd);
        if (Failed(s))
        {
            const Status reported =
                s == kBadMarkupArgument && terminatorCode ? kMissingTerminator : s;
            // The span runs from the backslash through the semicolon.
            Fail(reported, at, argEnd + 1 - at);
            return;
        }
        pos = argEnd + 1;
    }

    void Unicode(TextRunElement& run)
    {
        const int32_t at = pos;
        if (AtEnd(pos + 2) || m[pos + 2] != u'+')
        {
            Fail(kMissingTerminator, at, 2);
            return;
        }
        // Exactly four hexadecimal digits follow the plus sign: "00B0" goes through 0, 0, 11 and
        // 176. A fifth digit would be ordinary text.
        int value = 0;
        for (int k = 0; k < 4; ++k)
        {
            const int d = AtEnd(pos + 3 + k) ? -1 : HexDigit(m[pos + 3 + k]);
            if (d < 0)
            {
                // The reported length includes the character that is no digit: for "\U+00G0" k is
                // 2 and the length 6.
                Fail(kInvalidArgument, at, 3 + k + 1);
                return;
            }
            value = value * 16 + d;
        }
        run.SetCharacter(wchar(value));
        Send(run);
        // Backslash, U, plus sign and four digits.
        pos += 7;
    }

    Status Add(TextRunElement& run, const Particle& p, const wchar* s, const wchar* e)
    {
        // The particle is const, so its place in the markup is set on a clone, which is deleted
        // here whether or not the style accepted it.
        Particle* copy = p.Clone();
        if (!copy)
            return kInvalidArgument;
        copy->Span(int32_t(s - m), int32_t(e - s));
        const Status st = run.Style().Add(*copy);
        delete copy;
        // A status that is no failure becomes kOk, so callers see either success or a failure.
        return Failed(st) ? st : kOk;
    }

    // Applies one code to the run; [s, e) is its argument without the semicolon. Values are
    // checked before the run changes, except that \f, \F and \p work option by option and may have
    // added some before a later one fails.
    Status WithArgument(TextRunElement& run, wchar code, const wchar* s, const wchar* e)
    {
        double v = 0;
        long i = 0;
        switch (code)
        {
        case u'A':
        {
            // Exactly one digit: 1 gives 0.5, 2 gives 1, and 0 as well as 3 to 9 give 0.
            if (e - s != 1 || *s < u'0' || *s > u'9')
                return kBadMarkupArgument;
            const float a = *s == u'1' ? 0.5f : *s == u'2' ? 1.0f : 0.0f;
            return Add(run, AdvanceAlignmentStyleParticle({a, kUnitNone}), s, e);
        }
        case u'C':
            if (!ParseInteger(s, e, i))
                return kBadMarkupArgument;
            // An index outside 0 to 256 takes entry 7, so -1 and 300 do not read past the table.
            return Add(run, FillColorStyleParticle(kMTextPalette[i < 0 || i > 256 ? 7 : i]), s, e);
        case u'c':
        {
            if (!ParseInteger(s, e, i))
                return kBadMarkupArgument;
            // The number holds red in its lowest byte while the particle wants ARGB, so the outer
            // bytes change places: 255 becomes 0xFFFF0000 and 16711680 becomes 0xFF0000FF.
            const uint32_t b = uint32_t(i);
            const Color rgb = ((b & 0xFF) << 16) | (b & 0xFF00) | ((b >> 16) & 0xFF);
            return Add(run, FillColorStyleParticle(0xFF000000u | rgb), s, e);
        }
        case u'F':
        case u'f': return Font(run, code == u'F', s, e);
        case u'H':
        {
            // A trailing x makes the height relative: "2.5x" is 2.5 relative and "2.5" absolute.
            // An x alone leaves no number and fails.
            const bool relative = e > s && (e[-1] == u'x' || e[-1] == u'X');
            if (!ParseNumber(s, relative ? e - 1 : e, v))
                return kBadMarkupArgument;
            return Add(run, CapSizeStyleParticle({float(v), relative ? kUnitRelative : kUnitAbsolute}), s, e);
        }
        case u'T':
            if (!ParseNumber(s, e, v))
                return kBadMarkupArgument;
            return Add(run, TrackingAugmentStyleParticle({float(v), kUnitRelative}), s, e);
        case u'Q':
        {
            if (!ParseNumber(s, e, v))
                return kBadMarkupArgument;
            // The angle comes in degrees and is stored in radians: 15 becomes about 0.262. An
            // angle of 0 takes the skew off instead of storing one that does nothing.
            const TransformParticle skew(kSkewTransform, float(v) * kPi / 180.0f, 0.0f, 1);
            return v == 0.0 ? run.TransformOf().Reset(skew) : run.TransformOf().Set(skew);
        }
        case u'W':
        {
            if (!ParseNumber(s, e, v))
                return kBadMarkupArgument;
            // Only the first factor changes, so the width scales and the height does not. A factor
            // of 1 removes the scale.
            const TransformParticle scale(kScaleTransform, float(v), 1.0f, 2);
            return v == 1.0 ? run.TransformOf().Reset(scale) : run.TransformOf().Set(scale);
        }
        case u'p': return Paragraph(run, s, e);
        case u'S': return Stack(run, s, e);
        default: return kBadMarkupArgument;
        }
    }

    Status Font(TextRunElement& run, bool shape, const wchar* s, const wchar* e)
    {
        // The argument is a name and then options, each led by a bar, as in "Name|b1|i0|c0".
        // Blanks around the name are dropped.
        const wchar* bar = s;
        while (bar < e && *bar != u'|')
            ++bar;
        const wchar* nameStart = s;
        const wchar* nameEnd = bar;
        while (nameStart < nameEnd && IsBlank(*nameStart))
            ++nameStart;
        while (nameEnd > nameStart && IsBlank(nameEnd[-1]))
            --nameEnd;
        Objects::KString name(nameStart, int(nameEnd - nameStart));
        Status st = Add(run, TypefaceStyleParticle(name), s, e);
        if (Failed(st))
            return st;
        if (Failed(st = Add(run, IsSHXStyleParticle(shape), s, e)))
            return st;
        while (bar < e)
        {
            // `bar` stands on the bar before an option and moves to the next one or to the end.
            // Two bars in a row, or one at the end, give an empty option, which is skipped.
            const wchar* option = bar + 1;
            bar = option;
            while (bar < e && *bar != u'|')
                ++bar;
            if (option == bar)
                continue;
            long value = 0;
            const wchar kind = *option;
            // The number is read ahead for c and p, which fall through to kUnknownOption without
            // one. The options b and i look at their characters instead: exactly "b1" gives weight
            // 700, and "b", "b0" or "b11" give 400. With \F only c is accepted.
            const bool number = ParseInteger(option + 1, bar, value);
            if (kind == u'c' && number)
                st = Add(run, CharacterSetStyleParticle(int32_t(value)), option, bar);
            else if (shape)
                return kUnknownOption;
            else if (kind == u'b')
                st = Add(run, FontWeightStyleParticle(bar - option == 2 && option[1] == u'1' ? 700 : 400), option, bar);
            else if (kind == u'i')
                st = Add(run, ItalicStyleParticle(bar - option == 2 && option[1] == u'1'), option, bar);
            else if (kind == u'p' && number)
                st = Add(run, PitchFamilyStyleParticle(int32_t(value)), option, bar);
            else
                return kUnknownOption;
            if (Failed(st))
                return st;
        }
        return kOk;
    }

    Status Paragraph(TextRunElement& run, const wchar* s, const wchar* e)
    {
        // A leading x makes the line spacing values in the whole argument relative. In "xsm1.5"
        // the option is then "sm1.5", which gives mode 3 with 1.5 relative.
        const bool relative = s < e && *s == u'x';
        if (relative)
            ++s;
        const wchar* option = s;
        while (option < e)
        {
            const wchar* end = option;
            while (end < e && *end != u',')
                ++end;
            if (end > option)
            {
                const wchar k = *option;
                // These letters are accepted and passed over without reading their values, so
                // markup that carries them still parses; a letter that is neither here nor s ends
                // the parse.
                if (k == u'a' || k == u'b' || k == u'i' || k == u'l' || k == u'q' || k == u'r' || k == u't')
                {
                }
                else if (k == u's' && end - option >= 2 &&
                         (option[1] == u'a' || option[1] == u'e' || option[1] == u'm'))
                {
                    double v = 0;
                    if (!ParseNumber(option + 2, end, v))
                        return kBadMarkupArgument;
                    const int32_t mode = option[1] == u'a' ? 1 : option[1] == u'e' ? 2 : 3;
                    const Status st = Add(
                        run, LineHeightStyleParticle({float(v), relative ? kUnitRelative : kUnitAbsolute, mode}),
                        option, end);
                    if (Failed(st))
                        return st;
                }
                else if (k != u's')
                    return kUnknownOption;
            }
            option = end + 1;
        }
        return kOk;
    }

    // One part of a stack: its location kind bits, a vertical move in
    // fractions of the line, and its text.
    void SendPart(TextRunElement& run, uint32_t kind, float dx, float dy, const wchar* text, int32_t length)
    {
        // Stack keeps sending parts without looking at a status in between, so a failure has to
        // make the remaining calls do nothing.
        if (mFailed)
            return;
        run.LocationOf().Kind(kind);
        RelativeMove move;
        move.X = {dx, kUnitLineFraction};
        move.Y = {dy, kUnitLineFraction};
        run.LocationOf().Add(RelativeLocationParticle(move));
        // Null text of length 0 makes the part a pure move.
        run.SetText(text, length, false);
        Send(run);
    }

    Status Stack(TextRunElement& run, const wchar* s, const wchar* e)
    {
        // The first separator found splits the argument: "1/2" has "1" as its upper and "2" as its
        // lower part. Either part may be empty, but an argument without a separator fails.
        const wchar* sep = s;
        while (sep < e && *sep != u'#' && *sep != u'/' && *sep != u'^' && *sep != u'~')
            ++sep;
        if (sep == e)
            return kInvalidArgument;
        const wchar kind = *sep;
        if (kind == u'~' && sep + 1 >= e)
            return kUnknownSeparator;
        const wchar* upper = s;
        const int32_t upperLength = int32_t(sep - s);
        // The character behind a tilde is the one to align on and belongs to neither part; the
        // test above makes sure it is there.
        const wchar* lower = kind == u'~' ? sep + 2 : sep + 1;
        const int32_t lowerLength = int32_t(e - lower);
        IStyleDescription& style = run.Style().Description();

        if (kind == u'#')
        {
            // Every half line up is matched by a half line down, so the text behind the stack
            // returns to the height it started from.
            if (upperLength > 0)
            {
                SendPart(run, 0x100 | (lowerLength > 0 ? 0x1000 : 0), 0, 0.5f, upper, upperLength);
                SendPart(run, 0x200, 0, -0.5f, nullptr, 0);
            }
            if (lowerLength > 0)
            {
                // The two backward moves, one on each side of the slash, draw the three pieces
                // together.
                SendPart(run, kPlain, -0.4f, 0, nullptr, 0);
                run.LocationOf().Kind(kPlain);
                run.SetCharacter(u'/');
                Send(run);
                SendPart(run, kPlain, -0.4f, 0, nullptr, 0);
                SendPart(run, 0x400, 0, -0.5f, lower, lowerLength);
                SendPart(run, 0x800 | (upperLength > 0 ? 0x2000 : 0), 0, 0.5f, nullptr, 0);
            }
            return kOk;
        }

        const int32_t justification = kind == u'/' ? 1 : 0;
        const auto* before = static_cast<const JustificationStyleParticle*>(style.Find(kJustification));
        // The value is taken out now, before the Adds below change the style, so that it can be
        // restored at the end; -1 means the style had none.
        const int32_t previous = before ? before->Value() : -1;
        if (previous != justification)
            run.Style().Add(JustificationStyleParticle(justification));

        bool underline = false, overline = false;
        if (upperLength > 0 && lowerLength > 0)
        {
            // Bookmark 0 marks the start of the stack and bookmark 1 the end of the upper part.
            // The lower part returns to 0 and so begins below the upper one rather than behind it.
            run.LocationOf().Add(BookmarkLocationParticle(0));
            if (kind == u'~')
            {
                const wchar c = sep[1];
                int32_t split = 0;
                // For "12.5~.3.75" the split is 2: "12" goes out with justification 2 and ".5"
                // with 0. If the character does not occur, all of the upper part is in the first
                // piece and the second is empty.
                while (split < upperLength && upper[split] != c)
                    ++split;
                run.Style().Add(JustificationStyleParticle(2));
                SendPart(run, 0x10D0 | 0x100, 0, 0.5f, upper, split);
                run.Style().Add(JustificationStyleParticle(0));
                SendPart(run, 0x100, 0, 0, upper + split, upperLength - split);
            }
            else
            {
                // The fraction line is drawn by the longer part, counted in characters: "10/3"
                // underlines the "10", while "1/2", being equal, overlines the "2". Exactly one of
                // them is used for a slash, and none for the other separators.
                if (kind == u'/' && upperLength > lowerLength)
                {
                    underline = true;
                    run.Style().Add(UnderlineStyleParticle(true));
                }
                SendPart(run, 0x10C0 | 0x100, 0, 0.5f, upper, upperLength);
            }
            SendPart(run, 0x200, 0, -0.5f, nullptr, 0);
            if (underline)
                run.Style().Add(UnderlineStyleParticle(false));
            run.LocationOf().Add(BookmarkLocationParticle(1));
            run.LocationOf().Add(ReturnToBookmarkLocationParticle(0));
            if (kind == u'/' && lowerLength >= upperLength)
            {
                overline = true;
                run.Style().Add(OverlineStyleParticle(true));
            }
            SendPart(run, 0xC0 | 0x400, 0, -0.5f, lower, lowerLength);
            run.LocationOf().Add(ConditionalReturnToBookmarkLocationParticle(BookmarkPair{1, 0}));
            SendPart(run, 0x800 | 0x2000, 0, 0.5f, nullptr, 0);
            if (overline)
                run.Style().Add(OverlineStyleParticle(false));
        }
        else if (upperLength > 0)
        {
            // A part on its own needs no bookmarks or fraction line: "2^" is raised by half a line
            // and "^2" lowered, and the empty part after it undoes the move.
            SendPart(run, 0x100, 0, 0.5f, upper, upperLength);
            SendPart(run, 0x200, 0, -0.5f, nullptr, 0);
        }
        else if (lowerLength > 0)
        {
            SendPart(run, 0x400, 0, -0.5f, lower, lowerLength);
            SendPart(run, 0x800, 0, 0.5f, nullptr, 0);
        }
        // If the justification was the same from the start nothing needs restoring, because the
        // tilde branch ends on 0 itself. A style that had none is left with 0.
        if (previous != justification)
            run.Style().Add(JustificationStyleParticle(previous >= 0 ? previous : 0));
        return kOk;
    }

    const IParser* mParser;
    const wchar* m;
    int32_t n;
    IEnvironment* mEnv;
    ISink* mSink;
    int32_t pos = 0;
    bool mFailed = false;
};
} // namespace

// Needs markup and an environment with a sink; a negative length means the markup is
// null-terminated and gets measured. If BeginDocument fails, its status is returned and
// EndDocument is not called. After that, EndDocument follows even an abandoned parse, which
// answers kAbandoned; the detailed code reaches only the sink, through Abandon.
Status MTextParser::Parse(const wchar* markup, int32_t length, IEnvironment* environment)
{
    if (!markup || !environment || !environment->Sink())
        return kInvalidArgument;
    if (length < 0)
        length = int32_t(OS::wcslen(markup));
    ISink* sink = environment->Sink();
    const Status begin = sink->BeginDocument();
    if (Failed(begin))
        return begin;
    ParseContext context(this, markup, length, environment);
    const bool ok = context.Run();
    sink->EndDocument();
    return ok ? kOk : kAbandoned;
}

} // namespace Vyx::Text
