#include "serialization/geometry/surfacenodes/DiskNodeSerializer.h"

#include "primitives/surfaces/curved/DiskNode.h"
#include "serialization/geometry/base/SurfaceGeometry.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::DiskNode;

template <class T>
ESerializerState DiskNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                  SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    return GeometryValues::WriteNodeModel<DiskNode<T>, Objects::Disk<T>>(object, ctx);
}

template <class T>
ESerializerState DiskNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                    SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    return GeometryValues::ReadNodeModel<DiskNode<T>, Objects::Disk<T>>(container, ctx);
}

template <class T>
Objects::IBaseInterface* DiskNodeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                    SerializationContext&)
{
    auto* node = new DiskNode<T>();
    node->Model(new Objects::Disk<T>({T(0), T(0), T(0)}, T(0), {T(0), T(0), T(0)}));
    return static_cast<Objects::ARefCounted*>(node);
}

template class DiskNodeSerializer<float>;
template class DiskNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
