/*
 * Saves and loads the cone part of a surface on top of what SurfaceSerializer handles. Both
 * directions run the base step first and stop with its state if it fails; only then do they ask
 * the object for its Cone interface and pass it to GeometryValues. NewResourceInstance supplies
 * the object that loading fills.
 */
#include "serialization/geometry/surfaces/ConeSerializer.h"

#include "serialization/geometry/base/SurfaceGeometry.h"

namespace Vyx
{
namespace Serialization
{
using Objects::Cone;

template <class T>
ESerializerState ConeSerializer<T>::Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                                              SerializationContext& ctx)
{
    const ESerializerState base = SurfaceSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    // The downcast relies on GetInterface answering for exactly this ID; an object that is no cone
    // of this scalar type ends in failure.
    auto* model = static_cast<Cone<T>*>(object->GetInterface(Cone<T>::InterfaceID()));
    if (!model)
        return eSerializerFailure;
    GeometryValues::Write(ctx.mContainer.get(), *model, ctx);
    return eSerializerSuccess;
}

// The object is made with placeholder values; its own values follow the
// surface values, as they were written.
template <class T>
ESerializerState ConeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    const ESerializerState base = SurfaceSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    // A null ctx.mObject and an object without the cone interface both give a null model, so one
    // test below covers them.
    auto* model =
        ctx.mObject ? static_cast<Cone<T>*>(ctx.mObject->GetInterface(Cone<T>::InterfaceID())) : nullptr;
    if (!model || !GeometryValues::Read(container.get(), *model, ctx))
        return eSerializerFailure;
    return eSerializerSuccess;
}

template <class T>
Objects::IBaseInterface* ConeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&, SerializationContext&)
{
    return static_cast<Objects::Surface<T>*>(GeometryValues::NewPlaceholderAxial<Objects::Cone, T>());
}

template class ConeSerializer<float>;
template class ConeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
