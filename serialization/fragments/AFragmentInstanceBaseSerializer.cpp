/*
 * Writes and reads the shader fragment of a device fragment instance as a link, followed by the
 * values of that fragment's inputs. Both directions run the plain Serializer step first and then
 * go on in a SerializationContextStack scope. The link has to come before the values, because the
 * values are read into the inputs of the fragment that the link yields.
 */
#include "serialization/fragments/AFragmentInstanceBaseSerializer.h"

#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/FragmentInstance.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/fragments/FragmentInputValues.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Devices::AFragment;
using Devices::AFragmentInstance;

ESerializerState AFragmentInstanceBaseSerializer::Serialize(Objects::IBaseInterface* object,
                                                            SharedPtr<IContainer>& parent,
                                                            SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    SerializationContextStack guard(ctx);
    // An object without this interface gives null here and is then written like an instance that
    // has no fragment.
    auto* instance = static_cast<AFragmentInstance*>(object->GetInterface(AFragmentInstance::InterfaceID()));
    AFragment* fragment = instance ? instance->ShaderFragment() : nullptr;
    // The link and the values both go to the container that the base step left in the context, not
    // to parent.
    SharedPtr<IContainer> c = ctx.mContainer;
    // Without a shader fragment only "ObjectSaved" false is written, which a
    // host stream reads back in its place.
    if (!fragment)
        return GeneralSerializer::SerializeLink(c, u"Fragments", nullptr, ctx);
    const ESerializerState linked = GeneralSerializer::SerializeLink(c, u"Fragments", fragment, ctx);
    if (linked != eSerializerSuccess)
        return linked;
    return FragmentInputValues::Write(*this, fragment->Inputs(), c, ctx, false);
}

ESerializerState AFragmentInstanceBaseSerializer::DeSerialize(SharedPtr<IContainer>& container,
                                                              SerializationContext& ctx)
{
    const ESerializerState base = Serializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    // Following the link loads another object through the same context, so the instance is kept
    // here and put back into ctx.mObject at the end. Derived serializers read it from there after
    // this call.
    Objects::IBaseInterface* object = ctx.mObject;
    auto* instance =
        object ? static_cast<AFragmentInstance*>(object->GetInterface(AFragmentInstance::InterfaceID()))
               : nullptr;
    if (!instance)
        return eSerializerFailure;
    AFragment* fragment = nullptr;
    {
        SerializationContextStack guard(ctx);
        // LoadFragment and Read take the container by reference, so they work on a copy and the
        // caller's pointer stays on the instance's own container.
        SharedPtr<IContainer> c = container;
        if (LoadFragment(*this, u"Fragments", c, fragment, ctx) == eSerializerFailure)
            return eSerializerFailure;
        // A link that yields no object is no failure: the instance's fragment is left as it was
        // and no values are read.
        if (fragment)
        {
            instance->ShaderFragment(fragment);
            if (FragmentInputValues::Read(*this, fragment->Inputs(), c, ctx, false) == eSerializerFailure)
                return eSerializerFailure;
        }
    }
    ctx.mObject = object;
    return eSerializerSuccess;
}

// The state alone does not tell whether there is a fragment: a link without an object returns its
// own state, which may be success, with fragment null. Callers test both.
ESerializerState AFragmentInstanceBaseSerializer::LoadFragment(Serializer& serializer, const wchar* linkName,
                                                               SharedPtr<IContainer>& parent,
                                                               Devices::AFragment*& fragment,
                                                               SerializationContext& ctx)
{
    fragment = nullptr;
    Objects::IBaseInterface* loaded = nullptr;
    const ESerializerState s = serializer.DeserializeLinkContainer(loaded, parent, linkName, ctx);
    if (s == eSerializerFailure || !loaded)
        return s;
    fragment = static_cast<AFragment*>(loaded->GetInterface(AFragment::InterfaceID()));
    return fragment ? s : eSerializerFailure;
}

// The "ObjectSaved" flag goes into the current container first, then the fragment is written, and
// the link comes last because it needs the container that the fragment was written to.
ESerializerState AFragmentInstanceBaseSerializer::SerializeFragment(const wchar* linkName,
                                                                    Devices::AFragment* fragment,
                                                                    SerializationContext& ctx)
{
    SharedPtr<IContainer> current = ctx.mContainer;
    if (!fragment)
        return GeneralSerializer::SetProperty(current.get(), u"ObjectSaved", false, ctx);
    Serializer* serializer =
        ctx.mDriver ? ctx.mDriver->GetSerializerCache()->GetSerializer(fragment->ClassName()) : nullptr;
    // A fragment whose class has no serializer is marked as not saved and also reported as a
    // failure, unlike a null fragment, which succeeds.
    if (!serializer)
    {
        GeneralSerializer::SetProperty(current.get(), u"ObjectSaved", false, ctx);
        return eSerializerFailure;
    }
    const ESerializerState saved = GeneralSerializer::SetProperty(current.get(), u"ObjectSaved", true, ctx);
    if (saved != eSerializerSuccess)
        return saved;
    SharedPtr<IContainer> target;
    {
        SerializationContextStack guard(ctx);
        if (serializer->Serialize(fragment, current, ctx) == eSerializerFailure)
            return eSerializerFailure;
        // Taken inside the scope, while the context still shows the container that the fragment's
        // serializer left there.
        target = ctx.mContainer;
    }
    GeneralSerializer::CreateLinkNode(linkName, current, target, fragment, ctx, nullptr);
    return eSerializerSuccess;
}

} // namespace Serialization
} // namespace Vyx
