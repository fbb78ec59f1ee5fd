/*
 * Saves and loads the sampling count and interval shared by the curve types. The base Serializer
 * runs first in both directions, and its result is returned at once unless it is success.
 */
#include "serialization/geometry/base/CurveSerializer.h"

#include "platform/objects/geometry/curves/Curve.h"
#include "serialization/geometry/base/GeometryValues.h"

namespace Vyx
{
namespace Serialization
{
using Objects::Curve;

template <class T> Objects::UString* CurveSerializer<T>::GetDataStoreID(IDataDriver*)
{
    // Interned on the first call and kept; both precisions give the same name, whatever the
    // driver.
    static Objects::UString* const id = Objects::Intern(u"curve");
    return id;
}

template <class T>
ESerializerState CurveSerializer<T>::Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                                               SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* curve = static_cast<Curve<T>*>(object->GetInterface(Curve<T>::InterfaceID()));
    if (!curve)
        return eSerializerFailure;
    // A plain pointer is enough here, since no linked object is written before the last use.
    IContainer* c = ctx.mContainer.get();
    GeneralSerializer::SetProperty(c, u"Sampling", curve->SamplingCount(), ctx);
    const vec2<T> interval = curve->Interval().LowerUpper();
    GeneralSerializer::SetProperty(c, u"Interval", &interval, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState CurveSerializer<T>::DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    const ESerializerState base = Serializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* curve =
        ctx.mObject ? static_cast<Curve<T>*>(ctx.mObject->GetInterface(Curve<T>::InterfaceID())) : nullptr;
    if (!curve)
        return eSerializerFailure;
    // The locals are the fallbacks for values that are not stored: 0 for the count, the curve's
    // own bounds for the interval. The curve is touched only after both reads succeed.
    int sampling = 0;
    vec2<T> interval = curve->Interval().LowerUpper();
    if (!GeometryValues::Read(container.get(), u"Sampling", sampling, ctx) ||
        !GeometryValues::ReadVector(container.get(), u"Interval", interval, ctx))
        return eSerializerFailure;
    curve->SamplingCount(sampling);
    curve->Interval().LowerUpper(interval);
    return eSerializerSuccess;
}

// Registration uses exactly these two forms, which the header declares extern.
template class CurveSerializer<float>;
template class CurveSerializer<double>;

} // namespace Serialization
} // namespace Vyx
