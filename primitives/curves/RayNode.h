#pragma once

#include "platform/objects/geometry/curves/Ray.h"
#include "primitives/curves/ALineNode.h"

namespace Vyx
{
namespace Graphics
{
// A half-infinite line from the model's origin along its direction. It is
// clipped to the view volume at every realization and drawn from its
// origin; its world box is the fixed huge box.
template <class T> class VYX_GRAPHICS_API RayNode : public ALineNode<T>
{
public:
    RayNode();
    explicit RayNode(Objects::Ray<T>* model);
    RayNode(const RayNode& other);
    RayNode& operator=(const RayNode& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    int VertexCountOfLOD(int lod) override;
    Devices::ENodeSelectionResult SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                             TraversalState& ts, Devices::IIntersectionList* hits) override;
    // The fixed huge box, whatever the model and the matrix.
    Objects::SBox3 WorldBox() override
    {
        Objects::APrimitive* m = this->Model();
        return m && !m->HasFiniteData() ? Objects::SBox3() : this->HugeBox();
    }
    using APrimitiveNode::WorldBox;
    void RealizeNode(Devices::ADrawContext& dc, TraversalState& ts, Objects::IWorldIterator** it) override;

protected:
    ~RayNode() override;
};

extern template class RayNode<float>;
extern template class RayNode<double>;
} // namespace Graphics
} // namespace Vyx
