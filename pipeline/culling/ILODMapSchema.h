#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// Maps a raw level of detail to the level that a node's realized data is
// keyed by.
class VYX_GRAPHICS_API ILODMapSchema : public Objects::ARefCounted,
                                       public Objects::NetObjectCountImpl<ILODMapSchema>
{
public:
    ILODMapSchema() = default;
    ILODMapSchema(const ILODMapSchema& other) = default;
    ILODMapSchema& operator=(const ILODMapSchema& other) = default;
    ~ILODMapSchema() override = default;

    virtual int CurObjectCount() { return NetObjectCount(); }
    virtual int operator()(int rawLOD) = 0;

    VYX_NET_OBJECT_COUNT(ILODMapSchema);
};
} // namespace Graphics
} // namespace Vyx
