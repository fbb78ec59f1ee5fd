/*
 * Declares a curve node that keeps a circle as its model and answers selection from that shape.
 * SelectTest picks one of the two region tests, and each starts from LocalCurve; only the sphere
 * test goes on to WorldCurve.
 */
#pragma once

#include "platform/objects/geometry/curves/Circle.h"
#include "primitives/curves/ALineNode.h"

namespace Vyx
{
namespace Graphics
{
// A circle, sampled by level of detail; answers pick rays and sphere
// regions from its model.
template <class T> class VYX_GRAPHICS_API CircleNode : public ALineNode<T>
{
public:
    // There is no default constructor, so a circle node starts from a model pointer or as a copy.
    explicit CircleNode(Objects::Circle<T>* model);
    CircleNode(const CircleNode& other);
    CircleNode& operator=(const CircleNode& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    // Returns the realized count if there is one, else lod / 15 of the model's sampling count, or
    // 0 without a circle model.
    int VertexCountOfLOD(int lod) override;
    Devices::ENodeSelectionResult SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                             TraversalState& ts, Devices::IIntersectionList* hits) override;

protected:
    Objects::Circle<T> LocalCurve();
    // Writes handled only on failure, so the caller must set it to true first.
    static Objects::Circle<T> WorldCurve(const Objects::Circle<T>& local, const Objects::ADevMatrix& m,
                                         bool& handled);
    ~CircleNode() override;
    Devices::ENodeSelectionResult PointRegionTest(Devices::ADrawContext& dc,
                                                  const Devices::SelectionContext& sc, TraversalState& ts,
                                                  Devices::IIntersectionList* hits);
    Devices::ENodeSelectionResult SphereRegionTest(Devices::ADrawContext& dc,
                                                   const Devices::SelectionContext& sc, TraversalState& ts,
                                                   Devices::IIntersectionList* hits);
};

extern template class CircleNode<float>;
extern template class CircleNode<double>;
} // namespace Graphics
} // namespace Vyx
