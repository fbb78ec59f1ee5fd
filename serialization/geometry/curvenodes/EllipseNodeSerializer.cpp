#include "serialization/geometry/curvenodes/EllipseNodeSerializer.h"

#include "primitives/curves/EllipseNode.h"
#include "serialization/geometry/base/ConicValues.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::EllipseNode;

namespace
{
const wchar* const kKeys[] = {u"Center", u"MajorRadius", u"MinorRadius", u"MajorAxis", u"MinorAxis"};
}

template <class T>
ESerializerState EllipseNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                     SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = ALineNodeSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = static_cast<EllipseNode<T>*>(object->GetInterface(EllipseNode<T>::InterfaceID()));
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m = model
                  ? static_cast<Objects::Ellipse<T>*>(model->GetInterface(Objects::Ellipse<T>::InterfaceID()))
                  : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = ctx.mContainer.get();
    GeometryValues::EllipseKeys<T>::Of(*m).Write(c, kKeys, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState EllipseNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                       SerializationContext& ctx)
{
    const ESerializerState base = ALineNodeSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = ctx.mObject
                     ? static_cast<EllipseNode<T>*>(ctx.mObject->GetInterface(EllipseNode<T>::InterfaceID()))
                     : nullptr;
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m = model
                  ? static_cast<Objects::Ellipse<T>*>(model->GetInterface(Objects::Ellipse<T>::InterfaceID()))
                  : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = container.get();
    GeometryValues::EllipseKeys<T> keys;
    if (!keys.Read(c, kKeys, ctx))
        return eSerializerFailure;
    keys.Apply(*m);
    return eSerializerSuccess;
}

template <class T>
Objects::IBaseInterface* EllipseNodeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                       SerializationContext&)
{
    auto* node = new EllipseNode<T>();
    node->Model(
        new Objects::Ellipse<T>({T(0), T(0), T(0)}, {T(1), T(1), T(1)}, {T(0), T(0), T(0)}, T(0), T(0)));
    return static_cast<Objects::ARefCounted*>(node);
}

template class EllipseNodeSerializer<float>;
template class EllipseNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
