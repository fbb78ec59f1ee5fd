#include "serialization/geometry/curvenodes/RayNodeSerializer.h"

#include "platform/objects/geometry/curves/Ray.h"
#include "primitives/curves/RayNode.h"
#include "serialization/geometry/base/GeometryValues.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::RayNode;

template <class T>
ESerializerState RayNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                 SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = ALineNodeSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = static_cast<RayNode<T>*>(object->GetInterface(RayNode<T>::InterfaceID()));
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m =
        model ? static_cast<Objects::Ray<T>*>(model->GetInterface(Objects::Ray<T>::InterfaceID())) : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = ctx.mContainer.get();
    const vec3<T> first = m->Origin();
    const vec3<T> second = m->Direction();
    GeneralSerializer::SetProperty(c, u"Origin", &first, ctx);
    GeneralSerializer::SetProperty(c, u"Direction", &second, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState RayNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                   SerializationContext& ctx)
{
    const ESerializerState base = ALineNodeSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = ctx.mObject ? static_cast<RayNode<T>*>(ctx.mObject->GetInterface(RayNode<T>::InterfaceID()))
                             : nullptr;
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m =
        model ? static_cast<Objects::Ray<T>*>(model->GetInterface(Objects::Ray<T>::InterfaceID())) : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = container.get();
    vec3<T> first = m->Origin();
    vec3<T> second = m->Direction();
    if (!GeometryValues::ReadVector(c, u"Origin", first, ctx) ||
        !GeometryValues::ReadVector(c, u"Direction", second, ctx))
        return eSerializerFailure;
    m->Origin(first);
    m->Direction(second);
    return eSerializerSuccess;
}

template <class T>
Objects::IBaseInterface* RayNodeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                   SerializationContext&)
{
    auto* node = new RayNode<T>();
    node->Model(new Objects::Ray<T>({T(0), T(0), T(0)}, {T(1), T(0), T(0)}));
    return static_cast<Objects::ARefCounted*>(node);
}

template class RayNodeSerializer<float>;
template class RayNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
