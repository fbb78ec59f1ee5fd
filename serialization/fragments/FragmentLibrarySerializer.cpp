/*
 * Keeps one top-level link entry per fragment, so that a process can load a library of fragments
 * by walking its entries. Serialize has the fragment written by the serializer of its class and
 * then links to the result; DeSerialize follows the link unless the class factory already holds
 * the name. The entry carries the fragment's name as a property of its own, which is what makes
 * that early test possible.
 */
#include "serialization/fragments/FragmentLibrarySerializer.h"

#include "platform/devices/fragments/Fragment.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Devices::AFragment;

Objects::UString* FragmentLibrarySerializer::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"FragmentLibrarySerializer");
    return id;
}

void* FragmentLibrarySerializer::GetInterface(Objects::UString* id)
{
    return id == InterfaceID() ? this : Serializer::GetInterface(id);
}

Objects::UString* FragmentLibrarySerializer::GetDataStoreID(IDataDriver* driver)
{
    return driver ? driver->GetUString(u"fragment_library") : Objects::Intern(u"fragment_library");
}

ESerializerState FragmentLibrarySerializer::Serialize(Objects::IBaseInterface* object,
                                                      SerializationContext& ctx)
{
    auto* fragment =
        object ? static_cast<AFragment*>(object->GetInterface(AFragment::InterfaceID())) : nullptr;
    Objects::UString* name = fragment ? fragment->InternalName() : nullptr;
    SharedPtr<IContainer> top = ctx.mTopContainer;
    if (!fragment || !name || !name->Text() || !*name->Text() || !ctx.mDriver || !top)
        return eSerializerFailure;
    const WideString entryName = GeneralSerializer::UniqueName(name->Text());
    // An existing entry is matched by name alone and is neither compared with the fragment nor
    // written again.
    if (SharedPtr<IContainer> existing = top->find(entryName))
    {
        ctx.mContainer = existing;
        return eSerializerSuccess;
    }
    SharedPtr<IContainer> target;
    {
        SerializationContextStack guard(ctx);
        Serializer* serializer = ctx.mDriver->GetSerializerCache()->GetSerializer(fragment->ClassName());
        // Only a failure stops here. A fragment that some other object has already caused to be
        // written comes back as eSerializerAlreadyDone and still needs its library link.
        if (!serializer || serializer->Serialize(fragment, ctx) == eSerializerFailure)
            return eSerializerFailure;
        // Taken inside the block, because the guard gives ctx its former container back at the end
        // of it.
        target = ctx.mContainer;
    }
    SharedPtr<IContainer> entry = GeneralSerializer::CreateLinkNode(entryName.c_str(), top, target, fragment,
                                                                    ctx, fragment->ClassName());
    if (!entry)
        return eSerializerFailure;
    // The entry also names its fragment, so that a load can skip a name
    // the process holds without reading the fragment.
    GeneralSerializer::SetProperty(entry.get(), u"Name", name->Text(), ctx);
    // The caller finds the library entry in ctx, not the fragment's own container.
    ctx.mContainer = entry;
    ctx.mResourceID = entry->path();
    return eSerializerSuccess;
}

ESerializerState FragmentLibrarySerializer::DeSerialize(SharedPtr<IContainer>& entry,
                                                        SerializationContext& ctx)
{
    if (!entry || !ctx.mDriver)
        return eSerializerFailure;
    // A fragment registered by the process (a system fragment) wins over
    // the stored one: its entry is not read.
    WideString name;
    // The property is looked for first, so that an entry without a name simply goes on to its
    // link.
    if (entry->property(u"Name") &&
        GeneralSerializer::GetProperty(entry.get(), u"Name", name, ctx) == eSerializerSuccess &&
        !name.empty() && Objects::ObjModel::Factory()->Contains(Objects::Intern(name)))
        return eSerializerSuccess;
    // The link must state the class of its target, as that decides which serializer reads it; an
    // entry of another kind is reported as bad input.
    if (entry->kind() == IContainer::eLINK && entry->property(u"interface_id"))
    {
        SerializationContextStack guard(ctx);
        SharedPtr<IContainer> top = ctx.mTopContainer;
        Objects::IBaseInterface* loaded = nullptr;
        // A load that reports no failure but yields no object counts as failed too.
        const ESerializerState s = GeneralSerializer::DeserializeLinkContainer(loaded, top, entry, ctx);
        if (s == eSerializerFailure || !loaded)
            return eSerializerFailure;
        return eSerializerSuccess;
    }
    return GeneralSerializer::BadInput(ctx, "A fragment library entry is not a link to a fragment.",
                                       entry->name().c_str());
}

} // namespace Serialization
} // namespace Vyx
