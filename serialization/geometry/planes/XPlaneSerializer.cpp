#include "serialization/geometry/planes/XPlaneSerializer.h"

#include "serialization/geometry/base/SurfaceGeometry.h"

namespace Vyx
{
namespace Serialization
{
using Objects::XPlane;

template <class T>
ESerializerState XPlaneSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = SurfaceSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* plane = static_cast<XPlane<T>*>(object->GetInterface(XPlane<T>::InterfaceID()));
    if (!plane)
        return eSerializerFailure;
    GeometryValues::Write(ctx.mContainer.get(), *plane, ctx);
    return eSerializerSuccess;
}

// "Plane" follows the surface values, as written.
template <class T>
ESerializerState XPlaneSerializer<T>::DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    const ESerializerState base = SurfaceSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* plane =
        ctx.mObject ? static_cast<XPlane<T>*>(ctx.mObject->GetInterface(XPlane<T>::InterfaceID())) : nullptr;
    if (!plane || !GeometryValues::Read(container.get(), *plane, ctx))
        return eSerializerFailure;
    return eSerializerSuccess;
}

template <class T>
Objects::IBaseInterface* XPlaneSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                  SerializationContext&)
{
    return static_cast<Objects::Surface<T>*>(new XPlane<T>(vec4<T>{T(0), T(0), T(0), T(0)}));
}

template class XPlaneSerializer<float>;
template class XPlaneSerializer<double>;

} // namespace Serialization
} // namespace Vyx
