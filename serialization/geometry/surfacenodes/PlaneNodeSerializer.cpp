#include "serialization/geometry/surfacenodes/PlaneNodeSerializer.h"

#include "primitives/surfaces/planes/PlaneNode.h"
#include "serialization/geometry/base/SurfaceGeometry.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::PlaneNode;

template <class T>
ESerializerState PlaneNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                   SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    return GeometryValues::WriteNodeModel<PlaneNode<T>, Objects::XPlane<T>>(object, ctx);
}

template <class T>
ESerializerState PlaneNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                     SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    return GeometryValues::ReadNodeModel<PlaneNode<T>, Objects::XPlane<T>>(container, ctx);
}

template <class T>
Objects::IBaseInterface* PlaneNodeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                     SerializationContext&)
{
    auto* node = new PlaneNode<T>();
    node->Model(new Objects::XPlane<T>(vec4<T>{T(0), T(0), T(0), T(0)}));
    return static_cast<Objects::ARefCounted*>(node);
}

template class PlaneNodeSerializer<float>;
template class PlaneNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
