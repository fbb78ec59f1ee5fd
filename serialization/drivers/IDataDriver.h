#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/data/Asset.h"
#include "serialization/core/SerializerCache.h"
#include "serialization/core/SerializerTraitCache.h"
#include "serialization/drivers/ResourceTable.h"

namespace Qs
{
class IStorageBase;
class IReadStreamBase;
class IWriteStreamBase;
} // namespace Qs

namespace Vyx
{
namespace Devices
{
class ADrawContext;
}
namespace Objects
{
class IWorld;
}
namespace Graphics
{
class GroupNode;
class ARenderNode;
class PersistentObjectManager;
} // namespace Graphics

namespace Serialization
{
class MeshStreamSerializer;
using IAsset = Data::data::type::asset::v1::IAsset;

// The source or destination of one save or load pass: it owns the pass's
// serializer and trait caches, its context, the caches of shared resources,
// the stack of group nodes being loaded and the mesh stream.
class VYX_GRAPHICS_API IDataDriver : public Objects::ARefCounted
{
public:
    // Limit on links followed inside one another while loading, so that a
    // package from outside cannot chain references deeper than the stack.
    static constexpr int kMaxLinkDepth = 64;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override { return InterfaceID(); }

    virtual bool KSLDriver() const = 0;
    virtual void Begin() {}
    // Ends the pass; false when something of it could not be written.
    virtual bool Commit();
    virtual bool CreateSceneGraphAssetIfReqd(Qs::IStorageBase*& storage, const WideString& name);
    virtual bool CreateSceneGraphAssetIfReqd(SharedPtr<IAsset>& asset, const WideString& name);
    virtual SharedPtr<IAsset> SceneGraphAsset() const { return nullptr; }
    SerializerCache* GetSerializerCache() { return mSerializers.get(); }
    SerializerTraitCache* GetSerializerTraitCache() { return mTraits.Get(); }
    Graphics::PersistentObjectManager* ObjectManager() const { return mObjectManager; }
    void ObjectManager(Graphics::PersistentObjectManager* manager) { mObjectManager = manager; }
    virtual Qs::IStorageBase* GetStorage() const { return nullptr; }
    // The storage that holds the mesh pages of the host-stream driver.
    virtual Qs::IStorageBase* PageStorage() const { return nullptr; }
    virtual Qs::IReadStreamBase* GetReadStream(Objects::UString*) { return nullptr; }
    virtual Qs::IWriteStreamBase* GetWriteStream(Objects::UString*) { return nullptr; }

    ESerializerOperation OperationType() const { return mOperation; }
    Devices::ADrawContext* DrawContext() const { return mDrawContext; }
    void DrawContext(Devices::ADrawContext* context) { mDrawContext = context; }
    SerializationContext& GetSerializationContext() { return mContext; }
    MeshStreamSerializer& GetMeshStream() { return *mMeshStream; }
    const WideString& Name() const { return mName; }

    // Interns a text for this driver: ids and class names are process-wide
    // interned strings.
    Objects::UString* GetUString(const wchar* text) { return Objects::Intern(text); }

    Objects::IBaseInterface* CacheResource(const WideString& key) const;
    void CacheResource(const WideString& key, Objects::IBaseInterface* object);
    WideString CacheResource(Objects::IBaseInterface* object);
    // Drops what a failed load cached under the key, so that a later link to
    // the same record loads it again instead of taking a half-loaded object.
    void ForgetResource(const WideString& key) { mResources.ForgetObject(key); }
    std::optional<WideString> CacheStringResource(const WideString& key) const;
    void CacheStringResource(const WideString& key, const WideString& value);

    void PushGroupNode(Graphics::GroupNode* group);
    Graphics::GroupNode* PopGroupNode();
    Graphics::GroupNode* TopGroupNode() const;
    int GroupDepth() const { return static_cast<int>(mGroups.size()); }

    // Input from outside that is not what this library writes: reported
    // through the device library's error report, naming the data store or
    // stream and the key, and counted so that the load fails.
    void InputError(const char* message, const WideString& where);
    // As InputError, reported the first time only for the same `what` (a
    // record that many records link to, say); later ones are only counted.
    void InputErrorOnce(const char* message, const WideString& where, const WideString& what);
    int InputErrorCount() const { return mInputErrors; }
    // A save that could not write something: reported and counted, so that
    // the save fails.
    void SaveError(const char* message, const WideString& where);
    int SaveErrorCount() const { return mSaveErrors; }
    // The name of the data store or stream the context currently reads.
    virtual WideString CurrentPartName() const;

    int& LinkDepth() { return mLinkDepth; }
    // Worlds already given a place while loading: the loaded world and every
    // world attached to a group. A world is given one place only.
    bool ClaimWorld(Objects::IWorld* world);
    // Nodes loaded into a world the manager already held, added only once
    // the whole load has succeeded.
    std::vector<Objects::AutoPtr<Graphics::ARenderNode>>& PendingNodes() { return mPending; }

protected:
    IDataDriver(ESerializerOperation operation, Graphics::PersistentObjectManager* manager,
                Devices::ADrawContext* context, SerializerTraitCache* traits, const wchar* name);
    ~IDataDriver() override;
    void Initialize();
    // Ends every cached serializer's pass.
    void EndPasses(bool guardContext);

    WideString mName;
    std::unique_ptr<SerializerCache> mSerializers;
    Objects::AutoPtr<SerializerTraitCache> mTraits;
    // The objects and the record paths by key, in one table.
    ResourceTable mResources;
    std::vector<Objects::UString*> mDataStoreIds;
    Devices::ADrawContext* mDrawContext;
    ESerializerOperation mOperation;
    std::unique_ptr<MeshStreamSerializer> mMeshStream;
    Graphics::PersistentObjectManager* mObjectManager;
    std::vector<Graphics::GroupNode*> mGroups;
    SerializationContext mContext;
    int mInputErrors = 0;
    int mSaveErrors = 0;
    int mLinkDepth = 0;
    std::unordered_set<Objects::IWorld*> mClaimedWorlds;
    std::unordered_set<WideString> mReportedInputs;
    std::vector<Objects::AutoPtr<Graphics::ARenderNode>> mPending;
};

} // namespace Serialization
} // namespace Vyx
