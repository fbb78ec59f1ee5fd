#pragma once

#include "platform/objects/geometry/curves/ListOfCurves.h"
#include "primitives/curves/ALineNode.h"

namespace Vyx
{
namespace Graphics
{
// A composite curve: a list of curves to which curves can be appended while
// the node lives. Picked through its items only.
template <class T> class VYX_GRAPHICS_API CurveNode : public ALineNode<T>
{
public:
    explicit CurveNode(Objects::ListOfCurves<T>* model);
    CurveNode(const CurveNode& other);
    CurveNode& operator=(const CurveNode& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    int VertexCountOfLOD(int lod) override;
    // Appends a curve (ignored without a model or for null). The list is
    // copied with the curve added and the copy replaces the model, so that a
    // realization sampling the old list meanwhile is not disturbed; the world
    // matrix moves by the change of the list's offset, the geometry and box
    // are realized again, and the node's worlds hear that its box changed.
    virtual void AddCurve(Objects::Curve<T>* curve);

protected:
    ~CurveNode() override;
};

extern template class CurveNode<float>;
extern template class CurveNode<double>;
} // namespace Graphics
} // namespace Vyx
