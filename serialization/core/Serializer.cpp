/*
 * Gives serializers their common save and load steps. BeginPass points the context at a data
 * store, schema and top container, or at the host's streams; Serialize and DeSerialize work on
 * that context, and EndPass lets go of what the pass kept. On a save the driver remembers the path
 * written for each address key, on a load the object made for each path or stream id, which is how
 * a second visit is recognised. Serializers with mCacheResources off skip both lookups.
 */
#include "serialization/core/Serializer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "serialization/drivers/DataDriver.h"
#include "serialization/drivers/QuilletDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{

// The digits come from "%p", whose form depends on the platform, and are widened character by
// character. A key tells objects apart only while they are alive, since a freed address can be
// used again.
WideString AddressKey(const void* object)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", object);
    return WideString(text, text + std::strlen(text));
}

// The schema found by a search is not copied, so a copy searches again in its first BeginPass.
// Held objects and the top container are shared with the source.
Serializer::Serializer(const Serializer& other)
    : ARefCounted(other), mCacheResources(other.mCacheResources), mHeldObjects(other.mHeldObjects),
      mTopContainer(other.mTopContainer)
{
}

Serializer& Serializer::operator=(const Serializer& other)
{
    // The base class is left out of the assignment, so this object keeps its own reference count.
    if (this != &other)
    {
        mCacheResources = other.mCacheResources;
        mHeldObjects = other.mHeldObjects;
        mTopContainer = other.mTopContainer;
    }
    return *this;
}

Serializer::~Serializer() = default;

Objects::UString* Serializer::SERIALIZER_TOKEN()
{
    static Objects::UString* const id = Objects::Intern(u"Serializer");
    return id;
}

Objects::UString* Serializer::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"MISC");
    return id;
}

Objects::IBaseInterface* Serializer::NewResourceInstance(SharedPtr<IContainer>&, SerializationContext&)
{
    return nullptr;
}

void Serializer::Hold(Objects::ARefCounted* object)
{
    if (!object)
        return;
    try
    {
        mHeldObjects.emplace_back(object);
    }
    catch (...)
    {
        // Out of memory: the object is held by whoever takes it next, or not at all.
    }
}

// Runs each time the serializer is asked for, not once per save or load, so the costly steps below
// are guarded: the schema search by the locator last used, the parsing by the store's state, the
// top container by being set already.
void Serializer::BeginPass(SerializationContext& ctx)
{
    IDataDriver* driver = ctx.mDriver;
    if (!driver)
        return;
    Objects::UString* id = GetDataStoreID(driver);
    if (driver->KSLDriver())
    {
        DataDriver* d = static_cast<DataDriver*>(driver);
        const Data::data::metadata::ISchemaLocator* schemas = d->SchemaLocator();
        if (schemas != mSchemasSearched)
        {
            mSchemaFound = schemas ? schemas->find(GetSchemaPath()) : nullptr;
            mSchemasSearched = schemas;
        }
        ctx.mSchema = mSchemaFound;
        IDataStore* store = nullptr;
        ctx.mDataStoreState = d->RequireDataStore(id, store);
        ctx.mDataStore = store;
        // Only the request that creates the store parses its part. On a save the scene's old part
        // of that name is then replaced by an empty one: for the id "MISC", part "MISC" with the
        // file "MISC.xml". A failure is reported to the driver and the pass goes on.
        if (ctx.mDataStoreState == eDataStoreCreated)
        {
            d->ParsePart(id, store);
            SharedPtr<IAsset> scene = d->SceneGraphAsset();
            if (driver->OperationType() == eSerializerSave && scene)
            {
                const WideString name = id->Text();
                scene->removePart(name);
                if (!scene->createPart(name, name + u".xml", u"application/octet-stream"))
                    driver->SaveError("A data store's part cannot be created.", name);
            }
        }
        if (!mTopContainer && store)
            mTopContainer = store->toplevel();
        ctx.mTopContainer = mTopContainer;
    }
    else
    {
        // A driver that is not a KSL driver is taken to be the QuilletDataDriver. It works with
        // streams, so schema, data store and top container in the context are not set here.
        QuilletDataDriver* q = static_cast<QuilletDataDriver*>(driver);
        ctx.mDataStoreState = q->RequireDataStore(id);
        ctx.mReadStream = q->GetReadStream(nullptr);
        ctx.mWriteStream = q->GetWriteStream(nullptr);
    }
}

void Serializer::EndPass(SerializationContext& ctx)
{
    IDataDriver* driver = ctx.mDriver;
    if (driver && driver->KSLDriver())
    {
        DataDriver* d = static_cast<DataDriver*>(driver);
        // The driver writes each store once, when every pass has ended.
        if (driver->OperationType() == eSerializerSave)
            d->WriteAtCommit(GetDataStoreID(driver));
        // Held objects are released only now, because objects loaded in the pass may have no other
        // owner until then. Forgetting the top container and schema makes the next BeginPass fetch
        // them afresh.
        ctx.mContainer = nullptr;
        mHeldObjects.clear();
        mTopContainer = nullptr;
        mSchemasSearched = nullptr;
        mSchemaFound = nullptr;
    }
    else
    {
        ctx.mContainer = nullptr;
        mHeldObjects.clear();
    }
}

ESerializerState Serializer::Serialize(Objects::IBaseInterface* object, SerializationContext& ctx)
{
    // The overload takes its parent by reference, and the context can be pointed elsewhere while
    // it runs; a local copy keeps the parent fixed.
    SharedPtr<IContainer> top = ctx.mTopContainer;
    return Serialize(object, top, ctx);
}

// Writes the record's frame, that is its interface id and resource id, and leaves the new
// container in the context. eSerializerAlreadyDone means that the object has a record already,
// eSerializerFailure that none could be made or found.
ESerializerState Serializer::Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                                       SerializationContext& ctx)
{
    IDataDriver* driver = ctx.mDriver;
    if (!driver || !object)
        return eSerializerFailure;
    const WideString key = AddressKey(object);
    if (!mCacheResources)
    {
        ctx.mKey.clear();
        if (parent)
        {
            // Every call writes a container of its own, named by the key and,
            // when that name is taken, a number.
            ctx.mContainer = parent->createRecord(IContainer::eNODE, key, ctx.mSchema);
            // For a key K that is taken the names tried are K_1, K_2 and so on up to K_999999;
            // after that the call fails.
            for (int n = 1; !ctx.mContainer && n < 1000000; ++n)
            {
                const std::string number = "_" + std::to_string(n);
                ctx.mContainer = parent->createRecord(
                    IContainer::eNODE, key + WideString(number.begin(), number.end()), ctx.mSchema);
            }
            if (!ctx.mContainer)
                return eSerializerFailure;
        }
        GeneralSerializer::WriteInterfaceID(object, ctx.mContainer.get(), ctx);
        ctx.mResourceID = ctx.mContainer ? ctx.mContainer->path() : ctx.mKey;
        return eSerializerSuccess;
    }
    ctx.mKey = key;
    // A path comes back when this driver has written the object before. Its record is first looked
    // for by key directly under the top container, then by its full path, which also reaches
    // records nested in other objects.
    if (const std::optional<WideString> written = driver->CacheStringResource(key))
    {
        if (ctx.mTopContainer)
        {
            SharedPtr<IContainer> found = ctx.mTopContainer->find(key);
            if (!found && ctx.mDataStore)
            {
                // An object written before below another object of its store.
                IContainer* deeper = ctx.mDataStore->findPath(*written);
                found = deeper ? deeper->shared_from_this() : nullptr;
            }
            if (!found && !(driver->KSLDriver() && static_cast<DataDriver*>(driver)->RendersRecords()))
                return eSerializerFailure;
            // Inside a record already made text, the record is known by its
            // path only.
            ctx.mContainer = found;
        }
        ctx.mResourceID = *written;
        GeneralSerializer::WriteInterfaceID(object, ctx.mContainer.get(), ctx);
        GeneralSerializer::SetProperty(ctx.mContainer.get(), u"ResourceID", key.c_str(), ctx);
        return eSerializerAlreadyDone;
    }
    if (parent)
    {
        SharedPtr<IContainer> made = parent->createRecord(IContainer::eNODE, key, ctx.mSchema);
        // The parent refused the name. If a record with this key is there, it is taken as the
        // object's own: its path is remembered for later calls and the object counts as written.
        if (!made)
        {
            ctx.mContainer = parent->find(key);
            if (!ctx.mContainer)
                return eSerializerFailure;
            ctx.mResourceID = ctx.mContainer->path();
            driver->CacheStringResource(key, ctx.mResourceID);
            GeneralSerializer::WriteInterfaceID(object, ctx.mContainer.get(), ctx);
            GeneralSerializer::SetProperty(ctx.mContainer.get(), u"ResourceID", key.c_str(), ctx);
            return eSerializerAlreadyDone;
        }
        ctx.mContainer = made;
    }
    GeneralSerializer::WriteInterfaceID(object, ctx.mContainer.get(), ctx);
    GeneralSerializer::SetProperty(ctx.mContainer.get(), u"ResourceID", key.c_str(), ctx);
    // The path serves as resource id; without a container, as with streams, the address key takes
    // its place. Remembering it is what makes the next call for this object end early.
    ctx.mResourceID = ctx.mContainer ? ctx.mContainer->path() : ctx.mKey;
    driver->CacheStringResource(key, ctx.mResourceID);
    return eSerializerSuccess;
}

// Finds or makes the object stored in a container and leaves it in ctx.mObject. The lookup key is
// the "ResourceID" text for a stream and the container's path otherwise.
ESerializerState Serializer::DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    // Longest resource id this library writes, with room to spare.
    constexpr size_t kMaxResourceID = 55;
    IDataDriver* driver = ctx.mDriver;
    if (!driver)
        return eSerializerFailure;
    ctx.mContainer = container;
    // A record its link has just looked for under its path is not looked
    // for again; the hint is for this call only.
    const bool uncached =
        !ctx.mReadStream && container && container.get() == ctx.mUncachedRecord && ctx.mUncachedPath;
    const WideString* uncachedPath = ctx.mUncachedPath;
    // Cleared before NewResourceInstance gets the same context, so that a nested load cannot
    // mistake the hint for its own.
    ctx.mUncachedRecord = nullptr;
    ctx.mUncachedPath = nullptr;
    WideString key;
    if (mCacheResources)
    {
        // Only a stream's resource id is needed as a text: a record is
        // known by its path.
        WideString resource;
        size_t resourceLength = 0;
        if (ctx.mReadStream)
        {
            if (GeneralSerializer::GetProperty(container.get(), u"ResourceID", resource, ctx) !=
                eSerializerSuccess)
                return eSerializerFailure;
            resourceLength = resource.size();
        }
        else
            GeneralSerializer::GetTextLength(container.get(), u"ResourceID", resourceLength, ctx);
        // An id of 55 characters passes, one of 56 is rejected as bad input.
        if (resourceLength > kMaxResourceID)
            return GeneralSerializer::BadInput(ctx, "A resource id is longer than any this library writes.",
                                               u"ResourceID");
        if (ctx.mReadStream)
            key = resource;
        else if (uncached)
            key = *uncachedPath;
        else if (container)
            key = container->path();
        if (Objects::IBaseInterface* loaded = uncached ? nullptr : driver->CacheResource(key))
        {
            ctx.mObject = loaded;
            return eSerializerAlreadyDone;
        }
    }
    Objects::IBaseInterface* made = NewResourceInstance(container, ctx);
    if (!made)
    {
        // An error already counted is likely the cause of this failure, so the general message is
        // added only when there is none.
        if (!driver->InputErrorCount())
            GeneralSerializer::BadInput(ctx, "A stored object cannot be made again.",
                                        container ? container->name().c_str() : nullptr);
        return eSerializerFailure;
    }
    ctx.mObject = made;
    // The cast gives null for an object without a reference count, and Hold ignores null.
    Hold(dynamic_cast<Objects::ARefCounted*>(made));
    // Stored under the key looked up above, so that further links to this record get the same
    // object instead of a second one.
    if (mCacheResources)
        driver->CacheResource(key, made);
    return eSerializerSuccess;
}

ESerializerState Serializer::DeserializeLinkContainer(Objects::IBaseInterface*& out,
                                                      SharedPtr<IContainer>& parent, const wchar* linkName,
                                                      SerializationContext& ctx)
{
    // Without a parent or a name there is nothing to search, and a null link is passed on.
    SharedPtr<IContainer> link = parent && linkName ? parent->find(linkName) : nullptr;
    return GeneralSerializer::DeserializeLinkContainer(out, parent, link, ctx);
}

ESerializerState Serializer::DeserializeLinkContainer(Objects::IBaseInterface*& out,
                                                      SharedPtr<IContainer>& parent,
                                                      SharedPtr<IContainer>& link, SerializationContext& ctx)
{
    return GeneralSerializer::DeserializeLinkContainer(out, parent, link, ctx);
}

} // namespace Serialization
} // namespace Vyx
