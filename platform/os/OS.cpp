/*
 * Text services over UTF-8 and UTF-16: comparisons, bounded copies, conversions and printf-style
 * formatting. The formatters share FormatImpl, which builds the whole text in a growing string;
 * the bounded forms then cut it to the buffer with CopyBounded, the stream forms write it as
 * UTF-8, and Format and FormatW return it. Conversions go one code point at a time through the
 * Decode and Append helpers, so malformed input becomes U+FFFD instead of an error. The bounded
 * copies return 0 or an error code, while the bounded formatters return the length written or -1.
 */
#include "platform/os/OS.h"

#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Vyx::OS
{
namespace
{
constexpr int kOk = 0;
constexpr int kInvalid = 22;   // EINVAL
constexpr int kTruncated = 80; // STRUNCATE

// Changes A to Z only, so the comparisons that ignore case still tell É from é.
inline wchar LowerAscii(wchar c)
{
    return (c >= u'A' && c <= u'Z') ? wchar(c - u'A' + u'a') : c;
}

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80)
        out.push_back(char(cp));
    else if (cp < 0x800)
    {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
    else if (cp < 0x10000)
    {
        // U+20AC gives E2 82 AC: the top 4 bits go into the lead byte, then 6 bits into each
        // continuation byte.
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
    else
    {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000)
        out.push_back(char16_t(cp));
    else
    {
        // The 20 bits left after the subtraction are split into two halves. U+1F600 leaves 0xF600,
        // which gives the pair D83D DE00.
        cp -= 0x10000;
        out.push_back(char16_t(0xD800 + (cp >> 10)));
        out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    }
}

// Decodes one code point from UTF-8 at s[i..n); advances i. Malformed
// sequences (bad lead, truncated, overlong, surrogates, > U+10FFFF) give
// U+FFFD and consume one byte.
char32_t DecodeUtf8(const unsigned char* s, size_t n, size_t& i)
{
    unsigned char c = s[i];
    if (c < 0x80)
    {
        ++i;
        return c;
    }
    int extra;
    char32_t cp;
    // The smallest value that needs this many bytes. A smaller result is an overlong form, such as
    // C0 80 for zero, and is refused below.
    char32_t minimum;
    if ((c & 0xE0) == 0xC0)
    {
        extra = 1;
        cp = c & 0x1F;
        minimum = 0x80;
    }
    else if ((c & 0xF0) == 0xE0)
    {
        extra = 2;
        cp = c & 0x0F;
        minimum = 0x800;
    }
    else if ((c & 0xF8) == 0xF0)
    {
        extra = 3;
        cp = c & 0x07;
        minimum = 0x10000;
    }
    else
    {
        ++i;
        return 0xFFFD;
    }
    // The lead byte and all its continuation bytes must lie before n. A three-byte lead with only
    // two bytes left is refused here, before s[i + k] could read past the end.
    if (n - i <= size_t(extra))
    {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k)
    {
        unsigned char cc = s[i + k];
        if ((cc & 0xC0) != 0x80)
        {
            // Only the lead byte is consumed, so the byte that broke the sequence is decoded by
            // itself: C3 41 gives U+FFFD and then A.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    {
        ++i;
        return 0xFFFD;
    }
    i += extra + 1;
    return cp;
}

// Decodes one code point from UTF-16; lone surrogates give U+FFFD.
char32_t DecodeUtf16(const char16_t* s, size_t n, size_t& i)
{
    char16_t c = s[i++];
    if (c >= 0xD800 && c <= 0xDBFF)
    {
        if (i < n && s[i] >= 0xDC00 && s[i] <= 0xDFFF)
        {
            // The reverse of AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is
            // U+1F600.
            char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i]) - 0xDC00);
            ++i;
            return cp;
        }
        // i is past the high surrogate only, so the unit after it is decoded by itself on the next
        // call.
        return 0xFFFD;
    }
    if (c >= 0xDC00 && c <= 0xDFFF)
        return 0xFFFD;
    return c;
}

size_t StrLen(const char* s)
{
    return s ? std::strlen(s) : 0;
}

// ---- formatting -------------------------------------------------------

struct ArgList
{
    // va_list may be an array type, which turns into a pointer when it is passed as a parameter.
    // Inside a struct it can go by reference, and FormatImpl advances the one list its caller
    // made.
    va_list ap;
};

void AppendAscii(std::string& out, const char* s, size_t n)
{
    out.append(s, n);
}
void AppendAscii(std::u16string& out, const char* s, size_t n)
{
    // The step through unsigned char keeps a byte of 0x80 or more from being sign-extended into a
    // unit of 0xFF80 or more.
    for (size_t i = 0; i < n; ++i)
        out.push_back(char16_t((unsigned char)s[i]));
}

// Appends a narrow (UTF-8) string to the output.
void AppendNarrow(std::string& out, const char* s, size_t n)
{
    out.append(s, n);
}
void AppendNarrow(std::u16string& out, const char* s, size_t n)
{
    // A sequence of two or three bytes becomes one unit and one of four bytes becomes two, so the
    // length of the output is known only after decoding.
    size_t i = 0;
    const unsigned char* u = reinterpret_cast<const unsigned char*>(s);
    while (i < n)
        AppendUtf16(out, DecodeUtf8(u, n, i));
}

// Appends a wide (UTF-16) string to the output.
void AppendWide(std::string& out, const char16_t* s, size_t n)
{
    size_t i = 0;
    while (i < n)
        AppendUtf8(out, DecodeUtf16(s, n, i));
}
void AppendWide(std::u16string& out, const char16_t* s, size_t n)
{
    out.append(s, n);
}

template <class Out> void Pad(Out& out, size_t count, bool zero)
{
    for (size_t i = 0; i < count; ++i)
        out.push_back(zero ? '0' : ' ');
}

// Runs a narrow snprintf for one numeric conversion and appends its text.
template <class Out, class T> void AppendNumber(Out& out, const std::string& directive, T value)
{
    char small[128];
    int n = std::snprintf(small, sizeof(small), directive.c_str(), value);
    // A failed conversion adds nothing to the output, and formatting goes on with the next part.
    if (n < 0)
        return;
    if (size_t(n) < sizeof(small))
    {
        AppendAscii(out, small, size_t(n));
        return;
    }
    // snprintf returned the full length it needed, so a long result, such as one with a width of
    // 200, is made again in a string of exactly that size plus the terminator.
    std::string big(size_t(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), directive.c_str(), value);
    AppendAscii(out, big.data(), size_t(n));
}

// Reads decimal digits and leaves p on the first other character; without a digit the result is 0.
// Further digits are skipped once v has reached 100000000, so the result is at most 999999999 and
// fits an int.
template <class In> int ReadInt(const In*& p)
{
    long long v = 0;
    while (*p >= In('0') && *p <= In('9'))
    {
        if (v < 100000000)
            v = v * 10 + (*p - In('0'));
        ++p;
    }
    return int(v);
}

// The shared formatter. `wideFormat` selects the meaning of %s and %c.
template <class In, class Out> void FormatImpl(Out& out, const In* p, ArgList& args, bool wideFormat)
{
    // Each round handles either a run of literal text or one conversion, parsed in the order
    // flags, width, precision, length, conversion letter. Arguments are taken in that same order:
    // a starred width first, then a starred precision, then the value. The argument types must
    // match the format, since va_arg cannot check them.
    while (*p)
    {
        if (*p != In('%'))
        {
            // Copy a run of literal text.
            const In* start = p;
            while (*p && *p != In('%'))
                ++p;
            if constexpr (sizeof(In) == 1)
                AppendNarrow(out, reinterpret_cast<const char*>(start), size_t(p - start));
            else
                AppendWide(out, reinterpret_cast<const char16_t*>(start), size_t(p - start));
            continue;
        }
        const In* directiveStart = p;
        ++p;
        if (*p == In('%'))
        {
            out.push_back('%');
            ++p;
            continue;
        }
        std::string flags;
        // Flags may come in any order. A leading 0 is taken here and never as part of the width:
        // %08d has the flag 0 and the width 8.
        while (*p == In('-') || *p == In('+') || *p == In(' ') || *p == In('#') || *p == In('0'))
        {
            flags.push_back(char(*p));
            ++p;
        }
        int width = -1;
        if (*p == In('*'))
        {
            width = va_arg(args.ap, int);
            // As in C, a negative starred width means left-justified: -8 becomes the flag - and
            // the width 8.
            if (width < 0)
            {
                flags.push_back('-');
                width = -width;
            }
            ++p;
        }
        else if (*p >= In('0') && *p <= In('9'))
            width = ReadInt(p);
        // -1 stands for no precision. A negative starred precision stays negative and so counts as
        // not given, while a lone dot reads as 0.
        int precision = -1;
        if (*p == In('.'))
        {
            ++p;
            if (*p == In('*'))
            {
                precision = va_arg(args.ap, int);
                ++p;
            }
            else
                precision = ReadInt(p);
        }
        // Length modifiers.
        enum Len
        {
            None,
            HH,
            H,
            L,
            LL,
            J,
            Z,
            T,
            LD,
            W
        } len = None;
        if (*p == In('h'))
        {
            ++p;
            len = H;
            if (*p == In('h'))
            {
                ++p;
                len = HH;
            }
        }
        else if (*p == In('l'))
        {
            ++p;
            len = L;
            if (*p == In('l'))
            {
                ++p;
                len = LL;
            }
        }
        else if (*p == In('j'))
        {
            ++p;
            len = J;
        }
        else if (*p == In('z'))
        {
            ++p;
            len = Z;
        }
        else if (*p == In('t'))
        {
            ++p;
            len = T;
        }
        else if (*p == In('L'))
        {
            ++p;
            len = LD;
        }
        else if (*p == In('w'))
        {
            ++p;
            len = W;
        }
        else if (*p == In('I'))
        {
            if (p[1] == In('6') && p[2] == In('4'))
            {
                p += 3;
                len = LL;
            }
            else if (p[1] == In('3') && p[2] == In('2'))
            {
                p += 3;
                len = None;
            }
            else
            {
                ++p;
                len = T;
            }
        }
        In conv = *p;
        if (!conv)
        {
            // A format that ends inside a conversion: keep the text as it is.
            for (const In* q = directiveStart; q < p; ++q)
                out.push_back(typename Out::value_type(*q));
            break;
        }
        // With p past the letter, directiveStart to p spans the whole conversion, which the
        // default case needs to copy it out.
        ++p;
        // A minus flag overrides the zero flag, as in C, since zeros to the right would change a
        // number.
        bool left = flags.find('-') != std::string::npos;
        bool zero = !left && flags.find('0') != std::string::npos;

        // The conversion is rebuilt as narrow text for snprintf, with starred values filled in and
        // the length modifier translated below. For %-*I64d with a width of 8 it becomes %-8lld.
        std::string directive = "%" + flags;
        if (width >= 0)
            directive += std::to_string(width);
        if (precision >= 0)
            directive += "." + std::to_string(precision);

        switch (conv)
        {
        case 'd':
        case 'i':
        case 'u':
        case 'o':
        case 'x':
        case 'X':
        {
            char c = char(conv);
            bool isSigned = (c == 'd' || c == 'i');
            switch (len)
            {
            case LL:
            case LD:
                if (isSigned)
                    AppendNumber(out, directive + "ll" + c, va_arg(args.ap, long long));
                else
                    AppendNumber(out, directive + "ll" + c, va_arg(args.ap, unsigned long long));
                break;
            // Reads a long of the platform, 64 bits on 64-bit Linux, so a caller with a 32-bit
            // value needs %d or %I32d instead.
            case L:
                if (isSigned)
                    AppendNumber(out, directive + "l" + c, va_arg(args.ap, long));
                else
                    AppendNumber(out, directive + "l" + c, va_arg(args.ap, unsigned long));
                break;
            case J:
                AppendNumber(out, directive + "j" + c, va_arg(args.ap, intmax_t));
                break;
            case Z:
                AppendNumber(out, directive + "z" + c, va_arg(args.ap, size_t));
                break;
            case T:
                AppendNumber(out, directive + "t" + c, va_arg(args.ap, ptrdiff_t));
                break;
            // Short arguments arrive promoted to int, and the h in the directive makes snprintf
            // narrow them again: -1 under %hx prints ffff.
            case H:
                AppendNumber(out, directive + "h" + c, va_arg(args.ap, int));
                break;
            case HH:
                AppendNumber(out, directive + "hh" + c, va_arg(args.ap, int));
                break;
            default:
                if (isSigned)
                    AppendNumber(out, directive + c, va_arg(args.ap, int));
                else
                    AppendNumber(out, directive + c, va_arg(args.ap, unsigned int));
                break;
            }
            break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            // A float arrives promoted to double, so L is the only modifier that changes the
            // argument type here.
            if (len == LD)
                AppendNumber(out, directive + "L" + char(conv), va_arg(args.ap, long double));
            else
                AppendNumber(out, directive + char(conv), va_arg(args.ap, double));
            break;
        case 'p':
        {
            // As on Windows: the address in 16 upper-case hexadecimal digits.
            void* ptr = va_arg(args.ap, void*);
            char text[32];
            int n = std::snprintf(text, sizeof(text), "%016llX", (unsigned long long)(uintptr_t)ptr);
            size_t count = size_t(n);
            // Padding is always blanks, whatever the zero flag says: a width of 20 puts four
            // blanks beside the 16 digits.
            if (width > int(count) && !left)
                Pad(out, size_t(width) - count, false);
            AppendAscii(out, text, count);
            if (width > int(count) && left)
                Pad(out, size_t(width) - count, false);
            break;
        }
        // The pointer still has to be taken, or the arguments after it would be read one place
        // off.
        case 'n':
            // Writing through %n is refused; the argument is consumed.
            (void)va_arg(args.ap, void*);
            break;
        case 'c':
        case 'C':
        {
            // Which width the character has depends on the format's width.
            bool wideArg;
            // An explicit h, l or w decides. Otherwise the lower-case letter has the width of the
            // format and the upper-case one the other width: %c is narrow in a narrow format, %C
            // wide.
            if (len == H)
                wideArg = false;
            else if (len == L || len == W)
                wideArg = true;
            else
                wideArg = (conv == 'c') == wideFormat;
            int v = va_arg(args.ap, int);
            // The character is converted before it is padded, so the width counts units of the
            // output. U+20AC takes three bytes in narrow output, and %5C puts two blanks before
            // it.
            Out piece;
            if (wideArg)
            {
                char16_t ch = char16_t(v);
                AppendWide(piece, &ch, 1);
            }
            else
            {
                char ch = char(v);
                AppendNarrow(piece, &ch, 1);
            }
            size_t count = piece.size();
            if (width > int(count) && !left)
                Pad(out, size_t(width) - count, zero);
            out += piece;
            if (width > int(count) && left)
                Pad(out, size_t(width) - count, false);
            break;
        }
        case 's':
        case 'S':
        {
            bool wideArg;
            // The same choice as for characters: without a modifier, %s matches the format's own
            // width and %S is the other one.
            if (len == H)
                wideArg = false;
            else if (len == L || len == W)
                wideArg = true;
            else
                wideArg = (conv == 's') == wideFormat;
            Out piece;
            if (wideArg)
            {
                const char16_t* s = va_arg(args.ap, const char16_t*);
                if (!s)
                    s = u"(null)";
                // The precision counts units of the argument, before conversion. The bounded
                // length stops there, so a string with a precision needs no terminator within that
                // many units.
                size_t n = precision >= 0 ? wcsnlen(s, size_t(precision)) : wcslen(s);
                AppendWide(piece, s, n);
            }
            else
            {
                const char* s = va_arg(args.ap, const char*);
                if (!s)
                    s = "(null)";
                size_t n = precision >= 0 ? strnlen(s, size_t(precision)) : std::strlen(s);
                AppendNarrow(piece, s, n);
            }
            // The zero flag also works on strings here: %05s with "ab" gives 000ab.
            size_t count = piece.size();
            if (width > int(count) && !left)
                Pad(out, size_t(width) - count, zero);
            out += piece;
            if (width > int(count) && left)
                Pad(out, size_t(width) - count, false);
            break;
        }
        default:
            // Unknown conversion: written out as it stands.
            for (const In* q = directiveStart; q < p; ++q)
                out.push_back(typename Out::value_type(*q));
            break;
        }
    }
}

// Copies formatted text into a bounded buffer. A cut never splits a
// surrogate pair (wide) or a UTF-8 sequence (narrow).
int CopyBounded(wchar* buffer, size_t capacity, const std::u16string& text)
{
    // Its callers refuse a missing or empty buffer before they format.
    assert(buffer && capacity > 0);
    // One slot is kept for the terminator. With a capacity of 4, three units fit; if the third is
    // a high surrogate, its partner was cut off and only two are kept. The result is the count
    // without the terminator.
    size_t n = text.size();
    if (n > capacity - 1)
    {
        n = capacity - 1;
        if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF)
            --n;
    }
    if (n)
        std::memcpy(buffer, text.data(), n * sizeof(wchar));
    buffer[n] = 0;
    return int(n);
}

int CopyBounded(char* buffer, size_t capacity, const std::string& text)
{
    assert(buffer && capacity > 0);
    size_t n = text.size();
    if (n > capacity - 1)
    {
        n = capacity - 1;
        // Step back over continuation bytes to the start of the last
        // character; drop it when it is incomplete.
        size_t k = n;
        // text[n] is the first byte left out. If it starts a character, the cut is already between
        // characters and nothing more is dropped. Take "ab" and U+20AC, five bytes, with a
        // capacity of 4: n is 3, text[3] is the continuation byte 82, and the loop stops at the
        // lead byte at 2, so "ab" remains.
        while (k > 0 && (static_cast<unsigned char>(text[k]) & 0xC0) == 0x80)
            --k;
        n = k;
    }
    if (n)
        std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return int(n);
}
} // namespace

// Null counts as an empty string, which lets callers in this namespace pass a pointer on without a
// test.
size_t wcslen(const wchar* s)
{
    if (!s)
        return 0;
    const wchar* p = s;
    while (*p)
        ++p;
    return size_t(p - s);
}

// Does not read s[maxCount], so the text may lack a terminator when maxCount is its real size.
size_t wcsnlen(const wchar* s, size_t maxCount)
{
    if (!s)
        return 0;
    size_t n = 0;
    while (n < maxCount && s[n])
        ++n;
    return n;
}

int wcscmp(const wchar* a, const wchar* b)
{
    // With SIZE_MAX as the count, the first difference or the terminator ends the comparison.
    return wcsncmp(a, b, SIZE_MAX);
}

// Null compares as an empty string, and the result is exactly -1, 0 or 1. The order is by UTF-16
// unit, not by code point: U+1F600 starts with D83D and so sorts before U+FFFD.
int wcsncmp(const wchar* a, const wchar* b, size_t count)
{
    if (!a)
        a = u"";
    if (!b)
        b = u"";
    for (size_t i = 0; i < count; ++i)
    {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
        // The two units are equal at this point, so one test finds the end of both strings.
        if (!a[i])
            return 0;
    }
    return 0;
}

int wcsicmp(const wchar* a, const wchar* b)
{
    return wcsnicmp(a, b, SIZE_MAX);
}

int wcsnicmp(const wchar* a, const wchar* b, size_t count)
{
    if (!a)
        a = u"";
    if (!b)
        b = u"";
    for (size_t i = 0; i < count; ++i)
    {
        // Both sides are folded to lower case before they are compared, which also decides the
        // order: "_" (5F) sorts before "A", since that counts as "a" (61).
        wchar x = LowerAscii(a[i]);
        wchar y = LowerAscii(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            return 0;
    }
    return 0;
}

// Copies at most count units and always terminates a usable buffer. Text that does not fit is cut
// and reported: "hello" into a capacity of 4 leaves "hel" and returns kTruncated. A null source
// copies as an empty string.
int wcsncpy_s(wchar* dst, size_t capacity, const wchar* src, size_t count)
{
    if (!dst || capacity == 0)
        return kInvalid;
    size_t n = wcsnlen(src, count);
    int result = kOk;
    if (n > capacity - 1)
    {
        n = capacity - 1;
        result = kTruncated;
    }
    // memmove allows source and destination to overlap; the test keeps a null source away from it.
    if (n)
        std::memmove(dst, src, n * sizeof(wchar));
    dst[n] = 0;
    return result;
}

int wcscpy_s(wchar* dst, size_t capacity, const wchar* src)
{
    return wcsncpy_s(dst, capacity, src, SIZE_MAX);
}

int wcscat_s(wchar* dst, size_t capacity, const wchar* src)
{
    if (!dst || capacity == 0)
        return kInvalid;
    // The search for the end stays inside the buffer. With "abc" in a capacity of 8, used is 3 and
    // the copy gets the remaining 5 slots, enough for four units and the terminator.
    size_t used = wcsnlen(dst, capacity);
    if (used == capacity)
    {
        // No terminator inside the buffer: end it at the last slot.
        dst[capacity - 1] = 0;
        return kTruncated;
    }
    return wcsncpy_s(dst + used, capacity - used, src, SIZE_MAX);
}

// The byte form of wcscpy_s, with the same results for a missing buffer, a null source and text
// that is too long.
int strcpy_s(char* dst, size_t capacity, const char* src)
{
    if (!dst || capacity == 0)
        return kInvalid;
    size_t n = StrLen(src);
    int result = kOk;
    if (n > capacity - 1)
    {
        n = capacity - 1;
        result = kTruncated;
    }
    if (n)
        std::memmove(dst, src, n);
    dst[n] = 0;
    return result;
}

int strcat_s(char* dst, size_t capacity, const char* src)
{
    if (!dst || capacity == 0)
        return kInvalid;
    // As in wcscat_s, used below capacity leaves at least one slot, so strcpy_s can always
    // terminate.
    size_t used = strnlen(dst, capacity);
    if (used == capacity)
    {
        dst[capacity - 1] = 0;
        return kTruncated;
    }
    return strcpy_s(dst + used, capacity - used, src);
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    // No sequence yields more units than it has bytes (four bytes give two units, a bad byte gives
    // one), so this one reservation is enough.
    out.reserve(utf8.size());
    const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t i = 0;
    while (i < utf8.size())
        AppendUtf16(out, DecodeUtf8(s, utf8.size(), i));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    // Only a starting size: a single unit can need up to three bytes, and the string then grows.
    out.reserve(utf16.size());
    size_t i = 0;
    while (i < utf16.size())
        AppendUtf8(out, DecodeUtf16(utf16.data(), utf16.size(), i));
    return out;
}

std::string Utf16ToUtf8(const wchar* utf16)
{
    // The two null tests belong together: wcslen gives 0 for null, which matches the empty text
    // used in its place.
    return Utf16ToUtf8(std::u16string_view(utf16 ? utf16 : u"", wcslen(utf16)));
}

// Without a destination the result is the length needed, not counting the terminator, so a buffer
// takes one slot more. With one, the text is cut to fit and always terminated, unlike with the
// standard function, and malformed input becomes U+FFFD rather than an error result.
size_t mbstowcs(wchar* dst, const char* src, size_t capacity)
{
    std::u16string wide = Utf8ToUtf16(std::string_view(src ? src : "", StrLen(src)));
    if (!dst)
        return wide.size();
    if (capacity == 0)
        return 0;
    return size_t(CopyBounded(dst, capacity, wide));
}

// The reverse of mbstowcs under the same rules; capacity and result count bytes of UTF-8.
size_t wcstombs(char* dst, const wchar* src, size_t capacity)
{
    std::string narrow = Utf16ToUtf8(src);
    if (!dst)
        return narrow.size();
    if (capacity == 0)
        return 0;
    return size_t(CopyBounded(dst, capacity, narrow));
}

namespace
{
// The bounded formatting shared by the narrow and wide forms: formats into a
// growing string, then copies what fits (always terminated).
template <class Char>
int FormatBounded(Char* buffer, size_t capacity, const Char* format, va_list args, bool wide)
{
    if (!buffer || capacity == 0)
        return -1;
    if (!format)
    {
        buffer[0] = 0;
        return -1;
    }
    std::basic_string<Char> text;
    ArgList list;
    // Formatting advances the copy, so the caller's args stay where they were. The copy needs its
    // own va_end on both ways out.
    va_copy(list.ap, args);
    try
    {
        FormatImpl(text, format, list, wide);
    }
    catch (...)
    {
        // Out of memory: the caller gets an empty buffer and -1, as for a
        // format it cannot use, never part of the text as if it were all.
        va_end(list.ap);
        buffer[0] = 0;
        return -1;
    }
    va_end(list.ap);
    // The result is the length of what the buffer holds, not of the full text: 12345 under %d with
    // a capacity of 4 leaves "123" and returns 3.
    return CopyBounded(buffer, capacity, text);
}
} // namespace

int vsprintf_s(char* buffer, size_t capacity, const char* format, va_list args)
{
    // The last argument makes a plain %s read narrow text; vswprintf_s passes true, so there it
    // reads UTF-16.
    return FormatBounded(buffer, capacity, format, args, false);
}

int sprintf_s(char* buffer, size_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vsprintf_s(buffer, capacity, format, args);
    va_end(args);
    return n;
}

int vswprintf_s(wchar* buffer, size_t capacity, const wchar* format, va_list args)
{
    return FormatBounded(buffer, capacity, format, args, true);
}

int swprintf_s(wchar* buffer, size_t capacity, const wchar* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vswprintf_s(buffer, capacity, format, args);
    va_end(args);
    return n;
}

// Here count limits the UTF-16 units read, capacity is in bytes, and converted includes the
// terminator. A null dst only measures: it reports the size needed and leaves *src alone.
int wcsrtombs_s(size_t* converted, char* dst, size_t capacity, const wchar** src, size_t count)
{
    if (converted)
        *converted = 0;
    if (!src || !*src || (dst && capacity == 0))
        return kInvalid;
    // A count of size_t(-1) means the whole string, so *src must be terminated in that case.
    size_t n = count == size_t(-1) ? wcslen(*src) : wcsnlen(*src, count);
    std::string narrow;
    try
    {
        narrow = Utf16ToUtf8(std::u16string_view(*src, n));
    }
    catch (...)
    {
        // Out of memory: the caller gets the error code; nothing was written.
        return kInvalid;
    }
    if (!dst)
    {
        if (converted)
            *converted = narrow.size() + 1;
        return kOk;
    }
    int written = CopyBounded(dst, capacity, narrow);
    if (converted)
        *converted = size_t(written) + 1;
    // CopyBounded returns fewer bytes than the text has only when it had to cut. The buffer is
    // terminated, converted tells how much it holds, and *src is unchanged.
    if (size_t(written) < narrow.size())
        return kTruncated;
    // A null *src tells the caller that the string was converted to its end. If count stopped
    // earlier, the pointer keeps its old value.
    if (n == wcslen(*src))
        *src = nullptr;
    return kOk;
}

// Opens a file by its UTF-16 path, passed to fopen as UTF-8. The caller owns the result and closes
// it.
FILE* ufopen(const wchar* path, const char* mode)
{
    if (!path || !mode)
        return nullptr;
    try
    {
        std::string narrow = Utf16ToUtf8(path);
        // Paths written with backslashes name the same file here.
        for (char& c : narrow)
            if (c == '\\')
                c = '/';
        return std::fopen(narrow.c_str(), mode);
    }
    catch (...)
    {
        // Out of memory while converting the path: no file is opened and the
        // caller gets null, as for any open that fails.
        return nullptr;
    }
}

int fprintf(FILE* file, const char* format, ...)
{
    if (!file || !format)
        return -1;
    std::string text;
    ArgList list;
    va_start(list.ap, format);
    try
    {
        FormatImpl(text, format, list, false);
    }
    catch (...)
    {
        // Out of memory: nothing is written and the caller gets -1, the
        // error result of fprintf.
        va_end(list.ap);
        return -1;
    }
    va_end(list.ap);
    // The whole text goes out in one call, and its size is used rather than a terminator, so a
    // zero written by %c is kept. The result is the number of bytes written, which is short if the
    // write fails.
    return int(std::fwrite(text.data(), 1, text.size(), file));
}

int fwprintf(FILE* file, const wchar* format, ...)
{
    if (!file || !format)
        return -1;
    std::string text;
    ArgList list;
    va_start(list.ap, format);
    try
    {
        std::u16string wide;
        // Formatting is done in UTF-16 first, so widths count UTF-16 units, while the result below
        // counts the UTF-8 bytes written.
        FormatImpl(wide, format, list, true);
        text = Utf16ToUtf8(wide);
    }
    catch (...)
    {
        // Out of memory: nothing is written and the caller gets -1.
        va_end(list.ap);
        return -1;
    }
    va_end(list.ap);
    return int(std::fwrite(text.data(), 1, text.size(), file));
}

// Formatting without a length limit. A null format gives an empty text, the same result as running
// out of memory, so callers cannot tell the two apart.
std::u16string FormatW(const wchar* format, ...)
{
    std::u16string text;
    if (!format)
        return text;
    ArgList list;
    va_start(list.ap, format);
    try
    {
        FormatImpl(text, format, list, true);
    }
    catch (...)
    {
        // Out of memory: an empty text, never part of one as if it were all.
        text.clear();
    }
    va_end(list.ap);
    return text;
}

// The narrow form of FormatW: a plain %s reads UTF-8, and %S or %ls reads UTF-16 and converts it.
std::string Format(const char* format, ...)
{
    std::string text;
    if (!format)
        return text;
    ArgList list;
    va_start(list.ap, format);
    try
    {
        FormatImpl(text, format, list, false);
    }
    catch (...)
    {
        // Out of memory: an empty text, never part of one as if it were all.
        text.clear();
    }
    va_end(list.ap);
    return text;
}
void ReturnFreeMemory()
{
#if defined(__GLIBC__)
    // glibc keeps freed heap memory for reuse; this asks it to hand what it can back to the
    // system. With other C libraries the function does nothing.
    malloc_trim(0);
#endif
}

} // namespace Vyx::OS
