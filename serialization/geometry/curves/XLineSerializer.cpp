#include "serialization/geometry/curves/XLineSerializer.h"

#include "platform/objects/geometry/curves/XLine.h"
#include "serialization/geometry/base/GeometryValues.h"

namespace Vyx
{
namespace Serialization
{
using Objects::XLine;

template <class T>
ESerializerState XLineSerializer<T>::Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                                               SerializationContext& ctx)
{
    const ESerializerState base = CurveSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* line = static_cast<XLine<T>*>(object->GetInterface(XLine<T>::InterfaceID()));
    if (!line)
        return eSerializerFailure;
    const vec3<T> first = line->Point();
    const vec3<T> second = line->Direction();
    GeneralSerializer::SetProperty(ctx.mContainer.get(), u"Point", &first, ctx);
    GeneralSerializer::SetProperty(ctx.mContainer.get(), u"Direction", &second, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState XLineSerializer<T>::DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    const ESerializerState base = CurveSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* line =
        ctx.mObject ? static_cast<XLine<T>*>(ctx.mObject->GetInterface(XLine<T>::InterfaceID())) : nullptr;
    if (!line)
        return eSerializerFailure;
    vec3<T> first = line->Point();
    vec3<T> second = line->Direction();
    if (!GeometryValues::ReadVector(container.get(), u"Point", first, ctx) ||
        !GeometryValues::ReadVector(container.get(), u"Direction", second, ctx))
        return eSerializerFailure;
    line->Point(first);
    line->Direction(second);
    return eSerializerSuccess;
}

template <class T>
Objects::IBaseInterface* XLineSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                 SerializationContext&)
{
    return static_cast<Objects::Curve<T>*>(new XLine<T>({T(0), T(0), T(0)}, {T(1), T(0), T(0)}));
}

template class XLineSerializer<float>;
template class XLineSerializer<double>;

} // namespace Serialization
} // namespace Vyx
