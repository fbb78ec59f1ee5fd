#include "serialization/geometry/curvenodes/LineSegmentNodeSerializer.h"

#include "platform/objects/geometry/curves/LineSegment.h"
#include "primitives/curves/LineSegmentNode.h"
#include "serialization/geometry/base/GeometryValues.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::LineSegmentNode;

template <class T>
ESerializerState LineSegmentNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                         SharedPtr<IContainer>& parent,
                                                         SerializationContext& ctx)
{
    const ESerializerState base = ALineNodeSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = static_cast<LineSegmentNode<T>*>(object->GetInterface(LineSegmentNode<T>::InterfaceID()));
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m = model ? static_cast<Objects::LineSegment<T>*>(
                          model->GetInterface(Objects::LineSegment<T>::InterfaceID()))
                    : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = ctx.mContainer.get();
    const vec3<T> first = m->Start();
    const vec3<T> second = m->End();
    GeneralSerializer::SetProperty(c, u"Start", &first, ctx);
    GeneralSerializer::SetProperty(c, u"End", &second, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState LineSegmentNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                           SerializationContext& ctx)
{
    const ESerializerState base = ALineNodeSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node =
        ctx.mObject
            ? static_cast<LineSegmentNode<T>*>(ctx.mObject->GetInterface(LineSegmentNode<T>::InterfaceID()))
            : nullptr;
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m = model ? static_cast<Objects::LineSegment<T>*>(
                          model->GetInterface(Objects::LineSegment<T>::InterfaceID()))
                    : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = container.get();
    vec3<T> first = m->Start();
    vec3<T> second = m->End();
    if (!GeometryValues::ReadVector(c, u"Start", first, ctx) ||
        !GeometryValues::ReadVector(c, u"End", second, ctx))
        return eSerializerFailure;
    m->Start(first);
    m->End(second);
    return eSerializerSuccess;
}

template <class T>
Objects::IBaseInterface* LineSegmentNodeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                           SerializationContext&)
{
    auto* node = new LineSegmentNode<T>();
    node->Model(new Objects::LineSegment<T>({T(0), T(0), T(0)}, {T(1), T(0), T(0)}));
    return static_cast<Objects::ARefCounted*>(node);
}

template class LineSegmentNodeSerializer<float>;
template class LineSegmentNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
