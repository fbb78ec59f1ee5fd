#include "serialization/geometry/curves/PolylineSerializer.h"

#include "serialization/geometry/base/PolylineValues.h"

namespace Vyx
{
namespace Serialization
{
using Objects::Polyline;

template <class T>
ESerializerState PolylineSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                  SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = CurveSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* line = static_cast<Polyline<T>*>(object->GetInterface(Polyline<T>::InterfaceID()));
    if (!line)
        return eSerializerFailure;
    GeometryValues::WritePolyline(ctx.mContainer.get(), *line, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState PolylineSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                    SerializationContext& ctx)
{
    const ESerializerState base = CurveSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* line = ctx.mObject
                     ? static_cast<Polyline<T>*>(ctx.mObject->GetInterface(Polyline<T>::InterfaceID()))
                     : nullptr;
    if (!line || !GeometryValues::ReadPolyline(container.get(), *line, ctx))
        return eSerializerFailure;
    return eSerializerSuccess;
}

template <class T>
Objects::IBaseInterface* PolylineSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                    SerializationContext&)
{
    return static_cast<Objects::Curve<T>*>(new Polyline<T>(Objects::ListOfPoints3D<T>(), false));
}

template class PolylineSerializer<float>;
template class PolylineSerializer<double>;

} // namespace Serialization
} // namespace Vyx
