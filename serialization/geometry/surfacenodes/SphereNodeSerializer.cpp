#include "serialization/geometry/surfacenodes/SphereNodeSerializer.h"

#include "primitives/surfaces/curved/SphereNode.h"
#include "serialization/geometry/base/SurfaceGeometry.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::SphereNode;

template <class T>
ESerializerState SphereNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                    SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    return GeometryValues::WriteNodeModel<SphereNode<T>, Objects::Sphere<T>>(object, ctx);
}

template <class T>
ESerializerState SphereNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                      SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    return GeometryValues::ReadNodeModel<SphereNode<T>, Objects::Sphere<T>>(container, ctx);
}

template <class T>
Objects::IBaseInterface* SphereNodeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                      SerializationContext&)
{
    auto* node = new SphereNode<T>();
    node->Model(new Objects::Sphere<T>({T(0), T(0), T(0)}, T(1)));
    return static_cast<Objects::ARefCounted*>(node);
}

template class SphereNodeSerializer<float>;
template class SphereNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
