/*
 * Saves a fragment as its name, its input values and a link to the fragment itself, and on loading
 * puts the values back into the fragment the link gives. BeginPass fetches the two traits that
 * decide about world values, so it has to run before WorldFlag can lend a flag. From a container,
 * DeSerialize reads the values once the fragment is there. From a stream, NewResourceInstance
 * meets them first and parks them in mStreamValues, where DeSerialize picks them up, so these two
 * calls belong together.
 */
#include "serialization/fragments/FragmentInstanceSerializer.h"

#include "platform/devices/Parameter.h"
#include "platform/devices/fragments/Fragment.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/fragments/FragmentInputValues.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Devices::AFragment;

// The flag is only ever raised here, not cleared: On() is true when either the instance trait or
// the parameter trait has it set. When one of the two traits is missing, nothing is lent, On() is
// false and the destructor has nothing to give back.
FragmentInstanceSerializer::WorldFlag::WorldFlag(FragmentInstanceSerializer& owner, unsigned flag)
    : mFlag(flag)
{
    mParameters = owner.mParameterTrait.Get();
    if (owner.mTrait && mParameters)
    {
        mWas = mParameters->IsValidFlag(flag);
        if (owner.mTrait->IsValidFlag(flag))
            mParameters->SetFlags(flag, true);
    }
    else
        mParameters = nullptr;
    mOn = mParameters ? mParameters->IsValidFlag(flag) : false;
}

FragmentInstanceSerializer::WorldFlag::~WorldFlag()
{
    if (mParameters)
        mParameters->SetFlags(mFlag, mWas);
}

Objects::UString* FragmentInstanceSerializer::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"FragmentInstanceSerializer");
    return id;
}

void* FragmentInstanceSerializer::GetInterface(Objects::UString* id)
{
    return id == InterfaceID() ? this : Serializer::GetInterface(id);
}

Objects::UString* FragmentInstanceSerializer::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"fragment_instance");
    return id;
}

void FragmentInstanceSerializer::BeginPass(SerializationContext& ctx)
{
    Serializer::BeginPass(ctx);
    SerializerTraitCache* traits = ctx.mDriver ? ctx.mDriver->GetSerializerTraitCache() : nullptr;
    if (!traits)
        return;
    SerializerTrait* t = traits->Acquire(Objects::Intern(u"FragmentInstance"));
    // The interface is asked for before the cast, so a trait of another class under this name
    // gives null, and WorldFlag then reports false.
    mTrait = t && t->GetInterface(FragmentInstanceTrait::InterfaceID())
                 ? static_cast<FragmentInstanceTrait*>(t)
                 : nullptr;
    SerializerTrait* p = traits->Acquire(Devices::AParameter::InterfaceID());
    mParameterTrait =
        p && p->GetInterface(ParameterTrait::InterfaceID()) ? static_cast<ParameterTrait*>(p) : nullptr;
}

ESerializerState FragmentInstanceSerializer::Serialize(Objects::IBaseInterface* object,
                                                       SharedPtr<IContainer>& parent,
                                                       SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    SerializationContextStack guard(ctx);
    auto* fragment = static_cast<AFragment*>(object->GetInterface(AFragment::InterfaceID()));
    Objects::UString* name = fragment ? fragment->InternalName() : nullptr;
    if (!name || !name->Text() || !*name->Text())
        return eSerializerFailure;
    SharedPtr<IContainer> c = ctx.mContainer;
    GeneralSerializer::SetProperty(c.get(), u"Name", name->Text(), ctx);
    ESerializerState inputs;
    {
        // The block ends before the link is written, so the parameter trait has its own flag back
        // by the time the fragment itself is serialized.
        WorldFlag worlds(*this, ParameterTrait::kWriteWorlds);
        inputs = FragmentInputValues::Write(*this, fragment->Inputs(), c, ctx, worlds.On());
    }
    if (inputs != eSerializerSuccess)
        return inputs;
    return GeneralSerializer::SerializeLink(c, u"Fragment", fragment, ctx);
}

Objects::IBaseInterface* FragmentInstanceSerializer::NewResourceInstance(SharedPtr<IContainer>& container,
                                                                         SerializationContext& ctx)
{
    // Values left by an earlier load that did not reach DeSerialize must not be given to this
    // fragment.
    mStreamValues.clear();
    FragmentInputValues::Stored values;
    if (ctx.mReadStream)
    {
        // On a stream the name and the values come first.
        WideString name;
        if (GeneralSerializer::GetProperty(nullptr, u"Name", name, ctx) != eSerializerSuccess)
            return nullptr;
        WorldFlag worlds(*this, ParameterTrait::kReadWorlds);
        SharedPtr<IContainer> none;
        if (FragmentInputValues::Collect(*this, values, none, ctx, worlds.On()) != eSerializerSuccess)
            return nullptr;
    }
    Objects::IBaseInterface* loaded = nullptr;
    if (DeserializeLinkContainer(loaded, container, u"Fragment", ctx) == eSerializerFailure || !loaded)
        return nullptr;
    auto* fragment = static_cast<AFragment*>(loaded->GetInterface(AFragment::InterfaceID()));
    if (!fragment)
        return nullptr;
    Hold(fragment);
    // Kept after the link: a link followed inside may have used this serializer.
    mStreamValues = std::move(values);
    return fragment;
}

// The base call has to leave the fragment in ctx.mObject. A base state other than success,
// eSerializerAlreadyDone included, is returned as it is, and no input values are applied then.
ESerializerState FragmentInstanceSerializer::DeSerialize(SharedPtr<IContainer>& container,
                                                         SerializationContext& ctx)
{
    const ESerializerState base = Serializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    Objects::IBaseInterface* object = ctx.mObject;
    auto* fragment =
        object ? static_cast<AFragment*>(object->GetInterface(AFragment::InterfaceID())) : nullptr;
    if (!fragment)
        return eSerializerFailure;
    ESerializerState s;
    {
        SerializationContextStack guard(ctx);
        WorldFlag worlds(*this, ParameterTrait::kReadWorlds);
        SharedPtr<IContainer> c = container;
        if (ctx.mReadStream)
        {
            // The parked values serve one fragment only and are cleared right after use, which
            // also lets go of the parameters.
            FragmentInputValues::Apply(mStreamValues, fragment->Inputs(), worlds.On());
            mStreamValues.clear();
            s = eSerializerSuccess;
        }
        else
            s = FragmentInputValues::Read(*this, fragment->Inputs(), c, ctx, worlds.On());
    }
    // Set again after the block, since reading the values may have used ctx for other objects.
    ctx.mObject = fragment;
    return s;
}

} // namespace Serialization
} // namespace Vyx
