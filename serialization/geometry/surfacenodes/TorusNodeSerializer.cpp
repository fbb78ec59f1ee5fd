#include "serialization/geometry/surfacenodes/TorusNodeSerializer.h"

#include "primitives/surfaces/curved/TorusNode.h"
#include "serialization/geometry/base/SurfaceGeometry.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::TorusNode;

template <class T>
ESerializerState TorusNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                   SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    return GeometryValues::WriteNodeModel<TorusNode<T>, Objects::Torus<T>>(object, ctx);
}

template <class T>
ESerializerState TorusNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                     SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    return GeometryValues::ReadNodeModel<TorusNode<T>, Objects::Torus<T>>(container, ctx);
}

template <class T>
Objects::IBaseInterface* TorusNodeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                     SerializationContext&)
{
    auto* node = new TorusNode<T>();
    node->Model(new Objects::Torus<T>({T(0), T(0), T(0)}, T(0), T(0), {T(0), T(0), T(0)}));
    return static_cast<Objects::ARefCounted*>(node);
}

template class TorusNodeSerializer<float>;
template class TorusNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
