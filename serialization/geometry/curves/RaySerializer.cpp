#include "serialization/geometry/curves/RaySerializer.h"

#include "platform/objects/geometry/curves/Ray.h"
#include "serialization/geometry/base/GeometryValues.h"

namespace Vyx
{
namespace Serialization
{
using Objects::Ray;

template <class T>
ESerializerState RaySerializer<T>::Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                                             SerializationContext& ctx)
{
    const ESerializerState base = CurveSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* line = static_cast<Ray<T>*>(object->GetInterface(Ray<T>::InterfaceID()));
    if (!line)
        return eSerializerFailure;
    const vec3<T> first = line->Origin();
    const vec3<T> second = line->Direction();
    GeneralSerializer::SetProperty(ctx.mContainer.get(), u"Origin", &first, ctx);
    GeneralSerializer::SetProperty(ctx.mContainer.get(), u"Direction", &second, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState RaySerializer<T>::DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    const ESerializerState base = CurveSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* line =
        ctx.mObject ? static_cast<Ray<T>*>(ctx.mObject->GetInterface(Ray<T>::InterfaceID())) : nullptr;
    if (!line)
        return eSerializerFailure;
    vec3<T> first = line->Origin();
    vec3<T> second = line->Direction();
    if (!GeometryValues::ReadVector(container.get(), u"Origin", first, ctx) ||
        !GeometryValues::ReadVector(container.get(), u"Direction", second, ctx))
        return eSerializerFailure;
    line->Origin(first);
    line->Direction(second);
    return eSerializerSuccess;
}

template <class T>
Objects::IBaseInterface* RaySerializer<T>::NewResourceInstance(SharedPtr<IContainer>&, SerializationContext&)
{
    return static_cast<Objects::Curve<T>*>(new Ray<T>({T(0), T(0), T(0)}, {T(1), T(0), T(0)}));
}

template class RaySerializer<float>;
template class RaySerializer<double>;

} // namespace Serialization
} // namespace Vyx
