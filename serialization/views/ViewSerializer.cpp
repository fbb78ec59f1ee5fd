#include "serialization/views/ViewSerializer.h"

#include "serialization/drivers/IDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{

Objects::UString* ViewSerializer::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"view");
    return id;
}

ESerializerState ViewSerializer::Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                                           SerializationContext& ctx)
{
    auto* view =
        object
            ? static_cast<Graphics::ViewManager*>(object->GetInterface(Graphics::ViewManager::InterfaceID()))
            : nullptr;
    if (!view || !ctx.mDriver)
        return eSerializerFailure;
    mView = view;
    SharedPtr<IContainer> record;
    if (parent)
    {
        record = parent->create(IContainer::eNODE, AddressKey(view), ctx.mSchema);
        if (!record)
        {
            mView = nullptr;
            return eSerializerFailure;
        }
    }
    GeneralSerializer::WriteInterfaceID(view, record.get(), ctx);
    ctx.mContainer = record;
    mViewContainer = record;
    ESerializerState s = SaveCamera(ctx);
    if (s != eSerializerFailure)
        s = SaveLighting(ctx);
    if (s != eSerializerFailure)
        s = SaveFragment(ctx);
    mView = nullptr;
    mViewContainer = nullptr;
    return s == eSerializerFailure ? eSerializerFailure : eSerializerSuccess;
}

ESerializerState ViewSerializer::SaveCamera(SerializationContext& ctx)
{
    if (!mView)
        return eSerializerSuccess;
    SharedPtr<IContainer> c = mViewContainer;
    return GeneralSerializer::SerializeLink(c, u"Camera", mView->Camera(), ctx);
}

ESerializerState ViewSerializer::SaveLighting(SerializationContext& ctx)
{
    if (!mView)
        return eSerializerSuccess;
    SharedPtr<IContainer> c = mViewContainer;
    return GeneralSerializer::SerializeLink(c, u"Lighting", mView->Lighting(), ctx);
}

ESerializerState ViewSerializer::SaveFragment(SerializationContext& ctx)
{
    Devices::AFragment* fragment = mView ? mView->Fragment() : nullptr;
    SharedPtr<IContainer> c = mViewContainer;
    // "ObjectSaved" goes with the record, where a host stream reads it back
    // before the fragment.
    if (!fragment)
        return GeneralSerializer::SetProperty(c.get(), u"ObjectSaved", false, ctx);
    Serializer* instances =
        ctx.mDriver->GetSerializerCache()->GetSerializer(Objects::Intern(u"FragmentInstanceSerializer"));
    if (!instances)
    {
        GeneralSerializer::SetProperty(c.get(), u"ObjectSaved", false, ctx);
        return eSerializerFailure;
    }
    if (GeneralSerializer::SetProperty(c.get(), u"ObjectSaved", true, ctx) == eSerializerFailure)
        return eSerializerFailure;
    SharedPtr<IContainer> target;
    {
        SerializationContextStack guard(ctx);
        SharedPtr<IContainer> top = ctx.mTopContainer;
        if (instances->Serialize(fragment, top, ctx) == eSerializerFailure)
            return eSerializerFailure;
        target = ctx.mContainer;
    }
    GeneralSerializer::CreateLinkNode(u"Fragment", c, target, fragment, ctx,
                                      Objects::Intern(u"FragmentInstanceSerializer"));
    return eSerializerSuccess;
}

ESerializerState ViewSerializer::LoadLink(const wchar* name, Objects::UString* id, void*& out,
                                          SerializationContext& ctx)
{
    out = nullptr;
    Objects::IBaseInterface* loaded = nullptr;
    ESerializerState s;
    {
        SerializationContextStack guard(ctx);
        SharedPtr<IContainer> c = mViewContainer;
        s = DeserializeLinkContainer(loaded, c, name, ctx);
    }
    out = loaded ? loaded->GetInterface(id) : nullptr;
    return s;
}

ESerializerState ViewSerializer::LoadCamera(SerializationContext& ctx)
{
    mCamera = nullptr;
    void* loaded = nullptr;
    const ESerializerState s = LoadLink(u"Camera", Devices::ARenderCamera::InterfaceID(), loaded, ctx);
    mCamera = static_cast<Devices::ARenderCamera*>(loaded);
    return s;
}

ESerializerState ViewSerializer::LoadLighting(SerializationContext& ctx)
{
    mLighting = nullptr;
    void* loaded = nullptr;
    const ESerializerState s = LoadLink(u"Lighting", Devices::GraphicScheme::InterfaceID(), loaded, ctx);
    mLighting = static_cast<Devices::GraphicScheme*>(loaded);
    return s;
}

ESerializerState ViewSerializer::LoadFragment(SerializationContext& ctx)
{
    mFragment = nullptr;
    if (ctx.mReadStream)
        return LoadStreamFragment(ctx);
    void* loaded = nullptr;
    const ESerializerState s = LoadLink(u"Fragment", Devices::AFragment::InterfaceID(), loaded, ctx);
    mFragment = static_cast<Devices::AFragment*>(loaded);
    return s;
}

ESerializerState ViewSerializer::LoadStreamFragment(SerializationContext& ctx)
{
    // A host stream names the fragment's own class where a package's link
    // names the fragment-instance serializer, which wrote the record: that
    // serializer reads it.
    bool saved = false;
    if (GeneralSerializer::GetProperty(nullptr, u"ObjectSaved", saved, ctx) != eSerializerSuccess)
        return eSerializerFailure;
    if (!saved)
        return eSerializerSuccess;
    Serializer* instances =
        ctx.mDriver->GetSerializerCache()->GetSerializer(Objects::Intern(u"FragmentInstanceSerializer"));
    WideString className;
    if (!instances || GeneralSerializer::ReadInterfaceID(nullptr, className, ctx) != eSerializerSuccess)
        return eSerializerFailure;
    ESerializerState s;
    {
        SerializationContextStack guard(ctx);
        SharedPtr<IContainer> none;
        s = instances->DeSerialize(none, ctx);
        if (s != eSerializerFailure && ctx.mObject)
            mFragment = static_cast<Devices::AFragment*>(ctx.mObject->GetInterface(Devices::AFragment::InterfaceID()));
    }
    return s;
}

ESerializerState ViewSerializer::DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    if (!ctx.mDriver || (!container && !ctx.mReadStream))
        return eSerializerFailure;
    mViewContainer = container;
    ESerializerState s = LoadCamera(ctx);
    if (s != eSerializerFailure || !ctx.mReadStream)
    {
        const ESerializerState lighting = LoadLighting(ctx);
        s = lighting == eSerializerFailure ? lighting : s;
    }
    if (s != eSerializerFailure || !ctx.mReadStream)
    {
        const ESerializerState fragment = LoadFragment(ctx);
        s = fragment == eSerializerFailure ? fragment : s;
    }
    mViewContainer = nullptr;
    // In a package a link that cannot be followed leaves its component null;
    // on a host stream nothing after it can be read.
    return ctx.mReadStream && s == eSerializerFailure ? eSerializerFailure : eSerializerSuccess;
}

} // namespace Serialization
} // namespace Vyx
