/*
 * Stands in where a level mapping is required but one constant will do: the level given at
 * construction is stored and handed back without a range check.
 */
#pragma once

#include "foundation/Export.h"
#include "pipeline/culling/ALODMapSchema.h"

namespace Vyx
{
namespace Graphics
{
// Answers one fixed level whatever the raw level.
class VYX_GRAPHICS_API DefaultLODMapSchema : public ALODMapSchema,
                                             public Objects::NetObjectCountImpl<DefaultLODMapSchema>
{
public:
    explicit DefaultLODMapSchema(int lod) : mLOD(lod) {}
    DefaultLODMapSchema(const DefaultLODMapSchema& other) = default;
    DefaultLODMapSchema& operator=(const DefaultLODMapSchema& other) = default;
    ~DefaultLODMapSchema() override = default;

    int CurObjectCount() override { return NetObjectCount(); }
    // The argument is ignored: a schema built with 3 answers 3 for raw level 0 and for raw level
    // 100.
    int operator()(int) override { return mLOD; }
    int LOD() const { return mLOD; }

private:
    int mLOD;

    VYX_NET_OBJECT_COUNT(DefaultLODMapSchema);
};
} // namespace Graphics
} // namespace Vyx
