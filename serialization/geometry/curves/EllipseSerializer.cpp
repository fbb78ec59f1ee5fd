#include "serialization/geometry/curves/EllipseSerializer.h"

#include "serialization/geometry/base/ConicValues.h"

namespace Vyx
{
namespace Serialization
{
using Objects::Ellipse;

namespace
{
const wchar* const kEllipseKeys[] = {u"Center", u"MinorRadius", u"MajorRadius", u"MinorAxis", u"MajorAxis"};
}

template <class T>
ESerializerState EllipseSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                 SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = CurveSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* ellipse = static_cast<Ellipse<T>*>(object->GetInterface(Ellipse<T>::InterfaceID()));
    if (!ellipse)
        return eSerializerFailure;
    GeometryValues::EllipseKeys<T>::Of(*ellipse).Write(ctx.mContainer.get(), kEllipseKeys, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState EllipseSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                   SerializationContext& ctx)
{
    const ESerializerState base = CurveSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* ellipse = ctx.mObject
                        ? static_cast<Ellipse<T>*>(ctx.mObject->GetInterface(Ellipse<T>::InterfaceID()))
                        : nullptr;
    GeometryValues::EllipseKeys<T> keys;
    if (!ellipse || !keys.Read(container.get(), kEllipseKeys, ctx))
        return eSerializerFailure;
    keys.Apply(*ellipse);
    return eSerializerSuccess;
}

template <class T>
Objects::IBaseInterface* EllipseSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                   SerializationContext&)
{
    return static_cast<Objects::Curve<T>*>(new Ellipse<T>());
}

template class EllipseSerializer<float>;
template class EllipseSerializer<double>;

} // namespace Serialization
} // namespace Vyx
