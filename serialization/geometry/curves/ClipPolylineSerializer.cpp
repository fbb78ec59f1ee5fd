#include "serialization/geometry/curves/ClipPolylineSerializer.h"

#include "platform/objects/geometry/ClipPolyline.h"
#include "serialization/geometry/base/GeometryValues.h"

namespace Vyx
{
namespace Serialization
{
using Objects::ClipPolyline;

template <class T>
ESerializerState ClipPolylineSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                      SharedPtr<IContainer>& parent,
                                                      SerializationContext& ctx)
{
    const ESerializerState base = PolylineSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* line = static_cast<ClipPolyline<T>*>(object->GetInterface(ClipPolyline<T>::InterfaceID()));
    if (!line)
        return eSerializerFailure;
    GeneralSerializer::Serialize(line->Bound(), u"Bound", ctx.mContainer.get(), ctx);
    GeneralSerializer::SetProperty(ctx.mContainer.get(), u"Invert", line->Invert(), ctx);
    return eSerializerSuccess;
}

// "Bound" before "Invert", as written.
template <class T>
ESerializerState ClipPolylineSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                        SerializationContext& ctx)
{
    const ESerializerState base = PolylineSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* line =
        ctx.mObject ? static_cast<ClipPolyline<T>*>(ctx.mObject->GetInterface(ClipPolyline<T>::InterfaceID()))
                    : nullptr;
    if (!line)
        return eSerializerFailure;
    Objects::SBox3 bound;
    if (GeometryValues::Stored(container.get(), u"Bound", ctx) &&
        GeneralSerializer::DeSerialize(bound, u"Bound", container.get(), ctx) != eSerializerSuccess)
        return eSerializerFailure;
    bool invert = false;
    if (!GeometryValues::Read(container.get(), u"Invert", invert, ctx))
        return eSerializerFailure;
    line->Bound(bound);
    line->Invert(invert);
    return eSerializerSuccess;
}

template <class T>
Objects::IBaseInterface* ClipPolylineSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                        SerializationContext&)
{
    return static_cast<Objects::Curve<T>*>(new ClipPolyline<T>(Objects::ListOfPoints3D<T>(), false));
}

template class ClipPolylineSerializer<float>;
template class ClipPolylineSerializer<double>;

} // namespace Serialization
} // namespace Vyx
