/*
 * Saves and loads a circle node by packing its circle into seven doubles under the single key
 * "circle". Both directions run the line-node base first, then go from the node to its model and
 * fail if that is not a circle of the same precision. When loading, the node needs its model
 * beforehand, which is why NewResourceInstance makes both together.
 */
#include "serialization/geometry/curvenodes/CircleNodeSerializer.h"

#include "primitives/curves/CircleNode.h"
#include "serialization/geometry/base/ConicValues.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::CircleNode;

template <class T>
ESerializerState CircleNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                    SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = ALineNodeSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = static_cast<CircleNode<T>*>(object->GetInterface(CircleNode<T>::InterfaceID()));
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m = model ? static_cast<Objects::Circle<T>*>(model->GetInterface(Objects::Circle<T>::InterfaceID()))
                    : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = ctx.mContainer.get();
    // The numbers are stored as double for float circles too. With radius, centre and normal in
    // that order, a circle of radius 2 about (1,0,0) with normal (0,0,1) is 2,1,0,0,0,0,1.
    double values[7];
    GeometryValues::CircleValues(*m, values);
    GeneralSerializer::SetProperty(c, u"circle", values, 7, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState CircleNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                      SerializationContext& ctx)
{
    const ESerializerState base = ALineNodeSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = ctx.mObject
                     ? static_cast<CircleNode<T>*>(ctx.mObject->GetInterface(CircleNode<T>::InterfaceID()))
                     : nullptr;
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m = model ? static_cast<Objects::Circle<T>*>(model->GetInterface(Objects::Circle<T>::InterfaceID()))
                    : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = container.get();
    // The array is not initialised, so it may be used only once found is true. A record without
    // the key is no error: the circle stays as it was and the load succeeds.
    double values[7];
    bool found = false;
    if (!GeometryValues::ReadLeadingDoubles(c, u"circle", values, 7, found, ctx))
        return eSerializerFailure;
    if (found)
        GeometryValues::ApplyCircleValues(*m, values);
    return eSerializerSuccess;
}

template <class T>
Objects::IBaseInterface* CircleNodeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                      SerializationContext&)
{
    // The cast names ARefCounted as the base through which the node becomes an IBaseInterface
    // pointer.
    return static_cast<Objects::ARefCounted*>(new CircleNode<T>(new Objects::Circle<T>()));
}

template class CircleNodeSerializer<float>;
template class CircleNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
