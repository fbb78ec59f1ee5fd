#pragma once

#include "foundation/Export.h"
#include "foundation/PooledAllocation.h"
#include "picking/SceneHitRecord.h"

namespace Vyx
{
namespace Graphics
{
// The scene graph's item hit record: the device record with the hit node,
// its occurrence path and its world matrix.
class VYX_GRAPHICS_API GFXItemIntersection : public SceneHitRecord<Devices::ItemIntersection>,
                                             public Objects::NetObjectCountImpl<GFXItemIntersection>
{
public:
    GFXItemIntersection() = default;
    GFXItemIntersection(const GFXItemIntersection& other);
    GFXItemIntersection& operator=(const GFXItemIntersection& other);
    ~GFXItemIntersection() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    virtual int CurObjectCount();

    // A record that names a node says so in bit 0 of its flags (setting
    // null later does not clear it).
    void HitNode(Objects::IBaseInterface* node) override;
    using SceneHitRecord<Devices::ItemIntersection>::HitNode;

    // Records of exactly this class come from a pool of 20-block chunks,
    // made again when the foundation's release count changed.
    VYX_POOLED_ALLOCATION(GFXItemIntersection, 20)

private:
    VYX_NET_OBJECT_COUNT(GFXItemIntersection);
};
} // namespace Graphics
} // namespace Vyx
