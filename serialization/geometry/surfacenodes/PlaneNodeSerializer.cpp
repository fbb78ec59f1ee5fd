#include "serialization/geometry/surfacenodes/PlaneNodeSerializer.h"

#include "primitives/surfaces/planes/PlaneNode.h"
#include "serialization/geometry/base/SurfaceGeometry.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::PlaneNode;

template <class T>
ESerializerState PlaneNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                   SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = static_cast<PlaneNode<T>*>(object->GetInterface(PlaneNode<T>::InterfaceID()));
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m = model ? static_cast<Objects::XPlane<T>*>(model->GetInterface(Objects::XPlane<T>::InterfaceID()))
                    : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = ctx.mContainer.get();
    GeometryValues::Write(c, *m, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState PlaneNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                     SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = ctx.mObject
                     ? static_cast<PlaneNode<T>*>(ctx.mObject->GetInterface(PlaneNode<T>::InterfaceID()))
                     : nullptr;
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m = model ? static_cast<Objects::XPlane<T>*>(model->GetInterface(Objects::XPlane<T>::InterfaceID()))
                    : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = container.get();
    return GeometryValues::Read(c, *m, ctx) ? eSerializerSuccess : eSerializerFailure;
}

template <class T>
Objects::IBaseInterface* PlaneNodeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                     SerializationContext&)
{
    auto* node = new PlaneNode<T>();
    node->Model(new Objects::XPlane<T>(vec4<T>{T(0), T(0), T(0), T(0)}));
    return static_cast<Objects::ARefCounted*>(node);
}

template class PlaneNodeSerializer<float>;
template class PlaneNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
