/*
 * Keeps a heap-allocated list of face names per character set and walks it through iterators that
 * store a position instead of a pointer, so that lists may grow or be emptied between two steps.
 */
#include "text/fonts/engine/FontMapCache.h"

#include <new>

namespace Vyx::Text
{

FontMapCache::~FontMapCache()
{
    // The table holds bare pointers, so the lists have to be deleted here.
    for (int i = 0; i < mLists.Count(); ++i)
        if (KStringList** list = mLists.ValueAt(i))
            delete *list;
}

bool FontMapCache::Add(int charset, const Objects::KString& face)
{
    std::lock_guard<std::mutex> guard(mLock);
    KStringList** found = mLists.Find(charset);
    KStringList* list = found ? *found : nullptr;
    if (!list)
    {
        list = new (std::nothrow) KStringList();
        if (!list)
            return false;
        mLists.Add(charset, list);
        // Looking the entry up again shows whether the table took it; if not, the new list has no
        // owner and is freed.
        if (!mLists.Find(charset))
        {
            delete list;
            return false;
        }
    }
    return list->Add(face);
}

void FontMapCache::Clear(int charset)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (KStringList** list = mLists.Find(charset))
        (*list)->Clear();
}

int FontMapCache::FaceCount(int charset)
{
    std::lock_guard<std::mutex> guard(mLock);
    KStringList** list = mLists.Find(charset);
    return list ? (*list)->Count() : 0;
}

FontMapCacheIterator* FontMapCache::GetFontIterator() { return new (std::nothrow) FontMapCacheIterator(*this); }

bool FontMapCacheIterator::Reset(int charset)
{
    std::lock_guard<std::mutex> guard(mCache->mLock);
    mPosition = 0;
    mCharset = charset;
    // A list emptied by Clear still counts as present, so Reset can return true and Next null at
    // once.
    mHasList = mCache->mLists.Find(charset) != nullptr;
    return mHasList;
}

Objects::KString* FontMapCacheIterator::Next()
{
    if (!mHasList)
        return nullptr;
    // The list is found and the position checked anew under the lock at each step, because the
    // list may have changed since the last one.
    std::lock_guard<std::mutex> guard(mCache->mLock);
    KStringList** list = mCache->mLists.Find(mCharset);
    if (!list || mPosition >= uint32_t((*list)->Count()))
        return nullptr;
    mCurrent = (*list)->Data()[mPosition++];
    return &mCurrent;
}

} // namespace Vyx::Text
