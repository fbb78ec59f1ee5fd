#include "serialization/geometry/surfacenodes/TorusNodeSerializer.h"

#include "primitives/surfaces/curved/TorusNode.h"
#include "serialization/geometry/base/SurfaceGeometry.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::TorusNode;

template <class T>
ESerializerState TorusNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                   SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = static_cast<TorusNode<T>*>(object->GetInterface(TorusNode<T>::InterfaceID()));
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m = model ? static_cast<Objects::Torus<T>*>(model->GetInterface(Objects::Torus<T>::InterfaceID()))
                    : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = ctx.mContainer.get();
    GeometryValues::Write(c, *m, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState TorusNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                     SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = ctx.mObject
                     ? static_cast<TorusNode<T>*>(ctx.mObject->GetInterface(TorusNode<T>::InterfaceID()))
                     : nullptr;
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m = model ? static_cast<Objects::Torus<T>*>(model->GetInterface(Objects::Torus<T>::InterfaceID()))
                    : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = container.get();
    return GeometryValues::Read(c, *m, ctx) ? eSerializerSuccess : eSerializerFailure;
}

template <class T>
Objects::IBaseInterface* TorusNodeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                     SerializationContext&)
{
    auto* node = new TorusNode<T>();
    node->Model(new Objects::Torus<T>({T(0), T(0), T(0)}, T(0), T(0), {T(0), T(0), T(0)}));
    return static_cast<Objects::ARefCounted*>(node);
}

template class TorusNodeSerializer<float>;
template class TorusNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
