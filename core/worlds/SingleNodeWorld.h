#pragma once

#include "core/worlds/AWorld.h"

namespace Vyx
{
namespace Graphics
{
// A world that holds exactly one node; a new add replaces it.
class VYX_GRAPHICS_API SingleNodeWorld : public AWorld, public Objects::NetObjectCountImpl<SingleNodeWorld>
{
public:
    SingleNodeWorld() = default;
    SingleNodeWorld(const SingleNodeWorld& other);
    SingleNodeWorld& operator=(const SingleNodeWorld& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    int Count() override;
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter filter) override;
    using AWorld::GetIterator;
    void NodeChanged(Objects::ISpatialNode* node, unsigned int flags) override;
    void Clear() override;

    ARenderNode* Node() const { return mNode.Get(); }

protected:
    ~SingleNodeWorld() override;
    bool AddNode(ARenderNode* node) override;
    bool RemoveNode(ARenderNode* node) override;

private:
    // Takes this world's notifiers off a node that leaves it.
    void Release(ARenderNode* node);

    Objects::AutoPtr<ARenderNode> mNode;

    VYX_NET_OBJECT_COUNT(SingleNodeWorld);
};
} // namespace Graphics
} // namespace Vyx
