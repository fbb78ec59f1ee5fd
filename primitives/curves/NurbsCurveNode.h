#pragma once

#include "platform/objects/geometry/curves/NurbsCurve.h"
#include "primitives/curves/ALineNode.h"

namespace Vyx
{
namespace Graphics
{
// A NURBS curve, sampled by level of detail; picked through its items only.
template <class T> class VYX_GRAPHICS_API NurbsCurveNode : public ALineNode<T>
{
public:
    explicit NurbsCurveNode(Objects::NurbsCurve<T>* model);
    NurbsCurveNode(const NurbsCurveNode& other);
    NurbsCurveNode& operator=(const NurbsCurveNode& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    int VertexCountOfLOD(int lod) override;

protected:
    ~NurbsCurveNode() override;
};

extern template class NurbsCurveNode<float>;
extern template class NurbsCurveNode<double>;
} // namespace Graphics
} // namespace Vyx
