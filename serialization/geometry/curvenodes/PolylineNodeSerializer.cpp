#include "serialization/geometry/curvenodes/PolylineNodeSerializer.h"

#include "primitives/curves/PolylineNode.h"
#include "serialization/geometry/base/PolylineValues.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::PolylineNode;

template <class T>
ESerializerState PolylineNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                      SharedPtr<IContainer>& parent,
                                                      SerializationContext& ctx)
{
    const ESerializerState base = ALineNodeSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = static_cast<PolylineNode<T>*>(object->GetInterface(PolylineNode<T>::InterfaceID()));
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m =
        model ? static_cast<Objects::Polyline<T>*>(model->GetInterface(Objects::Polyline<T>::InterfaceID()))
              : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = ctx.mContainer.get();
    GeometryValues::WritePolyline(c, *m, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState PolylineNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                        SerializationContext& ctx)
{
    const ESerializerState base = ALineNodeSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node =
        ctx.mObject ? static_cast<PolylineNode<T>*>(ctx.mObject->GetInterface(PolylineNode<T>::InterfaceID()))
                    : nullptr;
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m =
        model ? static_cast<Objects::Polyline<T>*>(model->GetInterface(Objects::Polyline<T>::InterfaceID()))
              : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = container.get();
    return GeometryValues::ReadPolyline(c, *m, ctx) ? eSerializerSuccess : eSerializerFailure;
}

// The node is made over an empty polyline; its points are read after the
// render-node and line-node values, where they were written.
template <class T>
Objects::IBaseInterface* PolylineNodeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                        SerializationContext&)
{
    auto* node = new PolylineNode<T>();
    node->Model(new Objects::Polyline<T>(Objects::ListOfPoints3D<T>(), false));
    return static_cast<Objects::ARefCounted*>(node);
}

template class PolylineNodeSerializer<float>;
template class PolylineNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
