#include "consolidation/world/CandidateItemNode.h"

#include "platform/devices/meshes/RenderGeom.h"

namespace Vyx
{
namespace Graphics
{
CandidateItemNode::CandidateItemNode(Devices::IRenderItem* item, ARenderNode* node) : mItem(item), mNode(node)
{
    SetFlags(ItemFlag::Generated, true);
}

CandidateItemNode::CandidateItemNode(const CandidateItemNode& other)
    : ARenderNode(other), NetObjectCountImpl<CandidateItemNode>(other), mItem(other.mItem), mNode(other.mNode)
{
}

CandidateItemNode& CandidateItemNode::operator=(const CandidateItemNode& other)
{
    if (this != &other)
    {
        ARenderNode::operator=(other);
        mItem = other.mItem;
        mNode = other.mNode;
    }
    return *this;
}

Objects::UString* CandidateItemNode::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"CandidateItemNode");
    return id;
}

void* CandidateItemNode::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARenderNode::GetInterface(id);
}

Objects::UString* CandidateItemNode::ClassName()
{
    return InterfaceID();
}

Objects::SBox3 CandidateItemNode::WorldBox()
{
    return mNode.Get() ? mNode->WorldBox() : Objects::SBox3();
}

Objects::SharedMatrix* CandidateItemNode::WorldMatrix()
{
    return mNode.Get() ? mNode->WorldMatrix() : nullptr;
}

int CandidateItemNode::VertexCountOfLOD(int)
{
    Devices::IRenderGeom* geometry = RenderGeometry();
    return geometry ? geometry->VertexCount() : 0;
}
} // namespace Graphics
} // namespace Vyx
