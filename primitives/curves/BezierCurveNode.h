#pragma once

#include "platform/objects/geometry/curves/BezierCurve.h"
#include "primitives/curves/ALineNode.h"

namespace Vyx
{
namespace Graphics
{
// A Bezier curve, sampled by level of detail; picked through its items only.
template <class T> class VYX_GRAPHICS_API BezierCurveNode : public ALineNode<T>
{
public:
    explicit BezierCurveNode(Objects::BezierCurve<T>* model);
    BezierCurveNode(const BezierCurveNode& other);
    BezierCurveNode& operator=(const BezierCurveNode& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    int VertexCountOfLOD(int lod) override;

protected:
    ~BezierCurveNode() override;
};

extern template class BezierCurveNode<float>;
extern template class BezierCurveNode<double>;
} // namespace Graphics
} // namespace Vyx
