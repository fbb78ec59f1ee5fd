/*
 * Adds a fixed data type, style id and a style LOD to the cache list it derives from, and empties
 * that list on destruction.
 */
#include "core/nodes/AttributeStyleList.h"

#include <new>

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

AttributeStyleList::AttributeStyleList(UString* dataType, UString* styleID, unsigned styleLOD)
    : mDataType(dataType), mStyleID(styleID), mStyleLOD(styleLOD)
{
}

AttributeStyleList::~AttributeStyleList()
{
    ClearAll();
}

AttributeStyleList* AttributeStyleList::New(UString* dataType, UString* styleID, unsigned styleLOD)
{
    // Returns null when memory runs out, so callers must test the result.
    return new (std::nothrow) AttributeStyleList(dataType, styleID, styleLOD);
}

void AttributeStyleList::Destroy(AttributeStyleList* list)
{
    delete list;
}
} // namespace Graphics
} // namespace Vyx
