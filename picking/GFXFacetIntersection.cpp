#include "picking/GFXFacetIntersection.h"

namespace Vyx
{
namespace Graphics
{
GFXFacetIntersection::GFXFacetIntersection(const GFXFacetIntersection& other)
    : Devices::FacetIntersection(other), Objects::NetObjectCountImpl<GFXFacetIntersection>(other),
      mNode(other.mNode.Get()), mPath(other.mPath.Get()), mMatrix(other.mMatrix.Get())
{
}

GFXFacetIntersection& GFXFacetIntersection::operator=(const GFXFacetIntersection& other)
{
    Devices::FacetIntersection::operator=(other);
    mNode = other.mNode.Get();
    mPath = other.mPath.Get();
    mMatrix = other.mMatrix.Get();
    return *this;
}

GFXFacetIntersection::~GFXFacetIntersection() = default;

Objects::UString* GFXFacetIntersection::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.Graphics.GFXFacetIntersection");
    return id;
}

void* GFXFacetIntersection::GetInterface(Objects::UString* id)
{
    if (id && id == InterfaceID())
        return this;
    return Devices::FacetIntersection::GetInterface(id);
}

Objects::UString* GFXFacetIntersection::ClassName()
{
    return InterfaceID();
}

int GFXFacetIntersection::CurObjectCount()
{
    return NetObjectCount();
}

void GFXFacetIntersection::HitNode(Objects::IBaseInterface* node)
{
    ARenderNode* found =
        node ? static_cast<ARenderNode*>(node->GetInterface(ARenderNode::InterfaceID())) : nullptr;
    mNode = found;
}

Objects::IBaseInterface* GFXFacetIntersection::HitNode() const
{
    return static_cast<Objects::ARefCounted*>(mNode.Get());
}
} // namespace Graphics
} // namespace Vyx
