#pragma once

#include "platform/objects/geometry/curves/BSplineCurve.h"
#include "primitives/curves/ALineNode.h"

namespace Vyx
{
namespace Graphics
{
// A B-spline curve, sampled by level of detail; picked through its items
// only.
template <class T> class VYX_GRAPHICS_API BSplineCurveNode : public ALineNode<T>
{
public:
    explicit BSplineCurveNode(Objects::BSplineCurve<T>* model);
    BSplineCurveNode(const BSplineCurveNode& other);
    BSplineCurveNode& operator=(const BSplineCurveNode& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    int VertexCountOfLOD(int lod) override;

protected:
    ~BSplineCurveNode() override;
};

extern template class BSplineCurveNode<float>;
extern template class BSplineCurveNode<double>;
} // namespace Graphics
} // namespace Vyx
