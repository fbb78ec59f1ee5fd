#pragma once

#include "foundation/Export.h"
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

private:
    VYX_NET_OBJECT_COUNT(GFXFacetIntersection);
};
} // namespace Graphics
} // namespace Vyx
