#pragma once

#include <mutex>

#include "foundation/Export.h"
#include "platform/objects/containers/HashTable.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/strings/KString.h"

namespace Vyx::Text
{

using KStringList = Objects::_ArrayList<Objects::KString>;
class FontMapCache;

// Walks the faces of one character set. Each face handed out is the
// iterator's own copy, valid until the next call, so faces added meanwhile
// by another thread never move it.
class VYX_GRAPHICS_API FontMapCacheIterator
{
public:
    explicit FontMapCacheIterator(FontMapCache& cache) : mCache(&cache) {}
    virtual ~FontMapCacheIterator() = default;
    // Back to the first face of the character set; false when it has none.
    virtual bool Reset(int charset);
    // The next face, or null at the end.
    virtual Objects::KString* Next();
    virtual void Delete() { delete this; }

private:
    FontMapCache* mCache;
    int mCharset = 0;
    bool mHasList = false;
    uint32_t mPosition = 0;
    Objects::KString mCurrent;
};

// The face names of each character set, in the order they were added
// (font substitution walks them). Guarded by a lock of its own: the text
// system fills it and layout threads read it while substitution adds.
class VYX_GRAPHICS_API FontMapCache
{
public:
    FontMapCache() : mLists(41) {}
    virtual ~FontMapCache();
    FontMapCache(const FontMapCache&) = delete;
    FontMapCache& operator=(const FontMapCache&) = delete;

    bool Add(int charset, const Objects::KString& face);
    // Empties the character set's list (the list stays).
    void Clear(int charset);
    // A new iterator; the caller deletes it (Delete).
    FontMapCacheIterator* GetFontIterator();
    int FaceCount(int charset);

private:
    friend class FontMapCacheIterator;
    std::mutex mLock;
    Objects::_HashMap<KStringList*, int> mLists;
};

} // namespace Vyx::Text
