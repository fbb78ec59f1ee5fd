#include "picking/GFXVertexIntersection.h"

namespace Vyx
{
namespace Graphics
{
GFXVertexIntersection::GFXVertexIntersection(const GFXVertexIntersection& other)
    : Devices::VertexIntersection(other), Objects::NetObjectCountImpl<GFXVertexIntersection>(other),
      mNode(other.mNode.Get()), mPath(other.mPath.Get()), mMatrix(other.mMatrix.Get())
{
}

GFXVertexIntersection& GFXVertexIntersection::operator=(const GFXVertexIntersection& other)
{
    Devices::VertexIntersection::operator=(other);
    mNode = other.mNode.Get();
    mPath = other.mPath.Get();
    mMatrix = other.mMatrix.Get();
    return *this;
}

GFXVertexIntersection::~GFXVertexIntersection() = default;

Objects::UString* GFXVertexIntersection::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.Graphics.GFXVertexIntersection");
    return id;
}

void* GFXVertexIntersection::GetInterface(Objects::UString* id)
{
    if (id && id == InterfaceID())
        return this;
    return Devices::VertexIntersection::GetInterface(id);
}

Objects::UString* GFXVertexIntersection::ClassName()
{
    return InterfaceID();
}

int GFXVertexIntersection::CurObjectCount()
{
    return NetObjectCount();
}

void GFXVertexIntersection::HitNode(Objects::IBaseInterface* node)
{
    ARenderNode* found =
        node ? static_cast<ARenderNode*>(node->GetInterface(ARenderNode::InterfaceID())) : nullptr;
    mNode = found;
}

Objects::IBaseInterface* GFXVertexIntersection::HitNode() const
{
    return static_cast<Objects::ARefCounted*>(mNode.Get());
}
} // namespace Graphics
} // namespace Vyx
