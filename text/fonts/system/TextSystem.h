#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/model/AutoPtr.h"
#include "text/fonts/system/TextLODMapSchema.h"

namespace Vyx::Devices
{
class AVirtualDevice;
}

namespace Vyx::Text
{
class FontEngine;
class FontMapCache;
class MultiLanguageHandler;
class TextString;

// A range of characters the layout treats alike when breaking lines.
struct LineBreakRange
{
    uint32_t First = 0;
    uint32_t Last = 0;
    bool Word = false;
    uint16_t Separator = 0x20;
};

// The process-wide entry of the text library. Initialize (counted) creates
// the font engine and the multi-language handler, fills the line-break ranges, builds the level-of-detail
// schema from the rendering settings and installs the run-metrics services
// of the text model; the last ShutDown (or Release) tears it all down with
// the layout manager, the style cache, the font device cache and the
// settings.
class VYX_GRAPHICS_API TextSystem
{
public:
    static TextSystem* Instance();
    bool IsInitialized() const;
    // True when the system runs (false when the engine cannot be made; then
    // nothing stays built and the count is unchanged).
    bool Initialize(Devices::AVirtualDevice* device);
    // Ends every start: the system goes back to not initialized (count 0).
    static void Release();
    // Ends one start; the last tears down. False when not started.
    bool ShutDown();

    FontEngine* GetFontEngine() const { return mFontEngine.get(); }
    // The multi-language handler (made by Initialize or
    // AddDefaultFontToFontMapCache), or null.
    MultiLanguageHandler* GetMultiLanguageHandler() const { return mHandler.get(); }
    // The handler as the face cache of TrueType text (type 1); null for
    // other types or without a handler.
    FontMapCache* GetFontMapCache(int fontType) const;
    // The handler's fallback faces into `out` (empty without a handler);
    // false when out of memory.
    bool GetDefaultTTFontList(Objects::_ArrayList<TextString>& out) const;
    // Makes the handler when missing and fills its face cache with the
    // platform's default faces; false when the platform fails.
    bool AddDefaultFontToFontMapCache();
    // Replaces the engine (null allowed).
    void SetFontEngine(FontEngine* engine);
    void ResetVirtualDevice(Devices::AVirtualDevice* device);

    // True when the system runs. Otherwise an error names the start-up call
    // a host makes first, and `where` (the refusing step) stays unlaid: once
    // for each time text is used while the system is down, not every frame.
    static bool Started(const char16_t* where);

    static int InitializationCount();
    static const LineBreakRange* LineBreakRanges(int& count);
    // The schema every text node reports; null while not started.
    static TextLODMapSchema* LODMapSchema();
    // A singleton of a text folder above this one that the last shut-down
    // destroys first (the layout manager): its Release, registered when the
    // singleton is made. A function registered again is kept once; false
    // for a null one or when the table (8 places) is full.
    static bool ReleaseAtShutDown(void (*release)());

    ~TextSystem();

private:
    TextSystem();
    TextSystem(const TextSystem&) = delete;
    TextSystem& operator=(const TextSystem&) = delete;
    void TearDown();

    std::unique_ptr<FontEngine> mFontEngine;
    std::unique_ptr<MultiLanguageHandler> mHandler;
};

} // namespace Vyx::Text
