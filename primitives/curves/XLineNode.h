#pragma once

#include "platform/objects/geometry/curves/XLine.h"
#include "primitives/curves/ALineNode.h"

namespace Vyx
{
namespace Graphics
{
// An infinite line through the model's point along its direction, clipped
// to the view volume at every realization; its world box is the fixed
// huge box.
template <class T> class VYX_GRAPHICS_API XLineNode : public ALineNode<T>
{
public:
    XLineNode();
    explicit XLineNode(Objects::XLine<T>* model);
    XLineNode(const XLineNode& other);
    XLineNode& operator=(const XLineNode& other);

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
    ~XLineNode() override;
};

extern template class XLineNode<float>;
extern template class XLineNode<double>;
} // namespace Graphics
} // namespace Vyx
