/*
 * Saves and loads a standalone surface's sampling counts and intervals under the "surface" data
 * store. Each direction lets the base Serializer work first, since the values are then written to
 * ctx.mContainer or read onto ctx.mObject. The surface is then found through its interface id, and
 * a missing one is a failure.
 */
#include "serialization/geometry/base/SurfaceSerializer.h"

#include "serialization/geometry/base/SurfaceValues.h"

namespace Vyx
{
namespace Serialization
{
using Objects::Surface;

template <class T> Objects::UString* SurfaceSerializer<T>::GetDataStoreID(IDataDriver*)
{
    // Interned on the first call and kept for later ones. The driver argument is ignored, and both
    // precisions intern the same name.
    static Objects::UString* const id = Objects::Intern(u"surface");
    return id;
}

template <class T>
ESerializerState SurfaceSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                 SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* surface = static_cast<Surface<T>*>(object->GetInterface(Surface<T>::InterfaceID()));
    if (!surface)
        return eSerializerFailure;
    GeometryValues::WriteSurface(ctx.mContainer.get(), *surface, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState SurfaceSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                   SerializationContext& ctx)
{
    const ESerializerState base = Serializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* surface = ctx.mObject
                        ? static_cast<Surface<T>*>(ctx.mObject->GetInterface(Surface<T>::InterfaceID()))
                        : nullptr;
    // The null test stands first, so ReadSurface is never given a missing surface. A failed read
    // is returned as a plain failure.
    if (!surface || !GeometryValues::ReadSurface(container.get(), *surface, ctx))
        return eSerializerFailure;
    return eSerializerSuccess;
}

template class SurfaceSerializer<float>;
template class SurfaceSerializer<double>;

} // namespace Serialization
} // namespace Vyx
