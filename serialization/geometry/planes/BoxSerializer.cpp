#include "serialization/geometry/planes/BoxSerializer.h"

#include "serialization/geometry/base/SurfaceGeometry.h"

namespace Vyx
{
namespace Serialization
{
using Objects::Box;

template <class T> Objects::UString* BoxSerializer<T>::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"misc");
    return id;
}

template <class T>
ESerializerState BoxSerializer<T>::Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                                             SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* box = static_cast<Box<T>*>(object->GetInterface(Box<T>::InterfaceID()));
    if (!box)
        return eSerializerFailure;
    GeometryValues::Write(ctx.mContainer.get(), *box, ctx);
    return eSerializerSuccess;
}

// The box is built from its three values; null (the load fails) when they
// are refused.
template <class T>
Objects::IBaseInterface* BoxSerializer<T>::NewResourceInstance(SharedPtr<IContainer>& container,
                                                               SerializationContext& ctx)
{
    auto* box = new Box<T>();
    if (!GeometryValues::Read(container.get(), *box, ctx))
    {
        box->AddRef();
        box->ReleaseRef();
        return nullptr;
    }
    return static_cast<Objects::APrimitive*>(box);
}

template class BoxSerializer<float>;
template class BoxSerializer<double>;

} // namespace Serialization
} // namespace Vyx
