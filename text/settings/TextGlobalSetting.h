#pragma once

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"
#include "text/model/BlockStyle.h"
#include "text/model/ParagraphStyle.h"
#include "text/settings/SettingRecords.h"
#include "text/styles/TextStyle.h"

namespace Vyx::Text
{

using TextStringList = Objects::_ArrayList<TextString>;

// The process-wide text defaults and tuning values. Each accessor returns a
// modifiable reference into the one instance, made on first use (also when
// threads race on it). Values are meant to be set by the host before text is
// laid out and read freely afterwards.
class VYX_GRAPHICS_API TextGlobalSetting
{
public:
    // Copies every member; the font alternate is shared.
    TextGlobalSetting(const TextGlobalSetting& other) = default;
    TextGlobalSetting& operator=(const TextGlobalSetting& other) = default;
    // Public so that a copy can be destroyed; the instance itself goes only
    // through Release.
    ~TextGlobalSetting() = default;

    static TextStyle& DefaultTextStyle();
    static ParagraphStyle& DefaultParagraphStyle();
    static BlockStyle& DefaultBlockStyle();
    static AlignmentType& GlobalAlignment();
    static FontSubstitutionSetting& GetFontSubstitutionSetting();
    static LayoutManagerSetting& DefaultLayoutManagerSetting();
    static RenderingSetting& GetRenderingSetting();
    static FontDeviceSetting& GetFontDeviceSetting();
    static MiscSetting& Misc();
    static TextStringList& SHFontDirectories();
    static TextStringList& TrueTypeFontSystemDirectories();
    static TextStringList& TrueTypeFontPrivateDirectories();

    // The instance itself (made when missing).
    static TextGlobalSetting& Current();
    // Destroys the instance; the next accessor starts again from the
    // defaults. Only when no other thread uses the settings.
    static void Release();

    // The members of this object (of a copy, say).
    const FontDeviceSetting& FontDevice() const { return mFontDevice; }
    const TextStyle& TextStyleDefault() const { return mDefaultTextStyle; }

private:
    TextGlobalSetting() = default;
    static TextGlobalSetting* Instance();

    TextStyle mDefaultTextStyle;
    ParagraphStyle mDefaultParagraphStyle;
    BlockStyle mDefaultBlockStyle;
    AlignmentType mGlobalAlignment = 0;
    FontSubstitutionSetting mFontSubstitution;
    LayoutManagerSetting mLayoutManager;
    RenderingSetting mRendering;
    FontDeviceSetting mFontDevice;
    MiscSetting mMisc;
    TextStringList mSHFontDirectories;
    TextStringList mTrueTypeSystemDirectories;
    TextStringList mTrueTypePrivateDirectories;
};

} // namespace Vyx::Text
