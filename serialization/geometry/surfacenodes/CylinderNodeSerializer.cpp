#include "serialization/geometry/surfacenodes/CylinderNodeSerializer.h"

#include "primitives/surfaces/cones/CylinderNode.h"
#include "serialization/geometry/base/SurfaceGeometry.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::CylinderNode;

template <class T>
ESerializerState CylinderNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                      SharedPtr<IContainer>& parent,
                                                      SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = static_cast<CylinderNode<T>*>(object->GetInterface(CylinderNode<T>::InterfaceID()));
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m =
        model ? static_cast<Objects::Cylinder<T>*>(model->GetInterface(Objects::Cylinder<T>::InterfaceID()))
              : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = ctx.mContainer.get();
    GeometryValues::Write(c, *m, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState CylinderNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                        SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node =
        ctx.mObject ? static_cast<CylinderNode<T>*>(ctx.mObject->GetInterface(CylinderNode<T>::InterfaceID()))
                    : nullptr;
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m =
        model ? static_cast<Objects::Cylinder<T>*>(model->GetInterface(Objects::Cylinder<T>::InterfaceID()))
              : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = container.get();
    return GeometryValues::Read(c, *m, ctx) ? eSerializerSuccess : eSerializerFailure;
}

template <class T>
Objects::IBaseInterface* CylinderNodeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                        SerializationContext&)
{
    auto* node = new CylinderNode<T>();
    node->Model(new Objects::Cylinder<T>({T(0), T(0), T(0)}, {T(0), T(0), T(0)}, T(0), T(0)));
    return static_cast<Objects::ARefCounted*>(node);
}

template class CylinderNodeSerializer<float>;
template class CylinderNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
