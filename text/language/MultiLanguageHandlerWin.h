#pragma once

#include "text/language/IMultiLanguageHandlerImpl.h"
#include "text/model/ComplexScriptClusters.h"

namespace Vyx::Text
{

// The multi-language implementation of this platform ("MultiLanguageHandlerWin"):
// scripts by Unicode script property, shaping with HarfBuzz on the style's
// FreeType face, default faces through fontconfig, and the language,
// charset, font and line-break knowledge of WrelCodePage.
//
// Item data (8 bytes): the script tag (uint32), right-to-left (byte), complex
// (byte). Glyph data (16 bytes): advance x, advance y, offset x, offset y as
// floats, in pixels of the face at its height.
//
// Stateless apart from what the faces and fontconfig lock themselves: any
// thread may call.
class VYX_GRAPHICS_API MultiLanguageHandlerWin : public IMultiLanguageHandlerImpl
{
public:
    struct ItemData
    {
        uint32_t Script = 0;
        uint8_t RightToLeft = 0;
        uint8_t Complex = 0;
        uint16_t Reserved = 0;
    };
    // A glyph's data: its placement by HarfBuzz and whether a cut before
    // its cluster needs shaping again.
    using GlyphData = ShapedGlyphData;

    MultiLanguageHandlerWin() = default;
    MultiLanguageHandlerWin* Clone() override;
    void Delete() override { delete this; }

    uint32_t AddDefaultFontToFontMapCache(MultiLanguageHandler& handler) override;
    uint32_t QueryScriptLanguage(const wchar* text, uint32_t count, Language& language, uint32_t& covered,
                                 uint32_t flags) override;
    uint32_t QueryNextCharSet(Language& language, int32_t& charset, uint32_t flags) override;
    uint32_t QueryDefaultFontFace(Language language, TextString& face) override;
    bool CharSetIsDoubleByte(int32_t charset) override;
    int32_t CodePageIndexToCharSet(int32_t index) override;
    Language CodePageIndexToLanguage(int32_t index) override;
    int32_t LanguageToCharSet(Language language) override;
    Language LanguageFromUnicode(wchar ch, Language language) override;
    const wchar* MapFontFromCharset(int32_t charset, int fontType) override;
    int LineBreakClass(int character) override;
    bool IsComplexScriptSupported() override { return true; }
    bool RequireComplexScriptHandling(const wchar* text, uint32_t count) override;
    uint32_t ScriptItemDataSize() override { return sizeof(ItemData); }
    uint32_t GlyphDataSize() override { return sizeof(GlyphData); }
    bool ResolveLevels(const wchar* text, uint32_t count, bool rightToLeft, uint8_t* levels) override;
    bool ItemizeScripts(const wchar* text, uint32_t count, bool divide, uint8_t level, uint32_t offset,
                        uint32_t& itemCount,
                        Objects::_ArrayList<ScriptInfo>& scripts, ScriptAttribute& buffer) override;
    bool ShapeGlyphs(const TextStyle& style, const wchar* text, uint32_t count, const ComplexScriptInfo* item,
                     bool& allPresent, ClustersAttribute& buffer) override;
    bool IsAllCharactersSupported(const TextStyle& style, const wchar* text, uint32_t count, bool& all,
                                  uint16_t* glyphs) override;

    // The language of a script tag (0 when none is known) and the
    // fontconfig language tag of a language (null when none is known).
    static Language LanguageOfScript(uint32_t script);
    static const char* LanguageTag(Language language);
};

} // namespace Vyx::Text
