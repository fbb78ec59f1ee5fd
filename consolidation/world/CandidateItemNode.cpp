/*
 * Pairs a render item with its owner node so that the pair can sit in a cell, keeping the box and
 * counts read at construction while the matrix is still asked of the owner.
 */
#include "consolidation/world/CandidateItemNode.h"

#include "platform/devices/meshes/RenderGeom.h"

namespace Vyx
{
namespace Graphics
{
CandidateItemNode::CandidateItemNode(Devices::IRenderItem* item, ARenderNode* node) : mItem(item), mNode(node)
{
    SetFlags(ItemFlag::Generated, true);
    if (node)
        mBox = node->WorldBox();
    // RenderGeometry() reads mItem, which the initializer list has already set; without an item or
    // geometry both counts stay 0.
    if (Devices::IRenderGeom* geometry = RenderGeometry())
    {
        mVertexCount = geometry->VertexCount();
        mPrimitiveCount = geometry->PrimitiveCount();
    }
}

// Copies the kept box and counts instead of reading them again, so a copy matches its source
// rather than the owner's present state.
CandidateItemNode::CandidateItemNode(const CandidateItemNode& other)
    : ARenderNode(other), NetObjectCountImpl<CandidateItemNode>(other), mItem(other.mItem), mNode(other.mNode),
      mBox(other.mBox), mVertexCount(other.mVertexCount), mPrimitiveCount(other.mPrimitiveCount)
{
}

CandidateItemNode& CandidateItemNode::operator=(const CandidateItemNode& other)
{
    if (this != &other)
    {
        ARenderNode::operator=(other);
        mItem = other.mItem;
        mNode = other.mNode;
        mBox = other.mBox;
        mVertexCount = other.mVertexCount;
        mPrimitiveCount = other.mPrimitiveCount;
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
    // Comparing pointers is enough because InterfaceID() returns one interned string.
    if (id == InterfaceID())
        return this;
    return ARenderNode::GetInterface(id);
}

Objects::UString* CandidateItemNode::ClassName()
{
    return InterfaceID();
}

Objects::SharedMatrix* CandidateItemNode::WorldMatrix()
{
    return mNode.Get() ? mNode->WorldMatrix() : nullptr;
}
} // namespace Graphics
} // namespace Vyx
