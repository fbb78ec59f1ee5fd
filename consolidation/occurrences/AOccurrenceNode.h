#pragma once

#include "core/nodes/ARenderNode.h"
#include "core/states/Occurrence.h"
#include "core/states/TraversalState.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
class ClientTraversalState;

namespace Occurrences
{
// The base of every occurrence node: a render node of an occurrence world
// that stands for one occurrence of a host's node and carries the transform
// of the path above it.
class VYX_GRAPHICS_API AOccurrenceNode : public ARenderNode,
                                         public Objects::NetObjectCountImpl<AOccurrenceNode>
{
public:
    // The occurrence of the node that the state visits (none for a cell).
    explicit AOccurrenceNode(TraversalState& state);
    // Copies share the matrix, node and path; the client states move over.
    AOccurrenceNode(AOccurrenceNode& other);
    AOccurrenceNode& operator=(AOccurrenceNode& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    bool IsCell() override { return false; }
    Objects::SBox3 WorldBox() override;
    using ARenderNode::WorldBox;
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter filter) override;
    using ARenderNode::GetIterator;
    bool HasChildren() override { return true; }
    Devices::EWorldBoxStatus RealizeWorldBox(Devices::ADrawContext& dc, TraversalState& state) override;
    void WorldMatrix(Objects::SharedMatrix*, bool) override {}
    Objects::SharedMatrix* WorldMatrix() override { return nullptr; }
    using ARenderNode::WorldMatrix;
    void RealizeNode(Devices::ADrawContext&, TraversalState&, Objects::IWorldIterator**) override {}
    int VertexCountOfLOD(int) override { return 0; }

    Objects::SharedMatrix* ParentMatrix() const { return mParentMatrix.Get(); }
    void ParentMatrix(Objects::SharedMatrix* m) { mParentMatrix = m; }
    Objects::ALocale* ParentLocale() const { return mParentLocale; }
    void ParentLocale(Objects::ALocale* locale) { mParentLocale = locale; }
    ARenderNode* RenderNode() const { return mRenderNode.Get(); }
    void RenderNode(ARenderNode* node) { mRenderNode = node; }
    ClientTraversalState* ClientState() const { return mClientState.Get(); }
    Occurrence* Path() const { return mPath.Get(); }
    void Path(Occurrence* path) { mPath = path; }

protected:
    ~AOccurrenceNode() override = default;

private:
    Objects::AutoPtr<Objects::SharedMatrix> mParentMatrix;
    Objects::ALocale* mParentLocale = nullptr;
    Objects::AutoPtr<ARenderNode> mRenderNode;
    TraversalState::ClientLink mClientState;
    Objects::AutoPtr<Occurrence> mPath;

    VYX_NET_OBJECT_COUNT(AOccurrenceNode);
};
} // namespace Occurrences
} // namespace Graphics
} // namespace Vyx
