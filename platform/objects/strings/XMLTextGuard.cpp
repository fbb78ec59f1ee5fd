#include "platform/objects/strings/XMLTextGuard.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace Vyx::Objects
{
namespace
{
using Byte = unsigned char;

// The length of the UTF-8 sequence at `s` (at most `left` bytes), or 0 when it
// is not one.
size_t SequenceLength(const Byte* s, size_t left)
{
    const Byte b = s[0];
    if (b < 0x80)
        return 1;
    size_t length = 0;
    uint32_t code = 0;
    if (b >= 0xC2 && b <= 0xDF)
        length = 2, code = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF)
        length = 3, code = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4)
        length = 4, code = b & 0x07;
    else
        return 0;
    if (left < length)
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (s[i] & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF)
        return 0;
    return length;
}

bool IsSpace(Byte c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsQuote(Byte c)
{
    return c == '"' || c == '\'';
}

bool StartsWith(const Byte* p, const char* prefix, bool anyCase)
{
    for (; *prefix; ++p, ++prefix)
    {
        Byte c = *p;
        if (anyCase && c >= 'A' && c <= 'Z')
            c = Byte(c - 'A' + 'a');
        if (c != Byte(*prefix))
            return false;
    }
    return true;
}

// How TinyXML reads what follows a '<'.
enum class Markup
{
    eDeclaration, // "<?xml": names with values, to the first '>'
    eComment,     // "<!--" to the first "-->"
    eCData,       // "<![CDATA[" to the first "]]>"
    eUnknown,     // any other "<!", "<?" or '<' not before a name: to the first '>'
    eEndTag,      // "</" to the first '>'
    eElement,     // '<' before a letter, '_' or a byte from 0x7F: a start tag
};

Markup Identify(const Byte* p)
{
    if (StartsWith(p, "<?xml", true))
        return Markup::eDeclaration;
    if (StartsWith(p, "<!--", false))
        return Markup::eComment;
    if (StartsWith(p, "<![CDATA[", false))
        return Markup::eCData;
    if (p[1] == '/')
        return Markup::eEndTag;
    const Byte c = p[1];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x7F)
        return Markup::eElement;
    return Markup::eUnknown;
}

// The end of a declaration that starts at `p`, or null when it is not one
// whose extent TinyXML and XML agree on: up to the first '>', no '<', and every
// quote a value after '=' (spaces allowed around it) that holds no quote,
// space or angle bracket.
const Byte* DeclarationEnd(const Byte* p)
{
    const Byte* close = reinterpret_cast<const Byte*>(std::strchr(reinterpret_cast<const char*>(p), '>'));
    if (!close)
        return nullptr;
    for (const Byte* q = p + 1; q < close; ++q)
    {
        if (*q == '<')
            return nullptr;
        if (!IsQuote(*q))
            continue;
        const Byte* before = q - 1;
        while (IsSpace(*before))
            --before;
        if (*before != '=')
            return nullptr;
        const Byte quote = *q;
        for (++q; q < close && *q != quote; ++q)
            if (IsQuote(*q) || IsSpace(*q) || *q == '<')
                return nullptr;
        if (q >= close)
            return nullptr;
    }
    return close + 1;
}

// The end of `terminator` after `p`, or the text's end.
const Byte* After(const Byte* p, const char* terminator)
{
    const char* found = std::strstr(reinterpret_cast<const char*>(p), terminator);
    return found ? reinterpret_cast<const Byte*>(found + std::strlen(terminator))
                 : p + std::strlen(reinterpret_cast<const char*>(p));
}

std::string At(const char* what, const Byte* p, const Byte* start)
{
    return std::string(what) + " (byte " + std::to_string(p - start) + ").";
}
} // namespace

bool IsValidUtf8(const char* text, size_t length)
{
    const Byte* s = reinterpret_cast<const Byte*>(text);
    for (size_t i = 0; i < length;)
    {
        const size_t n = SequenceLength(s + i, length - i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

bool CheckXMLText(const char* text, std::string* problem)
{
    auto refuse = [&](std::string why)
    {
        if (problem)
            *problem = std::move(why);
        return false;
    };
    const Byte* const start = reinterpret_cast<const Byte*>(text ? text : "");
    const size_t length = std::strlen(reinterpret_cast<const char*>(start));
    for (size_t i = 0; i < length;)
    {
        const size_t n = SequenceLength(start + i, length - i);
        if (n == 0)
            return refuse("The XML text is not UTF-8 at byte " + std::to_string(i) + ".");
        i += n;
    }

    size_t depth = 0;
    const Byte* p = start;
    while (*p)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }
        switch (Identify(p))
        {
        case Markup::eDeclaration:
        {
            const Byte* end = DeclarationEnd(p);
            if (!end)
                return refuse(At("The XML text holds a declaration that cannot be read", p, start));
            p = end;
            break;
        }
        case Markup::eComment:
            p = After(p + 4, "-->");
            break;
        case Markup::eCData:
            p = After(p + 9, "]]>");
            break;
        case Markup::eUnknown:
            p = After(p + 1, ">");
            break;
        case Markup::eEndTag:
            // Closes the open element (or is a mistake TinyXML stops at); at the
            // top level TinyXML reads it over as unknown markup.
            if (depth > 0)
                --depth;
            p = After(p + 2, ">");
            break;
        case Markup::eElement:
        {
            if (++depth > kMaxXMLDepth)
                return refuse("The XML text nests elements deeper than " + std::to_string(kMaxXMLDepth) +
                              " levels (byte " + std::to_string(p - start) + ").");
            // The start tag: names, '=' and quoted values, to '>' or "/>". A quote
            // runs to its match; TinyXML stops with an error at a quote anywhere
            // else, so reading it as a value here changes nothing it reads.
            const Byte* q = p + 1;
            for (; *q && *q != '>'; ++q)
            {
                if (*q == '<')
                    return refuse(At("The XML text holds a start tag that cannot be read", q, start));
                if (IsQuote(*q))
                {
                    const Byte quote = *q;
                    for (++q; *q && *q != quote; ++q)
                    {
                    }
                    if (!*q)
                        break;
                }
                else if (*q == '/' && q[1] == '>')
                {
                    --depth;
                    ++q;
                    break;
                }
            }
            p = *q ? q + 1 : q;
            break;
        }
        }
    }
    return true;
}
} // namespace Vyx::Objects
