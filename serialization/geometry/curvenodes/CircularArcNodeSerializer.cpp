/*
 * Saves and loads a circular-arc node by packing its arc into twelve doubles under the single key
 * "arc". The line-node base runs first in both directions, and a node without an arc model of the
 * same precision is a failure. Loading changes the arc already attached to the node and does not
 * create one.
 */
#include "serialization/geometry/curvenodes/CircularArcNodeSerializer.h"

#include "primitives/curves/CircleArcNode.h"
#include "serialization/geometry/base/ConicValues.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::CircleArcNode;

template <class T>
ESerializerState CircularArcNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                         SharedPtr<IContainer>& parent,
                                                         SerializationContext& ctx)
{
    const ESerializerState base = ALineNodeSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = static_cast<CircleArcNode<T>*>(object->GetInterface(CircleArcNode<T>::InterfaceID()));
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m =
        model ? static_cast<Objects::CircleArc<T>*>(model->GetInterface(Objects::CircleArc<T>::InterfaceID()))
              : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = ctx.mContainer.get();
    // The size follows from the layout: 1 for the radius, 3 for the centre, 3 for the normal, 2
    // for the angles and 3 for the start point make 12. The same count is passed to the read in
    // DeSerialize.
    double values[12];
    GeometryValues::ArcValues(*m, values);
    GeneralSerializer::SetProperty(c, u"arc", values, 12, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState CircularArcNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                           SerializationContext& ctx)
{
    const ESerializerState base = ALineNodeSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node =
        ctx.mObject
            ? static_cast<CircleArcNode<T>*>(ctx.mObject->GetInterface(CircleArcNode<T>::InterfaceID()))
            : nullptr;
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m =
        model ? static_cast<Objects::CircleArc<T>*>(model->GetInterface(Objects::CircleArc<T>::InterfaceID()))
              : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = container.get();
    double values[12];
    bool found = false;
    if (!GeometryValues::ReadLeadingDoubles(c, u"arc", values, 12, found, ctx))
        return eSerializerFailure;
    // With no "arc" stored, values was never filled, so the arc keeps what it had and the load
    // still succeeds.
    if (found)
        GeometryValues::ApplyArcValues(*m, values);
    return eSerializerSuccess;
}

template <class T>
Objects::IBaseInterface* CircularArcNodeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                           SerializationContext&)
{
    // The node is built without arguments and given its arc in a second step. Without that step
    // DeSerialize could find no arc to fill and might fail.
    auto* node = new CircleArcNode<T>();
    node->Model(new Objects::CircleArc<T>());
    return static_cast<Objects::ARefCounted*>(node);
}

template class CircularArcNodeSerializer<float>;
template class CircularArcNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
