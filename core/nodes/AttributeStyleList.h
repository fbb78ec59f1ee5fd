#pragma once

#include "core/nodes/AttributeLODList.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// A list of one producer's data: data type, style id and style LOD.
class VYX_GRAPHICS_API AttributeStyleList : public AttributeLODList
{
public:
    AttributeStyleList(Objects::UString* dataType, Objects::UString* styleID, unsigned styleLOD);
    ~AttributeStyleList();

    Objects::UString* DataType() const { return mDataType; }
    Objects::UString* StyleID() const { return mStyleID; }
    unsigned StyleLOD() const { return mStyleLOD; }
    void StyleLOD(unsigned value) { mStyleLOD = value; }

    static AttributeStyleList* New(Objects::UString* dataType, Objects::UString* styleID, unsigned styleLOD);
    static void Destroy(AttributeStyleList* list);

private:
    Objects::UString* mDataType;
    Objects::UString* mStyleID;
    unsigned mStyleLOD;
};
} // namespace Graphics
} // namespace Vyx
