/*
 * Adds the name of the receiving parameter to what the base serializer stores for a fragment
 * instance. In both directions the base runs first, and the name is handled only when it succeeds.
 */
#include "serialization/fragments/AFragmentInstanceSerializer.h"

#include "platform/devices/fragments/FragmentInstance.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Devices::AFragmentInstance;

Objects::UString* AFragmentInstanceSerializer::GetDataStoreID(IDataDriver*)
{
    // Interned once, on the first call; later calls return the same pointer.
    static Objects::UString* const id = Objects::Intern(u"lighting");
    return id;
}

ESerializerState AFragmentInstanceSerializer::Serialize(Objects::IBaseInterface* object,
                                                        SharedPtr<IContainer>& parent,
                                                        SerializationContext& ctx)
{
    const ESerializerState base = AFragmentInstanceBaseSerializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* instance = static_cast<AFragmentInstance*>(object->GetInterface(AFragmentInstance::InterfaceID()));
    Objects::UString* target = instance ? instance->TargetParamName() : nullptr;
    // A missing name is written as an empty text, which DeSerialize turns back into null.
    return GeneralSerializer::SetProperty(ctx.mContainer.get(), u"TargetParamname",
                                          target && target->Text() ? target->Text() : u"", ctx);
}

ESerializerState AFragmentInstanceSerializer::DeSerialize(SharedPtr<IContainer>& container,
                                                          SerializationContext& ctx)
{
    const ESerializerState base = AFragmentInstanceBaseSerializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    // No null checks are needed here: the base step succeeds only when ctx.mObject is set and has
    // this interface.
    auto* instance =
        static_cast<AFragmentInstance*>(ctx.mObject->GetInterface(AFragmentInstance::InterfaceID()));
    WideString target;
    const ESerializerState s =
        GeneralSerializer::GetProperty(container.get(), u"TargetParamname", target, ctx);
    // The base step has already set the fragment by now, so a failure here leaves the instance
    // partly filled.
    if (s != eSerializerSuccess)
        return s;
    instance->TargetParamName(target.empty() ? nullptr : Objects::Intern(target));
    return eSerializerSuccess;
}

} // namespace Serialization
} // namespace Vyx
