#pragma once

#include "foundation/Export.h"
#include "foundation/PooledAllocation.h"
#include "picking/SceneHitRecord.h"

namespace Vyx
{
namespace Graphics
{
// The scene graph's vertex hit record: the device record with the hit node,
// its occurrence path and its world matrix.
class VYX_GRAPHICS_API GFXVertexIntersection : public SceneHitRecord<Devices::VertexIntersection>,
                                               public Objects::NetObjectCountImpl<GFXVertexIntersection>
{
public:
    GFXVertexIntersection() = default;
    GFXVertexIntersection(const GFXVertexIntersection& other);
    GFXVertexIntersection& operator=(const GFXVertexIntersection& other);
    ~GFXVertexIntersection() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    virtual int CurObjectCount();

    // Records of exactly this class come from a pool of 20-block chunks,
    // made again when the foundation's release count changed.
    VYX_POOLED_ALLOCATION(GFXVertexIntersection, 20)

private:
    VYX_NET_OBJECT_COUNT(GFXVertexIntersection);
};
} // namespace Graphics
} // namespace Vyx
