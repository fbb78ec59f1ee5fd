#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Export.h"
#include "platform/objects/model/IClone.h"
#include "platform/objects/model/IDelete.h"
#include "text/fonts/devices/FontRecords.h"
#include "text/styles/TextStyle.h"

namespace Vyx::Text
{
class ASHDraw;
class TTRawGlyph;

// A font device: answers metrics, glyphs and outlines of the style it was
// given. uint32 results use 0xFFFFFFFF for failure. The font device cache
// owns every device and deletes it through Delete.
class VYX_GRAPHICS_API IFontDevice : public Objects::IClone, public Objects::IDelete
{
public:
    static constexpr uint32_t kFailure = 0xFFFFFFFF;
    static constexpr uint16_t kMissingGlyph = 0xFFFF;

    ~IFontDevice() override = default;
    IFontDevice* Clone() override = 0;
    virtual uint32_t QueryFontMetrics(FontMetrics& metrics) = 0;
    virtual const Text::TextStyle& TextStyle() const = 0;
    // Ignored when IsAttributesApplied.
    virtual void TextStyle(const Text::TextStyle& style) = 0;
    // Not kFailure: the style can be served. Otherwise TextStyle() tells the
    // style the device would serve instead.
    virtual uint32_t QueryFontStatus() = 0;
    virtual bool IsAttributesApplied() const = 0;
    virtual int GetCompatibleAntialiasOption(int) { return 0; }
    virtual uint32_t QueryGlyphFullSize() = 0;
    virtual void SetGlyphFullSize(uint32_t size) = 0;
    // 0 on success; kMissingGlyph where the face lacks a character.
    virtual int QueryGlyphIndices(const char16_t* text, uint32_t count, uint16_t* indices) = 0;
    virtual uint32_t QueryGlyphMetrics(uint32_t index, GlyphMetrics& metrics) = 0;
    // With null pairs: the count; then the pairs.
    virtual uint32_t QueryKerningPairs(uint32_t& count, KerningPair* pairs) = 0;
    virtual int QueryGlyphBitmap(uint32_t index, int option, uint32_t size, GlyphMetrics* metrics, void* pixels) = 0;
    virtual int QueryTTRawGlyph(uint32_t, GlyphMetrics&, TTRawGlyph&) { return -1; }
    virtual int QueryUnicodeRanges(FontUnicodeRanges&) { return -1; }
    virtual bool EnumFontsW(TextStyle::CharSetType charset, Objects::KString* face, FontBasicInfoList& list) = 0;
    virtual bool EnumAllFonts(FontBasicInfoList& list) = 0;
    virtual void DrawCharacter(char16_t c, bool valid, bool vertical, ASHDraw* draw) = 0;
    // 0 when every character is valid.
    virtual uint32_t QueryCharacterValidity(const TextString& text, WideCharList& characters,
                                            std::vector<bool>& valid) = 0;
    virtual void QueryCharacterMetrics(WideCharList& characters, const std::vector<bool>& valid, int count,
                                       GlyphMetricsList& metrics, bool vertical, ASHDraw* draw) = 0;

protected:
    IFontDevice() = default;
    IFontDevice(const IFontDevice&) = default;
    IFontDevice& operator=(const IFontDevice&) = delete;
};

// The base of TrueType devices: the style served and whether it is fixed.
class VYX_GRAPHICS_API ATTFontDevice : public IFontDevice
{
public:
    const Text::TextStyle& TextStyle() const override { return mStyle; }
    void TextStyle(const Text::TextStyle& style) override
    {
        if (!mAttributesApplied)
            mStyle = style;
    }
    bool IsAttributesApplied() const override { return mAttributesApplied; }
    void DrawCharacter(char16_t, bool, bool, ASHDraw*) override {}
    uint32_t QueryCharacterValidity(const TextString&, WideCharList&, std::vector<bool>&) override { return kFailure; }
    void QueryCharacterMetrics(WideCharList&, const std::vector<bool>&, int, GlyphMetricsList&, bool,
                               ASHDraw*) override
    {
    }

protected:
    Text::TextStyle mStyle;
    bool mAttributesApplied = false;
};

// The base of shape-font devices.
class VYX_GRAPHICS_API ASHFontDevice : public IFontDevice
{
public:
    const Text::TextStyle& TextStyle() const override { return mStyle; }
    void TextStyle(const Text::TextStyle& style) override
    {
        if (!mAttributesApplied)
            mStyle = style;
    }
    bool IsAttributesApplied() const override { return mAttributesApplied; }

protected:
    Text::TextStyle mStyle;
    bool mAttributesApplied = false;
};

} // namespace Vyx::Text
