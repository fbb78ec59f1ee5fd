/*
 * Copies, moves and identifies a geometry node that carries a light instance and a culling state.
 * Copies point at the same light instance, while a move also nulls the source's pointer.
 * GetInterface answers for its own ID and leaves other IDs to GeometryNode.
 */
#include "core/nodes/SimpleLightNode.h"

namespace Vyx
{
namespace Graphics
{
SimpleLightNode::SimpleLightNode(const SimpleLightNode& other)
    : GeometryNode(other), mLightInstance(other.mLightInstance.Get()), mCullingState(other.mCullingState)
{
}

// The base receives other as an lvalue, so its part is copied; only the light instance is taken
// from the source.
SimpleLightNode::SimpleLightNode(SimpleLightNode&& other)
    : GeometryNode(other), mLightInstance(other.mLightInstance.Get()), mCullingState(other.mCullingState)
{
    other.mLightInstance = nullptr;
}

SimpleLightNode& SimpleLightNode::operator=(const SimpleLightNode& other)
{
    if (this == &other)
        return *this;
    GeometryNode::operator=(other);
    mLightInstance = other.mLightInstance.Get();
    mCullingState = other.mCullingState;
    return *this;
}

SimpleLightNode& SimpleLightNode::operator=(SimpleLightNode&& other)
{
    if (this == &other)
        return *this;
    GeometryNode::operator=(other);
    mLightInstance = other.mLightInstance.Get();
    other.mLightInstance = nullptr;
    mCullingState = other.mCullingState;
    return *this;
}

Objects::UString* SimpleLightNode::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.Gfx.SimpleLightNode");
    return id;
}

void* SimpleLightNode::GetInterface(Objects::UString* id)
{
    // IDs are compared by address, so equal text in another string object does not match.
    if (id == InterfaceID())
        return this;
    return GeometryNode::GetInterface(id);
}

Objects::UString* SimpleLightNode::ClassName()
{
    return InterfaceID();
}
} // namespace Graphics
} // namespace Vyx
