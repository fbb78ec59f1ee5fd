/*
 * Keeps a scene in nested storages, `Vyx` and within it one named after the scene, with all data
 * stores sharing a single stream. The streams are opened when a data store is first required, and
 * Commit closes everything from the inside out. A driver can also be made over a bare stream,
 * which then serves in place of the scene's.
 */
#include "serialization/drivers/QuilletDataDriver.h"

#include "platform/storage/StorageInterfaces.h"
#include "serialization/drivers/MeshStreamSerializer.h"

namespace Vyx
{
namespace Serialization
{

Objects::UString* QuilletDataDriver::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.Serialization.QuilletDataDriver");
    return id;
}

void* QuilletDataDriver::GetInterface(Objects::UString* id)
{
    // Ids are compared by address, so callers must pass the interned string and not an equal copy.
    return id == InterfaceID() ? this : IDataDriver::GetInterface(id);
}

QuilletDataDriver::QuilletDataDriver(ESerializerOperation operation, Qs::IStorageBase* host,
                                     Graphics::PersistentObjectManager* manager,
                                     Devices::ADrawContext* context, SerializerTraitCache* traits,
                                     const wchar* name)
    : IDataDriver(operation, manager, context, traits, name)
{
    // Must come before Initialize, which opens the scene's storage inside this one. A null host
    // leaves both null.
    mVyx = host ? host->OpenStorage(u"Vyx", operation == eSerializerSave) : nullptr;
    Initialize();
}

QuilletDataDriver::QuilletDataDriver(Qs::IReadStreamBase* stream)
    : IDataDriver(eSerializerLoad, nullptr, nullptr, nullptr, u"DefaultScene"), mReadStream(stream)
{
    mWorldOpen = stream != nullptr;
}

QuilletDataDriver::QuilletDataDriver(Qs::IWriteStreamBase* stream)
    : IDataDriver(eSerializerSave, nullptr, nullptr, nullptr, u"DefaultScene"), mWriteStream(stream)
{
    mWorldOpen = stream != nullptr;
}

void QuilletDataDriver::Initialize()
{
    mScene = mVyx ? mVyx->OpenStorage(mName.c_str(), mOperation == eSerializerSave) : nullptr;
}

EDataStoreState QuilletDataDriver::RequireDataStore(Objects::UString* id)
{
    if (mStores.count(id))
        return eDataStorePresent;
    // Every data store shares the one stream "world", opened once per pass;
    // a driver made over a stream alone uses that stream.
    if (!mWorldOpen && mScene)
    {
        if (mOperation == eSerializerSave)
            mWriteStream = mScene->CreateWriteStream(u"world");
        else
            mReadStream = mScene->OpenReadStream(u"world");
        mWorldOpen = true;
    }
    // The id is noted even if no stream could be opened, so the state returned tells only that the
    // id is new; whether there is a stream shows in GetReadStream or GetWriteStream.
    mStores.emplace(id, true);
    mDataStoreIds.push_back(id);
    return eDataStoreCreated;
}

Qs::IReadStreamBase* QuilletDataDriver::GetReadStream(Objects::UString* id)
{
    if (mOperation == eSerializerSave)
        return nullptr;
    // A null id asks for the stream as it stands and does not open it.
    if (id)
        RequireDataStore(id);
    return mReadStream;
}

Qs::IWriteStreamBase* QuilletDataDriver::GetWriteStream(Objects::UString* id)
{
    if (mOperation == eSerializerLoad)
        return nullptr;
    if (id)
        RequireDataStore(id);
    return mWriteStream;
}

bool QuilletDataDriver::CreateSceneGraphAssetIfReqd(Qs::IStorageBase*& storage, const WideString& name)
{
    storage = mScene ? mScene->OpenStorage(name.c_str(), mOperation == eSerializerSave) : nullptr;
    return storage != nullptr;
}

bool QuilletDataDriver::Commit()
{
    EndPasses(false);
    bool ok = true;
    if (mOperation == eSerializerSave && mWriteStream)
        ok = mWriteStream->CloseWrite();
    // Each close stands to the left of `&& ok`, so it runs even after an earlier one has failed.
    // The streams and mesh pages are finished before the scene's storage, and that before the one
    // around it.
    ok = mMeshStream->Commit() && ok;
    if (mScene)
        ok = mScene->CloseStorage() && ok;
    if (mVyx)
        ok = mVyx->CloseStorage() && ok;
    mResources.clear();
    // Errors counted while saving make the result false even when every close succeeded.
    return ok && mSaveErrors == 0;
}

} // namespace Serialization
} // namespace Vyx
