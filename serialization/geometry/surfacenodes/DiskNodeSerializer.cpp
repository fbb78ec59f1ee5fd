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
    auto* node = static_cast<DiskNode<T>*>(object->GetInterface(DiskNode<T>::InterfaceID()));
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m = model ? static_cast<Objects::Disk<T>*>(model->GetInterface(Objects::Disk<T>::InterfaceID()))
                    : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = ctx.mContainer.get();
    GeometryValues::Write(c, *m, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState DiskNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                    SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = ctx.mObject
                     ? static_cast<DiskNode<T>*>(ctx.mObject->GetInterface(DiskNode<T>::InterfaceID()))
                     : nullptr;
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m = model ? static_cast<Objects::Disk<T>*>(model->GetInterface(Objects::Disk<T>::InterfaceID()))
                    : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = container.get();
    return GeometryValues::Read(c, *m, ctx) ? eSerializerSuccess : eSerializerFailure;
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
