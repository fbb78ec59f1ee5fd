/*
 * Declares a curve node over a CircleArc model, in float and double precision. SelectTest is the
 * public way in for selection, with one protected test for point regions and one for sphere
 * regions beside it. LocalCurve and WorldCurve have the shapes that the shared ConicSelection
 * templates take: a conic by value, and a function that carries a local conic through a matrix.
 */
#pragma once

#include "platform/objects/geometry/curves/CircleArc.h"
#include "primitives/curves/ALineNode.h"

namespace Vyx
{
namespace Graphics
{
// A circular arc, sampled by level of detail; answers pick rays and sphere
// regions from its model.
template <class T> class VYX_GRAPHICS_API CircleArcNode : public ALineNode<T>
{
public:
    CircleArcNode();
    explicit CircleArcNode(Objects::CircleArc<T>* model);
    CircleArcNode(const CircleArcNode& other);
    CircleArcNode& operator=(const CircleArcNode& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    int VertexCountOfLOD(int lod) override;
    Devices::ENodeSelectionResult SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                             TraversalState& ts, Devices::IIntersectionList* hits) override;

protected:
    Objects::CircleArc<T> LocalCurve();
    // Static, so it can be passed as the plain function that ConicSelection::SphereRegionTest
    // calls; that caller sets handled to true beforehand and gives up if it comes back false.
    static Objects::CircleArc<T> WorldCurve(const Objects::CircleArc<T>& local, const Objects::ADevMatrix& m,
                                            bool& handled);
    ~CircleArcNode() override;
    Devices::ENodeSelectionResult PointRegionTest(Devices::ADrawContext& dc,
                                                  const Devices::SelectionContext& sc, TraversalState& ts,
                                                  Devices::IIntersectionList* hits);
    Devices::ENodeSelectionResult SphereRegionTest(Devices::ADrawContext& dc,
                                                   const Devices::SelectionContext& sc, TraversalState& ts,
                                                   Devices::IIntersectionList* hits);
};

// Stops including files from instantiating these two implicitly.
extern template class CircleArcNode<float>;
extern template class CircleArcNode<double>;
} // namespace Graphics
} // namespace Vyx
