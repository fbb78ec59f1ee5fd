#include "serialization/geometry/surfacenodes/BoundedPlaneNodeSerializer.h"

#include "primitives/surfaces/planes/BoundedPlaneNode.h"
#include "serialization/geometry/base/SurfaceGeometry.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::BoundedPlaneNode;

template <class T>
ESerializerState BoundedPlaneNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                          SharedPtr<IContainer>& parent,
                                                          SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = static_cast<BoundedPlaneNode<T>*>(object->GetInterface(BoundedPlaneNode<T>::InterfaceID()));
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m = model ? static_cast<Objects::BoundedPlane<T>*>(
                          model->GetInterface(Objects::BoundedPlane<T>::InterfaceID()))
                    : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = ctx.mContainer.get();
    GeometryValues::Write(c, *m, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState BoundedPlaneNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                            SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node =
        ctx.mObject
            ? static_cast<BoundedPlaneNode<T>*>(ctx.mObject->GetInterface(BoundedPlaneNode<T>::InterfaceID()))
            : nullptr;
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m = model ? static_cast<Objects::BoundedPlane<T>*>(
                          model->GetInterface(Objects::BoundedPlane<T>::InterfaceID()))
                    : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = container.get();
    return GeometryValues::Read(c, *m, ctx) ? eSerializerSuccess : eSerializerFailure;
}

template <class T>
Objects::IBaseInterface* BoundedPlaneNodeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                            SerializationContext&)
{
    auto* node = new BoundedPlaneNode<T>();
    node->Model(new Objects::BoundedPlane<T>({T(0), T(0), T(0)}, {T(0), T(0), T(0)}, {T(0), T(0), T(0)}));
    return static_cast<Objects::ARefCounted*>(node);
}

template class BoundedPlaneNodeSerializer<float>;
template class BoundedPlaneNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
