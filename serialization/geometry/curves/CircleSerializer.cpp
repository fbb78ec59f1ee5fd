#include "serialization/geometry/curves/CircleSerializer.h"

#include "platform/objects/geometry/curves/Circle.h"
#include "serialization/geometry/base/ConicValues.h"

namespace Vyx
{
namespace Serialization
{
using Objects::Circle;

template <class T>
ESerializerState CircleSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = CurveSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* circle = static_cast<Circle<T>*>(object->GetInterface(Circle<T>::InterfaceID()));
    if (!circle)
        return eSerializerFailure;
    double value[7];
    GeometryValues::CircleValues(*circle, value);
    GeneralSerializer::SetProperty(ctx.mContainer.get(), u"value", value, 7, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState CircleSerializer<T>::DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    const ESerializerState base = CurveSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* circle =
        ctx.mObject ? static_cast<Circle<T>*>(ctx.mObject->GetInterface(Circle<T>::InterfaceID())) : nullptr;
    if (!circle)
        return eSerializerFailure;
    double v[7];
    bool found = false;
    if (!GeometryValues::ReadLeadingDoubles(container.get(), u"value", v, 7, found, ctx))
        return eSerializerFailure;
    if (found)
        GeometryValues::ApplyCircleValues(*circle, v);
    return eSerializerSuccess;
}

template <class T>
Objects::IBaseInterface* CircleSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                  SerializationContext&)
{
    return static_cast<Objects::Curve<T>*>(new Circle<T>());
}

template class CircleSerializer<float>;
template class CircleSerializer<double>;

} // namespace Serialization
} // namespace Vyx
