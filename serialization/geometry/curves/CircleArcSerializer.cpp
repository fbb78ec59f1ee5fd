#include "serialization/geometry/curves/CircleArcSerializer.h"

#include "platform/objects/geometry/curves/CircleArc.h"
#include "serialization/geometry/base/ConicValues.h"

namespace Vyx
{
namespace Serialization
{
using Objects::CircleArc;

template <class T>
ESerializerState CircleArcSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                   SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = CurveSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* arc = static_cast<CircleArc<T>*>(object->GetInterface(CircleArc<T>::InterfaceID()));
    if (!arc)
        return eSerializerFailure;
    double value[12];
    GeometryValues::ArcValues(*arc, value);
    GeneralSerializer::SetProperty(ctx.mContainer.get(), u"value", value, 12, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState CircleArcSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                     SerializationContext& ctx)
{
    const ESerializerState base = CurveSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* arc = ctx.mObject
                    ? static_cast<CircleArc<T>*>(ctx.mObject->GetInterface(CircleArc<T>::InterfaceID()))
                    : nullptr;
    if (!arc)
        return eSerializerFailure;
    double v[12];
    bool found = false;
    if (!GeometryValues::ReadLeadingDoubles(container.get(), u"value", v, 12, found, ctx))
        return eSerializerFailure;
    if (found)
        GeometryValues::ApplyArcValues(*arc, v);
    return eSerializerSuccess;
}

template <class T>
Objects::IBaseInterface* CircleArcSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                     SerializationContext&)
{
    return static_cast<Objects::Curve<T>*>(new CircleArc<T>());
}

template class CircleArcSerializer<float>;
template class CircleArcSerializer<double>;

} // namespace Serialization
} // namespace Vyx
