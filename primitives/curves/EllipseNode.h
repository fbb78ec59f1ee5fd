#pragma once

#include "platform/objects/geometry/curves/Ellipse.h"
#include "primitives/curves/ALineNode.h"

namespace Vyx
{
namespace Graphics
{
// An ellipse, sampled by level of detail; picked through its items only.
template <class T> class VYX_GRAPHICS_API EllipseNode : public ALineNode<T>
{
public:
    EllipseNode();
    explicit EllipseNode(Objects::Ellipse<T>* model);
    EllipseNode(const EllipseNode& other);
    EllipseNode& operator=(const EllipseNode& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    int VertexCountOfLOD(int lod) override;

protected:
    ~EllipseNode() override;
};

extern template class EllipseNode<float>;
extern template class EllipseNode<double>;
} // namespace Graphics
} // namespace Vyx
