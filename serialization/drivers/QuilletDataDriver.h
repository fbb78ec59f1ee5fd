#pragma once

#include <unordered_map>

#include "serialization/drivers/IDataDriver.h"

namespace Vyx
{
namespace Serialization
{

// The host-stream driver: every value goes, bare and in call order, to the
// stream "world" of the scene's storage ("Vyx"/<scene name>) of a host
// storage; mesh pages are binary streams beside it.
class VYX_GRAPHICS_API QuilletDataDriver : public IDataDriver
{
public:
    QuilletDataDriver(ESerializerOperation operation, Qs::IStorageBase* host,
                      Graphics::PersistentObjectManager* manager, Devices::ADrawContext* context,
                      SerializerTraitCache* traits, const wchar* name);
    // Over one stream the host gives, without a storage: every data store
    // shares that stream, and nothing that needs a storage (mesh pages,
    // child storages) can be written or read.
    explicit QuilletDataDriver(Qs::IReadStreamBase* stream);
    explicit QuilletDataDriver(Qs::IWriteStreamBase* stream);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override { return InterfaceID(); }

    bool KSLDriver() const override { return false; }
    bool Commit() override;
    bool CreateSceneGraphAssetIfReqd(Qs::IStorageBase*& storage, const WideString& name) override;
    using IDataDriver::CreateSceneGraphAssetIfReqd;
    Qs::IReadStreamBase* GetReadStream(Objects::UString* id) override;
    Qs::IWriteStreamBase* GetWriteStream(Objects::UString* id) override;
    Qs::IStorageBase* PageStorage() const override { return mScene; }
    Qs::IStorageBase* VyxStorage() const { return mVyx; }
    Qs::IStorageBase* SceneGraphStorage() const { return mScene; }
    WideString CurrentPartName() const override { return u"world"; }

    EDataStoreState RequireDataStore(Objects::UString* id);

protected:
    ~QuilletDataDriver() override = default;

private:
    void Initialize();

    Qs::IStorageBase* mVyx = nullptr;
    Qs::IStorageBase* mScene = nullptr;
    std::unordered_map<Objects::UString*, bool> mStores;
    Qs::IReadStreamBase* mReadStream = nullptr;
    Qs::IWriteStreamBase* mWriteStream = nullptr;
    bool mWorldOpen = false;
};

} // namespace Serialization
} // namespace Vyx
