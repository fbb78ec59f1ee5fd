#pragma once

#include <cstdint>

#include "platform/objects/model/AutoPtr.h"
#include "text/settings/AFontAlternate.h"

namespace Vyx::Text
{

using AlignmentType = int32_t;
using FontDeviceType = int32_t;
using KerningStateFlag = int32_t;
using FontSubstitutionSettingFlag = int32_t;

// Sizes and limits of the glyph atlases and renderers.
struct RenderingSetting
{
#define VYX_TEXT_FIELD(type, name, value)                                                                    \
    type name() const { return m##name; }                                                                    \
    void name(type v) { m##name = v; }                                                                       \
    type m##name = value;
    VYX_TEXT_FIELD(uint32_t, TextureSize, 512)
    VYX_TEXT_FIELD(uint32_t, TileSize, 64)
    VYX_TEXT_FIELD(uint32_t, BorderSize, 1)
    VYX_TEXT_FIELD(uint32_t, CountOfBasicGlyphs, 200)
    VYX_TEXT_FIELD(uint32_t, MaximumResolution, 64)
    VYX_TEXT_FIELD(uint32_t, MaximumGreekingResolution, 4)
    VYX_TEXT_FIELD(uint32_t, MipmapLevels, 4)
    VYX_TEXT_FIELD(uint32_t, BestQualityCacheCapacity, 10)
};

// Switches of the layout manager.
struct LayoutManagerSetting
{
    VYX_TEXT_FIELD(bool, AllowLineBreakInWord, false)
    VYX_TEXT_FIELD(bool, AllowLineBreakBetweenScripts, true)
    VYX_TEXT_FIELD(float, DefaultTabSpace, 100.0f)
};

// The font-substitution flags (a set of bits).
struct FontSubstitutionSetting
{
    // Without it, characters a face lacks keep that face.
    static constexpr int kEnabled = 1;
    // Sets the flag's bits when `on`, clears them otherwise.
    void SetSetting(int flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }
    // Whether any of the flag's bits is set.
    bool TestSetting(int flag) const { return (mFlags & flag) != 0; }
    int32_t Flags() const { return mFlags; }
    int32_t mFlags = 0;
};

// Which font devices serve TrueType and shape-font styles, and the fallback
// provider (shared by reference count).
struct FontDeviceSetting
{
    FontDeviceSetting() : mFontAlternateFunction(new (std::nothrow) VyxFontAlternate()) {}
    AFontAlternate* FontAlternateFunction() const { return mFontAlternateFunction.Get(); }
    void FontAlternateFunction(AFontAlternate* alternate) { mFontAlternateFunction = alternate; }
    VYX_TEXT_FIELD(FontDeviceType, TrueTypeFontDevice, 0)
    VYX_TEXT_FIELD(FontDeviceType, SHXFontDevice, 2)
    Objects::AutoPtr<AFontAlternate> mFontAlternateFunction;
};

struct MiscSetting
{
    VYX_TEXT_FIELD(KerningStateFlag, EnableKerning, 1)
#undef VYX_TEXT_FIELD
};

} // namespace Vyx::Text
