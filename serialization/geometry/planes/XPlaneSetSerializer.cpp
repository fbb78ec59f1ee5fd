#include "serialization/geometry/planes/XPlaneSetSerializer.h"

#include "platform/objects/geometry/XPlaneSet.h"
#include "serialization/geometry/base/SurfaceGeometry.h"

namespace Vyx
{
namespace Serialization
{
using Objects::XPlane;
using Objects::XPlaneSet;

template <class T> Objects::UString* XPlaneSetSerializer<T>::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"primitive");
    return id;
}

template <class T>
ESerializerState XPlaneSetSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                   SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* set = static_cast<XPlaneSet<T>*>(object->GetInterface(XPlaneSet<T>::InterfaceID()));
    if (!set)
        return eSerializerFailure;
    SharedPtr<IContainer> c = ctx.mContainer;
    const int count = set->Count();
    GeneralSerializer::SetProperty(c.get(), u"PlaneCount", count, ctx);
    for (int i = 0; i < count; ++i)
    {
        SharedPtr<IContainer> child;
        if (c)
        {
            const WideString name = GeneralSerializer::Numbered("P::%d", i);
            child = c->find(name);
            if (!child)
                child = c->create(IContainer::eNODE, name, WideString());
            if (!child)
                return eSerializerFailure;
        }
        GeneralSerializer::SetProperty(child.get(), u"Enable", ((set->EnableMask() >> i) & 1) != 0, ctx);
        GeometryValues::Write(child.get(), set->Plane(i), ctx);
    }
    return eSerializerSuccess;
}

// The set is built from its values: a count of at most eight planes, then
// each plane's flag and coefficients; null (the load fails) when a value is
// refused. A plane whose child is missing keeps the default plane.
template <class T>
Objects::IBaseInterface* XPlaneSetSerializer<T>::NewResourceInstance(SharedPtr<IContainer>& container,
                                                                     SerializationContext& ctx)
{
    constexpr int kMax = Objects::APlaneSetBase::kMaxPlanes;
    int count = 0;
    if (!GeometryValues::ReadCount(container.get(), u"PlaneCount", count, kMax, ctx))
        return nullptr;
    XPlane<T> planes[kMax];
    uint16_t mask = 0;
    for (int i = 0; i < count; ++i)
    {
        SharedPtr<IContainer> child;
        if (!ctx.mReadStream)
        {
            child = container ? container->find(GeneralSerializer::Numbered("P::%d", i)) : nullptr;
            if (!child)
                continue;
        }
        bool enabled = false;
        if (!GeometryValues::Read(child.get(), u"Enable", enabled, ctx) ||
            !GeometryValues::Read(child.get(), planes[i], ctx))
            return nullptr;
        if (enabled)
            mask = static_cast<uint16_t>(mask | (1u << i));
    }
    auto* set = new XPlaneSet<T>(count, planes);
    set->EnableMask(mask);
    return static_cast<Objects::APlaneSetBase*>(set);
}

template class XPlaneSetSerializer<float>;
template class XPlaneSetSerializer<double>;

} // namespace Serialization
} // namespace Vyx
