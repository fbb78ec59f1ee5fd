/*
 * Saves a fragment graph together with the fragments it is made of, and loads those fragments
 * before the graph object is created. In a package the graph's container has a table whose entries
 * hold the resource IDs of fragments stored at the top of the fragment store. A host stream has no
 * table: it carries a count and then that many links in sequence. In both forms a fragment is
 * replaced by its class factory prototype where there is one, and fragments without a serializer
 * are left out. The context is shared with the nested serializers, so it is guarded or restored
 * around them.
 */
#include "serialization/fragments/FragmentGraphSerializer.h"

#include <algorithm>
#include <string>

#include "platform/data/DataStore.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/storage/StorageInterfaces.h"
#include "serialization/core/SerializerCache.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Devices::AFragment;
using Devices::FragmentGraph;

namespace
{
// The object a graph's fragment is written as: the class factory's
// prototype of its name when there is one.
AFragment* WrittenForm(AFragment* fragment)
{
    const Objects::ClassFactoryEntry* entry =
        fragment->InternalName() ? Objects::ObjModel::Factory()->Find(fragment->InternalName()) : nullptr;
    // A factory entry whose prototype is not a fragment counts as no prototype, and the fragment
    // itself is written.
    auto* prototype = entry ? dynamic_cast<AFragment*>(entry->prototype) : nullptr;
    return prototype ? prototype : fragment;
}
} // namespace

ESerializerState FragmentGraphSerializer::Serialize(Objects::IBaseInterface* object,
                                                    SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    auto* graph =
        object ? static_cast<FragmentGraph*>(object->GetInterface(FragmentGraph::InterfaceID())) : nullptr;
    if (!graph)
        return eSerializerFailure;
    // The graph's XML names its fragments: one without a name could not be
    // made again, so the graph is refused before anything is written.
    for (int i = 0; i < graph->FragmentCount(); ++i)
    {
        // An empty slot passes this check; the writing loops skip it too.
        AFragment* fragment = graph->Fragment(i);
        Objects::UString* name = fragment ? fragment->InternalName() : nullptr;
        if (fragment && (!name || !name->Text() || !*name->Text()))
        {
            if (ctx.mDriver)
                ctx.mDriver->SaveError(
                    "A fragment graph holds a fragment without a name; the graph is not saved.",
                    graph->InternalName() ? graph->InternalName()->Text() : u"");
            return eSerializerFailure;
        }
    }
    const ESerializerState base = FragmentSerializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess || ctx.mWriteStream)
        return base;
    // Writing the fragments moves the context to their containers and IDs. The graph's own are
    // kept here and put back at the end, so the caller finds the graph in the context and not its
    // last fragment.
    SharedPtr<IContainer> c = ctx.mContainer;
    const WideString resourceID = ctx.mResourceID;
    ESerializerState result = eSerializerSuccess;
    {
        SerializationContextStack guard(ctx);
        // Counts all slots, also those that get no table entry. With 5 slots, one empty and one
        // without a serializer, the count is 5 and the table has 3 entries.
        GeneralSerializer::SetProperty(c.get(), u"SubFragmentCount", graph->FragmentCount(), ctx);
        ITable* table = c->createTable(u"Fragments");
        if (!table)
            return eSerializerFailure;
        for (int i = 0; i < graph->FragmentCount() && result == eSerializerSuccess; ++i)
        {
            AFragment* fragment = graph->Fragment(i);
            if (!fragment)
                continue;
            AFragment* written = WrittenForm(fragment);
            // Opened anew for each fragment, so that one fragment's container and ID do not carry
            // over to the next. The ID stored below is the one the fragment's serializer left in
            // this scope.
            SerializationContextStack inner(ctx);
            Serializer* serializer = ctx.mDriver->GetSerializerCache()->GetSerializer(written->ClassName());
            if (!serializer)
                continue; // a fragment the process makes itself (a system fragment)
            if (serializer->Serialize(written, ctx) == eSerializerFailure)
            {
                ctx.mDriver->SaveError(
                    "A fragment of a fragment graph cannot be saved; the graph is not saved.",
                    written->InternalName() ? written->InternalName()->Text() : u"");
                result = eSerializerFailure;
                break;
            }
            const std::string index = std::to_string(i);
            // Two slots can share one prototype and so one address; the slot index at the end
            // keeps their keys apart. LoadFragments goes through the entries by position and uses
            // the key only in an error message.
            const WideString key = AddressKey(written) + WideString(index.begin(), index.end());
            // The length includes the terminator: an ID of 12 characters is stored as 13, and
            // LoadFragments cuts it off again.
            result = GeneralSerializer::SetProperty(table, key.c_str(), ctx.mResourceID.c_str(),
                                                    Data::data::metadata::eValueText,
                                                    static_cast<unsigned>(ctx.mResourceID.size() + 1), ctx);
        }
    }
    ctx.mContainer = c;
    ctx.mResourceID = resourceID;
    return result;
}

// The stream form of the table that Serialize writes for a package. DeSerializeStreamParts reads
// it back, so the two must keep the same order and names.
ESerializerState FragmentGraphSerializer::SerializeStreamParts(AFragment* fragment, SerializationContext& ctx)
{
    auto* graph = static_cast<FragmentGraph*>(fragment->GetInterface(FragmentGraph::InterfaceID()));
    if (!graph)
        return eSerializerFailure;
    // Those the process makes itself (system fragments) have no serializer.
    std::vector<AFragment*> written;
    for (int i = 0; i < graph->FragmentCount(); ++i)
        if (AFragment* f = graph->Fragment(i))
        {
            // Filtered before the count is written, because the reader expects exactly as many
            // links as the count says. This differs from a package, where the count covers all
            // slots.
            AFragment* form = WrittenForm(f);
            if (form->ClassName() && SerializerFactory::Instance()->Has(form->ClassName()))
                written.push_back(form);
        }
    if (GeneralSerializer::SetProperty(nullptr, u"SubFragmentCount", static_cast<int>(written.size()), ctx) !=
        eSerializerSuccess)
        return eSerializerFailure;
    // A stream has no containers, so the links are given a null one.
    SharedPtr<IContainer> none;
    for (AFragment* f : written)
        if (GeneralSerializer::SerializeLink(none, u"Fragment", f, ctx) == eSerializerFailure)
        {
            ctx.mDriver->SaveError("A fragment of a fragment graph cannot be saved; the graph is not saved.",
                                   f->InternalName() ? f->InternalName()->Text() : u"");
            return eSerializerFailure;
        }
    return eSerializerSuccess;
}

ESerializerState FragmentGraphSerializer::DeSerializeStreamParts(SerializationContext& ctx)
{
    // The count comes from the input and drives the loop below, so it is held to what the stream
    // can still contain: with 40 bytes left, at most 40 / 4 = 10 fragments are accepted, and 11 is
    // refused before the first is read.
    int count = 0;
    if (GeneralSerializer::GetProperty(nullptr, u"SubFragmentCount", count, ctx) != eSerializerSuccess)
        return eSerializerFailure;
    // A stored fragment takes more than four bytes.
    if (count < 0 || static_cast<uint64_t>(count) > ctx.mReadStream->Remaining() / 4)
        return GeneralSerializer::BadInput(ctx, "A fragment graph counts more fragments than are stored.",
                                           u"SubFragmentCount");
    SharedPtr<IContainer> none;
    for (int i = 0; i < count; ++i)
    {
        SerializationContextStack guard(ctx);
        // Needed only to see that a fragment came out of the link; the pointer is not passed on
        // from here.
        Objects::IBaseInterface* loaded = nullptr;
        if (GeneralSerializer::DeserializeLinkContainer(loaded, none, none, ctx) == eSerializerFailure ||
            !loaded)
        {
            // A nested load may have reported a more exact cause already; the general message is
            // added only when no input error has been counted.
            if (!ctx.mDriver->InputErrorCount())
                GeneralSerializer::BadInput(ctx, "A fragment of a fragment graph cannot be loaded.",
                                            u"Fragment");
            return eSerializerFailure;
        }
    }
    return eSerializerSuccess;
}

// With stopAtFailure false, bad entries are still reported but the remaining ones are tried, and
// the result is success. Callers that need every fragment must pass true.
ESerializerState FragmentGraphSerializer::LoadFragments(SharedPtr<IContainer>& container, bool stopAtFailure,
                                                        SerializationContext& ctx)
{
    // mLoading holds the containers whose fragments are being loaded at this moment. If graph A
    // lists B and B lists A, and both load through this serializer, the second visit to A finds
    // its container here and ends the recursion with an error.
    if (std::find(mLoading.begin(), mLoading.end(), container.get()) != mLoading.end())
        return GeneralSerializer::BadInput(ctx, "A fragment graph lists itself among its fragments.",
                                           container->name().c_str());
    mLoading.push_back(container.get());
    // Takes the container off the list on every way out, including the early returns in the loop.
    // Nested calls finish first, so the last element is this call's own.
    struct Done
    {
        std::vector<const IContainer*>& loading;
        ~Done() { loading.pop_back(); }
    } done{mLoading};

    // A graph without fragments may come without its table.
    const ITable* table = container->table(u"Fragments");
    for (size_t i = 0; table && i < table->count(); ++i)
    {
        const IPrimitive* entry = table->entry(i);
        ESerializerState s = eSerializerFailure;
        SerializationContextStack guard(ctx);
        if (entry->type() != Data::data::metadata::eValueText || entry->count() == 0)
            s = GeneralSerializer::BadInput(ctx, "A fragment graph's fragment entry is not a text.",
                                            entry->name().c_str());
        else
        {
            // The entry's count may include a terminator. For "ab" stored as 3 characters, find
            // gives 2 and the ID is cut to 2; without a terminator find gives npos, and the
            // minimum keeps the full size.
            WideString id(entry->count(), u'\0');
            entry->get(id.data(), id.size());
            id.resize(std::min(id.find(u'\0'), id.size()));
            // The path may lead to a nested container. Below, the top-level container of the same
            // name must be this very object, so a nested one that merely shares a name is refused.
            IContainer* found = ctx.mDataStore ? ctx.mDataStore->findPath(id) : nullptr;
            // Only objects at the top of the fragment store are fragments.
            SharedPtr<IContainer> sub =
                found && ctx.mTopContainer && ctx.mTopContainer->find(found->name()).get() == found
                    ? found->shared_from_this()
                    : nullptr;
            WideString className;
            Serializer* serializer = nullptr;
            // The class name stored in the fragment's container picks the serializer. An unknown
            // class ends in the same error as a missing fragment.
            if (sub && GeneralSerializer::ReadInterfaceID(sub.get(), className, ctx) == eSerializerSuccess)
                serializer = ctx.mDriver->GetSerializerCache()->GetSerializer(Objects::Intern(className));
            if (!sub || !serializer)
                s = GeneralSerializer::BadInput(
                    ctx, "A fragment graph lists a fragment the package does not hold.", id.c_str());
            else
            {
                // If the listed fragment is itself a graph, this can lead back into LoadFragments,
                // which is why the list of containers being loaded is kept.
                s = serializer->DeSerialize(sub, ctx);
                if (s == eSerializerFailure && !ctx.mDriver->InputErrorCount())
                    GeneralSerializer::BadInput(ctx, "A fragment of a fragment graph cannot be loaded.",
                                                id.c_str());
            }
        }
        if (s == eSerializerFailure && stopAtFailure)
            return eSerializerFailure;
    }
    return eSerializerSuccess;
}

// For a package, one fragment that fails to load means no graph at all, as does a missing
// container.
Objects::IBaseInterface* FragmentGraphSerializer::NewResourceInstance(SharedPtr<IContainer>& container,
                                                                      SerializationContext& ctx)
{
    // On a host stream the fragments were read before.
    if (!ctx.mReadStream && (!container || LoadFragments(container, true, ctx) != eSerializerSuccess))
        return nullptr;
    // The graph starts out empty: the fragments loaded above are not handed to it here.
    return new FragmentGraph();
}

} // namespace Serialization
} // namespace Vyx
