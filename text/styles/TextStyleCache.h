#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/threads/SpinMutex.h"
#include "text/styles/TextStyle.h"

namespace Vyx::Text
{

// The process-wide interning table of styles: every distinct style gets one
// small key, its position in the table. Keys are never reused and styles
// never move or go while the cache lives, so a key and the reference Value
// gives stay valid until Release. Beside the table an index groups the keys
// by a hash that equal styles share, so that Key compares a style only with
// the few stored ones that can equal it, not with the whole table: a text of
// thousands of sizes (or a long-running host) interns in time linear in its
// styles. The answer is the one a walk of the whole table from key 0 gives.
class VYX_GRAPHICS_API TextStyleCache : public Objects::_ArrayList<TextStyle*>
{
public:
    // The cache, made on the first call (also when threads race on it).
    static TextStyleCache* Instance();
    // Destroys the cache and its styles; the next Instance starts empty. Only
    // when no other thread uses the cache (the text system's shut-down).
    static void Release();

    // The key of a style equal to `style`, storing a copy first if none is.
    // kInvalidStyleKey (0xFFFFFFFF) when out of memory, with a report.
    uint32_t Key(const TextStyle& style);

    // The stored style of a key that Key issued. Any other key (the failure
    // key among them) is reported and answers a default style.
    const TextStyle& Value(uint32_t key);
    // Whether a key was issued by this cache.
    bool IsValidKey(uint32_t key);
    // Copies the style of a key into `out`; false for a key not issued.
    bool Find(uint32_t key, TextStyle& out);

    Objects::Threads::SpinMutex& Mutex() { return mMutex; }

    // How many stored styles Key has compared with the styles asked for since
    // the cache was made.
    uint64_t ComparisonsMade();

    ~TextStyleCache() override;

private:
    TextStyleCache() = default;
    TextStyleCache(const TextStyleCache&) = delete;
    TextStyleCache& operator=(const TextStyleCache&) = delete;

    Objects::Threads::SpinMutex mMutex;
    // The keys of the stored styles by IndexHash, each list in key order.
    std::unordered_map<uint64_t, std::vector<uint32_t>> mIndex;
    uint64_t mComparisons = 0;
};

} // namespace Vyx::Text
