/*
 * Common base for LOD map schemas that answers CurObjectCount from NetObjectCountImpl. It defines
 * no mapping, which is left to the derived classes, and its copy operations are the defaulted
 * ones.
 */
#pragma once

#include "foundation/Export.h"
#include "pipeline/culling/ILODMapSchema.h"

namespace Vyx
{
namespace Graphics
{
class VYX_GRAPHICS_API ALODMapSchema : public ILODMapSchema, public Objects::NetObjectCountImpl<ALODMapSchema>
{
public:
    ALODMapSchema() = default;
    ALODMapSchema(const ALODMapSchema& other) = default;
    ALODMapSchema& operator=(const ALODMapSchema& other) = default;
    ~ALODMapSchema() override = default;

    int CurObjectCount() override { return NetObjectCount(); }

    VYX_NET_OBJECT_COUNT(ALODMapSchema);
};
} // namespace Graphics
} // namespace Vyx
