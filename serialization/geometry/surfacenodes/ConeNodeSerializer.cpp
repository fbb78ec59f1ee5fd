#include "serialization/geometry/surfacenodes/ConeNodeSerializer.h"

#include "primitives/surfaces/cones/ConeNode.h"
#include "serialization/geometry/base/SurfaceGeometry.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::ConeNode;

template <class T>
ESerializerState ConeNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                  SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    return GeometryValues::WriteNodeModel<ConeNode<T>, Objects::Cone<T>>(object, ctx);
}

template <class T>
ESerializerState ConeNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                    SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    return GeometryValues::ReadNodeModel<ConeNode<T>, Objects::Cone<T>>(container, ctx);
}

template <class T>
Objects::IBaseInterface* ConeNodeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                    SerializationContext&)
{
    auto* node = new ConeNode<T>();
    node->Model(new Objects::Cone<T>({T(0), T(0), T(0)}, {T(0), T(0), T(0)}, T(0), T(0)));
    return static_cast<Objects::ARefCounted*>(node);
}

template class ConeNodeSerializer<float>;
template class ConeNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
