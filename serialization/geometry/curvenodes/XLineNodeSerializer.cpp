#include "serialization/geometry/curvenodes/XLineNodeSerializer.h"

#include "platform/objects/geometry/curves/XLine.h"
#include "primitives/curves/XLineNode.h"
#include "serialization/geometry/base/GeometryValues.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::XLineNode;

template <class T>
ESerializerState XLineNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                   SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = ALineNodeSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = static_cast<XLineNode<T>*>(object->GetInterface(XLineNode<T>::InterfaceID()));
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m = model ? static_cast<Objects::XLine<T>*>(model->GetInterface(Objects::XLine<T>::InterfaceID()))
                    : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = ctx.mContainer.get();
    const vec3<T> first = m->Point();
    const vec3<T> second = m->Direction();
    GeneralSerializer::SetProperty(c, u"Point", &first, ctx);
    GeneralSerializer::SetProperty(c, u"Direction", &second, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState XLineNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                     SerializationContext& ctx)
{
    const ESerializerState base = ALineNodeSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = ctx.mObject
                     ? static_cast<XLineNode<T>*>(ctx.mObject->GetInterface(XLineNode<T>::InterfaceID()))
                     : nullptr;
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m = model ? static_cast<Objects::XLine<T>*>(model->GetInterface(Objects::XLine<T>::InterfaceID()))
                    : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = container.get();
    vec3<T> first = m->Point();
    vec3<T> second = m->Direction();
    if (!GeometryValues::ReadVector(c, u"Point", first, ctx) ||
        !GeometryValues::ReadVector(c, u"Direction", second, ctx))
        return eSerializerFailure;
    m->Point(first);
    m->Direction(second);
    return eSerializerSuccess;
}

template <class T>
Objects::IBaseInterface* XLineNodeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                     SerializationContext&)
{
    auto* node = new XLineNode<T>();
    node->Model(new Objects::XLine<T>({T(0), T(0), T(0)}, {T(1), T(0), T(0)}));
    return static_cast<Objects::ARefCounted*>(node);
}

template class XLineNodeSerializer<float>;
template class XLineNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
