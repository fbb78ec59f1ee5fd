#include "platform/data/XMLFrontEnd.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <tbb/parallel_for.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VYX_XML_WIDE_VALUES 1
#endif

#include "platform/data/DataStore.h"
#include "platform/data/StoreOutline.h"
#include "platform/data/StorePiece.h"
#include "platform/os/OS.h"

namespace quorvan::platform::data::format::xml
{
using core::memory::SharedPtr;
using core::storage::datastore::IDataStore;
using core::storage::datastore::PooledName;
using structure::IContainer;

namespace
{
const char kHex[] = "0123456789abcdef";
const char kStoreStart[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<store>\n";

// --- writing ----------------------------------------------------------------

// Escapes a UTF-8 text for an attribute value.
void AppendEscaped(std::string& out, std::string_view text)
{
    for (unsigned char ch : text)
    {
        switch (ch)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            if (ch < 0x20)
            {
                // Control characters are written as character references.
                out += "&#x";
                out.push_back(kHex[ch >> 4]);
                out.push_back(kHex[ch & 15]);
                out.push_back(';');
            }
            else
                out.push_back(static_cast<char>(ch));
        }
    }
}

const std::string& XmlOf(const PooledName& name)
{
    if (!name.xmlReady)
    {
        name.xml.clear();
        AppendEscaped(name.xml, Vyx::OS::Utf16ToUtf8(name.text));
        name.xmlReady = true;
    }
    return name.xml;
}

// Writes the text of a store in pieces of about a megabyte, so that no
// second copy of the whole text is made.
class StoreWriter
{
public:
    StoreWriter(core::io::IDataWriteStream* out, bool handOver) : mOut(out), mHandOver(handOver)
    {
        if (out)
            mText.reserve(kPiece + 4096);
    }

    bool Ok() const { return mOk; }
    std::string& Text() { return mText; }
    // A writer that only counts the bytes it would write.
    void CountOnly() { mCounting = true; }
    size_t Counted() const { return mCounted + mText.size(); }

    void Flush(bool always = false)
    {
        if (mCounting)
        {
            mCounted += mText.size();
            mText.clear();
            return;
        }
        if (!mOut || (!always && mText.size() < kPiece))
            return;
        if (mOk && !mText.empty() && !mOut->write(mText.data(), mText.size()))
            mOk = false;
        mText.clear();
    }

    void Name(const char* attribute, const core::string::WideString& name)
    {
        mText.push_back(' ');
        mText += attribute;
        mText += "=\"";
        // Plain ASCII names (resource keys, link names) are copied as they are.
        bool plain = true;
        for (char16_t ch : name)
            if (ch < 0x20 || ch >= 0x80 || ch == u'&' || ch == u'<' || ch == u'>' || ch == u'"')
            {
                plain = false;
                break;
            }
        if (plain)
            for (char16_t ch : name)
                mText.push_back(static_cast<char>(ch));
        else
            AppendEscaped(mText, Vyx::OS::Utf16ToUtf8(name));
        mText.push_back('"');
    }
    void Name(const char* attribute, const PooledName& name)
    {
        mText.push_back(' ');
        mText += attribute;
        mText += "=\"";
        mText += XmlOf(name);
        mText.push_back('"');
    }
    void Number(int value)
    {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        mText.append(digits, static_cast<size_t>(end - digits));
    }

    void Property(const metadata::IPrimitive& p)
    {
        mText += "<p";
        Name("n", p.pooledName());
        mText += " t=\"";
        Number(p.type());
        mText += "\">";
        const size_t at = mText.size();
        mText.resize(at + p.size() * 2);
        char* hex = mText.data() + at;
        const uint8_t* bytes = p.data();
        for (size_t i = 0; i < p.size(); ++i)
        {
            hex[2 * i] = kHex[bytes[i] >> 4];
            hex[2 * i + 1] = kHex[bytes[i] & 15];
        }
        mText += "</p>";
    }

    void StartTag(IContainer& c)
    {
        mText += "<c";
        Name("n", c.name());
        mText += " k=\"";
        Number(c.kind());
        mText.push_back('"');
        if (c.pooledSchema())
            Name("s", *c.pooledSchema());
        if (c.kind() == IContainer::eLINK)
            Name("to", c.target());
        mText += ">";
    }

    void Values(IContainer& c)
    {
        for (size_t i = 0; i < c.properties().count(); ++i)
            Property(*c.properties().entry(i));
        for (size_t i = 0; i < c.tableCount(); ++i)
        {
            const metadata::ITable* t = c.tableAt(i);
            mText += "<t";
            Name("n", t->name());
            mText += ">";
            for (size_t e = 0; e < t->count(); ++e)
                Property(*t->entry(e));
            mText += "</t>";
        }
    }

    // `continued`: the start of the store and of the records opened in it
    // is written already; the children they hold come first, so that they
    // close inside their parents.
    void Container(IContainer& c, bool top, bool continued = false)
    {
        if (c.rendered())
        {
            if (mCounting)
                mCounted += c.renderedText()->size();
            else if (mHandOver)
            {
                const std::string text = c.takeRendered();
                mText += text;
            }
            else
                mText += *c.renderedText();
            return;
        }
        const bool childrenFirst = c.opened() || (top && continued);
        if (!top && !c.opened())
            StartTag(c);
        if (!childrenFirst)
            Values(c);
        for (size_t i = 0; i < c.childCount(); ++i)
        {
            Container(*c.childAt(i), false, continued);
            Flush();
        }
        if (childrenFirst)
            Values(c);
        if (!top)
            mText += "</c>\n";
    }

private:
    static constexpr size_t kPiece = size_t(1) << 20;
    core::io::IDataWriteStream* mOut;
    bool mHandOver;
    std::string mText;
    bool mOk = true;
    bool mCounting = false;
    size_t mCounted = 0;
};

// --- reading ----------------------------------------------------------------

// The value of each byte as a hexadecimal digit, -1 for any other byte.
struct HexTable
{
    signed char value[256];
    constexpr HexTable() : value()
    {
        for (int i = 0; i < 256; ++i)
            value[i] = -1;
        for (int i = 0; i < 10; ++i)
            value['0' + i] = static_cast<signed char>(i);
        for (int i = 0; i < 6; ++i)
        {
            value['a' + i] = static_cast<signed char>(10 + i);
            value['A' + i] = static_cast<signed char>(10 + i);
        }
    }
};
constexpr HexTable kHexDigits;

int HexDigit(char ch)
{
    return kHexDigits.value[static_cast<unsigned char>(ch)];
}

// Decodes `count` pairs of hexadecimal digits from `text` into `bytes` (null:
// the digits are only checked); false when one is not a hexadecimal digit.
// Sixteen digits are taken at a time where the processor allows it: values
// are most of a store's text.
bool DecodeHex(const char* text, size_t count, uint8_t* bytes)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i belowDigits = _mm_set1_epi8('0' - 1), aboveDigits = _mm_set1_epi8('9' + 1);
    const __m128i belowLetters = _mm_set1_epi8('a' - 1), aboveLetters = _mm_set1_epi8('f' + 1);
    const __m128i lowerCase = _mm_set1_epi8(0x20), nibble = _mm_set1_epi8(0x0F), nine = _mm_set1_epi8(9);
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    for (; i + 8 <= count; i += 8)
    {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 2 * i));
        // Bytes from 0x80 on compare as negative: neither digits nor letters.
        const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(c, belowDigits), _mm_cmplt_epi8(c, aboveDigits));
        const __m128i lower = _mm_or_si128(c, lowerCase);
        const __m128i letter =
            _mm_and_si128(_mm_cmpgt_epi8(lower, belowLetters), _mm_cmplt_epi8(lower, aboveLetters));
        if (_mm_movemask_epi8(_mm_or_si128(digit, letter)) != 0xFFFF)
            return false;
        if (!bytes)
            continue;
        const __m128i value = _mm_add_epi8(_mm_and_si128(c, nibble), _mm_and_si128(letter, nine));
        // Each pair is one 16-bit lane, its first digit in the low byte.
        const __m128i joined =
            _mm_or_si128(_mm_slli_epi16(_mm_and_si128(value, lowByte), 4), _mm_srli_epi16(value, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + i), _mm_packus_epi16(joined, joined));
    }
#endif
    int bad = 0;
    for (; i < count; ++i)
    {
        const int hi = HexDigit(text[2 * i]);
        const int lo = HexDigit(text[2 * i + 1]);
        bad |= hi | lo;
        if (bytes)
            bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return bad >= 0;
}

// The first byte from `at` on that is `quote` or "<", or `end`: where an
// attribute value ends. Sixteen bytes are looked at a time where the
// processor allows it.
const char* ValueEnd(const char* at, const char* end, char quote)
{
#if defined(__SSE2__)
    const __m128i quotes = _mm_set1_epi8(quote), opens = _mm_set1_epi8('<');
    for (; end - at >= 16; at += 16)
    {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        if (const int stops =
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(c, quotes), _mm_cmpeq_epi8(c, opens))))
            return at + __builtin_ctz(static_cast<unsigned>(stops));
    }
#endif
    while (at < end && *at != quote && *at != '<')
        ++at;
    return at;
}

// Widens `raw` into `wide` (room for as many units); false when it holds a
// byte from 0x80 on or a "&" (what it wrote is then not its UTF-16 form).
bool Widen(std::string_view raw, char16_t* wide)
{
    const char* at = raw.data();
    const char* const end = at + raw.size();
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), amps = _mm_set1_epi8('&');
    for (; end - at >= 16; at += 16, wide += 16)
    {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        if (_mm_movemask_epi8(_mm_or_si128(c, _mm_cmpeq_epi8(c, amps))) != 0)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(wide), _mm_unpacklo_epi8(c, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(wide + 8), _mm_unpackhi_epi8(c, zero));
    }
    // Eight more at once: most names and keys are a few bytes longer than eight.
    if (end - at >= 8)
    {
        const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
        if (_mm_movemask_epi8(_mm_or_si128(c, _mm_cmpeq_epi8(c, amps))) != 0)
            return false;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(wide), _mm_unpacklo_epi8(c, zero));
        at += 8;
        wide += 8;
    }
#endif
    unsigned char high = 0;
    bool reference = false;
    for (; at < end; ++at, ++wide)
    {
        const unsigned char ch = static_cast<unsigned char>(*at);
        high |= ch;
        reference |= ch == '&';
        *wide = ch;
    }
    return !(high & 0x80) && !reference;
}

// Whether every byte of [from, to) is a hexadecimal digit (any count: a
// piece may cut a value between the digits of a pair).
bool AllHex(const char* from, const char* to)
{
    const size_t count = static_cast<size_t>(to - from);
    return DecodeHex(from, count / 2, nullptr) && (count % 2 == 0 || HexDigit(to[-1]) >= 0);
}

// From `at` on, the first '<' or `end`: the text of a property's value
// checked as it is found (`hex` cleared when a byte before it is not a
// hexadecimal digit). Sixteen bytes are looked at a time where the
// processor allows it.
const char* NarrowValueText(const char* at, const char* end, bool& hex)
{
#if defined(__SSE2__)
    const __m128i belowDigits = _mm_set1_epi8('0' - 1), aboveDigits = _mm_set1_epi8('9' + 1);
    const __m128i belowLetters = _mm_set1_epi8('a' - 1), aboveLetters = _mm_set1_epi8('f' + 1);
    const __m128i lowerCase = _mm_set1_epi8(0x20), opens = _mm_set1_epi8('<');
    for (; end - at >= 16; at += 16)
    {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(c, belowDigits), _mm_cmplt_epi8(c, aboveDigits));
        const __m128i lower = _mm_or_si128(c, lowerCase);
        const __m128i letter =
            _mm_and_si128(_mm_cmpgt_epi8(lower, belowLetters), _mm_cmplt_epi8(lower, aboveLetters));
        const unsigned digits = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digit, letter)));
        if (const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, opens))))
        {
            const unsigned before = (1u << __builtin_ctz(stops)) - 1;
            if ((digits & before) != before)
                hex = false;
            return at + __builtin_ctz(stops);
        }
        if (digits != 0xFFFF)
            hex = false;
    }
#endif
    for (; at < end && *at != '<'; ++at)
        if (HexDigit(*at) < 0)
            hex = false;
    return at;
}

#if VYX_XML_WIDE_VALUES
// As NarrowValueText, thirty-two bytes at a time, the rest sixteen.
__attribute__((target("avx2"))) const char* WideValueText(const char* at, const char* end, bool& hex)
{
    const __m256i belowDigits = _mm256_set1_epi8('0' - 1), aboveDigits = _mm256_set1_epi8('9' + 1);
    const __m256i belowLetters = _mm256_set1_epi8('a' - 1), aboveLetters = _mm256_set1_epi8('f' + 1);
    const __m256i lowerCase = _mm256_set1_epi8(0x20), opens = _mm256_set1_epi8('<');
    for (; end - at >= 32; at += 32)
    {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        // Bytes from 0x80 on compare as negative: neither digits nor letters.
        const __m256i digit = _mm256_and_si256(_mm256_cmpgt_epi8(c, belowDigits), _mm256_cmpgt_epi8(aboveDigits, c));
        const __m256i lower = _mm256_or_si256(c, lowerCase);
        const __m256i letter =
            _mm256_and_si256(_mm256_cmpgt_epi8(lower, belowLetters), _mm256_cmpgt_epi8(aboveLetters, lower));
        const unsigned digits = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(digit, letter)));
        if (const unsigned stops = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(c, opens))))
        {
            const unsigned first = static_cast<unsigned>(__builtin_ctz(stops));
            const unsigned before = first == 0 ? 0u : ~0u >> (32 - first);
            if ((digits & before) != before)
                hex = false;
            return at + first;
        }
        if (digits != ~0u)
            hex = false;
    }
    return NarrowValueText(at, end, hex);
}

bool CanReadWideValues()
{
    static const bool can = __builtin_cpu_supports("avx2");
    return can;
}
#endif

const char* ValueText(const char* at, const char* end, bool& hex)
{
#if VYX_XML_WIDE_VALUES
    if (CanReadWideValues())
        return WideValueText(at, end, hex);
#endif
    return NarrowValueText(at, end, hex);
}

// The classes of the bytes the reader stops at.
enum : unsigned char
{
    kSpaceByte = 1,   // whitespace
    kNameEndByte = 2, // what ends a tag or attribute name: whitespace, / > < =
};
struct ByteClasses
{
    unsigned char value[256];
    constexpr ByteClasses() : value()
    {
        for (unsigned char ch : {' ', '\t', '\n', '\r'})
            value[ch] = kSpaceByte | kNameEndByte;
        for (unsigned char ch : {'/', '>', '<', '='})
            value[ch] |= kNameEndByte;
    }
};
constexpr ByteClasses kByteClasses;

inline bool Is(char ch, unsigned char byteClass)
{
    return (kByteClasses.value[static_cast<unsigned char>(ch)] & byteClass) != 0;
}

bool Space(char ch)
{
    return Is(ch, kSpaceByte);
}

// The first byte at or after `at` that is not whitespace, or `end`. A run of
// one repeated whitespace byte (indentation, blank lines, the padding of a
// long part) is stepped over eight bytes at a time.
const char* SpaceEnd(const char* at, const char* const end)
{
    constexpr uint64_t kEveryByte = 0x0101010101010101ull;
    while (at < end && Space(*at))
    {
        const char* const from = at;
        const uint64_t run = kEveryByte * static_cast<unsigned char>(*at);
        uint64_t word = 0;
        while (end - at >= 8 && (std::memcpy(&word, at, 8), word == run))
            at += 8;
        if (at == from)
            ++at;
    }
    return at;
}

// One attribute of a tag: its raw value as it stands in the text.
struct Attribute
{
    std::string_view name;
    std::string_view raw;
};

// Names met in one element while a text is checked without a tree, by
// their hashes (as a container's names handed over are kept).
class NameSet
{
public:
    void clear() { mHashes.clear(); }
    static uint64_t hash(std::u16string_view name) { return std::hash<std::u16string_view>()(name); }
    // False when the name was met already.
    bool insert(std::u16string_view name) { return mHashes.insert(hash(name)); }
    bool insertHash(uint64_t nameHash) { return mHashes.insert(nameHash); }
    const structure::NameHashes& hashes() const { return mHashes; }

private:
    structure::NameHashes mHashes;
};

// The UTF-16 forms of the property names last met on this thread, by their
// raw text: a store's records repeat a few names, record after record, and
// each record is read by a reader of its own.
class RawNames
{
public:
    struct Slot
    {
        std::string raw;
        core::string::WideString text;
        uint64_t hash = 0; // NameSet's hash of `text`
        // The name as the name pools of the last few stores read hold it
        // (by each pool's serial), found once for the records read in turn
        // from stores that take turns.
        static constexpr size_t kPools = 8;
        struct Pooling
        {
            uint64_t serial = 0;
            const PooledName* pooled = nullptr;
        };
        mutable Pooling pooled[kPools];
        mutable size_t nextPool = 0;
    };
    // The form kept for `raw`, or null.
    const Slot* Find(std::string_view raw) const
    {
        const Slot* ways = &mSlots[Index(raw) * kWays];
        for (size_t w = 0; w < kWays; ++w)
            if (ways[w].raw.size() == raw.size() && SameBytes(ways[w].raw.data(), raw.data(), raw.size()))
                return &ways[w];
        return nullptr;
    }
    // Keeps `text` as the form of `raw` (in place of the name of its
    // bucket kept longest: two names that meet in one bucket, record after
    // record, are both kept) and gives the form kept.
    const Slot& Keep(std::string_view raw, core::string::WideString&& text)
    {
        Slot* ways = &mSlots[Index(raw) * kWays];
        std::swap(ways[0], ways[1]);
        Slot& slot = ways[0];
        slot.raw.assign(raw.data(), raw.size());
        slot.text = std::move(text);
        slot.hash = NameSet::hash(slot.text);
        for (Slot::Pooling& p : slot.pooled)
            p = {};
        return slot;
    }

private:
    // Names of 8 to 16 bytes (most of those met) are compared as their
    // first and last eight bytes.
    static bool SameBytes(const char* a, const char* b, size_t size)
    {
        if (size < 8 || size > 16)
            return std::memcmp(a, b, size) == 0;
        uint64_t words[4];
        std::memcpy(&words[0], a, 8);
        std::memcpy(&words[1], b, 8);
        std::memcpy(&words[2], a + size - 8, 8);
        std::memcpy(&words[3], b + size - 8, 8);
        return words[0] == words[1] && words[2] == words[3];
    }
    static size_t Index(std::string_view raw)
    {
        size_t h = raw.size();
        if (!raw.empty())
            h = h * 31 + static_cast<unsigned char>(raw.front()) * 7 +
                static_cast<unsigned char>(raw.back()) +
                static_cast<unsigned char>(raw[raw.size() / 2]) * 131;
        return h % kBuckets;
    }
    static constexpr size_t kBuckets = 128, kWays = 2;
    Slot mSlots[kBuckets * kWays];
};
thread_local RawNames tRawNames;

// The texts a reader decodes a tag's attributes into, on this thread: they
// keep their room from record to record (a reader is made for each record
// read). Each text is taken before anything nested is read, so readers
// that run inside another on one thread (while it waits for a text read
// side by side) use the rooms in turn.
struct TagRooms
{
    core::string::WideString name, schema, target;
};
thread_local TagRooms tTagRooms;

// A strict reader of the store grammar: the elements "store", "c", "t" and
// "p" with their attributes, property values in hexadecimal, whitespace
// between elements and an optional declaration before the root. It reads in
// place and builds the containers as it goes; nothing else is kept. With an
// outline it builds nothing: it checks the text as strictly and notes where
// the records lie.
class StoreReader
{
public:
    StoreReader(const char* text, size_t size, IDataStore* store)
        : mBegin(text), mAt(text), mEnd(text + size), mStore(store), mRawNames(tRawNames),
          mName(tTagRooms.name), mSchema(tTagRooms.schema), mTarget(tTagRooms.target)
    {
    }
    StoreReader(const char* text, size_t size, StoreOutline& outline)
        : mBegin(text), mAt(text), mEnd(text + size), mStore(nullptr), mOutline(&outline),
          mRawNames(tRawNames), mName(tTagRooms.name), mSchema(tTagRooms.schema), mTarget(tTagRooms.target)
    {
    }

    bool Read(std::string& error)
    {
        if (!ReadDocument())
        {
            error = mError.empty() ? "malformed XML" : mError;
            return false;
        }
        return true;
    }

private:
    struct Tag
    {
        std::string_view name;
        Attribute attributes[4];
        int count = 0;
        bool selfClosing = false;
        bool closing = false;
    };

    bool Fail(const std::string& why)
    {
        if (mError.empty())
            mError = why;
        return false;
    }

    void SkipSpace()
    {
        mAt = SpaceEnd(mAt, mEnd);
    }

    // A tag from "<" on; the attributes of more than four are refused (no
    // element of a store has more). The text is walked through a local
    // pointer: stores into `tag` could otherwise alias the reader's own.
    bool ReadTag(Tag& tag)
    {
        const char* at = mAt + 1; // '<'
        const char* const end = mEnd;
        const bool ok = ReadTagFrom(at, end, tag);
        mAt = at;
        return ok;
    }

    bool ReadTagFrom(const char*& at, const char* end, Tag& tag)
    {
        if (at < end && *at == '!')
            return Fail("comments, sections and document types are not part of a data store");
        tag.count = 0;
        tag.selfClosing = false;
        tag.closing = false;
        if (at < end && *at == '/')
        {
            tag.closing = true;
            ++at;
        }
        const char* start = at;
        while (at < end && !Is(*at, kNameEndByte))
            ++at;
        tag.name = std::string_view(start, static_cast<size_t>(at - start));
        if (tag.name.empty())
            return Fail("an element without a name");
        for (;;)
        {
            at = SpaceEnd(at, end);
            if (at >= end)
                return Fail("unterminated element tag");
            if (*at == '>')
            {
                ++at;
                return true;
            }
            if (*at == '/' && !tag.closing)
            {
                if (at + 1 >= end || at[1] != '>')
                    return Fail("unterminated element tag");
                at += 2;
                tag.selfClosing = true;
                return true;
            }
            if (tag.closing)
                return Fail("a closing tag with attributes");
            const char* nameStart = at;
            while (at < end && !Is(*at, kNameEndByte))
                ++at;
            const std::string_view name(nameStart, static_cast<size_t>(at - nameStart));
            at = SpaceEnd(at, end);
            if (name.empty() || at >= end || *at != '=')
                return Fail("an attribute without a value");
            ++at;
            at = SpaceEnd(at, end);
            if (at >= end || (*at != '"' && *at != '\''))
                return Fail("an attribute value without quotes");
            const char quote = *at++;
            const char* valueStart = at;
            at = ValueEnd(at, end, quote);
            if (at >= end || *at != quote)
                return Fail("an unterminated attribute value");
            const std::string_view raw(valueStart, static_cast<size_t>(at - valueStart));
            ++at;
            for (int i = 0; i < tag.count; ++i)
                if (Same(tag.attributes[i].name, name))
                    return Fail("an attribute named twice");
            if (tag.count == 4)
                return Fail("an element with more attributes than a store's elements have");
            tag.attributes[tag.count++] = {name, raw};
        }
    }

    // A tag from "<" on in the one form the writer gives it: the name, each
    // attribute as ' name="value"', then ">" or "/>". False, with the reader
    // where it was, for any other form (ReadTag then reads it). Only for a
    // checked text: what the check refuses (an attribute named twice) is
    // not looked for, and a value ends at its quote.
    bool ReadWrittenTag(Tag& tag)
    {
        const char* at = mAt + 1;
        const char* const end = mEnd;
        tag.count = 0;
        tag.selfClosing = false;
        tag.closing = at < end && *at == '/';
        at += tag.closing ? 1 : 0;
        const char* start = at;
        while (at < end && *at >= 'a' && *at <= 'z')
            ++at;
        tag.name = std::string_view(start, static_cast<size_t>(at - start));
        if (tag.name.empty())
            return false;
        for (;;)
        {
            if (at >= end)
                return false;
            if (*at == '>')
            {
                mAt = at + 1;
                return true;
            }
            if (*at == '/' && !tag.closing && end - at >= 2 && at[1] == '>')
            {
                tag.selfClosing = true;
                mAt = at + 2;
                return true;
            }
            if (*at != ' ' || tag.closing || tag.count == 4)
                return false;
            const char* nameStart = ++at;
            while (at < end && *at >= 'a' && *at <= 'z')
                ++at;
            if (at == nameStart || end - at < 2 || at[0] != '=' || at[1] != '"')
                return false;
            const std::string_view name(nameStart, static_cast<size_t>(at - nameStart));
            at += 2;
            const char* quote = static_cast<const char*>(std::memchr(at, '"', static_cast<size_t>(end - at)));
            if (!quote)
                return false;
            tag.attributes[tag.count++] = {name, std::string_view(at, static_cast<size_t>(quote - at))};
            at = quote + 1;
        }
    }

    // Names of elements and attributes are a few bytes: compared in line.
    static bool Same(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    template <size_t N> static bool Same(std::string_view a, const char (&b)[N])
    {
        return Same(a, std::string_view(b, N - 1));
    }

    template <size_t N> static const std::string_view* Find(const Tag& tag, const char (&name)[N])
    {
        for (int i = 0; i < tag.count; ++i)
            if (Same(tag.attributes[i].name, name))
                return &tag.attributes[i].raw;
        return nullptr;
    }

    // The attribute value with its references replaced, as UTF-16.
    bool Decode(std::string_view raw, core::string::WideString& out)
    {
        // Plain ASCII (resource keys, paths, schema and link names) is
        // widened as it stands, into the room `out` has already.
        out.resize(raw.size());
        if (Widen(raw, out.data()))
            return true;
        if (raw.find('&') == std::string_view::npos)
        {
            out = Vyx::OS::Utf8ToUtf16(raw);
            return true;
        }
        std::string text;
        for (size_t i = 0; i < raw.size(); ++i)
        {
            if (raw[i] != '&')
            {
                text.push_back(raw[i]);
                continue;
            }
            const size_t end = raw.find(';', i);
            if (end == std::string_view::npos)
                return Fail("an unterminated reference in an attribute");
            const std::string_view ref = raw.substr(i + 1, end - i - 1);
            if (ref == "amp")
                text.push_back('&');
            else if (ref == "lt")
                text.push_back('<');
            else if (ref == "gt")
                text.push_back('>');
            else if (ref == "quot")
                text.push_back('"');
            else if (ref == "apos")
                text.push_back('\'');
            else if (ref.size() > 1 && ref[0] == '#')
            {
                const bool hex = ref[1] == 'x' || ref[1] == 'X';
                uint32_t code = 0;
                const std::string_view digits = ref.substr(hex ? 2 : 1);
                if (digits.empty() || digits.size() > 6)
                    return Fail("a character reference out of range");
                for (char ch : digits)
                {
                    const int d = hex ? HexDigit(ch) : (ch >= '0' && ch <= '9' ? ch - '0' : -1);
                    if (d < 0)
                        return Fail("a malformed character reference");
                    code = code * (hex ? 16 : 10) + static_cast<uint32_t>(d);
                }
                if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                    return Fail("a character reference out of range");
                // The code point as UTF-8.
                if (code < 0x80)
                    text.push_back(static_cast<char>(code));
                else if (code < 0x800)
                {
                    text.push_back(static_cast<char>(0xC0 | (code >> 6)));
                    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
                }
                else if (code < 0x10000)
                {
                    text.push_back(static_cast<char>(0xE0 | (code >> 12)));
                    text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
                }
                else
                {
                    text.push_back(static_cast<char>(0xF0 | (code >> 18)));
                    text.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
                    text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                    text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
                }
            }
            else
                return Fail("an unknown reference in an attribute");
            i = end;
        }
        out = Vyx::OS::Utf8ToUtf16(text);
        return true;
    }

    static bool Integer(const std::string_view* raw, int& out)
    {
        if (!raw || raw->empty() || raw->size() > 10)
            return false;
        size_t i = 0;
        bool negative = false;
        if ((*raw)[0] == '-' || (*raw)[0] == '+')
        {
            negative = (*raw)[0] == '-';
            i = 1;
        }
        if (i == raw->size())
            return false;
        long value = 0;
        for (; i < raw->size(); ++i)
        {
            const char ch = (*raw)[i];
            if (ch < '0' || ch > '9')
                return false;
            value = value * 10 + (ch - '0');
        }
        out = static_cast<int>(negative ? -value : value);
        return true;
    }

    // A property element after its tag: the value up to "</p>".
    // `into` is null while checking: the names met are in `seen`.
    bool ReadProperty(const Tag& tag, metadata::ITable* into, NameSet* seen)
    {
        const std::string_view* rawName = Find(tag, "n");
        int type = 0;
        if (!rawName || !Integer(Find(tag, "t"), type) || metadata::ElementSize(type) == 0)
            return Fail("a property without a name or with an unknown type code");
        // Property names repeat: the UTF-16 form of a raw name is made once.
        core::string::WideString decoded;
        const RawNames::Slot* kept = mRawNames.Find(*rawName);
        if (!kept)
        {
            if (!Decode(*rawName, decoded))
                return false;
            if (rawName->find('&') == std::string_view::npos)
                kept = &mRawNames.Keep(*rawName, std::move(decoded));
        }
        const std::u16string_view name =
            kept ? std::u16string_view(kept->text) : std::u16string_view(decoded);
        // A checked text names no property twice: it is not looked for.
        if (into ? !mChecked && into->find(name) != nullptr
                 : !(kept ? seen->insertHash(kept->hash) : seen->insert(name)))
            return Fail("a property named twice: " + Vyx::OS::Utf16ToUtf8(name));
        const char* value = mAt;
        size_t length = 0;
        if (!tag.selfClosing)
        {
            const void* stop = std::memchr(mAt, '<', static_cast<size_t>(mEnd - mAt));
            mAt = stop ? static_cast<const char*>(stop) : mEnd;
            length = static_cast<size_t>(mAt - value);
            // The closing tag as the writer puts it, or read as any tag.
            if (mEnd - mAt >= 4 && std::memcmp(mAt, "</p>", 4) == 0)
                mAt += 4;
            else
            {
                Tag end;
                if (mAt >= mEnd)
                    return Fail("an unterminated property");
                if (!ReadTag(end))
                    return false;
                if (!end.closing || end.name != "p")
                    return Fail("a property holding an element");
            }
        }
        if (length % 2 != 0)
            return Fail("a property value of odd length: " + Vyx::OS::Utf16ToUtf8(name));
        metadata::IPrimitive* p =
            !into              ? nullptr
            : mChecked && kept ? into->append(Pooled(*kept, *into), type)
            : mChecked         ? into->append(into->memory() ? into->memory()->name(name) : nullptr, type)
                               : into->create(name, type);
        uint8_t* bytes = p ? p->resize(length / 2) : nullptr;
        const size_t element = metadata::ElementSize(type);
        if (into ? !bytes : (length / 2) % element != 0 || length / 2 > std::numeric_limits<uint32_t>::max())
            return Fail("a property value that is not whole elements of its type: " +
                        Vyx::OS::Utf16ToUtf8(name));
        if (!DecodeHex(value, length / 2, bytes))
            return Fail("a property value that is not hexadecimal: " + Vyx::OS::Utf16ToUtf8(name));
        return true;
    }

    // The pooled form of a kept name in the memory of `table`'s store,
    // remembered by the slot for the next record of that store.
    static const PooledName* Pooled(const RawNames::Slot& slot, const metadata::ITable& table)
    {
        core::storage::datastore::StoreMemory* memory = table.memory();
        if (!memory)
            return nullptr;
        core::storage::datastore::StoreMemory& pool = memory->namePool();
        for (const RawNames::Slot::Pooling& p : slot.pooled)
            if (p.serial == pool.serial())
                return p.pooled;
        const PooledName* pooled = pool.name(slot.text);
        if (pooled)
        {
            slot.pooled[slot.nextPool] = {pool.serial(), pooled};
            slot.nextPool = (slot.nextPool + 1) % RawNames::Slot::kPools;
        }
        return pooled;
    }

    // What a check without a tree keeps of one element: the names met in it.
    struct Scope
    {
        NameSet properties, tables, children;
        void clear()
        {
            properties.clear();
            tables.clear();
            children.clear();
        }
    };
    Scope& ScopeAt(size_t depth)
    {
        while (mScopes.size() <= depth)
            mScopes.push_back(std::make_unique<Scope>());
        mScopes[depth]->clear();
        return *mScopes[depth];
    }

    // The content of an element up to its closing tag: properties, tables
    // and containers for "store" and "c" (`c` is where they go), properties
    // for "t" (`inTable`: `table`). While checking, `c` and `table` are null.
    bool ReadContent(std::string_view element, IContainer* c, metadata::ITable* table, size_t depth,
                     bool inTable = false)
    {
        if (depth > IXMLFrontEnd::kMaxDepth)
            return Fail("elements nested too deeply");
        Scope* scope = mOutline ? &ScopeAt(depth) : nullptr;
        inTable = inTable || table;
        // The children of the store's records and of the records' own
        // records are read side by side when they are many.
        bool triedSideBySide = !c || depth > 2;
        // A record of the store's own, checked: where its pieces that are
        // not records of its own lie, and how many of those it has.
        const bool record = mOutline && depth == 2 && Same(element, "c");
        // The store's own properties and tables, checked: where they lie.
        const bool storeValues = mOutline && depth == 1 && Same(element, "store");
        const size_t firstChild = mOutline ? mOutline->children.size() : 0;
        const size_t firstPiece = mOutline ? mOutline->pieces.size() : 0;
        const char* piece = mAt;
        // One tag for the element's whole content: each read fills it anew.
        Tag tag;
        for (;;)
        {
            SkipSpace();
            if (mAt >= mEnd)
                return Fail("an element without its closing tag");
            if (*mAt != '<')
                return Fail("text outside a property");
            if (!triedSideBySide && StartsContainer())
            {
                triedSideBySide = true;
                if (ReadContainersSideBySide(*c, depth))
                    continue;
            }
            const char* tagStart = mAt;
            if (!(mChecked && ReadWrittenTag(tag)) && !ReadTag(tag))
                return false;
            if (tag.closing)
            {
                if (!Same(tag.name, element))
                    return Fail("a closing tag of another element");
                if (record)
                    EndRecord(firstChild, firstPiece, piece, tagStart);
                return true;
            }
            if (Same(tag.name, "p"))
            {
                if (!ReadProperty(tag, table ? table : (c ? &c->properties() : nullptr),
                                  scope ? &scope->properties : nullptr))
                    return false;
                if (storeValues)
                    NoteValue(tagStart);
            }
            else if (inTable)
                return Fail("a table entry that is not a property");
            else if (Same(tag.name, "t"))
            {
                if (!ReadTable(tag, c, depth, scope))
                    return false;
                if (storeValues)
                    NoteValue(tagStart);
            }
            else if (Same(tag.name, "c"))
            {
                if (record && tagStart > piece)
                    NotePiece(piece, tagStart);
                if (!ReadContainer(tag, c, depth, tagStart, scope))
                    return false;
                if (record)
                    piece = mAt;
            }
            else
                return Fail("an element that is not part of a data store: " + std::string(tag.name));
        }
    }

    // A table after its tag, in `c` (while checking, `c` is null and the
    // names of its siblings are in `scope`).
    bool ReadTable(const Tag& tag, IContainer* c, size_t depth, Scope* scope)
    {
        core::string::WideString name;
        const std::string_view* raw = Find(tag, "n");
        if (!raw || !Decode(*raw, name) || (c ? c->table(name) != nullptr : !scope->tables.insert(name)))
            return Fail("a table without a name or named twice");
        metadata::ITable* t = c ? c->createTable(name) : nullptr;
        if (c && !t)
            return Fail("out of memory");
        return tag.selfClosing || ReadContent("t", nullptr, t, depth + 1, true);
    }

    // A property or table of the store's own, from its tag at `tagStart` to
    // here.
    void NoteValue(const char* tagStart)
    {
        mOutline->values.push_back(
            {static_cast<uint64_t>(tagStart - mBegin), 0, static_cast<uint32_t>(mAt - tagStart)});
    }

    // A piece of a record's text that is not a record of its own, unless
    // it is only whitespace.
    void NotePiece(const char* from, const char* to)
    {
        from = SpaceEnd(from, to);
        if (from < to)
            mOutline->pieces.push_back(
                {static_cast<uint64_t>(from - mBegin), 0, static_cast<uint32_t>(to - from)});
    }

    // A record of the store's own is checked up to its closing tag at `end`:
    // with many records of its own it is split, otherwise only its span
    // is kept.
    void EndRecord(size_t firstChild, size_t firstPiece, const char* piece, const char* end)
    {
        StoreOutline& o = *mOutline;
        const size_t count = o.children.size() - firstChild;
        if (count < StoreOutline::kSplitChildren)
        {
            o.children.resize(firstChild);
            o.pieces.resize(firstPiece);
            return;
        }
        NotePiece(piece, end);
        // The start tag is the first piece; the record is the last noted.
        const StoreOutline::Span& whole = o.records.back();
        o.pieces.insert(o.pieces.begin() + static_cast<std::ptrdiff_t>(firstPiece),
                        StoreOutline::Span{whole.start, 0, mRecordTagLength});
        o.splits.push_back({static_cast<uint32_t>(o.records.size() - 1), static_cast<uint32_t>(firstChild),
                            static_cast<uint32_t>(count), static_cast<uint32_t>(firstPiece),
                            static_cast<uint32_t>(o.pieces.size() - firstPiece)});
    }

    // The attributes of a "c" tag: its name, schema and link target in the
    // reader's rooms (mName, mSchema, mTarget), its kind in `kind`.
    bool ContainerTag(const Tag& tag, int& kind)
    {
        mSchema.clear();
        mTarget.clear();
        const std::string_view* raw = Find(tag, "n");
        if (!raw || !Decode(*raw, mName) || !Integer(Find(tag, "k"), kind) || kind < IContainer::eNODE ||
            kind > IContainer::eLINK)
            return Fail("a container without a name or with an unknown kind");
        if (const std::string_view* s = Find(tag, "s"); s && !Decode(*s, mSchema))
            return false;
        if (const std::string_view* to = Find(tag, "to"); to && !Decode(*to, mTarget))
            return false;
        return true;
    }

    // A "c" element after its tag (which starts at `tagStart`), as a child
    // of `c`; while checking, `c` is null and the names of its siblings are
    // in `scope`.
    bool ReadContainer(const Tag& tag, IContainer* c, size_t depth, const char* tagStart = nullptr,
                       Scope* scope = nullptr)
    {
        // The texts are taken by the new container before anything nested
        // is read, so the reader's rooms serve every container in turn.
        core::string::WideString& name = mName;
        core::string::WideString& schema = mSchema;
        core::string::WideString& target = mTarget;
        int kind = -1;
        if (!ContainerTag(tag, kind))
            return false;
        if (!c)
        {
            if (!scope->children.insert(name))
                return Fail("a container named twice: " + Vyx::OS::Utf16ToUtf8(name));
            // Records of the store's own, and the records of those, are
            // noted (the second are kept only for a record that is split).
            std::vector<StoreOutline::Span>* spans =
                depth == 1 ? &mOutline->records : (depth == 2 ? &mOutline->children : nullptr);
            const size_t at = spans ? spans->size() : 0;
            if (spans)
                spans->push_back(
                    {static_cast<uint64_t>(tagStart - mBegin), std::hash<std::u16string_view>()(name), 0});
            if (depth == 1)
                mRecordTagLength = static_cast<uint32_t>(mAt - tagStart);
            if (!tag.selfClosing && !ReadContent("c", nullptr, nullptr, depth + 1))
                return false;
            if (spans)
            {
                if (mAt - tagStart > std::numeric_limits<uint32_t>::max())
                    return Fail("a record longer than 4 GB");
                (*spans)[at].length = static_cast<uint32_t>(mAt - tagStart);
            }
            return true;
        }
        SharedPtr<IContainer> made = c->create(kind, name, schema);
        if (!made)
            return Fail("a container named twice: " + Vyx::OS::Utf16ToUtf8(name));
        if (!target.empty())
            made->target(target);
        return tag.selfClosing || ReadContent("c", made.get(), nullptr, depth + 1);
    }

    // "c" elements up to the end of the text, as children of `c` (a piece
    // of a content read side by side); with `values`, properties and tables
    // of `c` too (records and values of a store's own, cut from a checked
    // text).
    bool ReadContainers(IContainer& c, size_t depth, bool values = false)
    {
        for (;;)
        {
            SkipSpace();
            if (mAt >= mEnd)
                return true;
            if (*mAt != '<')
                return Fail("text outside a property");
            Tag tag;
            if (!(mChecked && ReadWrittenTag(tag)) && !ReadTag(tag))
                return false;
            const bool ok = tag.closing                       ? Fail("a piece that is not containers")
                            : Same(tag.name, "c")             ? ReadContainer(tag, &c, depth)
                            : values && Same(tag.name, "p")   ? ReadProperty(tag, &c.properties(), nullptr)
                            : values && Same(tag.name, "t")   ? ReadTable(tag, &c, depth, nullptr)
                                                              : Fail("a piece that is not containers");
            if (!ok)
                return false;
        }
    }

public:
    // Checks a piece of a store's text read without what came before it
    // (the text this reader was made over, at `offset` of the whole text;
    // `first`: the text's start). False when the piece holds a fault, or
    // what it holds cannot be judged without the pieces around it (a
    // declaration or a tag longer than a piece): a check in turn decides.
    bool ScanPiece(uint64_t offset, bool first, StorePiece& out)
    {
        mOffset = offset;
        std::vector<StorePiece::Frame>& open = out.open;
        const char* lt = static_cast<const char*>(std::memchr(mAt, '<', static_cast<size_t>(mEnd - mAt)));
        if (first)
        {
            if (!ReadDocumentStart())
                return false;
            open.push_back({});
            open.back().element = StorePiece::eStore;
            ScopeAt(0);
            out.depth = 1;
        }
        else
        {
            // Before the first '<' lie the end of a tag cut by the piece
            // before (up to its last '>': the text after a tag holds none)
            // and text: a property's value or whitespace.
            const char* head = lt ? lt : mEnd;
            const char* from = mAt;
            for (const char* at = head; at > mAt; --at)
                if (at[-1] == '>')
                {
                    from = at;
                    break;
                }
            if (static_cast<size_t>(from - mAt) > kCarriedBytes)
                return false;
            out.tagRest.assign(mAt, from);
            out.contentLength = static_cast<uint64_t>(head - from);
            out.contentHex = AllHex(from, head);
            out.contentSpace = out.contentSpace && SpaceEnd(from, head) == head;
            if (!lt)
                return true;
            mAt = lt;
        }
        out.firstTag = At(mAt);
        if (!ScanTags(out))
            return false;
        ExportNames(open);
        return true;
    }

private:
    // The absolute offset of a place in the piece.
    uint64_t At(const char* p) const { return mOffset + static_cast<uint64_t>(p - mBegin); }
    const char* NextTag(const char* from) const
    {
        return static_cast<const char*>(std::memchr(from, '<', static_cast<size_t>(mEnd - from)));
    }
    static int ElementOf(std::string_view name)
    {
        if (name.size() == 1)
            switch (name[0])
            {
            case 'c':
                return StorePiece::eContainer;
            case 'p':
                return StorePiece::eProperty;
            case 't':
                return StorePiece::eTable;
            default:
                return -1;
            }
        return Same(name, "store") ? StorePiece::eStore : -1;
    }

    // A byte-order mark, declarations and the root's start tag, all in
    // the piece.
    bool ReadDocumentStart()
    {
        if (!ReadProlog())
            return false;
        Tag root;
        return ReadBoundedTag(root, NextTag(mAt + 1)) && !root.closing && !root.selfClosing &&
               root.name == "store";
    }

    // A tag from '<', read up to `next` (the next '<') at most: no tag
    // holds one.
    bool ReadBoundedTag(Tag& tag, const char* next)
    {
        const char* end = mEnd;
        if (next)
            mEnd = next;
        const bool read = ReadTag(tag);
        mEnd = end;
        return read;
    }

    // The tags the writer puts, read without the general reader: a closing
    // tag of a property, container or table, a property's start tag
    // (<p n="NAME" t="CODE">) and a container's (<c n="NAME" k="KIND">
    // with s="SCHEMA" and to="TARGET" after those when it has them), each
    // start tag also self-closed, values without quotes or '<'. False, with
    // nothing read, for any other tag: the general reader, which reads
    // these alike, decides.
    bool ReadWriterTag(Tag& tag)
    {
        const char* at = mAt;
        const char* const end = mEnd;
        if (end - at >= 4 && at[1] == '/' && at[3] == '>' && (at[2] == 'p' || at[2] == 'c' || at[2] == 't'))
        {
            tag.name = std::string_view(at + 2, 1);
            tag.count = 0;
            tag.closing = true;
            tag.selfClosing = false;
            mAt = at + 4;
            return true;
        }
        if (end - at < 13 || (at[1] != 'p' && at[1] != 'c') || std::memcmp(at + 2, " n=\"", 4) != 0)
            return false;
        const bool container = at[1] == 'c';
        tag.count = 0;
        // The name, then the type code or kind: digits.
        const char* next = WriterValue(tag, at + 3, 1, at + 6);
        if (!next || end - next < 6 || std::memcmp(next, container ? " k=\"" : " t=\"", 4) != 0)
            return false;
        const char* const number = next + 4;
        next = number;
        while (next < end && *next >= '0' && *next <= '9')
            ++next;
        if (next == number || next >= end || *next != '"')
            return false;
        tag.attributes[tag.count++] = {std::string_view(number - 3, 1),
                                       std::string_view(number, static_cast<size_t>(next - number))};
        ++next;
        if (container)
        {
            if (end - next >= 4 && std::memcmp(next, " s=\"", 4) == 0 &&
                !(next = WriterValue(tag, next + 1, 1, next + 4)))
                return false;
            if (end - next >= 5 && std::memcmp(next, " to=\"", 5) == 0 &&
                !(next = WriterValue(tag, next + 1, 2, next + 5)))
                return false;
        }
        bool selfClosing = false;
        if (next < end && *next == '>')
            mAt = next + 1;
        else if (end - next >= 2 && next[0] == '/' && next[1] == '>')
        {
            selfClosing = true;
            mAt = next + 2;
        }
        else
            return false;
        tag.name = std::string_view(at + 1, 1);
        tag.closing = false;
        tag.selfClosing = selfClosing;
        return true;
    }

    // An attribute of a tag in the writer's form: its name of `length`
    // bytes at `name`, its value from `value` up to its closing quote,
    // added to `tag`. Where the text after the quote starts, or null.
    const char* WriterValue(Tag& tag, const char* name, size_t length, const char* value) const
    {
        const char* const quote = ValueEnd(value, mEnd, '"');
        if (quote >= mEnd || *quote != '"')
            return nullptr;
        tag.attributes[tag.count++] = {std::string_view(name, length),
                                       std::string_view(value, static_cast<size_t>(quote - value))};
        return quote + 1;
    }

    // The hash of a property's or link's name (NameSet's, of its UTF-16
    // form) from its raw text: those names repeat, record after record, so
    // the form of a raw name is made once on each thread. False when the
    // raw text does not decode.
    bool RepeatedNameHash(std::string_view raw, uint64_t& hash)
    {
        if (const RawNames::Slot* kept = mRawNames.Find(raw))
        {
            hash = kept->hash;
            return true;
        }
        core::string::WideString decoded;
        if (!Decode(raw, decoded))
            return false;
        hash = NameSet::hash(decoded);
        if (raw.find('&') == std::string_view::npos)
            mRawNames.Keep(raw, std::move(decoded));
        return true;
    }

    // The attributes of a "c" tag as ContainerTag checks them, without
    // the texts it makes: only the name is decoded, for its hash; a schema
    // or link target only needs its references checked.
    bool ScanContainerTag(const Tag& tag, uint64_t& hash)
    {
        const std::string_view* raw = Find(tag, "n");
        int kind = -1;
        if (!raw || !Integer(Find(tag, "k"), kind) || kind < IContainer::eNODE || kind > IContainer::eLINK)
            return false;
        if (kind == IContainer::eLINK ? !RepeatedNameHash(*raw, hash) : !Decode(*raw, mName))
            return false;
        if (kind != IContainer::eLINK)
            hash = NameSet::hash(mName);
        for (const std::string_view* other : {Find(tag, "s"), Find(tag, "to")})
            if (other && other->find('&') != std::string_view::npos && !Decode(*other, mSchema))
                return false;
        return true;
    }

    // How far after `at` the next tag starts, when only whitespace lies
    // between (kNoGap otherwise: the piece ends first, or text follows,
    // which the next step refuses).
    uint32_t GapAfter(const char* at) const
    {
        const char* const next = SpaceEnd(at, mEnd);
        return next < mEnd && *next == '<' && static_cast<size_t>(next - at) < StorePiece::Event::kNoGap
                   ? static_cast<uint32_t>(next - at)
                   : StorePiece::Event::kNoGap;
    }

    // The tags of a piece from its first '<' on, and the text between them.
    bool ScanTags(StorePiece& out)
    {
        std::vector<StorePiece::Frame>& open = out.open;
        bool ended = false;
        // Containers deeper than the store's records' own records are not
        // noted: in the first piece the store is open at depth 0, in any
        // other it is open around the piece.
        const uint32_t deepest = out.open.empty() ? 1 : 2;
        // Each tag is read into the same room: every read sets what it holds.
        Tag tag;
        for (;;)
        {
            StorePiece::Frame* top = open.empty() ? nullptr : &open.back();
            if (top && top->element == StorePiece::eProperty)
            {
                // A property's value, up to the next '<' or the piece's end.
                bool hex = true;
                const char* stop = ValueText(mAt, mEnd, hex);
                top->bad |= !hex;
                top->length += static_cast<uint64_t>(stop - mAt);
                mAt = stop;
            }
            else
            {
                SkipSpace();
                if (mAt < mEnd && *mAt != '<')
                    return false;
            }
            if (mAt >= mEnd)
                return true;
            const char* tagStart = mAt;
            if (!ReadWriterTag(tag) && !ReadTag(tag))
            {
                // A tag holds no '<': a read that fails before another
                // '<' in the piece is a tag the piece's end cuts, read
                // with the next piece's start.
                mAt = tagStart;
                if (NextTag(tagStart + 1) || static_cast<size_t>(mEnd - tagStart) > kCarriedBytes)
                    return false;
                mError.clear();
                out.tail.assign(tagStart, mEnd);
                out.tailStart = At(tagStart);
                mAt = mEnd;
                return true;
            }
            StorePiece::Event event;
            event.start = At(tagStart);
            event.length = static_cast<uint32_t>(mAt - tagStart);
            event.depth = static_cast<uint32_t>(open.size());
            const int element = ElementOf(tag.name);
            if (element < 0)
                return false;
            event.element = static_cast<uint8_t>(element);
            if (tag.closing)
            {
                if (!top)
                {
                    // An element opened before the piece.
                    event.outer = true;
                    event.gap = GapAfter(mAt);
                    out.events.push_back(event);
                    ended = ended || element == StorePiece::eStore;
                    continue;
                }
                if (element != top->element)
                    return false;
                if (element == StorePiece::eProperty && !WholeValue(top->bad, top->length, top->elementSize))
                    return false;
                if ((element == StorePiece::eContainer || element == StorePiece::eStore) &&
                    --event.depth <= deepest)
                {
                    event.gap = GapAfter(mAt);
                    out.events.push_back(event);
                }
                ended = ended || element == StorePiece::eStore;
                open.pop_back();
                continue;
            }
            // The store's own properties and tables are left to the check in
            // turn, which notes where they lie.
            if (ended || element == StorePiece::eStore || (top && top->element == StorePiece::eProperty) ||
                (top && top->element == StorePiece::eTable && element != StorePiece::eProperty) ||
                (top && top->element == StorePiece::eStore && element != StorePiece::eContainer))
                return false;
            event.open = true;
            event.selfClosing = tag.selfClosing;
            Scope* scope = top ? mScopes[open.size() - 1].get() : nullptr;
            uint32_t elementSize = 0;
            if (element == StorePiece::eProperty)
            {
                const std::string_view* rawName = Find(tag, "n");
                int type = 0;
                if (!rawName || !Integer(Find(tag, "t"), type) || metadata::ElementSize(type) == 0 ||
                    !RepeatedNameHash(*rawName, event.hash))
                    return false;
                elementSize = static_cast<uint32_t>(metadata::ElementSize(type));
                if (scope && !scope->properties.insertHash(event.hash))
                    return false;
            }
            else if (element == StorePiece::eTable)
            {
                const std::string_view* raw = Find(tag, "n");
                if (!raw || !Decode(*raw, mName))
                    return false;
                event.hash = std::hash<std::u16string_view>()(mName);
                if (scope && !scope->tables.insertHash(event.hash))
                    return false;
            }
            else
            {
                if (!ScanContainerTag(tag, event.hash))
                    return false;
                if (scope && !scope->children.insertHash(event.hash))
                    return false;
            }
            if (!scope || (element == StorePiece::eContainer && event.depth <= deepest))
            {
                event.gap = GapAfter(mAt);
                out.events.push_back(event);
            }
            if (tag.selfClosing)
                continue;
            if (element == StorePiece::eProperty)
            {
                // A property's value and its closing tag as the writer puts
                // it are read here; otherwise the property is left open for
                // the next steps with its value so far.
                bool hex = true;
                const char* stop = ValueText(mAt, mEnd, hex);
                const uint64_t length = static_cast<uint64_t>(stop - mAt);
                mAt = stop;
                if (mEnd - stop >= 4 && std::memcmp(stop, "</p>", 4) == 0)
                {
                    if (!WholeValue(!hex, length, elementSize))
                        return false;
                    mAt = stop + 4;
                    continue;
                }
                StorePiece::Frame& frame = open.emplace_back();
                frame.element = event.element;
                frame.elementSize = elementSize;
                frame.length = length;
                frame.bad = !hex;
                continue;
            }
            ScopeAt(open.size());
            uint32_t depth = 0;
            for (const StorePiece::Frame& f : open)
                depth += f.element != StorePiece::eProperty;
            out.depth = std::max(out.depth, depth + 1);
            open.emplace_back().element = event.element;
        }
    }

    // A property's value (`length` characters, `bad`: not all hexadecimal)
    // is whole elements of its type in hexadecimal.
    static bool WholeValue(bool bad, uint64_t length, uint32_t elementSize)
    {
        const uint64_t bytes = length / 2;
        return !bad && length % 2 == 0 && bytes % elementSize == 0 && bytes <= std::numeric_limits<uint32_t>::max();
    }

    // The names met in the elements still open, handed on.
    void ExportNames(std::vector<StorePiece::Frame>& open) const
    {
        for (size_t i = 0; i < open.size(); ++i)
        {
            if (open[i].element == StorePiece::eProperty)
                continue;
            const Scope& scope = *mScopes[i];
            const NameSet* sets[StorePiece::kNameKinds] = {&scope.properties, &scope.tables, &scope.children};
            for (int k = 0; k < StorePiece::kNameKinds; ++k)
                sets[k]->hashes().forEach([&](uint64_t h) { open[i].names[k].push_back(h); });
        }
    }

    // A tag cut by a piece's end is carried to the next piece when it is
    // no longer than this.
    static constexpr size_t kCarriedBytes = size_t(64) << 10;
    uint64_t mOffset = 0;

public:
    // The "c" elements of the text, as children of `c` (records read from
    // their spans).
    bool ReadRecords(IContainer& c, std::string& error)
    {
        mChecked = true;
        if (!ReadContainers(c, 1, true))
        {
            error = mError.empty() ? "malformed XML" : mError;
            return false;
        }
        return true;
    }

private:
    bool StartsContainer() const { return mEnd - mAt > 3 && mAt[0] == '<' && mAt[1] == 'c' && Space(mAt[2]); }

    // Where the element at `at` ends, judged by its tags alone (a guess
    // that the strict reading of each piece confirms); null when the text
    // ends first.
    const char* ElementEnd(const char* at) const
    {
        long open = 0;
        for (;;)
        {
            const char* close =
                static_cast<const char*>(std::memchr(at, '>', static_cast<size_t>(mEnd - at)));
            if (!close)
                return nullptr;
            if (at + 1 < mEnd && at[1] == '/')
                --open;
            else if (close[-1] != '/')
                ++open;
            at = close + 1;
            if (open <= 0)
                return open == 0 ? at : nullptr;
            at = static_cast<const char*>(std::memchr(at, '<', static_cast<size_t>(mEnd - at)));
            if (!at)
                return nullptr;
        }
    }

    // Reads the run of "c" elements from here into `c` in pieces side by
    // side, when it is long. False, with nothing read and the reader where
    // it was, when it is short or any piece is not read as a whole: the
    // run is then read in turn, which finds the fault where it stands.
    bool ReadContainersSideBySide(IContainer& c, size_t depth)
    {
        if (static_cast<size_t>(mEnd - mAt) < kSideBySideBytes)
            return false;
        std::vector<const char*> cuts{mAt};
        const char* at = mAt;
        for (;;)
        {
            const char* const next = SpaceEnd(at, mEnd);
            if (mEnd - next <= 3 || next[0] != '<' || next[1] != 'c' || !Space(next[2]))
                break;
            const char* end = ElementEnd(next);
            if (!end)
                return false;
            at = end;
            if (static_cast<size_t>(at - cuts.back()) >= kPieceBytes)
                cuts.push_back(at);
        }
        if (cuts.back() != at)
            cuts.push_back(at);
        if (cuts.size() < 3)
            return false;
        struct Piece
        {
            SharedPtr<IContainer> top;
            bool ok = false;
        };
        std::vector<Piece> pieces(cuts.size() - 1);
        tbb::parallel_for(size_t(0), pieces.size(),
                          [&](size_t i)
                          {
                              try
                              {
                                  pieces[i].top = std::make_shared<IContainer>(
                                      std::make_shared<core::storage::datastore::StoreMemory>(), nullptr,
                                      IContainer::eGROUP, u"", u"");
                                  StoreReader reader(cuts[i], static_cast<size_t>(cuts[i + 1] - cuts[i]),
                                                     mStore);
                                  pieces[i].ok = reader.ReadContainers(*pieces[i].top, depth);
                              }
                              catch (...)
                              {
                                  // Out of memory: the run is read in turn.
                                  pieces[i].ok = false;
                              }
                          });
        std::vector<IContainer*> tops;
        tops.reserve(pieces.size());
        for (const Piece& piece : pieces)
        {
            if (!piece.ok)
                return false;
            tops.push_back(piece.top.get());
        }
        if (!c.adoptChildren(tops))
            return false;
        mAt = at;
        return true;
    }

    // Runs of containers longer than this are read side by side, in pieces
    // of about this size.
    static constexpr size_t kSideBySideBytes = size_t(8) << 20;
    static constexpr size_t kPieceBytes = size_t(2) << 20;

    // A byte-order mark and declarations, up to the '<' of the root.
    bool ReadProlog()
    {
        if (mEnd - mAt >= 3 && std::memcmp(mAt, "\xEF\xBB\xBF", 3) == 0)
            mAt += 3;
        for (;;)
        {
            SkipSpace();
            if (mAt + 1 < mEnd && mAt[0] == '<' && mAt[1] == '?')
            {
                const std::string_view rest(mAt, static_cast<size_t>(mEnd - mAt));
                const size_t end = rest.find("?>");
                if (end == std::string_view::npos)
                    return Fail("unterminated declaration");
                mAt += end + 2;
                continue;
            }
            break;
        }
        if (mAt >= mEnd || *mAt != '<')
            return Fail("malformed XML: no root element");
        return true;
    }

    bool ReadDocument()
    {
        if (!ReadProlog())
            return false;
        Tag root;
        if (!ReadTag(root))
            return false;
        if (root.closing || root.name != "store")
            return Fail("the root element is not a data store");
        if (!root.selfClosing &&
            !ReadContent("store", mStore ? mStore->toplevel().get() : nullptr, nullptr, 1))
            return false;
        SkipSpace();
        if (mAt != mEnd)
            return Fail("text after the data store");
        return true;
    }

    const char* mBegin;
    const char* mAt;
    const char* mEnd;
    IDataStore* mStore;
    StoreOutline* mOutline = nullptr;
    // Each scope stays put while deeper ones are added; none is made for a
    // reader that builds a tree (one per record read).
    std::vector<std::unique_ptr<Scope>> mScopes;
    uint32_t mRecordTagLength = 0;
    std::string mError;
    // This thread's names: a reader reads on the thread that made it.
    RawNames& mRawNames;
    // Records of a text checked already (outline): what only the check
    // refuses is not looked for again.
    bool mChecked = false;
    // This thread's rooms for a tag's texts.
    core::string::WideString &mName, &mSchema, &mTarget;
};

// Why a text is refused before it is read (too large, or holding a zero
// byte, which no store's text holds and which would end a text read as a C
// string), or null: the check and the read judge it the same.
const char* RefusedBytes(const char* text, size_t size)
{
    if (size > IXMLFrontEnd::kMaxTextBytes)
        return "the part is too large";
    if (size && std::memchr(text, 0, size))
        return "the part is truncated or holds a zero byte";
    return nullptr;
}

bool ParseBytes(IDataStore* store, const char* text, size_t size, std::string* error)
{
    if (!store)
        return false;
    store->clear();
    // An empty part may come as no bytes at all: the reader walks a pointer.
    if (!text)
    {
        text = "";
        size = 0;
    }
    std::string why;
    bool ok = false;
    if (const char* refused = RefusedBytes(text, size))
        why = refused;
    else
        try
        {
            ok = StoreReader(text, size, store).Read(why);
        }
    catch (...)
    {
        // Out of memory while building the tree.
        why = "out of memory";
        ok = false;
    }
    if (!ok)
    {
        store->clear();
        if (error)
            *error = why;
    }
    return ok;
}
} // namespace

bool IXMLFrontEnd::outline(const char* text, size_t size, StoreOutline& out, std::string* error)
{
    out = StoreOutline();
    std::string why;
    bool ok = false;
    if (const char* refused = RefusedBytes(text, size))
        why = refused;
    else
        try
        {
            ok = StoreReader(size ? text : "", size, out).Read(why);
        }
        catch (...)
        {
            why = "out of memory";
            ok = false;
        }
    if (!ok)
    {
        out = StoreOutline();
        if (error)
            *error = why;
    }
    return ok;
}

bool IXMLFrontEnd::scanPiece(const char* text, size_t size, uint64_t offset, bool first, StorePiece& out)
{
    out.clear();
    if (!size || std::memchr(text, 0, size))
        return false;
    try
    {
        return StoreReader(text, size, nullptr).ScanPiece(offset, first, out);
    }
    catch (...)
    {
        // Out of memory: the text is checked in turn.
        return false;
    }
}

bool IXMLFrontEnd::parseRecords(IContainer& into, const char* text, size_t size, std::string* error)
{
    std::string why;
    bool ok = false;
    try
    {
        ok = StoreReader(size ? text : "", size, nullptr).ReadRecords(into, why);
    }
    catch (...)
    {
        why = "out of memory";
        ok = false;
    }
    if (!ok && error)
        *error = why;
    return ok;
}

bool IXMLFrontEnd::parseText(IDataStore* store, const std::string& text, std::string* error)
{
    return ParseBytes(store, text.data(), text.size(), error);
}

bool IXMLFrontEnd::parse(IDataStore* store, core::io::IDataReadStream& reader,
                         const metadata::ISchemaLocator*, void*, void*, std::string* error)
{
    if (!store || !reader.open())
    {
        if (error)
            *error = "the part cannot be read";
        return false;
    }
    const uint64_t size = reader.remaining();
    if (size > kMaxTextBytes)
    {
        if (error)
            *error = "the part is too large";
        return false;
    }
    // Bytes held in memory are read where they are.
    const uint8_t* held = nullptr;
    size_t heldSize = 0;
    if (reader.view(held, heldSize))
    {
        // An empty part may be held as no bytes at all (a null view).
        const bool parsed = ParseBytes(store, reinterpret_cast<const char*>(held), heldSize, error);
        reader.close();
        return parsed;
    }
    std::string text;
    try
    {
        text.resize(static_cast<size_t>(size));
    }
    catch (...)
    {
        if (error)
            *error = "out of memory";
        return false;
    }
    const size_t got = text.empty() ? 0 : reader.read(text.data(), text.size());
    reader.close();
    if (got != text.size())
    {
        if (error)
            *error = "the part is truncated or holds a zero byte";
        return false;
    }
    return parseText(store, text, error);
}

bool IXMLFrontEnd::serializeStart(core::io::IDataWriteStream& writer)
{
    return writer.open() && writer.write(kStoreStart, std::strlen(kStoreStart));
}

std::string IXMLFrontEnd::serializeText(IDataStore* store)
{
    StoreWriter writer(nullptr, false);
    writer.Text() = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<store>\n";
    if (store)
        writer.Container(*store->toplevel(), true);
    writer.Text() += "</store>\n";
    return std::move(writer.Text());
}

bool IXMLFrontEnd::serializeOpen(IContainer& record, core::io::IDataWriteStream& writer)
{
    if (record.kind() == IContainer::eLINK || record.rendered())
        return false;
    StoreWriter start(nullptr, false);
    start.StartTag(record);
    if (!writer.write(start.Text().data(), start.Text().size()))
        return false;
    record.markOpened();
    return true;
}

bool IXMLFrontEnd::render(IContainer& record)
{
    if (record.rendered())
        return true;
    // A record opened in its store's text is written piece by piece.
    if (record.opened())
        return false;
    try
    {
        StoreWriter writer(nullptr, false);
        writer.Container(record, false);
        record.keepRendered(std::move(writer.Text()));
    }
    catch (...)
    {
        // Out of memory: the record stays a tree.
        return false;
    }
    return true;
}

bool IXMLFrontEnd::serialize(IDataStore* store, core::io::IDataWriteStream& writer,
                             const metadata::ISchemaLocator*, int flags)
{
    const bool continued = (flags & kContinued) != 0;
    if (!continued && !writer.open())
        return false;
    bool ok = false;
    try
    {
        // The size is counted first, so that a part held in memory is made
        // once at its size.
        if (store && !continued)
        {
            StoreWriter count(nullptr, false);
            count.CountOnly();
            count.Container(*store->toplevel(), true);
            writer.reserve(count.Counted() + 128);
        }
        StoreWriter out(&writer, (flags & kHandOverRendered) != 0);
        if (!continued)
            out.Text() = kStoreStart;
        if (store)
            out.Container(*store->toplevel(), true, continued);
        out.Text() += "</store>\n";
        out.Flush(true);
        ok = out.Ok();
    }
    catch (...)
    {
        // Out of memory: the write fails.
        ok = false;
    }
    return writer.close() && ok;
}

} // namespace quorvan::platform::data::format::xml
