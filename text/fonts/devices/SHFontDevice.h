#pragma once

#include <memory>
#include <mutex>

#include "platform/devices/fonts/ShapeFontFile.h"
#include "text/fonts/devices/IFontDevice.h"

namespace Vyx::Text
{

// The shape-font device ("SHFontDevice"): it reads the compiled shape-font
// files the style names ("main,big": a text font and a big font, either part
// may be left out; ".shx" is added when missing) from the settings'
// shape-font directories and draws characters as pen strokes into an
// `ASHDraw`. A name holding a path separator or a parent step is refused:
// faces name files in those directories only.
//
// Units: metrics and strokes are in shape units divided by three quarters of
// the font's height above the baseline, so that the run metrics' height scale
// (0.75 × text height) maps the font's height to the text height. Strokes
// carry the style's width factor and slant; metrics do not (the run metrics
// apply the width).
//
// Characters: a Unicode font is read by character; a text font by the
// character's code up to 255; a big font by the double-byte code of the
// character in the style's code page, or by the character itself when it has
// none. A character the text font lacks is looked for in the big font.
//
// The files are read once (under the device's lock) and only read after, so
// the device may be used from any thread; clones share them.
class VYX_GRAPHICS_API SHFontDevice : public ASHFontDevice
{
public:
    SHFontDevice() = default;
    ~SHFontDevice() override = default;
    SHFontDevice* Clone() override;
    void Delete() override { delete this; }

    void TextStyle(const Text::TextStyle& style) override;
    using ASHFontDevice::TextStyle;
    uint32_t QueryFontMetrics(FontMetrics& metrics) override;
    uint32_t QueryFontStatus() override;
    uint32_t QueryGlyphFullSize() override;
    void SetGlyphFullSize(uint32_t) override {}
    // The shape number of each character, 0xFFFF where neither font has it.
    int QueryGlyphIndices(const char16_t* text, uint32_t count, uint16_t* indices) override;
    uint32_t QueryGlyphMetrics(uint32_t, GlyphMetrics&) override { return kFailure; }
    uint32_t QueryKerningPairs(uint32_t& count, KerningPair*) override
    {
        count = 0;
        return 0;
    }
    int QueryGlyphBitmap(uint32_t, int, uint32_t, GlyphMetrics*, void*) override { return -1; }
    bool EnumFontsW(TextStyle::CharSetType, Objects::KString*, FontBasicInfoList&) override { return false; }
    bool EnumAllFonts(FontBasicInfoList&) override { return false; }
    void DrawCharacter(char16_t c, bool valid, bool vertical, ASHDraw* draw) override;
    uint32_t QueryCharacterValidity(const TextString& text, WideCharList& characters, std::vector<bool>& valid) override;
    void QueryCharacterMetrics(WideCharList& characters, const std::vector<bool>& valid, int count,
                               GlyphMetricsList& metrics, bool vertical, ASHDraw* draw) override;

    // The files a face name stands for, found in the directories; false when
    // the name is refused or the text font is named and not found.
    static bool FindFiles(const TextString& face, std::string& main, std::string& big);

private:
    struct Fonts
    {
        std::shared_ptr<Devices::ShapeFontFile> main;
        std::shared_ptr<Devices::ShapeFontFile> big;
        bool opened = false;
        bool servable = false;
    };
    SHFontDevice(const SHFontDevice& other);
    Fonts& Load();
    // The file and shape number of a character; false when neither font has it.
    bool Lookup(Fonts& fonts, char16_t c, const Devices::ShapeFontFile*& file, uint32_t& number) const;
    float Unit(const Fonts& fonts) const;

    std::mutex mLock;
    Fonts mFonts;
};

} // namespace Vyx::Text
