#include "serialization/geometry/surfacenodes/SphereNodeSerializer.h"

#include "primitives/surfaces/curved/SphereNode.h"
#include "serialization/geometry/base/SurfaceGeometry.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::SphereNode;

template <class T>
ESerializerState SphereNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                    SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = static_cast<SphereNode<T>*>(object->GetInterface(SphereNode<T>::InterfaceID()));
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m = model ? static_cast<Objects::Sphere<T>*>(model->GetInterface(Objects::Sphere<T>::InterfaceID()))
                    : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = ctx.mContainer.get();
    GeometryValues::Write(c, *m, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState SphereNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                      SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = ctx.mObject
                     ? static_cast<SphereNode<T>*>(ctx.mObject->GetInterface(SphereNode<T>::InterfaceID()))
                     : nullptr;
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m = model ? static_cast<Objects::Sphere<T>*>(model->GetInterface(Objects::Sphere<T>::InterfaceID()))
                    : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = container.get();
    return GeometryValues::Read(c, *m, ctx) ? eSerializerSuccess : eSerializerFailure;
}

template <class T>
Objects::IBaseInterface* SphereNodeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                      SerializationContext&)
{
    auto* node = new SphereNode<T>();
    node->Model(new Objects::Sphere<T>({T(0), T(0), T(0)}, T(1)));
    return static_cast<Objects::ARefCounted*>(node);
}

template class SphereNodeSerializer<float>;
template class SphereNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
