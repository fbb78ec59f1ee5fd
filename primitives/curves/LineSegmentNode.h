/*
 * Declares a curve node for a straight segment, which answers picks from its model's two end
 * points instead of from sampled geometry.
 */
#pragma once

#include "platform/objects/geometry/curves/LineSegment.h"
#include "primitives/curves/ALineNode.h"

namespace Vyx
{
namespace Graphics
{
// The segment between the model's two points, realized at level 15.
template <class T> class VYX_GRAPHICS_API LineSegmentNode : public ALineNode<T>
{
public:
    LineSegmentNode();
    explicit LineSegmentNode(Objects::LineSegment<T>* model);
    LineSegmentNode(const LineSegmentNode& other);
    LineSegmentNode& operator=(const LineSegmentNode& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    // Returns the realized count if there is one, else 2 with a model and 0 without, at any level.
    int VertexCountOfLOD(int lod) override;
    Devices::ENodeSelectionResult SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                             TraversalState& ts, Devices::IIntersectionList* hits) override;

protected:
    // Protected, so code outside the class hierarchy cannot delete a node directly or place one on
    // the stack.
    ~LineSegmentNode() override;
};

extern template class LineSegmentNode<float>;
extern template class LineSegmentNode<double>;
} // namespace Graphics
} // namespace Vyx
