#include "picking/GFXEdgeIntersection.h"

namespace Vyx
{
namespace Graphics
{
GFXEdgeIntersection::GFXEdgeIntersection(const GFXEdgeIntersection& other)
    : Devices::EdgeIntersection(other), Objects::NetObjectCountImpl<GFXEdgeIntersection>(other),
      mNode(other.mNode.Get()), mPath(other.mPath.Get()), mMatrix(other.mMatrix.Get())
{
}

GFXEdgeIntersection& GFXEdgeIntersection::operator=(const GFXEdgeIntersection& other)
{
    Devices::EdgeIntersection::operator=(other);
    mNode = other.mNode.Get();
    mPath = other.mPath.Get();
    mMatrix = other.mMatrix.Get();
    return *this;
}

GFXEdgeIntersection::~GFXEdgeIntersection() = default;

Objects::UString* GFXEdgeIntersection::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.Graphics.GFXEdgeIntersection");
    return id;
}

void* GFXEdgeIntersection::GetInterface(Objects::UString* id)
{
    if (id && id == InterfaceID())
        return this;
    return Devices::EdgeIntersection::GetInterface(id);
}

Objects::UString* GFXEdgeIntersection::ClassName()
{
    return InterfaceID();
}

int GFXEdgeIntersection::CurObjectCount()
{
    return NetObjectCount();
}

void GFXEdgeIntersection::HitNode(Objects::IBaseInterface* node)
{
    ARenderNode* found =
        node ? static_cast<ARenderNode*>(node->GetInterface(ARenderNode::InterfaceID())) : nullptr;
    mNode = found;
}

Objects::IBaseInterface* GFXEdgeIntersection::HitNode() const
{
    return static_cast<Objects::ARefCounted*>(mNode.Get());
}
} // namespace Graphics
} // namespace Vyx
