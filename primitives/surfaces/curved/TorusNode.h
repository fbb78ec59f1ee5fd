/*
 * Declares the torus node around a single public entry for selection, SelectTest, with the model
 * lookup and the sphere test kept private behind it.
 */
#pragma once

#include "platform/objects/geometry/surfaces/Torus.h"
#include "platform/objects/model/ClassIdentity.h"
#include "primitives/surfaces/base/ASurfaceNode.h"

namespace Vyx
{
namespace Graphics
{
// A torus (centre, axis, major and minor radius), realized by level of
// detail; answers sphere regions only.
template <class T> class VYX_GRAPHICS_API TorusNode : public ASurfaceNode<T>
{
public:
    TorusNode();
    explicit TorusNode(Objects::Torus<T>* model);
    TorusNode(const TorusNode& other);
    TorusNode& operator=(const TorusNode& other);

    // The name is chosen by the size of T, so each instantiation reports its own.
    VYX_CLASS_IDENTITY(TorusNode, sizeof(T) == sizeof(float) ? u"TorusNode<float>" : u"TorusNode<double>",
                       ASurfaceNode<T>)
    int VertexCountOfLOD(int lod) override;
    Devices::ENodeSelectionResult SelectTest(Devices::ADrawContext& dc, const Devices::SelectionContext& sc,
                                             TraversalState& ts, Devices::IIntersectionList* hits) override;

protected:
    // Protected, so outside code can neither delete a node directly nor create one on the stack.
    ~TorusNode() override;

private:
    Objects::Torus<T>* TorusModel();
    // Private here, yet still reached from the base by virtual call.
    Devices::ENodeSelectionResult SphereRegionTest(Devices::ADrawContext& dc,
                                                   const Devices::SelectionContext& sc, TraversalState& ts,
                                                   Devices::IIntersectionList* hits) override;
};

// Stops including files from instantiating the class themselves; the one copy comes from
// TorusNode.cpp.
extern template class TorusNode<float>;
extern template class TorusNode<double>;
} // namespace Graphics
} // namespace Vyx
