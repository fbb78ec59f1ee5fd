/*
 * Stores the set input values of a fragment and gives them back, in a container or on a host
 * stream. Write puts a count, then the name, type, array size and value of each input it accepts;
 * Collect reads them in the same order into parameters of its own, and Apply copies those into
 * matching inputs. Read is Collect followed by Apply, and touches no input unless the whole list
 * was read. Both sides must change together, since on a stream only the order tells the values
 * apart.
 */
#include "serialization/fragments/FragmentInputValues.h"

#include <string>

#include "platform/devices/Parameter.h"
#include "platform/devices/ParameterSet.h"
#include "platform/storage/StorageInterfaces.h"
#include "serialization/helpers/GeneralSerializer.h"
#include "serialization/resources/ParameterSerializers.h"

namespace Vyx
{
namespace Serialization
{
using Devices::AParameter;

namespace
{
WideString EntryName(int i)
{
    const std::string n = "p" + std::to_string(i);
    return WideString(n.begin(), n.end());
}

// Write uses this one test both to count and to store, so that the stored count agrees with the
// entries. Unset, nameless, valueless and pointer parameters are left out.
bool Written(const AParameter* p)
{
    return p && p->IsSet() && p->Name() && ParameterValueCodec::Stored(p->Type()) &&
           p->Type() != AParameter::eNoValue && p->Type() != AParameter::ePointer;
}
} // namespace

ESerializerState FragmentInputValues::Write(Serializer& owner, const Devices::AParameterSet& inputs,
                                            SharedPtr<IContainer>& container, SerializationContext& ctx,
                                            bool writeWorlds)
{
    SharedPtr<IContainer> list =
        container ? container->create(IContainer::eNODE, u"Inputs", static_cast<const ISchema*>(nullptr))
                  : nullptr;
    if (container && !list)
        return eSerializerFailure;
    // The count goes before the entries because Collect needs it to know how many follow. Of four
    // inputs where the second is unset and the third is a world with `writeWorlds` off, two are
    // counted, and the first and fourth are stored as "p0" and "p1".
    int count = 0;
    for (AParameter* p : inputs.Items())
        count += Written(p) && (writeWorlds || p->Type() != AParameter::eWorld) ? 1 : 0;
    GeneralSerializer::SetProperty(list.get(), u"InputCount", count, ctx);
    int index = 0;
    for (AParameter* p : inputs.Items())
    {
        if (!Written(p) || (!writeWorlds && p->Type() == AParameter::eWorld))
            continue;
        SerializationContextStack guard(ctx);
        SharedPtr<IContainer> entry;
        if (list)
        {
            entry = list->create(IContainer::eNODE, EntryName(index), static_cast<const ISchema*>(nullptr));
            if (!entry)
                return eSerializerFailure;
        }
        ++index;
        GeneralSerializer::SetProperty(entry.get(), u"ParamName", p->Name()->Text(), ctx);
        GeneralSerializer::SetProperty(entry.get(), u"ParamType", p->Type(), ctx);
        GeneralSerializer::SetProperty(entry.get(), u"Count", static_cast<unsigned>(p->ArraySize()), ctx);
        const ESerializerState s = ParameterValueCodec::Write(owner, *p, entry, ctx, writeWorlds, true);
        if (s != eSerializerSuccess)
            return s;
    }
    return eSerializerSuccess;
}

ESerializerState FragmentInputValues::Read(Serializer& owner, Devices::AParameterSet& inputs,
                                           SharedPtr<IContainer>& container, SerializationContext& ctx,
                                           bool readWorlds)
{
    Stored values;
    const ESerializerState s = Collect(owner, values, container, ctx, readWorlds);
    if (s == eSerializerSuccess)
        Apply(values, inputs, readWorlds);
    return s;
}

// An input must agree in name, type and array size to get a value, and is marked as set only after
// the copy has worked. A stored value without a match is dropped without an error.
void FragmentInputValues::Apply(const Stored& values, Devices::AParameterSet& inputs, bool readWorlds)
{
    for (const Objects::AutoPtr<AParameter>& stored : values)
    {
        AParameter* input = inputs[stored->Name()];
        if (input && input->Type() == stored->Type() && input->ArraySize() == stored->ArraySize() &&
            (readWorlds || stored->Type() != AParameter::eWorld) && input->CopyValue(*stored))
            input->MarkSet();
    }
}

ESerializerState FragmentInputValues::Collect(Serializer& owner, Stored& values, SharedPtr<IContainer>& container,
                                              SerializationContext& ctx, bool readWorlds)
{
    SharedPtr<IContainer> list = container ? container->find(u"Inputs") : nullptr;
    if (!ctx.mReadStream && !list)
        return eSerializerSuccess; // nothing stored: the inputs keep their values
    int count = 0;
    // A container without a count stands for no stored values; on a stream a count that cannot be
    // read leaves no way to find what follows, so it fails.
    if (GeneralSerializer::GetProperty(list.get(), u"InputCount", count, ctx) != eSerializerSuccess)
        return ctx.mReadStream ? eSerializerFailure : eSerializerSuccess;
    // The count is tested before the loop: a container must have that many children, a stream at
    // least four bytes left per entry, so 100 entries need 400 bytes. The product is formed in 64
    // bits so that a large count cannot wrap around.
    if (count < 0 || (!ctx.mReadStream && static_cast<size_t>(count) > list->childCount()) ||
        (ctx.mReadStream && static_cast<uint64_t>(count) * 4u > ctx.mReadStream->Remaining()))
        return GeneralSerializer::BadInput(ctx, "A fragment's inputs count more entries than are stored.",
                                           u"InputCount");
    for (int i = 0; i < count; ++i)
    {
        SerializationContextStack guard(ctx);
        SharedPtr<IContainer> entry = list ? list->child(static_cast<size_t>(i)) : nullptr;
        WideString name;
        int type = 0;
        unsigned size = 0;
        if (GeneralSerializer::GetProperty(entry.get(), u"ParamName", name, ctx) != eSerializerSuccess ||
            GeneralSerializer::GetProperty(entry.get(), u"ParamType", type, ctx) != eSerializerSuccess ||
            GeneralSerializer::GetProperty(entry.get(), u"Count", size, ctx) != eSerializerSuccess)
            return GeneralSerializer::BadInput(ctx, "A stored fragment input has no name, type or count.",
                                               u"Inputs");
        if (name.empty() || !ParameterValueCodec::Stored(type) ||
            size > static_cast<unsigned>(ParameterSerializer::kMaxArraySize))
            return GeneralSerializer::BadInput(ctx, "A stored fragment input has an unknown type or size.",
                                               name.c_str());
        // The value is read into a parameter of its own first, so that a
        // stream stays in step when the fragment has no such input.
        Objects::UString* interned = Objects::Intern(name);
        Objects::AutoPtr<AParameter> stored(new AParameter(interned, type, static_cast<int>(size)));
        // Only a failure ends the read. A value read with another state is kept, and Apply leaves
        // worlds out when `readWorlds` is off.
        if (ParameterValueCodec::Read(owner, *stored, type, entry, ctx, readWorlds, true) ==
            eSerializerFailure)
            return eSerializerFailure;
        values.push_back(stored);
    }
    return eSerializerSuccess;
}

} // namespace Serialization
} // namespace Vyx
