/*
 * Writes and reads tori as an extension of the surface serializer. Each direction lets the base
 * class do its part, returns early on any state but success, then finds the Torus interface and
 * hands it to GeometryValues. The order of the two parts is the same both ways, which a stream
 * without keys depends on.
 */
#include "serialization/geometry/surfaces/TorusSerializer.h"

#include "serialization/geometry/base/SurfaceGeometry.h"

namespace Vyx
{
namespace Serialization
{
using Objects::Torus;

template <class T>
ESerializerState TorusSerializer<T>::Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                                               SerializationContext& ctx)
{
    const ESerializerState base = SurfaceSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* model = static_cast<Torus<T>*>(object->GetInterface(Torus<T>::InterfaceID()));
    if (!model)
        return eSerializerFailure;
    GeometryValues::Write(ctx.mContainer.get(), *model, ctx);
    return eSerializerSuccess;
}

// The object is made with placeholder values; its own values follow the
// surface values, as they were written.
template <class T>
ESerializerState TorusSerializer<T>::DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    const ESerializerState base = SurfaceSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    // The object is taken from ctx.mObject only after the base call; with no object there, or one
    // of another kind, loading fails.
    auto* model =
        ctx.mObject ? static_cast<Torus<T>*>(ctx.mObject->GetInterface(Torus<T>::InterfaceID())) : nullptr;
    if (!model || !GeometryValues::Read(container.get(), *model, ctx))
        return eSerializerFailure;
    return eSerializerSuccess;
}

template <class T>
Objects::IBaseInterface* TorusSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                 SerializationContext&)
{
    return static_cast<Objects::Surface<T>*>(GeometryValues::NewPlaceholderTorus<T>());
}

// The member templates are defined in a source file, so these lines are what makes them available
// to other units.
template class TorusSerializer<float>;
template class TorusSerializer<double>;

} // namespace Serialization
} // namespace Vyx
