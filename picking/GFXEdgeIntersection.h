#pragma once

#include "foundation/Export.h"
#include "picking/SceneHitRecord.h"

namespace Vyx
{
namespace Graphics
{
// The scene graph's edge hit record: the device record with the hit node,
// its occurrence path and its world matrix.
class VYX_GRAPHICS_API GFXEdgeIntersection : public SceneHitRecord<Devices::EdgeIntersection>,
                                             public Objects::NetObjectCountImpl<GFXEdgeIntersection>
{
public:
    GFXEdgeIntersection() = default;
    GFXEdgeIntersection(const GFXEdgeIntersection& other);
    GFXEdgeIntersection& operator=(const GFXEdgeIntersection& other);
    ~GFXEdgeIntersection() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    virtual int CurObjectCount();

private:
    VYX_NET_OBJECT_COUNT(GFXEdgeIntersection);
};
} // namespace Graphics
} // namespace Vyx
