#pragma once

#include "platform/objects/geometry/Polyline.h"
#include "primitives/curves/ALineNode.h"

namespace Vyx
{
namespace Graphics
{
// A chain of points, realized at level 15; picked through its items only.
template <class T> class VYX_GRAPHICS_API PolylineNode : public ALineNode<T>
{
public:
    PolylineNode();
    explicit PolylineNode(Objects::Polyline<T>* model);
    PolylineNode(const PolylineNode& other);
    PolylineNode& operator=(const PolylineNode& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    int VertexCountOfLOD(int lod) override;

protected:
    ~PolylineNode() override;
};

extern template class PolylineNode<float>;
extern template class PolylineNode<double>;
} // namespace Graphics
} // namespace Vyx
