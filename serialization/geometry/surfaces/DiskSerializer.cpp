/*
 * Saves and loads disks in two layers: the surface serializer handles the common values, then
 * GeometryValues handles the disk's own. A failure of the base layer is passed on unchanged, so
 * the disk step never runs on a half-handled surface. Loading fills the object in ctx.mObject,
 * whose starting form comes from NewResourceInstance.
 */
#include "serialization/geometry/surfaces/DiskSerializer.h"

#include "serialization/geometry/base/SurfaceGeometry.h"

namespace Vyx
{
namespace Serialization
{
using Objects::Disk;

template <class T>
ESerializerState DiskSerializer<T>::Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                                              SerializationContext& ctx)
{
    const ESerializerState base = SurfaceSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* model = static_cast<Disk<T>*>(object->GetInterface(Disk<T>::InterfaceID()));
    if (!model)
        return eSerializerFailure;
    // The values go to ctx.mContainer as it stands after the base call, not to parent, so this
    // line cannot move above that call.
    GeometryValues::Write(ctx.mContainer.get(), *model, ctx);
    return eSerializerSuccess;
}

// The object is made with placeholder values; its own values follow the
// surface values, as they were written.
template <class T>
ESerializerState DiskSerializer<T>::DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    const ESerializerState base = SurfaceSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* model =
        ctx.mObject ? static_cast<Disk<T>*>(ctx.mObject->GetInterface(Disk<T>::InterfaceID())) : nullptr;
    if (!model || !GeometryValues::Read(container.get(), *model, ctx))
        return eSerializerFailure;
    return eSerializerSuccess;
}

template <class T>
Objects::IBaseInterface* DiskSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&, SerializationContext&)
{
    // Converting by way of Surface<T> fixes which base path leads to the returned IBaseInterface
    // pointer.
    return static_cast<Objects::Surface<T>*>(GeometryValues::NewPlaceholderDisk<T>());
}

template class DiskSerializer<float>;
template class DiskSerializer<double>;

} // namespace Serialization
} // namespace Vyx
