/*
 * Builds, frees and orders the chains of links that make up node paths. A link takes one reference
 * on its parent and, where the node is counted, one on the node; the destructor gives the same
 * ones back and then walks up the chain, deleting the links that nobody else holds. Compare climbs
 * two chains in step until they meet or differ.
 */
#include "core/states/Occurrence.h"

#include "core/nodes/ARenderNode.h"
#include "core/nodes/BaseGroupNode.h"

#include <cstdint>

namespace Vyx
{
namespace Graphics
{
// The node's count is looked at once, here. The destructor goes by mNodeCounted, so it never
// releases a reference that was not taken.
Occurrence::Occurrence(Occurrence* parent, ARenderNode* node)
    : mParent(parent), mNode(node), mNodeCounted(node && node->RefCount() > 0)
{
    if (mParent)
        mParent->AddRef();
    if (mNodeCounted)
        mNode->AddRef();
}

Occurrence::Occurrence(const Occurrence& other)
    : ARefCounted(other), NetObjectCountImpl<Occurrence>(other), mParent(other.mParent), mNode(other.mNode),
      mNodeCounted(other.mNodeCounted), mAboutToChange(other.mAboutToChange)
{
    if (mParent)
        mParent->AddRef();
    if (mNodeCounted)
        mNode->AddRef();
}

Occurrence::~Occurrence()
{
    if (mNodeCounted)
        mNode->ReleaseRef();
    // Each link whose last reference this was is destroyed here in turn, so
    // that no destructor runs inside another.
    Occurrence* up = mParent;
    mParent = nullptr;
    while (up && up->DropRef() == 0)
    {
        Occurrence* next = up->mParent;
        // Cleared before the delete, or the destructor of this link would drop the same parent
        // reference a second time.
        up->mParent = nullptr;
        delete up;
        up = next;
    }
}

Objects::UString* Occurrence::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Occurrence");
    return id;
}

void* Occurrence::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Objects::UString* Occurrence::ClassName()
{
    return InterfaceID();
}

BaseGroupNode* Occurrence::Group() const
{
    return mNode ? static_cast<BaseGroupNode*>(mNode->GetInterface(BaseGroupNode::InterfaceID())) : nullptr;
}

int Occurrence::Compare(const Occurrence* a, const Occurrence* b)
{
    if (a == b)
        return 0;
    while (true)
    {
        if (!a)
            return -1;
        if (!b)
            return 1;
        if (a->mNode != b->mNode)
            break;
        a = a->mParent;
        b = b->mParent;
        // Equal pointers mean a shared upper chain, or that both paths ended together.
        if (a == b)
            return 0;
    }
    return reinterpret_cast<uintptr_t>(a->mNode) < reinterpret_cast<uintptr_t>(b->mNode) ? -1 : 1;
}
} // namespace Graphics
} // namespace Vyx
