#pragma once

#include "core/nodes/ARenderNode.h"
#include "platform/devices/selection/Intersection.h"

namespace Vyx
{
namespace Graphics
{
// What the scene graph's hit records add to a device record: the hit node,
// its occurrence path and its world matrix, each held by one reference.
// `DeviceRecord` is the device layer's record of the hit kind.
template <class DeviceRecord> class SceneHitRecord : public DeviceRecord
{
public:
    SceneHitRecord() = default;
    SceneHitRecord(const SceneHitRecord& other)
        : DeviceRecord(other), mNode(other.mNode.Get()), mPath(other.mPath.Get()),
          mMatrix(other.mMatrix.Get())
    {
    }
    SceneHitRecord& operator=(const SceneHitRecord& other)
    {
        DeviceRecord::operator=(other);
        mNode = other.mNode.Get();
        mPath = other.mPath.Get();
        mMatrix = other.mMatrix.Get();
        return *this;
    }
    ~SceneHitRecord() override = default;

    // The node is found through its render-node interface; another object
    // names no node.
    void HitNode(Objects::IBaseInterface* node) override
    {
        mNode = node ? static_cast<ARenderNode*>(node->GetInterface(ARenderNode::InterfaceID())) : nullptr;
    }
    Objects::IBaseInterface* HitNode() const override
    {
        return static_cast<Objects::ARefCounted*>(mNode.Get());
    }
    ARenderNode* HitRenderNode() const { return mNode.Get(); }
    void HitPath(Objects::ARefCounted* path) override { mPath = path; }
    Objects::ARefCounted* HitPath() const override { return mPath.Get(); }
    void WorldMatrix(Objects::SharedMatrix* matrix) override { mMatrix = matrix; }
    Objects::SharedMatrix* WorldMatrix() const override { return mMatrix.Get(); }

private:
    Objects::AutoPtr<ARenderNode> mNode;
    Objects::AutoPtr<Objects::ARefCounted> mPath;
    Objects::AutoPtr<Objects::SharedMatrix> mMatrix;
};
} // namespace Graphics
} // namespace Vyx
