#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/model/IClone.h"
#include "platform/objects/model/IDelete.h"
#include "platform/os/OS.h"
#include "text/codepages/WrelCodePage.h"
#include "text/model/ScriptInfo.h"
#include "text/styles/TextString.h"

namespace Vyx::Text
{
class MultiLanguageHandler;
struct TextStyle;
struct ScriptAttribute;
struct ClustersAttribute;

// The platform's multi-language knowledge: script analysis and shaping, the
// default faces, and the language, charset and line-break conventions of
// WrelCodePage. uint32 results use 0xFFFFFFFF for failure. Made by
// CreateMultilanguageHandler; deleted through Delete.
class VYX_GRAPHICS_API IMultiLanguageHandlerImpl : public Objects::IClone, public Objects::IDelete
{
public:
    using Language = WrelCodePage::Language;
    static constexpr uint32_t kFailure = 0xFFFFFFFF;

    ~IMultiLanguageHandlerImpl() override = default;

    // Adds the platform's default faces to the handler's face cache and
    // fallback list.
    virtual uint32_t AddDefaultFontToFontMapCache(MultiLanguageHandler& handler) = 0;
    // The language of the text's first script item and how many characters
    // the item covers.
    virtual uint32_t QueryScriptLanguage(const wchar* text, uint32_t count, Language& language, uint32_t& covered,
                                         uint32_t flags) = 0;
    // The next charset to try for a language; the language moves on along
    // its chain (0 ends it).
    virtual uint32_t QueryNextCharSet(Language& language, int32_t& charset, uint32_t flags) = 0;
    virtual uint32_t QueryDefaultFontFace(Language language, TextString& face) = 0;
    virtual bool CharSetIsDoubleByte(int32_t charset) = 0;
    virtual int32_t CodePageIndexToCharSet(int32_t index) = 0;
    virtual Language CodePageIndexToLanguage(int32_t index) = 0;
    virtual int32_t LanguageToCharSet(Language language) = 0;
    virtual Language LanguageFromUnicode(wchar ch, Language language) = 0;
    // A face for a charset: TrueType for type 1, a shape font for type 2.
    virtual const wchar* MapFontFromCharset(int32_t charset, int fontType) = 0;
    virtual int LineBreakClass(int character) = 0;
    // U+0020 and ideographs (line-break class 12).
    virtual bool IsJustifiableChar(wchar ch) { return ch == 0x20 || LineBreakClass(ch) == 12; }
    virtual bool IsComplexScriptSupported() = 0;
    virtual bool RequireComplexScriptHandling(const wchar* text, uint32_t count) = 0;
    virtual uint32_t ScriptItemDataSize() = 0;
    virtual uint32_t GlyphDataSize() = 0;
    // The bidirectional embedding level of every unit of a paragraph of the
    // given direction (`levels` holds count entries); false on failure.
    virtual bool ResolveLevels(const wchar* text, uint32_t count, bool rightToLeft, uint8_t* levels) = 0;
    // Divides text of one bidirectional level (`level`, the run's; or
    // ATextRun::kUnresolvedLevel, when the text is resolved as a
    // left-to-right paragraph of its own) into items of one level and script
    // in `buffer` (growing it as needed) and records where each item starts
    // in `scripts` (positions plus `offset`, the analysis the item's script
    // tag); `itemCount` receives the items. Items at an odd level are right
    // to left and complex.
    virtual bool ItemizeScripts(const wchar* text, uint32_t count, bool divide, uint8_t level, uint32_t offset,
                                uint32_t& itemCount, Objects::_ArrayList<ScriptInfo>& scripts,
                                ScriptAttribute& buffer) = 0;
    // Shapes text of one script item with the style's face into `buffer`
    // (growing it as needed), in the item's direction (by its script without
    // an item); `allPresent` tells whether the face has every glyph.
    virtual bool ShapeGlyphs(const TextStyle& style, const wchar* text, uint32_t count,
                             const ComplexScriptInfo* item, bool& allPresent, ClustersAttribute& buffer) = 0;
    // Whether the style's face has a glyph for every character; `glyphs`
    // (count entries, or null) receives the glyph of each, 0xFFFF where
    // missing.
    virtual bool IsAllCharactersSupported(const TextStyle& style, const wchar* text, uint32_t count, bool& all,
                                          uint16_t* glyphs) = 0;

protected:
    IMultiLanguageHandlerImpl() = default;
    IMultiLanguageHandlerImpl(const IMultiLanguageHandlerImpl&) = default;
    IMultiLanguageHandlerImpl& operator=(const IMultiLanguageHandlerImpl&) = delete;
};

} // namespace Vyx::Text
