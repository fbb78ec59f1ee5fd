/*
 * Reads a symbol definition from XML into a SymbolDefinition, using a whole TinyXML tree in
 * memory. Each entry point turns its input into UTF-8 bytes and passes them to Parse, which checks
 * the text, builds the tree and lets Reader fill a fresh definition. The result is published only
 * if every element and attribute was accepted; otherwise just the error message is kept.
 */
#include "platform/symbols/SAX2Parser.h"

#include <tinyxml.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/objects/strings/XMLTextGuard.h"

namespace JexaParser
{
namespace
{
using JexaModel::LineStyleDefinition;
using JexaModel::PolylinePrimitiveDefinition;
using JexaModel::SymbolDefinition;
using JexaModel::TextPrimitiveDefinition;

// UTF-8 to wide characters; the text was checked to be UTF-8 before.
std::wstring Wide(const char* s)
{
    std::wstring out;
    if (!s)
        return out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
    while (*p)
    {
        uint32_t c = *p++;
        // The lead byte tells how many bytes follow, and the mask keeps its payload bits. For C3
        // A9, one byte follows: 3 shifted by six, with 0x29 added, gives 0xE9.
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= more == 3 ? 0x07u : more == 2 ? 0x0Fu : more == 1 ? 0x1Fu : 0x7Fu;
        // Stops at any byte that is not a continuation, including the final zero, so a cut-off
        // sequence cannot run past the end.
        for (; more > 0 && (*p & 0xC0) == 0x80; --more)
            c = (c << 6) | (*p++ & 0x3Fu);
        // One wide character per code point, which relies on a 32-bit wchar_t.
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

// Wide characters (UTF-32 code points) to UTF-8; a value that is no code
// point becomes U+FFFD.
std::string Utf8(const wchar_t* text, size_t length)
{
    std::string out;
    out.reserve(length);
    // Ends at the given length or at the first zero, whichever comes first.
    for (size_t i = 0; i < length && text[i]; ++i)
    {
        uint32_t c = static_cast<uint32_t>(text[i]);
        // The value is unsigned here, so a negative wchar_t turns into a huge number and is
        // replaced too.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else if (c < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        else if (c < 0x10000)
        {
            // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Checks elements and copies their values into the definition. Methods return false once something
// is wrong, and callers pass that straight up. An absent optional attribute counts as success and
// leaves the default in place.
class Reader
{
public:
    std::string error;

    bool Fail(const std::string& message)
    {
        // The first message wins, as it names the actual cause. Returning false lets callers write
        // `return Fail(...)`.
        if (error.empty())
            error = message;
        return false;
    }

    // A finite number within [low, high]; absent: the default stays.
    bool Number(const TiXmlElement& e, const char* name, double low, double high, double& value)
    {
        const char* text = e.Attribute(name);
        if (!text)
            return true;
        char* end = nullptr;
        errno = 0;
        const double v = std::strtod(text, &end);
        // Trailing characters are refused, so "3mm" fails rather than reading as 3. The finite
        // test is needed because strtod also accepts "inf" and "nan". On failure `value` is
        // untouched.
        if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(v) || v < low || v > high)
            return Fail(std::string("The attribute ") + name + " of <" + e.Value() + "> is not a number from " +
                        std::to_string(low) + " to " + std::to_string(high) + ".");
        value = v;
        return true;
    }

    // Any number above 0 and up to 1 sets the bit. Zero or an absent attribute leaves `flags` as
    // it was; a bit is never cleared.
    bool Flag(const TiXmlElement& e, const char* name, int bit, int& flags)
    {
        double v = 0.0;
        if (!Number(e, name, 0.0, 1.0, v))
            return false;
        if (v != 0.0)
            flags |= bit;
        return true;
    }

    bool Color(const TiXmlElement& e, uint32_t& color)
    {
        const char* text = e.Attribute("color");
        if (!text)
            return true;
        const size_t n = std::strlen(text);
        char* end = nullptr;
        const unsigned long v = std::strtoul(text, &end, 16);
        // strtoul itself would skip leading spaces and take a sign, so both are refused here.
        // Eight digits at most keep the value within 32 bits. Short values are not given an opaque
        // alpha: "FF0000" yields alpha 0, "80FF0000" alpha 128.
        if (n == 0 || n > 8 || *end != '\0' || text[0] == '-' || text[0] == '+' || std::isspace(static_cast<unsigned char>(text[0])))
            return Fail(std::string("The colour of <") + e.Value() + "> is not up to eight hexadecimal digits (AARRGGBB).");
        color = static_cast<uint32_t>(v);
        return true;
    }

    bool Cap(const TiXmlElement& e, const char* name, int& cap)
    {
        const char* text = e.Attribute(name);
        if (!text)
            return true;
        // The order must match SE_LineCap, because the index is stored and SE_Style::Evaluate
        // casts it to that enum: "triangle" gives 2.
        static const char* const kNames[] = {"none", "round", "triangle", "square"};
        for (int i = 0; i < 4; ++i)
            if (std::strcmp(text, kNames[i]) == 0)
                return cap = i, true;
        return Fail(std::string("The ") + name + " of <" + e.Value() + "> is none of none, round, triangle, square.");
    }

    bool Join(const TiXmlElement& e, int& join)
    {
        const char* text = e.Attribute("join");
        if (!text)
            return true;
        // Same rule with SE_LineJoin: "miter" gives 3.
        static const char* const kNames[] = {"none", "bevel", "round", "miter", "point"};
        for (int i = 0; i < 5; ++i)
            if (std::strcmp(text, kNames[i]) == 0)
                return join = i, true;
        return Fail(std::string("The join of <") + e.Value() + "> is none of none, bevel, round, miter, point.");
    }

    bool Polyline(const TiXmlElement& e, PolylinePrimitiveDefinition& p)
    {
        const char* text = e.Attribute("points");
        if (!text)
            return Fail("A <Polyline> has no points.");
        const char* s = text;
        while (true)
        {
            // Blanks and commas are interchangeable, so "0,0 10,0" and "0 0 10 0" give the same
            // two points.
            while (*s == ' ' || *s == ',' || *s == '\t' || *s == '\n' || *s == '\r')
                ++s;
            if (!*s)
                break;
            char* end = nullptr;
            errno = 0;
            const double v = std::strtod(s, &end);
            // `end == s` means no number was found; failing there also guarantees that the loop
            // moves forward.
            if (end == s || errno == ERANGE || !std::isfinite(v) || std::fabs(v) > SAX2Parser::kMaxSize)
                return Fail("The points of a <Polyline> are not finite numbers within the size limit.");
            // Checked before storing, so an overlong list stops at the limit instead of growing
            // first. Each point takes two numbers.
            if (p.xy.size() >= 2 * SAX2Parser::kMaxPoints)
                return Fail("A <Polyline> has more than " + std::to_string(SAX2Parser::kMaxPoints) + " points.");
            p.xy.push_back(v);
            s = end;
        }
        // Four numbers make the shortest segment. An odd count would leave an x without its y,
        // while the styles read the list in pairs.
        if (p.xy.size() < 4 || p.xy.size() % 2 != 0)
            return Fail("A <Polyline> needs at least two points, each an x and a y.");
        return Number(e, "weight", 0.0, SAX2Parser::kMaxSize, p.weight) && Color(e, p.color) &&
               Cap(e, "startCap", p.startCap) && Cap(e, "endCap", p.endCap) && Join(e, p.join) &&
               Number(e, "miterLimit", 0.0, SAX2Parser::kMaxSize, p.miterLimit);
    }

    // The text attribute must be present but may be empty. Position may be negative, height may
    // not. The flag bits are those of SE_RenderText::styleFlags, so bold with underline gives 1 +
    // 4 = 5.
    bool Text(const TiXmlElement& e, TextPrimitiveDefinition& t)
    {
        const char* text = e.Attribute("text");
        if (!text)
            return Fail("A <Text> has no text.");
        t.text = Wide(text);
        if (const char* font = e.Attribute("font"))
            t.font = Wide(font);
        const double big = SAX2Parser::kMaxSize;
        return Number(e, "x", -big, big, t.x) && Number(e, "y", -big, big, t.y) &&
               Number(e, "height", 0.0, big, t.height) && Color(e, t.color) &&
               Number(e, "angle", -360.0, 360.0, t.angle) && Number(e, "oblique", -85.0, 85.0, t.oblique) &&
               Flag(e, "bold", 1, t.styleFlags) && Flag(e, "italic", 2, t.styleFlags) &&
               Flag(e, "underline", 4, t.styleFlags) && Flag(e, "overline", 8, t.styleFlags);
    }

    // Polylines and texts go into separate lists, so their order relative to each other is not
    // kept; SE_Style::Apply draws a repetition's polylines before its texts.
    bool LineStyle(const TiXmlElement& e, LineStyleDefinition& style)
    {
        const double big = SAX2Parser::kMaxSize;
        if (!Number(e, "repeat", 0.0, big, style.repeat) || !Number(e, "startOffset", 0.0, big, style.startOffset) ||
            !Number(e, "endOffset", 0.0, big, style.endOffset))
            return false;
        size_t count = 0;
        for (const TiXmlElement* c = e.FirstChildElement(); c; c = c->NextSiblingElement())
        {
            // One count covers both kinds of primitive.
            if (++count > SAX2Parser::kMaxPrimitives)
                return Fail("A <LineStyle> has more than " + std::to_string(SAX2Parser::kMaxPrimitives) +
                            " primitives.");
            if (std::strcmp(c->Value(), "Polyline") == 0)
            {
                // The entry is filled in place. A failure leaves it half-filled, which does no
                // harm because Parse then discards the whole definition.
                style.polylines.emplace_back();
                if (!Polyline(*c, style.polylines.back()))
                    return false;
            }
            else if (std::strcmp(c->Value(), "Text") == 0)
            {
                style.texts.emplace_back();
                if (!Text(*c, style.texts.back()))
                    return false;
            }
            else
                return Fail(std::string("A <LineStyle> holds an unknown element <") + c->Value() + ">.");
        }
        return true;
    }

    bool Symbol(const TiXmlElement& root, SymbolDefinition& definition)
    {
        if (std::strcmp(root.Value(), "SymbolDefinition") != 0)
            return Fail("The root element is not <SymbolDefinition>.");
        const char* name = root.Attribute("name");
        if (!name || !*name)
            return Fail("The <SymbolDefinition> has no name.");
        definition.SetName(Wide(name));
        // Without units, the definition keeps the size context it was created with.
        if (const char* units = root.Attribute("units"))
        {
            if (std::strcmp(units, "device") == 0)
                definition.SetSizeContext(1);
            else if (std::strcmp(units, "world") == 0)
                definition.SetSizeContext(0);
            else
                return Fail("The units of the <SymbolDefinition> are neither device nor world.");
        }
        for (const TiXmlElement* c = root.FirstChildElement(); c; c = c->NextSiblingElement())
        {
            // Unknown elements are an error rather than skipped, so a misspelt tag does not
            // silently lose part of the symbol.
            if (std::strcmp(c->Value(), "LineStyle") != 0)
                return Fail(std::string("A <SymbolDefinition> holds an unknown element <") + c->Value() + ">.");
            if (definition.LineStyles().size() >= SAX2Parser::kMaxLineStyles)
                return Fail("A <SymbolDefinition> has more than " + std::to_string(SAX2Parser::kMaxLineStyles) +
                            " line styles.");
            definition.LineStyles().emplace_back();
            if (!LineStyle(*c, definition.LineStyles().back()))
                return false;
        }
        return true;
    }
};
} // namespace

SAX2Parser::SAX2Parser() = default;
SAX2Parser::~SAX2Parser() = default;

void SAX2Parser::Parse(const std::string& utf8)
{
    // Cleared first, so a failed parse cannot leave an earlier definition looking current.
    mDefinition.reset();
    mSucceeded = false;
    mError.clear();
    // The calls below take a C string and would stop at the zero, ignoring the rest without
    // notice.
    if (utf8.find('\0') != std::string::npos)
    {
        mError = "The symbol definition holds a zero byte.";
        return;
    }
    std::string problem;
    // Has to precede the tree: Wide relies on the text having been checked as UTF-8.
    if (!Vyx::Objects::CheckXMLText(utf8.c_str(), &problem))
    {
        mError = "The symbol definition cannot be read: " + problem;
        return;
    }
    TiXmlDocument document;
    document.Parse(utf8.c_str(), nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* root = document.RootElement();
    if (document.Error() || !root)
    {
        mError = std::string("The symbol definition is not XML") +
                 (document.Error() && document.ErrorDesc() ? std::string(": ") + document.ErrorDesc() : "") + ".";
        return;
    }
    // Built in a local and moved into the member only on success, so a partly read definition is
    // never visible.
    auto definition = std::make_unique<JexaModel::SymbolDefinition>();
    Reader reader;
    if (!reader.Symbol(*root, *definition))
    {
        mError = reader.error;
        return;
    }
    mDefinition = std::move(definition);
    mSucceeded = true;
}

void SAX2Parser::ParseString(const char* text, size_t length)
{
    // Null is parsed as empty text, so an earlier result is still cleared.
    if (!text)
    {
        Parse(std::string());
        return;
    }
    // The length is in bytes; a zero ends the text earlier.
    Parse(std::string(text, strnlen(text, length)));
}

// Here the length counts wide characters, not bytes.
void SAX2Parser::ParseString(const wchar_t* text, size_t length)
{
    Parse(text ? Utf8(text, length) : std::string());
}

void SAX2Parser::ParseFile(const std::string& path)
{
    // Binary mode passes the file's bytes to Parse unchanged.
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        // Parse is not reached on this path, so the earlier result is cleared here.
        mDefinition.reset();
        mSucceeded = false;
        mError = "The symbol file " + path + " cannot be opened.";
        return;
    }
    std::ostringstream content;
    content << file.rdbuf();
    Parse(content.str());
}
} // namespace JexaParser
