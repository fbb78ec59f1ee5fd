#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "foundation/Export.h"
#include "platform/objects/model/IClone.h"
#include "platform/objects/model/IFreeCrawlable.h"
#include "symbolization/resources/LineStyle.h"

namespace JexaModel
{
class SymbolDefinition;
}

namespace Vyx::Graphics
{
// How line styles of a symbol wrap at the end of a line; mapped to the
// stylization library's value of every line style of the symbol (0 leaves
// the styles alone).
enum ESymbolWrapMode : int
{
    eSymbolWrapUnchanged = 0,
    eSymbolWrap1 = 1,
    eSymbolWrap2 = 2,
    eSymbolWrap3 = 3,
    eSymbolWrap4 = 4,
    eSymbolWrap5 = 5,
    eSymbolWrap6 = 6,
};

// Line styles by name, scale, wrap mode and space, and the symbol resources
// they are made from by symbol name; both owned by the cache, which drops
// what nobody else holds once it is old (FreeCrawl) or when a regenerating
// Acquire replaces it. A prototype in the class factory under
// "LineStyleCache"; Clone gives a new, empty cache. The library's start-up
// registers the prototype with the memory scheduler, whose crawls age it;
// a cache withdraws itself from the scheduler when destroyed.
//
// Symbol names come from stored data: they are opened only inside the
// cache's symbol folder (SymbolFolder), as relative paths without "..";
// any other name is refused with an error.
class VYX_GRAPHICS_API LineStyleCache : public Objects::IClone, public Objects::IFreeCrawlable
{
public:
    LineStyleCache();
    LineStyleCache(const LineStyleCache&) = delete;
    LineStyleCache& operator=(const LineStyleCache&) = delete;
    ~LineStyleCache() override;

    Objects::IClone* Clone() override { return new LineStyleCache(); }

    // The folder symbol names are resolved in ("." until set).
    void SymbolFolder(const std::string& folder);
    const std::string& SymbolFolder() const { return mFolder; }
    // folder/name for an acceptable name; empty (and an error reported)
    // for an empty or absolute name, one with a ".." part or a zero.
    std::string ResolveSymbolName(const wchar_t* name) const;

    // The cached style (owned by the cache), made on first request; null for
    // a null name or a symbol that cannot be loaded (nothing cached then).
    LineStyle* Acquire(const wchar_t* symbolName, double scaleX, double scaleY, ESymbolWrapMode wrap,
                       bool regenerate, bool screenSpace);
    // The same for a parsed definition, which the call always consumes.
    LineStyle* Acquire(JexaModel::SymbolDefinition* definition, double scaleX, double scaleY, ESymbolWrapMode wrap,
                       bool screenSpace);
    // A new style (one reference, the caller's) from XML text, not cached.
    template <class C>
    LineStyle* Acquire(const C* xml, unsigned length, double scaleX, double scaleY, ESymbolWrapMode wrap,
                       bool screenSpace);

    // Drops the styles and resources that only the cache holds and that were
    // last used more than `maxAge` frames before `stamp`. Answers how many.
    int FreeCrawl(int stamp, int maxAge);
    // The memory scheduler's crawl: any share above 0 looks at every entry
    // (the cache holds few), dropping what is older than kAgeLimit frames
    // stretched by the scheduler's age scale.
    void FreeCrawl(float percent) override;
    static constexpr int kAgeLimit = 600;
    int StyleCount() const;
    int ResourceCount() const;

    static Objects::UString* ComputeLineStyleKey(const wchar_t* name, double scaleX, double scaleY,
                                                 ESymbolWrapMode wrap, bool screenSpace);
    static void SetWrapMode(SymbolResource* resource, ESymbolWrapMode wrap);

private:
    LineStyle* MakeStyle(SymbolResource* resource, Objects::UString* key, double scaleX, double scaleY,
                         ESymbolWrapMode wrap, bool screenSpace);

    mutable std::mutex mLock;
    std::string mFolder = ".";
    std::unordered_map<Objects::UString*, LineStyle*> mStyles; // one reference each
    std::unordered_map<Objects::UString*, std::unique_ptr<SymbolResource>> mResources;
};
} // namespace Vyx::Graphics
