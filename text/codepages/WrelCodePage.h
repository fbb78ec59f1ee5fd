#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/os/OS.h"
#include "text/styles/TextStatus.h"

namespace Vyx::Text
{

// Conversions between the ways hosts and the text code name a script or
// encoding: language and locale ids (LCIDs), character sets, code pages, and
// the drawing-file numberings (code-page ids 0 to 44, code-page indexes 0 to
// 5 for the double-byte code pages). Also the user-defined characters
// U+E800 to U+E8FF, fallback fonts per character set, lead bytes and the
// line-breaking classes. Unknown values fall to charset 0, code page 1252,
// LCID 1033, id 0 and index 0.
//
// The LCID table (which grows as locales are resolved) and the user-defined
// character table are guarded by locks of their own, so any thread may call.
class VYX_GRAPHICS_API WrelCodePage
{
public:
    using Language = uint16_t;

    WrelCodePage();

    // From a charset.
    static uint32_t CharSetToCodePage(int32_t charset);
    static uint32_t CharSetToCodePageId(int32_t charset);
    static int32_t CharSetToCodePageIndex(int32_t charset);
    static int32_t CharSetToLCID(int32_t charset);
    static Language CharSetToLanguage(int32_t charset);
    static bool CharSetIsDoubleByte(int32_t charset);

    // From a code page.
    static int32_t CodePageToCharSet(uint32_t codePage);
    static Language CodePageToLanguage(uint32_t codePage);
    static int32_t CodePageToLCID(uint32_t codePage);
    static uint32_t CodePageToCodePageId(uint32_t codePage);
    static int32_t CodePageToCodePageIndex(uint32_t codePage);
    static bool CodePageIsDoubleByte(uint32_t codePage);

    // From a code-page id (45 and above count as 30).
    static uint32_t CodePageIdToCodePage(uint32_t id);
    static int32_t CodePageIdToCharSet(uint32_t id);
    static Language CodePageIdToLanguage(uint32_t id);
    static int32_t CodePageIdToLCID(uint32_t id);
    static int32_t CodePageIdToCodePageIndex(uint32_t id);
    static bool CodePageIdIsDoubleByte(uint32_t id);
    // The record's name ("ANSI_1252") and mark character.
    static const wchar* CodePageIdName(uint32_t id);
    static wchar CodePageIdMark(uint32_t id);

    // From a code-page index.
    static int32_t CodePageIndexToCharSet(int32_t index);
    static uint32_t CodePageIndexToCodePage(int32_t index);
    static uint32_t CodePageIndexToCodePageId(int32_t index);
    static int32_t CodePageIndexToLCID(int32_t index);
    static Language CodePageIndexToLanguage(int32_t index);
    static bool CodePageIndexIsDoubleByte(int32_t index);

    // From an LCID or language.
    static int32_t LCIDToCharSet(uint32_t lcid);
    static uint32_t LCIDToCodePage(uint32_t lcid);
    static uint32_t LCIDToCodePageId(uint32_t lcid);
    static int32_t LCIDToCodePageIndex(uint32_t lcid);
    static bool LCIDIsDoubleByte(uint32_t lcid);
    static Language LCIDToLanguage(uint32_t lcid);
    static int32_t LanguageToCharSet(Language language);
    static uint32_t LanguageToCodePage(Language language);
    static uint32_t LanguageToCodePageId(Language language);
    static int32_t LanguageToCodePageIndex(Language language);
    static bool LanguageIsDoubleByte(Language language);
    static int32_t LanguageToLCID(Language language);
    static bool LanguageIsRtoL(Language language);

    // Tables.
    static int LCIDCount();
    static int32_t LCIDEntry(int index);
    static int CodePageCount();
    static uint32_t CodePageEntry(int index);

    // The language to use for a character, given the one in force.
    static Language LanguageFromUnicode(wchar ch, Language language);
    // A fallback face for a charset: type 1 a TrueType face, type 2 a shape
    // font; null for other types.
    static const wchar* MapFontFromCharset(int32_t charset, int fontType);

    // User-defined characters U+E800 to U+E8FF and the double-byte codes (of
    // a code page) they stand for. A code is matched together with its code
    // page, so one code of two code pages gets two characters.
    static bool CodepageForUserDefinedUnicode(uint32_t& codePage, wchar ch);
    static bool DBCSForUserDefinedUnicode(wchar& dbcs, wchar ch);
    static bool UnicodeForUserDefinedDBCS(wchar& unicode, wchar dbcs, uint32_t codePage);
    // Frees every user-defined record.
    static void ResetUserDefinedCharacters();

    // Bytes 0x20 to 0x7F are never lead bytes.
    static bool IsLeadByte(uint32_t codePage, char byte);
    static bool IsLeadByte(char byte);

    // The line-breaking class of a character (0 OP ... 29 AI).
    static int LineBreakClass(int character);
    // One break action per position (the action between a character and
    // the next: 0 or 1 allow a break, 3 forbids it), up to and including the
    // first hard break; answers the positions processed.
    static int AnalyzeLineBreaks(const int* classes, int* breaks, int count);

private:
    static int AnalyzeComplexLineBreaks(const int* classes, int* breaks, int count);
};

} // namespace Vyx::Text
