#include "serialization/geometry/curves/ListOfCurvesSerializer.h"

#include "platform/objects/geometry/curves/ListOfCurves.h"
#include "serialization/geometry/base/GeometryValues.h"

namespace Vyx
{
namespace Serialization
{
using Objects::Curve;
using Objects::ListOfCurves;

template <class T>
ESerializerState ListOfCurvesSerializer<T>::Serialize(Objects::IBaseInterface* object,
                                                      SharedPtr<IContainer>& parent,
                                                      SerializationContext& ctx)
{
    const ESerializerState base = CurveSerializer<T>::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* list = static_cast<ListOfCurves<T>*>(object->GetInterface(ListOfCurves<T>::InterfaceID()));
    if (!list)
        return eSerializerFailure;
    SharedPtr<IContainer> c = ctx.mContainer;
    SerializationContextStack guard(ctx);
    GeneralSerializer::SetProperty(c.get(), u"CurveCount", list->Count(), ctx);
    for (int i = 0; i < list->Count(); ++i)
    {
        const WideString name = GeneralSerializer::Numbered("%d", i);
        const ESerializerState link = GeneralSerializer::SerializeLink(c, name.c_str(), (*list)[i], ctx);
        if (link != eSerializerSuccess)
            return link;
    }
    return eSerializerSuccess;
}

// The curves are the targets of the links "0" ... "CurveCount" - 1, taken
// by name in index order (the list's container also holds the curves' own
// containers); on a host stream they follow one another.
template <class T>
ESerializerState ListOfCurvesSerializer<T>::DeSerialize(SharedPtr<IContainer>& container,
                                                        SerializationContext& ctx)
{
    const ESerializerState base = CurveSerializer<T>::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* list =
        ctx.mObject ? static_cast<ListOfCurves<T>*>(ctx.mObject->GetInterface(ListOfCurves<T>::InterfaceID()))
                    : nullptr;
    if (!list)
        return eSerializerFailure;
    SerializationContextStack guard(ctx);
    // Each curve takes at least its link (a child) or its flag (a byte).
    const int room = ctx.mReadStream ? GeometryValues::StreamRoom(ctx, 1)
                     : container     ? static_cast<int>(container->childCount())
                                     : 0;
    int count = 0;
    if (!GeometryValues::ReadCount(container.get(), u"CurveCount", count, room, ctx))
        return eSerializerFailure;
    for (int i = 0; i < count; ++i)
    {
        SharedPtr<IContainer> link;
        if (!ctx.mReadStream)
        {
            link = container->find(GeneralSerializer::Numbered("%d", i));
            if (!link)
                continue;
        }
        Objects::IBaseInterface* loaded = nullptr;
        if (this->DeserializeLinkContainer(loaded, container, link, ctx) != eSerializerSuccess)
            return eSerializerFailure;
        // A linked object that is no curve of this precision is left out.
        if (auto* curve =
                loaded ? static_cast<Curve<T>*>(loaded->GetInterface(Curve<T>::InterfaceID())) : nullptr)
            list->Add(curve);
    }
    return eSerializerSuccess;
}

template <class T>
Objects::IBaseInterface* ListOfCurvesSerializer<T>::NewResourceInstance(SharedPtr<IContainer>&,
                                                                        SerializationContext&)
{
    return static_cast<Curve<T>*>(new ListOfCurves<T>());
}

template class ListOfCurvesSerializer<float>;
template class ListOfCurvesSerializer<double>;

} // namespace Serialization
} // namespace Vyx
