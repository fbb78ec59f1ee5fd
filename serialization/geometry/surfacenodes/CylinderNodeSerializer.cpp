#include "serialization/geometry/surfacenodes/CylinderNodeSerializer.h"

#include "primitives/surfaces/cones/CylinderNode.h"
#include "serialization/geometry/base/SurfaceGeometry.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::CylinderNode;

template <class T>
ESerializerState CylinderNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                      SharedPtr<IContainer>& parent,
                                                      SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    return GeometryValues::WriteNodeModel<CylinderNode<T>, Objects::Cylinder<T>>(object, ctx);
}

template <class T>
ESerializerState CylinderNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                        SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    return GeometryValues::ReadNodeModel<CylinderNode<T>, Objects::Cylinder<T>>(container, ctx);
}

template <class T>
Objects::IBaseInterface* CylinderNodeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                        SerializationContext&)
{
    auto* node = new CylinderNode<T>();
    node->Model(new Objects::Cylinder<T>({T(0), T(0), T(0)}, {T(0), T(0), T(0)}, T(0), T(0)));
    return static_cast<Objects::ARefCounted*>(node);
}

template class CylinderNodeSerializer<float>;
template class CylinderNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
