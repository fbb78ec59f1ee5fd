/*
 * Sizes the two work buffers that itemization and shaping write into. Initialize resets a buffer
 * and hands over to Reserve, which grows the parallel arrays together and raises Capacity only
 * when all of them have grown.
 */
#include "text/language/MultiLanguageBuffers.h"

#include <new>

namespace Vyx::Text
{

bool ScriptAttribute::Initialize(uint32_t itemDataSize, uint32_t capacity)
{
    ItemCount = 1;
    ItemDataSize = itemDataSize;
    // Capacity must be 0 here, or Reserve would return early and leave the cleared arrays empty.
    // ItemDataSize is set before that call because Reserve multiplies by it.
    Capacity = 0;
    ItemLengths.clear();
    ItemIsComplex.clear();
    ItemData.clear();
    return Reserve(capacity);
}

bool ScriptAttribute::Reserve(uint32_t items)
{
    if (items <= Capacity)
        return true;
    // What was there stays usable at its old capacity when growth fails.
    if (!ItemLengths.resize(items, 0) || !ItemIsComplex.resize(items, 0) ||
        !ItemData.resize(size_t(items) * ItemDataSize, 0))
        return false;
    Capacity = items;
    return true;
}

bool ClustersAttribute::Initialize(uint32_t glyphDataSize, uint32_t capacity)
{
    GlyphCount = 1;
    Second = 1;
    GlyphDataSize = glyphDataSize;
    Capacity = 0;
    Glyphs.clear();
    ClusterMap.clear();
    ClusterStarts.clear();
    GlyphData.clear();
    return Reserve(capacity);
}

bool ClustersAttribute::Reserve(uint32_t count)
{
    if (count <= Capacity)
        return true;
    if (!Glyphs.resize(count, 0) || !ClusterMap.resize(count, 0) || !ClusterStarts.resize(count, 0) ||
        !GlyphData.resize(size_t(count) * GlyphDataSize, 0))
        return false;
    Capacity = count;
    return true;
}

} // namespace Vyx::Text
