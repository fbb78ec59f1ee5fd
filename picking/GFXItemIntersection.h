#pragma once

#include "core/nodes/ARenderNode.h"
#include "foundation/Export.h"
#include "platform/devices/selection/Intersection.h"

namespace Vyx
{
namespace Graphics
{
// The scene graph's item hit record: the device record with the hit node,
// its occurrence path and its world matrix, each held by one reference.
class VYX_GRAPHICS_API GFXItemIntersection : public Devices::ItemIntersection,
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
    // The node is found through its render-node interface; another object
    // names no node.
    void HitNode(Objects::IBaseInterface* node) override;
    Objects::IBaseInterface* HitNode() const override;
    ARenderNode* HitRenderNode() const { return mNode.Get(); }
    void HitPath(Objects::ARefCounted* path) override { mPath = path; }
    Objects::ARefCounted* HitPath() const override { return mPath.Get(); }
    void WorldMatrix(Objects::SharedMatrix* matrix) override { mMatrix = matrix; }
    Objects::SharedMatrix* WorldMatrix() const override { return mMatrix.Get(); }

private:
    Objects::AutoPtr<ARenderNode> mNode;
    Objects::AutoPtr<Objects::ARefCounted> mPath;
    Objects::AutoPtr<Objects::SharedMatrix> mMatrix;

    VYX_NET_OBJECT_COUNT(GFXItemIntersection);
};
} // namespace Graphics
} // namespace Vyx
