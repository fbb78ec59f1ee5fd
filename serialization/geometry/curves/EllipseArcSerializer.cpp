#include "serialization/geometry/curves/EllipseArcSerializer.h"

#include "serialization/geometry/base/ConicValues.h"

namespace Vyx
{
namespace Serialization
{
using Objects::EllipseArc;

namespace
{
const wchar* const kArcKeys[] = {u"Center",    u"MinorRadius", u"MajorRadius", u"MinorAxis",
                                 u"MajorAxis", u"StartAngle",  u"EndAngle"};
}

template <class T>
ESerializerState EllipseArcSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                    SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = CurveSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* arc = static_cast<EllipseArc<T>*>(object->GetInterface(EllipseArc<T>::InterfaceID()));
    if (!arc)
        return eSerializerFailure;
    auto keys = GeometryValues::EllipseKeys<T>::Of(*arc);
    keys.startAngle = arc->StartAngle();
    keys.endAngle = arc->EndAngle();
    keys.Write(ctx.mContainer.get(), kArcKeys, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState EllipseArcSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                      SerializationContext& ctx)
{
    const ESerializerState base = CurveSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* arc = ctx.mObject
                    ? static_cast<EllipseArc<T>*>(ctx.mObject->GetInterface(EllipseArc<T>::InterfaceID()))
                    : nullptr;
    GeometryValues::EllipseKeys<T> keys;
    if (!arc || !keys.Read(container.get(), kArcKeys, ctx))
        return eSerializerFailure;
    keys.Apply(*arc);
    keys.ApplyAngles(*arc);
    return eSerializerSuccess;
}

// Every arc is made anew counter-clockwise: the stored form keeps no arc
// type.
template <class T>
Objects::IBaseInterface* EllipseArcSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                      SerializationContext&)
{
    return static_cast<Objects::Curve<T>*>(new EllipseArc<T>({T(0), T(0), T(0)}, {T(1), T(1), T(1)},
                                                             {T(0), T(0), T(0)}, T(0), T(0), T(0), T(0),
                                                             Objects::EArcType(0)));
}

template class EllipseArcSerializer<float>;
template class EllipseArcSerializer<double>;

} // namespace Serialization
} // namespace Vyx
