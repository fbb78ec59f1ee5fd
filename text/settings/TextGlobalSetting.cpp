/*
 * Builds one settings object in static storage on first access and hands out references to its
 * members. The accessors go through Instance, which takes the mutex only while the object is
 * missing; Release uses the same mutex to destroy it. A reference obtained before Release must not
 * be used after it.
 */
#include "text/settings/TextGlobalSetting.h"

#include <atomic>
#include <mutex>
#include <new>

namespace Vyx::Text
{
namespace
{
// Null before the first use and again after Release.
std::atomic<TextGlobalSetting*> gInstance{nullptr};
// The instance lives in static storage: every accessor hands out a
// reference, so making it must not fail.
alignas(TextGlobalSetting) unsigned char gStorage[sizeof(TextGlobalSetting)];
std::mutex& LifetimeMutex()
{
    // Made on first call, so it is ready even if another static initializer asks for the settings.
    static std::mutex m;
    return m;
}
} // namespace

TextGlobalSetting* TextGlobalSetting::Instance()
{
    // Pairs with the release store below: a thread that sees the pointer also sees the constructed
    // members.
    TextGlobalSetting* s = gInstance.load(std::memory_order_acquire);
    if (s)
        return s;
    std::lock_guard<std::mutex> lock(LifetimeMutex());
    // Another thread may have built the object while this one waited for the lock; without a
    // second look it would be constructed twice.
    s = gInstance.load(std::memory_order_acquire);
    if (!s)
    {
        s = ::new (static_cast<void*>(gStorage)) TextGlobalSetting();
        gInstance.store(s, std::memory_order_release);
    }
    return s;
}

void TextGlobalSetting::Release()
{
    std::lock_guard<std::mutex> lock(LifetimeMutex());
    // The pointer is cleared before the destructor runs, and a repeated Release finds null and
    // does nothing. The destructor is called directly because the storage was never allocated with
    // new.
    if (TextGlobalSetting* s = gInstance.exchange(nullptr, std::memory_order_acq_rel))
        s->~TextGlobalSetting();
}

TextGlobalSetting& TextGlobalSetting::Current()
{
    return *Instance();
}

TextStyle& TextGlobalSetting::DefaultTextStyle()
{
    return Instance()->mDefaultTextStyle;
}
ParagraphStyle& TextGlobalSetting::DefaultParagraphStyle()
{
    return Instance()->mDefaultParagraphStyle;
}
BlockStyle& TextGlobalSetting::DefaultBlockStyle()
{
    return Instance()->mDefaultBlockStyle;
}
AlignmentType& TextGlobalSetting::GlobalAlignment()
{
    return Instance()->mGlobalAlignment;
}
FontSubstitutionSetting& TextGlobalSetting::GetFontSubstitutionSetting()
{
    // The mutex guards creation and destruction only, not changes made through the returned
    // reference.
    return Instance()->mFontSubstitution;
}
LayoutManagerSetting& TextGlobalSetting::DefaultLayoutManagerSetting()
{
    return Instance()->mLayoutManager;
}
RenderingSetting& TextGlobalSetting::GetRenderingSetting()
{
    return Instance()->mRendering;
}
FontDeviceSetting& TextGlobalSetting::GetFontDeviceSetting()
{
    return Instance()->mFontDevice;
}
MiscSetting& TextGlobalSetting::Misc()
{
    return Instance()->mMisc;
}
TextStringList& TextGlobalSetting::SHFontDirectories()
{
    return Instance()->mSHFontDirectories;
}
TextStringList& TextGlobalSetting::TrueTypeFontSystemDirectories()
{
    return Instance()->mTrueTypeSystemDirectories;
}
TextStringList& TextGlobalSetting::TrueTypeFontPrivateDirectories()
{
    return Instance()->mTrueTypePrivateDirectories;
}

} // namespace Vyx::Text
