#include "picking/GFXItemIntersection.h"

namespace Vyx
{
namespace Graphics
{
GFXItemIntersection::GFXItemIntersection(const GFXItemIntersection& other)
    : Devices::ItemIntersection(other), Objects::NetObjectCountImpl<GFXItemIntersection>(other),
      mNode(other.mNode.Get()), mPath(other.mPath.Get()), mMatrix(other.mMatrix.Get())
{
}

GFXItemIntersection& GFXItemIntersection::operator=(const GFXItemIntersection& other)
{
    Devices::ItemIntersection::operator=(other);
    mNode = other.mNode.Get();
    mPath = other.mPath.Get();
    mMatrix = other.mMatrix.Get();
    return *this;
}

GFXItemIntersection::~GFXItemIntersection() = default;

Objects::UString* GFXItemIntersection::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.Graphics.GFXItemIntersection");
    return id;
}

void* GFXItemIntersection::GetInterface(Objects::UString* id)
{
    if (id && id == InterfaceID())
        return this;
    return Devices::ItemIntersection::GetInterface(id);
}

Objects::UString* GFXItemIntersection::ClassName()
{
    return InterfaceID();
}

int GFXItemIntersection::CurObjectCount()
{
    return NetObjectCount();
}

void GFXItemIntersection::HitNode(Objects::IBaseInterface* node)
{
    ARenderNode* found =
        node ? static_cast<ARenderNode*>(node->GetInterface(ARenderNode::InterfaceID())) : nullptr;
    mNode = found;
    if (found)
        Flags(Flags() | 1u);
}

Objects::IBaseInterface* GFXItemIntersection::HitNode() const
{
    return static_cast<Objects::ARefCounted*>(mNode.Get());
}
} // namespace Graphics
} // namespace Vyx
