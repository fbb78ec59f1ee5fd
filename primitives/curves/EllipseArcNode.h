#pragma once

#include "platform/objects/geometry/curves/EllipseArc.h"
#include "primitives/curves/ALineNode.h"

namespace Vyx
{
namespace Graphics
{
// An elliptical arc, sampled by level of detail; picked through its items
// only.
template <class T> class VYX_GRAPHICS_API EllipseArcNode : public ALineNode<T>
{
public:
    EllipseArcNode();
    explicit EllipseArcNode(Objects::EllipseArc<T>* model);
    EllipseArcNode(const EllipseArcNode& other);
    EllipseArcNode& operator=(const EllipseArcNode& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    int VertexCountOfLOD(int lod) override;

protected:
    ~EllipseArcNode() override;
};

extern template class EllipseArcNode<float>;
extern template class EllipseArcNode<double>;
} // namespace Graphics
} // namespace Vyx
