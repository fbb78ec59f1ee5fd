/*
 * Writes and reads links, the references from one object's record to another, either as eLINK
 * nodes in a container tree or inline on a host stream. When writing, the linked object's own
 * serializer runs first, and the link node is made afterwards from the record and path it leaves
 * in the context. When reading, the stored class name picks the serializer, and the link's target
 * path leads to an object already cached or to a record to load. Both directions rely on the
 * driver in the context, which supplies the serializers and carries the nesting depth of reads.
 */
#include "platform/data/XMLFrontEnd.h"
#include "platform/devices/system/Sys.h"
#include "serialization/drivers/DataDriver.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Once the target is written the answer is success, even when no link node was made, as is the
// case on a host stream. A null object writes only a false "ObjectSaved" and answers with the
// result of that write.
ESerializerState GeneralSerializer::SerializeLink(SharedPtr<IContainer>& parent, const wchar* linkName,
                                                  Objects::IBaseInterface* object, SerializationContext& ctx)
{
    if (!object)
        return SetProperty(parent.get(), u"ObjectSaved", false, ctx);
    IDataDriver* driver = ctx.mDriver;
    Objects::UString* className = object->ClassName();
    // The serializer is looked up before anything is written, so that a link
    // that cannot be written leaves "ObjectSaved" false and the stream aligned.
    if (!driver || !className || !SerializerFactory::Instance()->Has(className))
    {
        SetProperty(parent.get(), u"ObjectSaved", false, ctx);
        if (driver)
            driver->SaveError(
                "No serializer is registered for the class of a linked object; it is not saved.",
                WideString(className ? className->Text() : u"(no class)") + u" in " +
                    (linkName ? linkName : u""));
        return eSerializerFailure;
    }
    SetProperty(parent.get(), u"ObjectSaved", true, ctx);
    SharedPtr<IContainer> target;
    WideString targetPath;
    ESerializerState result;
    {
        SerializationContextStack guard(ctx);
        const SharedPtr<IContainer> outerTop = ctx.mTopContainer;
        Serializer* serializer = driver->GetSerializerCache()->GetSerializer(className);
        if (!serializer)
            return eSerializerFailure;
        // Fetching the serializer can switch the context to another top container. If it did, the
        // record goes under that one; if it is unchanged, the record goes under the link's own
        // parent.
        SharedPtr<IContainer> under = ctx.mTopContainer == outerTop ? parent : ctx.mTopContainer;
        result = serializer->Serialize(object, under, ctx);
        if (result == eSerializerFailure)
            return eSerializerFailure;
        // The serializer answers through the context, so its record and path are copied out before
        // the guard's scope ends.
        target = ctx.mContainer;
        targetPath = ctx.mResourceID;
    }
    // Results other than success and failure skip this step but still get a link below.
    if (result == eSerializerSuccess)
        RecordComplete(target, ctx);
    SharedPtr<IContainer> link = CreateLinkNode(linkName, parent, target, object, ctx, nullptr);
    // A record written before inside one already made text is known by its path.
    if (link && !target && !ctx.mWriteStream)
        link->target(targetPath);
    return eSerializerSuccess;
}

void GeneralSerializer::RecordComplete(const SharedPtr<IContainer>& record, SerializationContext& ctx)
{
    IDataDriver* driver = ctx.mDriver;
    // KSLDriver() has to be tested before the cast, because only then is the driver treated as a
    // DataDriver.
    if (!record || ctx.mWriteStream || !driver || !driver->KSLDriver() ||
        !static_cast<DataDriver*>(driver)->RendersRecords())
        return;
    // Out of memory the record stays a tree, written at Commit as before.
    if (Data::data::format::xml::IXMLFrontEnd::render(*record))
        static_cast<DataDriver*>(driver)->RecordFinished(record.get());
}

// Answers null on a host stream, without a parent or a name, or when the name is taken by a node
// that is not a link. A null target leaves the link's path unset here, and SerializeLink then
// fills it in.
SharedPtr<IContainer> GeneralSerializer::CreateLinkNode(const wchar* linkName, SharedPtr<IContainer>& parent,
                                                        SharedPtr<IContainer>& target,
                                                        Objects::IBaseInterface* object,
                                                        SerializationContext& ctx,
                                                        Objects::UString* className)
{
    if (ctx.mWriteStream || !parent || !linkName)
        return nullptr;
    SharedPtr<IContainer> link = parent->create(IContainer::eLINK, linkName, WideString());
    // When no new node can be created, an existing link of that name is used instead.
    if (!link)
        link = parent->find(linkName);
    if (!link || link->kind() != IContainer::eLINK)
        return nullptr;
    const WideString key = AddressKey(object);
    SetProperty(link.get(), u"ResourceID", key.c_str(), ctx);
    if (target)
        link->target(target->path());
    // A class name passed in wins over the object's own; with neither, an empty text is stored.
    Objects::UString* name = className ? className : (object ? object->ClassName() : nullptr);
    SetProperty(link.get(), u"interface_id", name ? name->Text() : u"", ctx);
    return link;
}

namespace
{
// Counts links followed inside one another, so that hostile packages that
// chain references cannot exhaust the stack.
class LinkDepthGuard
{
public:
    explicit LinkDepthGuard(IDataDriver* driver) : mDriver(driver)
    {
        if (mDriver)
            ++mDriver->LinkDepth();
    }
    ~LinkDepthGuard()
    {
        if (mDriver)
            --mDriver->LinkDepth();
    }
    // The constructor has already counted this link, so exactly kMaxLinkDepth nested links pass.
    // With a limit of 3, the third gives 3 > 3 and goes on, while the fourth is refused.
    bool TooDeep() const { return mDriver && mDriver->LinkDepth() > IDataDriver::kMaxLinkDepth; }

private:
    IDataDriver* mDriver;
};
} // namespace

// Success with a null `out` means that no object was linked, so callers must test both. On failure
// `out` is null as well.
ESerializerState GeneralSerializer::DeserializeLinkContainer(Objects::IBaseInterface*& out,
                                                             SharedPtr<IContainer>& parent,
                                                             SharedPtr<IContainer>& link,
                                                             SerializationContext& ctx)
{
    SerializationContextStack guard(ctx);
    out = nullptr;
    IDataDriver* driver = ctx.mDriver;
    if (!driver)
        return eSerializerFailure;
    LinkDepthGuard depth(driver);
    if (depth.TooDeep())
        return BadInput(ctx, "Links are nested deeper than the limit.", nullptr);
    // Stream values carry no keys, so the flag SerializeLink writes first must be read first. In a
    // container, a missing link node says the same as a false flag.
    if (ctx.mReadStream)
    {
        bool saved = false;
        if (GetProperty(nullptr, u"ObjectSaved", saved, ctx) != eSerializerSuccess)
            return eSerializerFailure;
        if (!saved)
            return eSerializerSuccess;
    }
    else if (!link)
        return eSerializerSuccess;
    WideString className;
    if (ReadInterfaceID(link.get(), className, ctx) != eSerializerSuccess)
        return BadInput(ctx, "A link has no class name.", link ? link->name().c_str() : nullptr);
    Objects::UString* name = InternClassName(className);
    Serializer* serializer = SerializerFactory::Instance()->Has(name)
                                 ? driver->GetSerializerCache()->GetSerializer(name)
                                 : nullptr;
    if (!serializer)
        return BadInput(ctx, "A link names a class that has no serializer.", className.c_str());
    // On a stream, or when the node is not an eLINK, this stays the record to read.
    SharedPtr<IContainer> target = link;
    // Whether the target was found at the link's path (not by its name alone).
    bool atPath = false;
    if (!ctx.mReadStream && link->kind() == IContainer::eLINK)
    {
        // Links to one cached path share a single object, and the serializer is not run again.
        if (Objects::IBaseInterface* loaded = driver->CacheResource(link->target()))
        {
            out = loaded;
            return eSerializerSuccess;
        }
        // The target lies in the linked serializer's data store.
        IContainer* found = ctx.mDataStore ? ctx.mDataStore->findPath(link->target()) : nullptr;
        PartRecords* records = !found && driver->KSLDriver()
                                   ? static_cast<DataDriver*>(driver)->Records(ctx.mDataStore)
                                   : nullptr;
        if (records)
        {
            // The record is read now, and let go once its object is loaded
            // (and cached under its path).
            std::string error;
            target = records->Find(link->target(), error);
            // An error text means the record could not be read, which ends the load. Without one
            // it was merely not found, and the search by name below is tried.
            if (!target && !error.empty())
            {
                static_cast<DataDriver*>(driver)->RecordError(ctx.mDataStore, error);
                return eSerializerFailure;
            }
            atPath = target != nullptr;
        }
        if (!records || !target)
        {
            if (!found && parent)
            {
                // Only the last name of the path is sought under the parent: for "a", a separator
                // and "b", the separator is at 1 and substr(2) gives "b". A path without a
                // separator is used whole.
                const size_t dot = link->target().rfind(IContainer::kPathSeparator);
                target =
                    parent->find(dot == WideString::npos ? link->target() : link->target().substr(dot + 1));
            }
            else
            {
                target = found ? found->shared_from_this() : nullptr;
                atPath = target != nullptr;
            }
        }
        if (!target)
        {
            // The record is missing (its part damaged, say): said once per
            // record, with what it holds and the link that names it.
            driver->InputErrorOnce("A linked record is not in the package.",
                                   driver->CurrentPartName() + u": the " + className + u" linked as \"" +
                                       link->name() + u"\" (stored under the key \"" + link->target() +
                                       u"\")",
                                   link->target());
            return eSerializerFailure;
        }
    }
    // The record at the link's path was looked for under that path just now.
    if (atPath)
    {
        // Both are borrowed pointers, so they are cleared right after the call, whatever its
        // result.
        ctx.mUncachedRecord = target.get();
        ctx.mUncachedPath = &link->target();
    }
    const ESerializerState result = serializer->DeSerialize(target, ctx);
    ctx.mUncachedRecord = nullptr;
    ctx.mUncachedPath = nullptr;
    // Left in the cache, a partly filled object could be handed to the next link with that path.
    if (result == eSerializerFailure)
    {
        // The serializer cached its new object before filling it.
        if (!ctx.mReadStream && target)
            driver->ForgetResource(target->path());
        return eSerializerFailure;
    }
    out = ctx.mObject;
    return eSerializerSuccess;
}

} // namespace Serialization
} // namespace Vyx
