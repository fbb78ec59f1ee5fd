#include "serialization/geometry/surfacenodes/BoundedPlaneNodeSerializer.h"

#include "primitives/surfaces/planes/BoundedPlaneNode.h"
#include "serialization/geometry/base/SurfaceGeometry.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::BoundedPlaneNode;

template <class T>
ESerializerState BoundedPlaneNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                          SharedPtr<IContainer>& parent,
                                                          SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    return GeometryValues::WriteNodeModel<BoundedPlaneNode<T>, Objects::BoundedPlane<T>>(object, ctx);
}

template <class T>
ESerializerState BoundedPlaneNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                            SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    return GeometryValues::ReadNodeModel<BoundedPlaneNode<T>, Objects::BoundedPlane<T>>(container, ctx);
}

template <class T>
Objects::IBaseInterface* BoundedPlaneNodeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                            SerializationContext&)
{
    auto* node = new BoundedPlaneNode<T>();
    node->Model(new Objects::BoundedPlane<T>({T(0), T(0), T(0)}, {T(0), T(0), T(0)}, {T(0), T(0), T(0)}));
    return static_cast<Objects::ARefCounted*>(node);
}

template class BoundedPlaneNodeSerializer<float>;
template class BoundedPlaneNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
