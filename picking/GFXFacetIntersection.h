#pragma once

#include "foundation/Export.h"
#include "foundation/PooledAllocation.h"
#include "picking/SceneHitRecord.h"

namespace Vyx
{
namespace Graphics
{
// The scene graph's facet hit record: the device record with the hit node,
// its occurrence path and its world matrix.
class VYX_GRAPHICS_API GFXFacetIntersection : public SceneHitRecord<Devices::FacetIntersection>,
                                              public Objects::NetObjectCountImpl<GFXFacetIntersection>
{
public:
    GFXFacetIntersection() = default;
    GFXFacetIntersection(const GFXFacetIntersection& other);
    GFXFacetIntersection& operator=(const GFXFacetIntersection& other);
    ~GFXFacetIntersection() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    virtual int CurObjectCount();

    // Records of exactly this class come from a pool of 20-block chunks,
    // made again when the foundation's release count changed.
    VYX_POOLED_ALLOCATION(GFXFacetIntersection, 20)

private:
    VYX_NET_OBJECT_COUNT(GFXFacetIntersection);
};
} // namespace Graphics
} // namespace Vyx
