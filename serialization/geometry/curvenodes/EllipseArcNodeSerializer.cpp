#include "serialization/geometry/curvenodes/EllipseArcNodeSerializer.h"

#include "primitives/curves/EllipseArcNode.h"
#include "serialization/geometry/base/ConicValues.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::EllipseArcNode;

namespace
{
const wchar* const kKeys[] = {u"Center",    u"MinorRadius", u"MajorRadius", u"MinorAxis",
                              u"MajorAxis", u"StartAngle",  u"EndAngle"};
}

template <class T>
ESerializerState EllipseArcNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                        SharedPtr<IContainer>& parent,
                                                        SerializationContext& ctx)
{
    const ESerializerState base = ALineNodeSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = static_cast<EllipseArcNode<T>*>(object->GetInterface(EllipseArcNode<T>::InterfaceID()));
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m =
        model
            ? static_cast<Objects::EllipseArc<T>*>(model->GetInterface(Objects::EllipseArc<T>::InterfaceID()))
            : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = ctx.mContainer.get();
    auto keys = GeometryValues::EllipseKeys<T>::Of(*m);
    keys.startAngle = m->StartAngle();
    keys.endAngle = m->EndAngle();
    keys.Write(c, kKeys, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState EllipseArcNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                          SerializationContext& ctx)
{
    const ESerializerState base = ALineNodeSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node =
        ctx.mObject
            ? static_cast<EllipseArcNode<T>*>(ctx.mObject->GetInterface(EllipseArcNode<T>::InterfaceID()))
            : nullptr;
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m =
        model
            ? static_cast<Objects::EllipseArc<T>*>(model->GetInterface(Objects::EllipseArc<T>::InterfaceID()))
            : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = container.get();
    GeometryValues::EllipseKeys<T> keys;
    if (!keys.Read(c, kKeys, ctx) || !keys.ApplyRaisedAngles(*m, ctx))
        return eSerializerFailure;
    keys.Apply(*m);
    return eSerializerSuccess;
}

template <class T>
Objects::IBaseInterface* EllipseArcNodeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                          SerializationContext&)
{
    auto* node = new EllipseArcNode<T>();
    node->Model(new Objects::EllipseArc<T>({T(0), T(0), T(0)}, {T(1), T(1), T(1)}, {T(0), T(0), T(0)}, T(0),
                                           T(0), T(0), T(0), Objects::EArcType(0)));
    return static_cast<Objects::ARefCounted*>(node);
}

template class EllipseArcNodeSerializer<float>;
template class EllipseArcNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
