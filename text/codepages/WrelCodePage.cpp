/*
 * Converts between the numberings used for character sets (charset, code page, code-page id, small
 * index, LCID, language), and classifies characters for language choice, fallback fonts and line
 * breaking. Charset is the hub: most conversions first reduce their input to a charset and then
 * look up the wanted number, so distinctions that charsets do not make are lost on the way.
 * Constant tables hold the data, except for a growing LCID table and the user-defined characters,
 * each guarded by its own mutex. For line breaking, text is first turned into classes one
 * character at a time, then analysed in stretches that end at a mandatory break.
 */
#include "text/codepages/WrelCodePage.h"

#include <mutex>

#include "platform/os/LocaleQueries.h"
#include "text/codepages/LineBreakTable.h"

namespace Vyx::Text
{
namespace
{
// ---- code pages and code-page ids ----

constexpr uint32_t kCodePages[14] = {1252, 932, 949, 936, 950, 1255, 1256, 1253, 1254, 1258, 874, 1250, 1251, 1257};

// One code-page id. The id is not stored: it is the record's position in kCodePageIds, so records
// must not be reordered or removed, and CharSetToCodePageId has to agree with the positions.
struct CodePageIdRecord
{
    wchar mark;
    const wchar* name;
    uint32_t codePage;
};

// Several ids may share a code page: 31 (gb2312_m) and 39 (ANSI_936) both give 936. Going from a
// code page back to an id therefore yields just one of them, here 39. A code page of 0 marks a
// name with no code page assigned.
constexpr CodePageIdRecord kCodePageIds[45] = {
    {u'0', u"undefined", 0},    {u'?', u"ascii", 0},       {u'?', u"iso8859-1", 1252}, {u'?', u"iso8859-2", 1250},
    {u'?', u"iso8859-3", 0},    {u'?', u"iso8859-4", 0},   {u'?', u"iso8859-5", 0},    {u'?', u"iso8859-6", 0},
    {u'?', u"iso8859-7", 1253}, {u'?', u"iso8859-8", 0},   {u'?', u"iso8859-9", 1254}, {u'?', u"dos437", 437},
    {u'?', u"dos850", 850},     {u'?', u"dos852", 852},    {u'?', u"dos855", 855},     {u'?', u"dos857", 857},
    {u'?', u"dos860", 860},     {u'?', u"dos861", 861},    {u'?', u"dos863", 863},     {u'?', u"dos864", 864},
    {u'?', u"dos865", 865},     {u'?', u"dos869", 869},    {u'1', u"dos932_m", 932},   {u'?', u"mac-roman", 0},
    {u'2', u"big5_m", 950},     {u'3', u"ksc5601_m", 949}, {u'4', u"johab_m", 1361},   {u'?', u"dos866", 866},
    {u'?', u"ANSI_1250", 1250}, {u'?', u"ANSI_1251", 1251}, {u'?', u"ANSI_1252", 1252}, {u'5', u"gb2312_m", 936},
    {u'?', u"ANSI_1253", 1253}, {u'?', u"ANSI_1254", 1254}, {u'?', u"ANSI_1255", 1255}, {u'?', u"ANSI_1256", 1256},
    {u'?', u"ANSI_1257", 1257}, {u'?', u"ANSI_874", 874},   {u'?', u"ANSI_932", 932},   {u'?', u"ANSI_936", 936},
    {u'?', u"ANSI_949", 949},   {u'?', u"ANSI_950", 950},   {u'?', u"ANSI_1361", 1361}, {u'?', u"ANSI_1200", 1200},
    {u'?', u"ANSI_1258", 1258},
};

const CodePageIdRecord& IdRecord(uint32_t id)
{
    // An id past the end is read as 30, the ANSI_1252 record, so the returned reference is valid
    // for any input.
    return kCodePageIds[id >= 45 ? 30 : id];
}

// ---- the LCID table: 160 pairs at start, room for 256 ----

struct LcidPair
{
    uint32_t lcid;
    int32_t charset;
};

// The 96 places beyond the initial pairs hold locales that LCIDToCharSet resolves through the
// system while the program runs.
constexpr int kLcidCapacity = 256;
constexpr LcidPair kInitialLcids[] = {
    {1025, 178}, {2049, 178}, {3073, 178}, {4097, 178}, {5121, 178}, {6145, 178}, {7169, 178}, {8193, 178},
    {9217, 178}, {10241, 178}, {11265, 178}, {12289, 178}, {13313, 178}, {14337, 178}, {15361, 178}, {16385, 178},
    {1026, 204}, {1027, 0}, {1028, 136}, {2052, 134}, {3076, 134}, {4100, 134}, {5124, 136}, {1029, 238},
    {1030, 0}, {1031, 0}, {2055, 0}, {3079, 0}, {4103, 0}, {5127, 0}, {1032, 161}, {1033, 0},
    {2057, 0}, {3081, 0}, {4105, 0}, {5129, 0}, {6153, 0}, {7177, 0}, {8201, 0}, {9225, 0},
    {10249, 0}, {11273, 0}, {12297, 0}, {13321, 0}, {1034, 0}, {2058, 0}, {3082, 0}, {4106, 0},
    {5130, 0}, {6154, 0}, {7178, 0}, {8202, 0}, {9226, 0}, {10250, 0}, {11274, 0}, {12298, 0},
    {13322, 0}, {14346, 0}, {15370, 0}, {16394, 0}, {17418, 0}, {18442, 0}, {19466, 0}, {20490, 0},
    {1035, 0}, {1036, 0}, {2060, 0}, {3084, 0}, {4108, 0}, {5132, 0}, {6156, 0}, {1037, 177},
    {1038, 238}, {1039, 0}, {1040, 0}, {2064, 0}, {1041, 128}, {1042, 129}, {1043, 0}, {2067, 0},
    {1044, 0}, {2068, 0}, {1045, 238}, {1046, 0}, {2070, 0}, {1048, 238}, {1049, 204}, {1050, 238},
    {2074, 238}, {3098, 204}, {4122, 238}, {5146, 238}, {6170, 238}, {7194, 204}, {1051, 238}, {1052, 238},
    {1053, 0}, {2077, 0}, {1054, 222}, {1055, 162}, {1056, 178}, {1057, 0}, {1058, 204}, {1059, 204},
    {1060, 238}, {1061, 186}, {1062, 186}, {1063, 186}, {1065, 178}, {1066, 163}, {1067, 1}, {1068, 238},
    {2092, 204}, {1069, 0}, {1071, 204}, {1074, 0}, {1076, 0}, {1077, 0}, {1078, 0}, {1079, 1},
    {1080, 0}, {1081, 263}, {1082, 1}, {1083, 0}, {2107, 0}, {3131, 0}, {4155, 0}, {5179, 0},
    {6203, 0}, {7227, 0}, {8251, 0}, {9275, 0}, {1086, 0}, {2110, 0}, {1087, 204}, {1088, 204},
    {1089, 0}, {1091, 238}, {2115, 204}, {1092, 204}, {1093, 256}, {1094, 257}, {1095, 258}, {1097, 259},
    {1098, 260}, {1099, 261}, {1100, 262}, {1102, 263}, {1103, 263}, {1104, 204}, {1106, 0}, {1110, 0},
    {1111, 263}, {1114, 1}, {1125, 1}, {1131, 0}, {2155, 0}, {3179, 0}, {1132, 0}, {1153, 1},
};
constexpr int kInitialLcidCount = int(sizeof(kInitialLcids) / sizeof(kInitialLcids[0]));

// The known locales and their charsets. Pairs are appended and never removed or moved, so an index
// below the count keeps its meaning for the life of the process.
struct LcidTable
{
    // Guards pairs and count. It is not recursive, so no method may call LCIDToCharSet, LCIDCount
    // or LCIDEntry while holding it.
    std::mutex mutex;
    LcidPair pairs[kLcidCapacity];
    int count = 0;
    // Needs no lock: the one instance is a function-local static, whose construction the language
    // already makes thread-safe.
    LcidTable()
    {
        for (const LcidPair& p : kInitialLcids)
            pairs[count++] = p;
    }
};

LcidTable& Lcids()
{
    // Built on first use, so that code running during static initialisation of other files finds
    // it filled.
    static LcidTable table;
    return table;
}

// ---- user-defined characters ----

struct UserDefinedRecord
{
    uint16_t dbcs = 0; // 0: free
    uint32_t codePage = 0;
    wchar unicode = 0;
};

// Record i stands for the character 0xE800 + i, up to 0xE8FF. The lookups by character rely on
// this and index the table directly.
constexpr wchar kFirstUserDefined = 0xE800;
constexpr int kUserDefinedCount = 256;

// Assignments of double-byte codes to private characters. Records are taken from the front and
// freed only all together by Reset, so the used ones form an unbroken run and the first free
// record ends a search.
struct UserDefinedTable
{
    std::mutex mutex;
    UserDefinedRecord records[kUserDefinedCount];
    UserDefinedTable() { Reset(); }
    // Takes no lock itself; once the table is shared, the caller must hold the mutex, as
    // ResetUserDefinedCharacters does.
    void Reset()
    {
        for (int i = 0; i < kUserDefinedCount; ++i)
            records[i] = {0, 0, wchar(kFirstUserDefined + i)};
    }
};

UserDefinedTable& UserDefined()
{
    // A function-local static because gCodePageTables reaches it during static initialisation,
    // whatever the order of the objects in this file.
    static UserDefinedTable table;
    return table;
}

// ---- charset classes of characters ----

// The charsets the classes are sets of, in their order (bit 0 first).
constexpr int32_t kClassCharsets[29] = {0,   238, 204, 186, 161, 162, 177, 178, 163, 222, 134, 130, 129, 136, 128,
                                        256, 257, 258, 259, 260, 261, 262, 263, 263, 263, 263, 263, 257, 264};

// Gives the bit of the first position holding the charset: 134 stands at position 10, so Bit(134)
// is 0x400. Charsets 257 and 263 are listed more than once, and their later positions are never
// set. An unlisted charset gives 0 and adds nothing to a set.
constexpr uint32_t Bit(int32_t charset)
{
    for (int i = 0; i < 29; ++i)
        if (kClassCharsets[i] == charset)
            return 1u << i;
    return 0;
}

// The Indic pseudo charsets 256 to 263, each once.
constexpr uint32_t kIndic = Bit(256) | Bit(257) | Bit(258) | Bit(259) | Bit(260) | Bit(261) | Bit(262) | Bit(263);
constexpr uint32_t kCjk = Bit(134) | Bit(129) | Bit(136) | Bit(128);
// Also serves as a marker: LanguageFromUnicode compares a character's set with this exact value.
// Giving another range the same set would send its characters to LCID 1032 too.
constexpr uint32_t kGreek = Bit(0) | Bit(161) | Bit(177) | Bit(178) | Bit(134) | Bit(129) | Bit(136) | Bit(128);

// A range of characters, both ends included, and the charsets that can represent it as a mask of
// Bit values.
struct CharsetClassRange
{
    uint16_t first, last;
    uint32_t set;
};

// The ranges ascend and do not overlap, so at most one matches. Gaps are meaningful: a character
// in none of them, such as a digit, says nothing about the language.
constexpr CharsetClassRange kCharsetClasses[] = {
    {0x0040, 0x005A, Bit(0) | Bit(238) | Bit(204) | Bit(186) | Bit(161) | Bit(162) | Bit(163) | Bit(222) | kCjk | kIndic},
    {0x0060, 0x007A, Bit(0) | Bit(238) | Bit(204) | Bit(186) | Bit(161) | Bit(162) | Bit(163) | Bit(222) | kCjk | kIndic},
    {0x00A0, 0x00FF,
     Bit(0) | Bit(238) | Bit(204) | Bit(186) | Bit(161) | Bit(162) | Bit(177) | Bit(178) | Bit(163) | Bit(222) | kCjk |
         kIndic},
    {0x0100, 0x017F, Bit(0) | Bit(238) | Bit(186) | Bit(162) | Bit(178) | Bit(163) | Bit(134) | Bit(129) | kIndic},
    {0x0180, 0x024F, Bit(0) | Bit(161) | Bit(162) | Bit(177) | Bit(178) | Bit(163) | Bit(134) | kIndic},
    {0x02B0, 0x02FF,
     Bit(0) | Bit(238) | Bit(162) | Bit(177) | Bit(178) | Bit(163) | Bit(134) | Bit(129) | Bit(136) | kIndic},
    {0x0370, 0x03FF, kGreek},
    {0x0400, 0x052F, Bit(204) | kCjk},
    {0x0590, 0x05FF, Bit(177)},
    {0x0600, 0x06FF, Bit(178)},
    {0x0900, 0x097F, Bit(263)},
    {0x0980, 0x09FF, Bit(256)},
    {0x0A00, 0x0A7F, Bit(257)},
    {0x0A80, 0x0AFF, Bit(258)},
    {0x0B80, 0x0BFF, Bit(259)},
    {0x0C00, 0x0C7F, Bit(260)},
    {0x0C80, 0x0CFF, Bit(261)},
    {0x0D00, 0x0D7F, Bit(262)},
    {0x0E00, 0x0E7F, Bit(222)},
    {0x2000, 0x206F,
     Bit(0) | Bit(238) | Bit(204) | Bit(186) | Bit(161) | Bit(162) | Bit(177) | Bit(178) | Bit(163) | Bit(222) | kCjk |
         kIndic},
    {0x2070, 0x209F, Bit(0) | Bit(161) | Bit(177) | Bit(129)},
    {0x20A0, 0x20CF, Bit(0) | Bit(177) | Bit(163)},
    {0x2100, 0x214F,
     Bit(0) | Bit(238) | Bit(204) | Bit(186) | Bit(161) | Bit(162) | Bit(177) | Bit(178) | Bit(163) | Bit(134) |
         Bit(129) | Bit(136) | Bit(128) | kIndic},
    {0x2150, 0x21FF, kCjk},
    {0x2200, 0x22FF,
     Bit(0) | Bit(204) | Bit(186) | Bit(161) | Bit(177) | Bit(178) | Bit(134) | Bit(129) | Bit(136) | Bit(128)},
    {0x2300, 0x23FF, Bit(0) | Bit(177) | Bit(134) | Bit(129) | Bit(128)},
    {0x2460, 0x24FF, Bit(134) | Bit(129) | Bit(128)},
    {0x2500, 0x257F,
     Bit(0) | Bit(238) | Bit(204) | Bit(186) | Bit(161) | Bit(162) | Bit(177) | Bit(178) | Bit(134) | Bit(129) |
         Bit(136) | Bit(128) | kIndic},
    {0x2580, 0x259F,
     Bit(0) | Bit(238) | Bit(204) | Bit(186) | Bit(161) | Bit(162) | Bit(177) | Bit(178) | Bit(129) | Bit(136) |
         kIndic},
    {0x25A0, 0x25FF,
     Bit(0) | Bit(238) | Bit(204) | Bit(186) | Bit(161) | Bit(162) | Bit(177) | Bit(178) | Bit(134) | Bit(129) |
         Bit(136) | Bit(128) | kIndic},
    {0x2600, 0x26FF, kCjk},
    {0x27C0, 0x27EF,
     Bit(0) | Bit(204) | Bit(186) | Bit(161) | Bit(177) | Bit(178) | Bit(134) | Bit(129) | Bit(136) | Bit(128)},
    {0x27F0, 0x27FF, kCjk},
    {0x2900, 0x297F, kCjk},
    {0x2980, 0x2AFF,
     Bit(0) | Bit(204) | Bit(186) | Bit(161) | Bit(177) | Bit(178) | Bit(134) | Bit(129) | Bit(136) | Bit(128)},
    {0x2E80, 0x2FDF, kCjk},
    {0x2FF0, 0x303F, kCjk},
    {0x3040, 0x30FF, Bit(134) | Bit(129) | Bit(128)},
    {0x3100, 0x312F, Bit(134) | Bit(136)},
    {0x3130, 0x318F, Bit(129)},
    {0x3190, 0x319F, kCjk},
    {0x31A0, 0x31BF, Bit(134) | Bit(136)},
    {0x31F0, 0x31FF, Bit(134) | Bit(129) | Bit(128)},
    {0x3200, 0x32FF, kCjk},
    {0x3300, 0x33FF, Bit(129) | Bit(136) | Bit(128)},
    {0x3400, 0x4DBF, kCjk},
    {0x4E00, 0x9FFF, kCjk},
    {0xAC00, 0xD7A3, Bit(129)},
    {0xE000, 0xF8FF,
     Bit(186) | Bit(161) | Bit(162) | Bit(177) | Bit(178) | Bit(222) | Bit(134) | Bit(129) | Bit(136) | Bit(128)},
    {0xF900, 0xFAFF, Bit(129) | Bit(136) | Bit(128)},
    {0xFE30, 0xFE6F, Bit(136)},
    {0xFE70, 0xFEFE, Bit(178)},
    {0xFF00, 0xFFEF, kCjk},
};

uint32_t CharsetClassOf(wchar ch)
{
    for (const CharsetClassRange& r : kCharsetClasses)
        if (ch >= r.first && ch <= r.last)
            return r.set;
    // The empty set, which LanguageFromUnicode takes as no evidence for changing the language.
    return 0;
}

// ---- fallback fonts ----

struct FallbackFont
{
    int32_t charset;
    const wchar* trueType;
    const wchar* shx;
};

// The first record with the wanted charset wins. Charsets without a record get the general fonts
// at the end of MapFontFromCharset.
constexpr FallbackFont kFallbackFonts[] = {
    {128, u"MS PGothic", u",bigfont"}, {129, u"Gulim", u",whgtxt"},    {134, u"SimSun", u",gbcbig"},
    {136, u"PMingLiU", u",chineset"},  {222, u"Cordia New", u""},     {161, u"Arial", u"greeks"},
    {256, u"Vrinda", u""},             {257, u"Raavi", u""},          {258, u"Shruti", u""},
    {259, u"Latha", u""},              {260, u"Gautami", u""},        {261, u"Tunga", u""},
    {263, u"Mangal", u""},             {263, u"Mangal", u""},         {262, u"Kartika", u""},
    {264, u"Sendnya", u""},
};

// ---- line breaking ----

enum LineBreak : int
{
    // The order is fixed by the data: OP (0) to WJ (20) are the row and column numbers of
    // kPairTable, and the whole numbering must match the class values stored in the line-break
    // tables. The classes from CR (21) on have no row and must be handled or resolved before a
    // table lookup.
    OP = 0, CL, QU, GL, NS, EX, SY, IS, PR, PO, NU, AL, ID, IN, HY, BA, BB, B2, ZW, CM, WJ,
    CR, LF, NL, CB, XX, SP, BK, SA, AI
};

// [class before][class after]: 0 break, 1 break only after a space, 2 the
// combining-mark rule, 3 no break.
constexpr uint8_t kPairTable[21][21] = {
    {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
    {0, 3, 1, 1, 3, 3, 3, 3, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 3, 2, 3},
    {3, 3, 1, 1, 1, 3, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3},
    {1, 3, 1, 1, 1, 3, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3},
    {0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 3, 2, 3},
    {0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 3, 2, 3},
    {0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 3, 2, 3},
    {0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 3, 2, 3},
    {1, 3, 1, 1, 1, 3, 3, 3, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0, 3, 3, 3},
    {0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 3, 2, 3},
    {0, 3, 1, 1, 1, 3, 3, 3, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 3, 2, 3},
    {0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 3, 2, 3},
    {0, 3, 1, 1, 1, 3, 3, 3, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 3, 2, 3},
    {0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 3, 2, 3},
    {0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 3, 2, 3},
    {0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 3, 2, 3},
    {1, 3, 1, 1, 1, 3, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3},
    {0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 0, 0, 0, 0, 1, 1, 0, 3, 3, 2, 3},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 2, 0},
    {0, 3, 1, 1, 1, 3, 3, 3, 0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 3, 2, 3},
    {1, 3, 1, 1, 1, 3, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3},
};

// Classes without a row or column of the pair table, resolved as UAX #14
// does: ambiguous, unknown and contingent characters are alphabetic.
int Resolve(int c)
{
    // The check for values outside the enum also keeps a bad class from indexing past the pair
    // table. SP, SA and the hard breaks pass through unchanged, so callers must deal with them
    // first.
    if (c == AI || c == XX || c == CB || c < 0 || c > AI)
        return AL;
    return c;
}

// Mandatory breaks: nothing breaks before them, the analysis stops after.
bool IsHardBreak(int c)
{
    return c == BK || c == CR || c == LF || c == NL;
}

// The pair action, with a 1 kept only after a space.
int PairAction(int before, int after, bool afterSpace)
{
    // Two letters give 1 in the table: written together they become 3, no break, while with a
    // space between them the 1 stays and the line may break there. A 2 turns into 3, so the
    // results are 0, 1 and 3 only.
    const int a = kPairTable[before][after];
    if (a == 1)
        return afterSpace ? 1 : 3;
    return a == 2 ? 3 : a;
}
} // namespace

WrelCodePage::WrelCodePage()
{
    // Clears the shared table, not a state of this object: constructing a further instance this
    // way would drop all the user-defined characters registered so far.
    ResetUserDefinedCharacters();
}

// Made at load, as the tables' one instance.
static WrelCodePage gCodePageTables;

uint32_t WrelCodePage::CharSetToCodePage(int32_t charset)
{
    switch (charset)
    {
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    // Charset 0 and the pseudo charsets from 256 up have no case of their own and share this code
    // page.
    default: return 1252;
    }
}

// The results are positions in kCodePageIds, for example 38 for ANSI_932.
uint32_t WrelCodePage::CharSetToCodePageId(int32_t charset)
{
    switch (charset)
    {
    case 0:
    case 2: return 30;
    case 128: return 38;
    case 129: return 40;
    case 130: return 42;
    case 134: return 39;
    case 136: return 41;
    case 161: return 32;
    case 162: return 33;
    case 163: return 44;
    case 177: return 34;
    case 178: return 35;
    case 186: return 36;
    case 204: return 29;
    case 222: return 37;
    case 238: return 28;
    // Unlike CharSetToCodePage, an unknown charset is not taken as Western here: charset 256 has
    // code page 1252 but id 0, the "undefined" record.
    default: return 0;
    }
}

// Numbers the five double-byte charsets from 1 to 5 and gives 0 for the rest.
// CodePageIndexToCharSet is the inverse and must be changed together with it.
int32_t WrelCodePage::CharSetToCodePageIndex(int32_t charset)
{
    switch (charset)
    {
    case 128: return 1;
    case 136: return 2;
    case 129: return 3;
    case 130: return 4;
    case 134: return 5;
    default: return 0;
    }
}

int32_t WrelCodePage::CharSetToLCID(int32_t charset)
{
    switch (charset)
    {
    case 128: return 1041;
    // Both charsets share one locale, so the way back is not exact: 130 gives 1042, and
    // LCIDToCharSet turns 1042 into 129.
    case 129:
    case 130: return 1042;
    case 134: return 2052;
    case 136: return 1028;
    case 161: return 1032;
    case 162: return 1055;
    case 163: return 1066;
    case 177: return 1037;
    case 178: return 1025;
    case 186: return 1061;
    case 204: return 1049;
    case 222: return 1054;
    case 238: return 1029;
    case 256: return 1093;
    case 257: return 1094;
    case 258: return 1095;
    case 259: return 1097;
    case 260: return 1098;
    case 261: return 1099;
    case 262: return 1100;
    case 263: return 1102;
    case 264: return 1096;
    default: return 1033;
    }
}

WrelCodePage::Language WrelCodePage::CharSetToLanguage(int32_t charset)
{
    return Language(CharSetToLCID(charset));
}

bool WrelCodePage::CharSetIsDoubleByte(int32_t charset)
{
    // The same five charsets that have a nonzero code-page index; the two must stay in step.
    return charset == 128 || charset == 129 || charset == 130 || charset == 134 || charset == 136;
}

int32_t WrelCodePage::CodePageToCharSet(uint32_t codePage)
{
    switch (codePage)
    {
    case 874: return 222;
    case 932: return 128;
    case 936: return 134;
    case 949: return 129;
    case 950: return 136;
    case 1250: return 238;
    case 1251: return 204;
    case 1253: return 161;
    case 1254: return 162;
    case 1255: return 177;
    case 1256: return 178;
    case 1257: return 186;
    case 1258: return 163;
    case 1361: return 130;
    // Takes in 1252 as well as code pages with no charset here, such as 437.
    default: return 0;
    }
}

WrelCodePage::Language WrelCodePage::CodePageToLanguage(uint32_t cp) { return CharSetToLanguage(CodePageToCharSet(cp)); }
int32_t WrelCodePage::CodePageToLCID(uint32_t cp) { return CharSetToLCID(CodePageToCharSet(cp)); }
// Passing through the charset loses detail: code page 437 becomes charset 0 and so id 30, not the
// id of dos437.
uint32_t WrelCodePage::CodePageToCodePageId(uint32_t cp) { return CharSetToCodePageId(CodePageToCharSet(cp)); }
int32_t WrelCodePage::CodePageToCodePageIndex(uint32_t cp) { return CharSetToCodePageIndex(CodePageToCharSet(cp)); }
bool WrelCodePage::CodePageIsDoubleByte(uint32_t cp) { return CharSetIsDoubleByte(CodePageToCharSet(cp)); }

uint32_t WrelCodePage::CodePageIdToCodePage(uint32_t id) { return IdRecord(id).codePage; }
// The id is first reduced to its code page, then to a charset. Id 31 gives 936 and then 134; an id
// whose code page is 0 ends at charset 0.
int32_t WrelCodePage::CodePageIdToCharSet(uint32_t id) { return CodePageToCharSet(CodePageIdToCodePage(id)); }
WrelCodePage::Language WrelCodePage::CodePageIdToLanguage(uint32_t id) { return CodePageToLanguage(CodePageIdToCodePage(id)); }
int32_t WrelCodePage::CodePageIdToLCID(uint32_t id) { return CodePageToLCID(CodePageIdToCodePage(id)); }
int32_t WrelCodePage::CodePageIdToCodePageIndex(uint32_t id) { return CodePageToCodePageIndex(CodePageIdToCodePage(id)); }
bool WrelCodePage::CodePageIdIsDoubleByte(uint32_t id) { return CodePageIsDoubleByte(CodePageIdToCodePage(id)); }
const wchar* WrelCodePage::CodePageIdName(uint32_t id) { return IdRecord(id).name; }
wchar WrelCodePage::CodePageIdMark(uint32_t id) { return IdRecord(id).mark; }

int32_t WrelCodePage::CodePageIndexToCharSet(int32_t index)
{
    switch (index)
    {
    case 1: return 128;
    case 2: return 136;
    case 3: return 129;
    case 4: return 130;
    case 5: return 134;
    default: return 0;
    }
}

uint32_t WrelCodePage::CodePageIndexToCodePage(int32_t i) { return CharSetToCodePage(CodePageIndexToCharSet(i)); }
uint32_t WrelCodePage::CodePageIndexToCodePageId(int32_t i) { return CharSetToCodePageId(CodePageIndexToCharSet(i)); }
int32_t WrelCodePage::CodePageIndexToLCID(int32_t i) { return CharSetToLCID(CodePageIndexToCharSet(i)); }
WrelCodePage::Language WrelCodePage::CodePageIndexToLanguage(int32_t i) { return CharSetToLanguage(CodePageIndexToCharSet(i)); }
// Tests the index directly, with the same answer as going through the charset, since indexes 1 to
// 5 are exactly the double-byte ones.
bool WrelCodePage::CodePageIndexIsDoubleByte(int32_t i) { return i >= 1 && i <= 5; }

// Answers from the table when it can; otherwise asks the system and remembers the result, so a
// locale is normally resolved once.
int32_t WrelCodePage::LCIDToCharSet(uint32_t lcid)
{
    LcidTable& table = Lcids();
    {
        // The lock covers just the search and is released before the system calls, so that other
        // threads are not held up by them. This is why the table is searched again before adding.
        std::lock_guard<std::mutex> lock(table.mutex);
        for (int i = 0; i < table.count; ++i)
            if (table.pairs[i].lcid == lcid)
                return table.pairs[i].charset;
    }
    int32_t charset = 0;
    wchar codePage[256];
    // A failed query answers charset 0 but stores nothing, so the next call for this locale asks
    // again.
    if (!OS::TranslateCharsetInfo(lcid, charset, OS::TCI_SRCLOCALE) ||
        OS::GetLocaleInfoW(lcid, OS::LOCALE_IDEFAULTANSICODEPAGE, codePage, 256) == 0)
        return 0;
    // Reads the leading digits of the code page as a number: "1252" gives 1252, while "0" or text
    // without leading digits gives 0.
    int value = 0;
    for (const wchar* p = codePage; *p >= u'0' && *p <= u'9'; ++p)
        value = value * 10 + (*p - u'0');
    // A locale whose default ANSI code page is 0 gets charset 1 in place of the one the system
    // reported, and that is what is stored.
    if (value == 0)
        charset = 1;
    std::lock_guard<std::mutex> lock(table.mutex);
    // Another thread may have resolved it meanwhile: one pair per locale.
    for (int i = 0; i < table.count; ++i)
        if (table.pairs[i].lcid == lcid)
            return table.pairs[i].charset;
    // With all 256 places taken the answer is still correct, but it is not remembered and each
    // later call goes back to the system.
    if (table.count < kLcidCapacity)
        table.pairs[table.count++] = {lcid, charset};
    return charset;
}

// This and the following conversions go through LCIDToCharSet, so a first call for an unknown
// locale may query the system and extend the table.
uint32_t WrelCodePage::LCIDToCodePage(uint32_t lcid) { return CharSetToCodePage(LCIDToCharSet(lcid)); }
uint32_t WrelCodePage::LCIDToCodePageId(uint32_t lcid) { return CharSetToCodePageId(LCIDToCharSet(lcid)); }
int32_t WrelCodePage::LCIDToCodePageIndex(uint32_t lcid) { return CharSetToCodePageIndex(LCIDToCharSet(lcid)); }
bool WrelCodePage::LCIDIsDoubleByte(uint32_t lcid) { return CharSetIsDoubleByte(LCIDToCharSet(lcid)); }
// The language is the low 16 bits of the LCID; the sort order above them is dropped. The table is
// not consulted.
WrelCodePage::Language WrelCodePage::LCIDToLanguage(uint32_t lcid) { return Language(lcid & 0xFFFF); }
int32_t WrelCodePage::LanguageToCharSet(Language l) { return LCIDToCharSet(l); }
uint32_t WrelCodePage::LanguageToCodePage(Language l) { return LCIDToCodePage(l); }
uint32_t WrelCodePage::LanguageToCodePageId(Language l) { return LCIDToCodePageId(l); }
int32_t WrelCodePage::LanguageToCodePageIndex(Language l) { return LCIDToCodePageIndex(l); }
bool WrelCodePage::LanguageIsDoubleByte(Language l) { return LCIDIsDoubleByte(l); }
int32_t WrelCodePage::LanguageToLCID(Language l) { return l; }

bool WrelCodePage::LanguageIsRtoL(Language language)
{
    // The low ten bits are the primary language, so every regional variant is covered: 1025 and
    // 2049 both give 1, and 1037 gives 13.
    const int primary = language & 0x3FF;
    return primary == 1 || primary == 13;
}

int WrelCodePage::LCIDCount()
{
    LcidTable& table = Lcids();
    std::lock_guard<std::mutex> lock(table.mutex);
    // The count may grow as soon as the lock is released, but indexes below the returned value
    // stay valid.
    return table.count;
}

int32_t WrelCodePage::LCIDEntry(int index)
{
    LcidTable& table = Lcids();
    std::lock_guard<std::mutex> lock(table.mutex);
    // A bad index yields the first pair, which exists because the table starts filled. The result
    // does not tell an error, so callers should stay below LCIDCount.
    if (index < 0 || index >= table.count)
        index = 0;
    return int32_t(table.pairs[index].lcid);
}

int WrelCodePage::CodePageCount()
{
    return 14;
}

uint32_t WrelCodePage::CodePageEntry(int index)
{
    // An index out of range gives the first entry, 1252.
    return kCodePages[index < 0 || index >= 14 ? 0 : index];
}

// Chooses a language that can show the character, keeping the given one whenever its charset is in
// the character's set. For 0x4E00 the set holds charsets 134, 129, 136 and 128: language 1041,
// with charset 128, is kept, while 1033, with charset 0, is replaced by 2052, from 134.
WrelCodePage::Language WrelCodePage::LanguageFromUnicode(wchar ch, Language language)
{
    const uint32_t set = CharsetClassOf(ch);
    // Tested before the current language, so these characters give 1032 even when the given
    // language's charset is in the set.
    if (set == kGreek)
        return 1032;
    if (set == 0)
        return language;
    const int32_t current = LCIDToCharSet(language);
    int first = -1;
    for (int i = 0; i < 29; ++i)
    {
        if (!(set & (1u << i)))
            continue;
        // The lowest bit is the fallback, which makes the order of kClassCharsets an order of
        // preference.
        if (first < 0)
            first = i;
        if (kClassCharsets[i] == current)
            return language;
    }
    return Language(CharSetToLCID(kClassCharsets[first]));
}

const wchar* WrelCodePage::MapFontFromCharset(int32_t charset, int fontType)
{
    if (fontType != kTrueTypeFont && fontType != kSHXFont)
        return nullptr;
    for (const FallbackFont& f : kFallbackFonts)
        if (f.charset == charset)
            return fontType == kTrueTypeFont ? f.trueType : f.shx;
    return fontType == kTrueTypeFont ? u"Arial" : u"txt";
}

bool WrelCodePage::CodepageForUserDefinedUnicode(uint32_t& codePage, wchar ch)
{
    // The range check comes first because the character, less 0xE800, is the record index. A
    // character in the range with no assignment still gives true, with code page 0.
    if (ch < kFirstUserDefined || ch >= kFirstUserDefined + kUserDefinedCount)
        return false;
    UserDefinedTable& table = UserDefined();
    std::lock_guard<std::mutex> lock(table.mutex);
    codePage = table.records[ch - kFirstUserDefined].codePage;
    return true;
}

bool WrelCodePage::DBCSForUserDefinedUnicode(wchar& dbcs, wchar ch)
{
    if (ch < kFirstUserDefined || ch >= kFirstUserDefined + kUserDefinedCount)
        return false;
    UserDefinedTable& table = UserDefined();
    std::lock_guard<std::mutex> lock(table.mutex);
    dbcs = table.records[ch - kFirstUserDefined].dbcs;
    return true;
}

// Finds the character for a double-byte code, and assigns one if the pair is new. After a reset
// the first pair gets 0xE800 and the next 0xE801; asking for the first again gives 0xE800. The
// code page is part of the key, so the same code in two code pages takes two characters.
bool WrelCodePage::UnicodeForUserDefinedDBCS(wchar& unicode, wchar dbcs, uint32_t codePage)
{
    UserDefinedTable& table = UserDefined();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (UserDefinedRecord& r : table.records)
    {
        // Used records have no gaps, so reaching a free one proves that the pair is not registered
        // further on.
        if (r.dbcs == 0)
        {
            r.dbcs = dbcs;
            r.codePage = codePage;
            unicode = r.unicode;
            return true;
        }
        if (r.dbcs == dbcs && r.codePage == codePage)
        {
            unicode = r.unicode;
            return true;
        }
    }
    // All 256 records are taken by other pairs; the output is left unchanged.
    return false;
}

void WrelCodePage::ResetUserDefinedCharacters()
{
    // Characters handed out before the reset lose their meaning and will be assigned anew,
    // possibly to other codes.
    UserDefinedTable& table = UserDefined();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.Reset();
}

bool WrelCodePage::IsLeadByte(uint32_t codePage, char byte)
{
    // Plain char may be signed, so a byte such as 0x81 could be negative; the conversion keeps the
    // comparisons and the value passed on in 0 to 255.
    const uint8_t b = uint8_t(byte);
    // Bytes from 0x20 to 0x7F are answered at once, without a system call.
    if (b >= 0x20 && b <= 0x7F)
        return false;
    return OS::IsDBCSLeadByteEx(codePage, b);
}

bool WrelCodePage::IsLeadByte(char byte)
{
    const uint8_t b = uint8_t(byte);
    if (b >= 0x20 && b <= 0x7F)
        return false;
    return OS::IsDBCSLeadByte(b);
}

int WrelCodePage::LineBreakClass(int c)
{
    if (c < 0)
        return XX;
    if (c < kLineBreakTableSize)
        return kLineBreakClassesLow[c];
    // The first range whose end is at or above the character.
    int lo = 0, hi = kLineBreakRangeCount;
    // A binary search that relies on the ranges being sorted by End. Start is not checked, as the
    // ranges leave no gaps between them.
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        if (kLineBreakRanges[mid].End < c)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The index equals the count when the character lies above the last range; it is then classed
    // as an ideograph.
    return lo < kLineBreakRangeCount ? kLineBreakRanges[lo].Class : ID;
}

// Returns the length of the run of SA classes at the start. It writes no breaks; the caller marks
// the inside of the run. When the first class is SA the result is at least 1, which keeps the
// caller's loop moving.
int WrelCodePage::AnalyzeComplexLineBreaks(const int* classes, int*, int count)
{
    int n = 0;
    while (n < count && classes[n] == SA)
        ++n;
    return n;
}

// Fills breaks[k] with the action between characters k and k + 1: 0 or 1 allows a break, 3 forbids
// it. It returns how many characters it handled, which is fewer than count when a hard break comes
// earlier; the caller goes on from there. For AL, SP, AL the breaks are 3, 1, 0 and the result is
// 3. For AL, BK, AL they are 3, 0 and the result is 2.
int WrelCodePage::AnalyzeLineBreaks(const int* classes, int* breaks, int count)
{
    if (count <= 0 || !classes || !breaks)
        return 0;
    // Each step decides the break before character i, so the loop starts at the second one.
    int i = 1;
    int current = classes[0];
    // Leading spaces count as a word joiner, not as spaces before a break.
    int leadingSpaces = 0;
    while (leadingSpaces < count && classes[leadingSpaces] == SP)
        ++leadingSpaces;
    if (current == SP)
        current = WJ; // a leading space
    else if (current == SA)
    {
        // Complex scripts are not broken inside without a dictionary.
        const int n = AnalyzeComplexLineBreaks(classes, breaks, count);
        // The entry for the last character of the run is left open: the next pair sets it, or the
        // end of the analysis does.
        for (int k = 0; k + 1 < n; ++k)
            breaks[k] = 3;
        i = n;
        // To its neighbours the whole run acts as a single alphabetic character.
        current = AL;
    }
    else if (!IsHardBreak(current))
        current = Resolve(current);

    while (i < count && !IsHardBreak(current))
    {
        const int c = classes[i];
        // Leading spaces do not count here. For SP, AL the pair is WJ with AL, whose 1 becomes 3,
        // so a line does not break between its indent and the first word.
        const bool afterSpace = classes[i - 1] == SP && i - 1 >= leadingSpaces;
        if (c == SP)
        {
            // No break falls before a space. The current class is kept, so the character after the
            // spaces is paired with the one before them.
            breaks[i - 1] = 3;
            ++i;
            continue;
        }
        if (c == CM)
        {
            // A mark after a space has no base letter; the space and the mark together are treated
            // as an ideograph.
            if (afterSpace)
            {
                if (i >= 2)
                {
                    int twoBack = classes[i - 2];
                    twoBack = twoBack == SP || IsHardBreak(twoBack) || twoBack == SA ? current : Resolve(twoBack);
                    // The space now begins that ideograph, so the 3 written before it is decided
                    // again. For AL, SP, CM the table has 0 for AL with ID and the break moves in
                    // front of the space; after QU it has 1, which becomes 3.
                    breaks[i - 2] = kPairTable[twoBack][ID] > 0 ? 3 : 0;
                }
                current = ID;
            }
            // A mark is never parted from what precedes it. Without a space the current class
            // stays that of the base, so the next pair ignores the mark.
            breaks[i - 1] = 3;
            ++i;
            continue;
        }
        if (c == SA)
        {
            breaks[i - 1] = PairAction(current, AL, afterSpace);
            const int n = AnalyzeComplexLineBreaks(classes + i, breaks + i, count - i);
            for (int k = i; k + 1 < i + n; ++k)
                breaks[k] = 3;
            i += n;
            current = AL;
            continue;
        }
        if (IsHardBreak(c))
        {
            // The hard break stays on the line it ends. Making it the current class stops the loop
            // after this step.
            breaks[i - 1] = 3;
            current = c;
            ++i;
            continue;
        }
        // SP, CM, SA and the hard breaks were handled above, so the resolved class is a valid row
        // and column of the pair table.
        const int r = Resolve(c);
        breaks[i - 1] = PairAction(current, r, afterSpace);
        current = r;
        ++i;
    }
    // The stretch ends with a break, whether at a hard break or at the end of the input. By now i
    // is at least 1, so the index is valid.
    breaks[i - 1] = 0;
    return i;
}

} // namespace Vyx::Text
