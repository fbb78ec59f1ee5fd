#include "serialization/geometry/curves/LineSegmentSerializer.h"

#include "platform/objects/geometry/curves/LineSegment.h"
#include "serialization/geometry/base/GeometryValues.h"

namespace Vyx
{
namespace Serialization
{
using Objects::LineSegment;

template <class T>
ESerializerState LineSegmentSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                     SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = CurveSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* line = static_cast<LineSegment<T>*>(object->GetInterface(LineSegment<T>::InterfaceID()));
    if (!line)
        return eSerializerFailure;
    const vec3<T> first = line->Start();
    const vec3<T> second = line->End();
    GeneralSerializer::SetProperty(ctx.mContainer.get(), u"Start", &first, ctx);
    GeneralSerializer::SetProperty(ctx.mContainer.get(), u"End", &second, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState LineSegmentSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                       SerializationContext& ctx)
{
    const ESerializerState base = CurveSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* line = ctx.mObject
                     ? static_cast<LineSegment<T>*>(ctx.mObject->GetInterface(LineSegment<T>::InterfaceID()))
                     : nullptr;
    if (!line)
        return eSerializerFailure;
    vec3<T> first = line->Start();
    vec3<T> second = line->End();
    if (!GeometryValues::ReadVector(container.get(), u"Start", first, ctx) ||
        !GeometryValues::ReadVector(container.get(), u"End", second, ctx))
        return eSerializerFailure;
    line->Start(first);
    line->End(second);
    return eSerializerSuccess;
}

template <class T>
Objects::IBaseInterface* LineSegmentSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                       SerializationContext&)
{
    return static_cast<Objects::Curve<T>*>(new LineSegment<T>({T(0), T(0), T(0)}, {T(1), T(0), T(0)}));
}

template class LineSegmentSerializer<float>;
template class LineSegmentSerializer<double>;

} // namespace Serialization
} // namespace Vyx
