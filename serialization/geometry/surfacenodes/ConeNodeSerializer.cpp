#include "serialization/geometry/surfacenodes/ConeNodeSerializer.h"

#include "primitives/surfaces/cones/ConeNode.h"
#include "serialization/geometry/base/SurfaceGeometry.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::ConeNode;

template <class T>
ESerializerState ConeNodeSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                  SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = static_cast<ConeNode<T>*>(object->GetInterface(ConeNode<T>::InterfaceID()));
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m = model ? static_cast<Objects::Cone<T>*>(model->GetInterface(Objects::Cone<T>::InterfaceID()))
                    : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = ctx.mContainer.get();
    GeometryValues::Write(c, *m, ctx);
    return eSerializerSuccess;
}

template <class T>
ESerializerState ConeNodeSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                    SerializationContext& ctx)
{
    const ESerializerState base = SurfaceNodeSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* node = ctx.mObject
                     ? static_cast<ConeNode<T>*>(ctx.mObject->GetInterface(ConeNode<T>::InterfaceID()))
                     : nullptr;
    Objects::APrimitive* model = node ? node->Model() : nullptr;
    auto* m = model ? static_cast<Objects::Cone<T>*>(model->GetInterface(Objects::Cone<T>::InterfaceID()))
                    : nullptr;
    if (!m)
        return eSerializerFailure;
    IContainer* c = container.get();
    return GeometryValues::Read(c, *m, ctx) ? eSerializerSuccess : eSerializerFailure;
}

template <class T>
Objects::IBaseInterface* ConeNodeSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                    SerializationContext&)
{
    auto* node = new ConeNode<T>();
    node->Model(new Objects::Cone<T>({T(0), T(0), T(0)}, {T(0), T(0), T(0)}, T(0), T(0)));
    return static_cast<Objects::ARefCounted*>(node);
}

template class ConeNodeSerializer<float>;
template class ConeNodeSerializer<double>;

} // namespace Serialization
} // namespace Vyx
