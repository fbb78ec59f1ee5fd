#include "text/fonts/system/TextSystem.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <new>
#include <string>

#include "platform/devices/fonts/TrueTypeFace.h"
#include "platform/objects/model/AMemoryScheduler.h"
#include "platform/objects/model/ObjModel.h"

#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/engine/FontEngine.h"
#include "text/fonts/system/SHXTextRunMetrics.h"
#include "text/fonts/system/TrueTypeTextRunMetrics.h"
#include "text/language/IMultiLanguageHandlerImpl.h"
#include "text/language/MultiLanguageHandler.h"
#include "text/model/ATextRun.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextStatus.h"
#include "text/styles/TextStyleCache.h"
#include "text/render/items/TextInstanceBufferBuilder.h"

namespace Vyx::Text
{
namespace
{
// Start, stop and the instance are serialized by one lock.
std::recursive_mutex gLock;
// ShutDown leaves the instance in place; only Release deletes it.
TextSystem* gInstance = nullptr;
// Starts not yet ended. Building happens on the step from 0 to 1 and tearing down on the way back
// to 0.
int gCount = 0;
LineBreakRange gRanges[5];
int gRangeCount = 0;
Objects::AutoPtr<TextLODMapSchema> gSchema;
// The releases of the singletons above this folder, under a lock of their
// own: a singleton registers while holding its own lock, which the tear-down
// takes after this one is let go.
std::mutex gReleaseLock;
constexpr int kMaxReleases = 8;
void (*gReleases[kMaxReleases])() = {};
int gReleaseCount = 0;
// Set once text was refused for want of a start; a start clears it.
std::atomic<bool> gRefusalReported{false};

// The engine is registered with the memory scheduler under the device it
// measures for, and withdrawn before it is destroyed, so that no crawl
// reaches an engine that is gone.
void Register(FontEngine* engine)
{
    if (engine)
        Objects::ObjModel::mMemoryScheduler->Add(engine->Device(), engine);
}

void Withdraw(FontEngine* engine)
{
    if (engine)
        Objects::ObjModel::mMemoryScheduler->Remove(engine->Device(), engine);
}

// Whole part of the base-2 logarithm, since 1.442695 is about 1 / ln 2. For 1000, 6.9078 *
// 1.442695 = 9.97, which gives 9. The value must be above 0, as 0 has no finite logarithm.
int Log2(uint32_t value) { return int(std::floor(float(std::log(float(value))) * 1.442695f)); }

bool CheckStyle(uint32_t key, uint32_t& answered)
{
    // No face opens at a height beyond the largest: that is no missing face
    // (the layout tells the height).
    TextStyle style;
    if (TextStyleCache::Instance()->Find(key, style) && !style.IsSHX &&
        style.Height > Devices::TrueTypeFace::kLargestHeight)
        return false;
    FontDeviceCache* cache = FontDeviceCache::Instance();
    return cache && cache->CheckTextStyleValid(key, answered);
}

// Returns null for any other font type and when memory runs out.
ATextRunMetrics* CreateMetrics(int fontType, ATextRun* run, uint32_t key)
{
    if (fontType == kTrueTypeFont)
        return new (std::nothrow) TrueTypeTextRunMetrics(run, key);
    if (fontType == kSHXFont)
        return new (std::nothrow) SHXTextRunMetrics(run, key);
    return nullptr;
}
} // namespace

TextSystem::TextSystem() = default;
TextSystem::~TextSystem() = default;

// Creates the object on first use, and again on the first call after Release. It does not start
// the system.
TextSystem* TextSystem::Instance()
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    if (!gInstance)
        gInstance = new (std::nothrow) TextSystem();
    return gInstance;
}

// Looks at the engine and not at the count, so an engine given through SetFontEngine is enough to
// make this true.
bool TextSystem::IsInitialized() const { return mFontEngine != nullptr; }

bool TextSystem::Started(const char16_t* where)
{
    TextSystem* system = Instance();
    if (system && system->IsInitialized())
        return true;
    // The exchange sets the flag and reads its old value in one step, so of several threads
    // refused at once only one reports.
    if (!gRefusalReported.exchange(true))
    {
        const std::u16string message = u"Error in " + std::u16string(where ? where : u"TextSystem") +
                                       u": the text system is not started; call "
                                       u"TextSystem::Instance()->Initialize(device) first.";
        Objects::ObjModel::Error(message.c_str());
    }
    return false;
}

int TextSystem::InitializationCount()
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    return gCount;
}

bool TextSystem::Initialize(Devices::AVirtualDevice* device)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    // The device argument counts for nothing here: the engine of the first start stays.
    if (gCount != 0)
    {
        ++gCount;
        return true;
    }
    // An engine set before the first start is kept.
    if (!mFontEngine)
    {
        mFontEngine.reset(new (std::nothrow) FontEngine(device));
        Register(mFontEngine.get());
    }
    if (!mFontEngine)
        return false;
    // A missing handler does not fail the start; the getters that use it cope with null.
    if (!mHandler)
        mHandler.reset(new (std::nothrow) MultiLanguageHandler());
    if (mHandler)
        mHandler->AcquireImplementation();
    if (gRangeCount == 0)
    {
        gRanges[0] = {0x2E80, 0xA4CF, false, 0x20};
        gRanges[1] = {0xAC00, 0xFAFF, false, 0x20};
        gRanges[2] = {0xFE30, 0xFE6F, false, 0x20};
        gRanges[3] = {0xFF00, 0xFFEE, false, 0x20};
        // Spans all 16-bit codes and so overlaps the four ranges above. It comes last, so that a
        // search from the front meets the narrower ranges first.
        gRanges[4] = {0x0000, 0xFFFF, true, 0x20};
        gRangeCount = 5;
    }
    if (gSchema.IsNull())
    {
        const RenderingSetting& r = TextGlobalSetting::GetRenderingSetting();
        // The factor 8 adds three levels. With a maximum resolution of 1000 the last two
        // thresholds are 9 and 12: level 9 still gives 4, level 12 gives 8 and level 13 gives 12.
        gSchema = new (std::nothrow) TextLODMapSchema(0, Log2(r.MaximumGreekingResolution()),
                                                      Log2(r.MaximumResolution()), Log2(r.MaximumResolution() * 8));
    }
    // Instanced text items get their records from the text builder.
    TextInstanceBufferBuilder::Register();
    TextRunMetricsServices services;
    services.CheckTextStyleValid = &CheckStyle;
    services.CreateMetrics = &CreateMetrics;
    ATextRun::SetMetricsServices(services);
    // Counted only after the failing exit above, so a failed start needs no ShutDown.
    ++gCount;
    gRefusalReported = false;
    return true;
}

bool TextSystem::ReleaseAtShutDown(void (*release)())
{
    if (!release)
        return false;
    std::lock_guard<std::mutex> guard(gReleaseLock);
    // Looked up before the table is tested for room, so a known function still succeeds when the
    // table is full.
    if (std::find(gReleases, gReleases + gReleaseCount, release) != gReleases + gReleaseCount)
        return true;
    if (gReleaseCount == kMaxReleases)
        return false;
    gReleases[gReleaseCount++] = release;
    return true;
}

// Both callers hold gLock. The release table is copied but not emptied, so the same functions run
// again at the next tear-down and must cope with a singleton that was not made anew.
void TextSystem::TearDown()
{
    void (*releases[kMaxReleases])() = {};
    int count = 0;
    {
        std::lock_guard<std::mutex> guard(gReleaseLock);
        count = gReleaseCount;
        std::copy(gReleases, gReleases + count, releases);
    }
    for (int i = 0; i < count; ++i)
        releases[i]();
    ATextRun::SetMetricsServices(TextRunMetricsServices());
    gRangeCount = 0;
    mHandler.reset();
    // Must come before the reset, since Withdraw asks the engine for its device.
    Withdraw(mFontEngine.get());
    mFontEngine.reset();
    FontDeviceCache::Release();
    TextStyleCache::Release();
    TextGlobalSetting::Release();
    gSchema = nullptr;
}

bool TextSystem::ShutDown()
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    if (gCount < 1)
        return false;
    if (gCount > 1)
    {
        --gCount;
        return true;
    }
    TearDown();
    gCount = 0;
    return true;
}

void TextSystem::Release()
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    if (!gInstance)
        return;
    // Every start ends here: a system started twice is torn down too, rather
    // than left counted with nothing built.
    if (gCount > 0)
        gInstance->TearDown();
    gCount = 0;
    // Needed for an engine set without a start: the count is then 0 and TearDown did not run.
    // After a tear-down the pointer is null and Withdraw does nothing.
    Withdraw(gInstance->mFontEngine.get());
    gInstance->mFontEngine.reset();
    gInstance->mHandler.reset();
    delete gInstance;
    gInstance = nullptr;
}

// Takes ownership of the engine; the one before it is destroyed.
void TextSystem::SetFontEngine(FontEngine* engine)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    // Resetting the pointer to the engine it already holds would destroy that engine and keep its
    // address.
    if (engine == mFontEngine.get())
        return;
    Withdraw(mFontEngine.get());
    mFontEngine.reset(engine);
    Register(engine);
}

void TextSystem::ResetVirtualDevice(Devices::AVirtualDevice* device)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    Withdraw(mFontEngine.get());
    mFontEngine.reset(new (std::nothrow) FontEngine(device));
    Register(mFontEngine.get());
}

FontMapCache* TextSystem::GetFontMapCache(int fontType) const
{
    return mHandler ? mHandler->GetFontMapCache(fontType) : nullptr;
}

bool TextSystem::GetDefaultTTFontList(Objects::_ArrayList<TextString>& out) const
{
    out.Clear();
    return !mHandler || mHandler->DefaultTTFontList(out);
}

bool TextSystem::AddDefaultFontToFontMapCache()
{
    {
        // The lock covers only the making of the handler; the fill runs after it is let go. A
        // handler made here before the start is kept by Initialize.
        std::lock_guard<std::recursive_mutex> guard(gLock);
        if (!mHandler)
            mHandler.reset(new (std::nothrow) MultiLanguageHandler());
        if (!mHandler)
            return false;
    }
    return mHandler->AddDefaultFontToFontMapCache() == kTextSuccess;
}

const LineBreakRange* TextSystem::LineBreakRanges(int& count)
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    count = gRangeCount;
    // Points into the static table, so the caller frees nothing. Null with a count of 0 while the
    // system is down.
    return gRangeCount ? gRanges : nullptr;
}

TextLODMapSchema* TextSystem::LODMapSchema()
{
    std::lock_guard<std::recursive_mutex> guard(gLock);
    return gSchema.Get();
}

} // namespace Vyx::Text
