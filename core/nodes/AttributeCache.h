#pragma once

#include "core/nodes/AttributeLODList.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// The cache a realizing node owns, listed in the resource manager.
class VYX_GRAPHICS_API AttributeCache : public AttributeLODList
{
public:
    AttributeCache();
    ~AttributeCache();

    int CacheIndex() const { return mCacheIndex; }
    void CacheIndex(int index) { mCacheIndex = index; }
    static int CurObjectCount();

    static AttributeCache* New();
    // A new cache holding what `from` held (`from` is left empty); null
    // when out of memory (`from` then keeps it).
    static AttributeCache* MoveOut(AttributeCache& from);
    static void Destroy(AttributeCache* cache);

private:
    int mCacheIndex; // in the base's tail: the cache is three words
};
} // namespace Graphics
} // namespace Vyx
