#include "serialization/geometry/surfacenodes/BoxNodeSerializer.h"

#include "primitives/surfaces/solids/BoxNode.h"
#include "serialization/geometry/base/SurfaceGeometry.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::BoxNode;

template <class T>
ESerializerState BoxNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                 SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = RenderNodeSerializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = static_cast<BoxNode<T>*>(object->GetInterface(BoxNode<T>::InterfaceID()));
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m =
        model ? static_cast<Objects::Box<T>*>(model->GetInterface(Objects::Box<T>::InterfaceID())) : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = ctx.mContainer.get();
    GeometryValues::Write(c, *m, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState BoxNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                   SerializationContext& ctx)
{
    const ESerializerState base = RenderNodeSerializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = ctx.mObject ? static_cast<BoxNode<T>*>(ctx.mObject->GetInterface(BoxNode<T>::InterfaceID()))
                             : nullptr;
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m =
        model ? static_cast<Objects::Box<T>*>(model->GetInterface(Objects::Box<T>::InterfaceID())) : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = container.get();
    return GeometryValues::Read(c, *m, ctx) ? eSerializerSuccess : eSerializerFailure;
}

template <class T>
Objects::IBaseInterface* BoxNodeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                   SerializationContext&)
{
    auto* node = new BoxNode<T>();
    node->Model(new Objects::Box<T>());
    return static_cast<Objects::ARefCounted*>(node);
}

template class BoxNodeSerializer<float>;
template class BoxNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
