#pragma once

#include <memory>

#include "platform/devices/fonts/TrueTypeFace.h"
#include "text/fonts/devices/IFontDevice.h"

namespace Vyx::Text
{

// The TrueType device over FreeType: it serves "GDIFontDevice" and
// "FreeTypeFontDevice". The face is found through fontconfig when first
// needed after the style is set; a face that is not installed is not
// servable, and the device then reports the face fontconfig would take.
// The face locks its own calls, so one device may be used from any thread.
class VYX_GRAPHICS_API TrueTypeFontDevice : public ATTFontDevice
{
public:
    TrueTypeFontDevice() = default;
    ~TrueTypeFontDevice() override;
    TrueTypeFontDevice* Clone() override;

    void TextStyle(const Text::TextStyle& style) override;
    using ATTFontDevice::TextStyle;
    uint32_t QueryFontMetrics(FontMetrics& metrics) override;
    uint32_t QueryFontStatus() override;
    uint32_t QueryGlyphFullSize() override;
    void SetGlyphFullSize(uint32_t size) override { mFullSize = size; }
    int QueryGlyphIndices(const char16_t* text, uint32_t count, uint16_t* indices) override;
    uint32_t QueryGlyphMetrics(uint32_t index, GlyphMetrics& metrics) override;
    uint32_t QueryKerningPairs(uint32_t& count, KerningPair* pairs) override;
    int QueryGlyphBitmap(uint32_t index, int option, uint32_t size, GlyphMetrics* metrics, void* pixels) override;
    // Every option: 0 and 1 give one coverage byte per pixel, 2 four (the
    // per-channel coverage of subpixel text).
    int GetCompatibleAntialiasOption(int option) override { return option < 0 ? 0 : (option > 2 ? 2 : option); }
    int QueryTTRawGlyph(uint32_t index, GlyphMetrics& metrics, TTRawGlyph& glyph) override;
    int QueryUnicodeRanges(FontUnicodeRanges& ranges) override;
    bool EnumFontsW(TextStyle::CharSetType charset, Objects::KString* face, FontBasicInfoList& list) override;
    bool EnumAllFonts(FontBasicInfoList& list) override;

    // The face the device reads (opened when needed), or null.
    Devices::TrueTypeFace* Face();

private:
    TrueTypeFontDevice(const TrueTypeFontDevice& other);

    std::mutex mLock; // guards the face slot and the kerning pairs
    std::unique_ptr<Devices::TrueTypeFace> mFace;
    std::unique_ptr<Devices::TrueTypeFace> mTemplate; // of a clone: the face to reopen
    bool mOpened = false;
    uint32_t mFullSize = 0;
    bool mPairsRead = false;
    std::vector<Devices::FaceKerningPair> mPairs;
};

} // namespace Vyx::Text
