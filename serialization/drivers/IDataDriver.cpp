/*
 * Holds the state that serializers share during one save or load: cached objects and strings by
 * key, the stack of group nodes, the claimed worlds and the error counts. Construction binds the
 * context to the driver and builds the caches. Commit ends the pass: the serializers finish, then
 * the mesh stream closes and the resource table is emptied. Errors are reported and counted here,
 * not thrown.
 */
#include "serialization/drivers/IDataDriver.h"

#include "core/nodes/ARenderNode.h"
#include "platform/devices/system/Sys.h"
#include "platform/os/OS.h"
#include "serialization/drivers/MeshStreamSerializer.h"

namespace Vyx
{
namespace Serialization
{

Objects::UString* IDataDriver::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.Serialization.IDataDriver");
    return id;
}

void* IDataDriver::GetInterface(Objects::UString* id)
{
    // Ids are interned, so comparing pointers is enough. The result is an IDataDriver pointer
    // turned into void*, and must be cast back to that type.
    return id == InterfaceID() ? this : ARefCounted::GetInterface(id);
}

IDataDriver::IDataDriver(ESerializerOperation operation, Graphics::PersistentObjectManager* manager,
                         Devices::ADrawContext* context, SerializerTraitCache* traits, const wchar* name)
    : mName(name ? name : u"DefaultScene"), mTraits(traits), mDrawContext(context), mOperation(operation),
      mObjectManager(manager)
{
    // Set before Initialize, because the serializer cache built there is handed this context.
    mContext.mDriver = this;
    Initialize();
}

IDataDriver::~IDataDriver() = default;

void IDataDriver::Initialize()
{
    mSerializers = std::make_unique<SerializerCache>(mContext);
    mMeshStream = std::make_unique<MeshStreamSerializer>(this, mOperation);
    // A trait cache passed in by the caller is kept; a new one is made only without it.
    if (!mTraits)
        mTraits = new SerializerTraitCache();
}

void IDataDriver::EndPasses(bool guardContext)
{
    for (int i = 0; i < mSerializers->Count(); ++i)
    {
        Objects::AutoPtr<Serializer> s = mSerializers->ValueAt(i);
        if (guardContext)
        {
            SerializationContextStack guard(mContext);
            s->EndPass(mContext);
        }
        else
            s->EndPass(mContext);
    }
}

bool IDataDriver::Commit()
{
    EndPasses(false);
    // The mesh stream closes after the serializers have ended their passes. Its result is kept in
    // a variable so that the resources are cleared even when it fails.
    const bool pages = mMeshStream->Commit();
    mResources.clear();
    return pages && mSaveErrors == 0;
}

bool IDataDriver::CreateSceneGraphAssetIfReqd(Qs::IStorageBase*&, const WideString&)
{
    return false;
}

bool IDataDriver::CreateSceneGraphAssetIfReqd(SharedPtr<IAsset>&, const WideString&)
{
    return false;
}

Objects::IBaseInterface* IDataDriver::CacheResource(const WideString& key) const
{
    return mResources.Object(key);
}

void IDataDriver::CacheResource(const WideString& key, Objects::IBaseInterface* object)
{
    // The first object stored under a key stays the one found.
    mResources.Object(key, object);
}

WideString IDataDriver::CacheResource(Objects::IBaseInterface* object)
{
    const WideString key = AddressKey(object);
    CacheResource(key, object);
    return key;
}

std::optional<WideString> IDataDriver::CacheStringResource(const WideString& key) const
{
    return mResources.Path(key);
}

void IDataDriver::CacheStringResource(const WideString& key, const WideString& value)
{
    mResources.Path(key, value);
}

void IDataDriver::PushGroupNode(Graphics::GroupNode* group)
{
    mGroups.push_back(group);
}

Graphics::GroupNode* IDataDriver::PopGroupNode()
{
    if (mGroups.empty())
        return nullptr;
    Graphics::GroupNode* top = mGroups.back();
    mGroups.pop_back();
    return top;
}

Graphics::GroupNode* IDataDriver::TopGroupNode() const
{
    return mGroups.empty() ? nullptr : mGroups.back();
}

WideString IDataDriver::CurrentPartName() const
{
    return mName;
}

void IDataDriver::InputError(const char* message, const WideString& where)
{
    ++mInputErrors;
    const WideString text = OS::Utf8ToUtf16(message);
    Devices::Sys::Error(text.c_str(), where.c_str());
}

void IDataDriver::InputErrorOnce(const char* message, const WideString& where, const WideString& what)
{
    // insert tells whether the text is new: three calls with the same `what` give one report but
    // raise the count by three.
    if (mReportedInputs.insert(what).second)
        InputError(message, where);
    else
        ++mInputErrors;
}

void IDataDriver::SaveError(const char* message, const WideString& where)
{
    ++mSaveErrors;
    const WideString text = OS::Utf8ToUtf16(message);
    Devices::Sys::Error(text.c_str(), where.c_str());
}

bool IDataDriver::ClaimWorld(Objects::IWorld* world)
{
    // False for null and for a world claimed before, so only the first caller gives it a place.
    return world && mClaimedWorlds.insert(world).second;
}

} // namespace Serialization
} // namespace Vyx
