#pragma once

#include <memory>
#include <unordered_map>

#include "serialization/drivers/DataPackage.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/drivers/PartRecords.h"

namespace Vyx
{
namespace Serialization
{

// The package driver: one XML data store per data-store id, each a part of
// the scene-graph asset "Vyx"/<scene name> of a scene package.
class VYX_GRAPHICS_API DataDriver : public IDataDriver
{
public:
    DataDriver(ESerializerOperation operation, DataPackage* package, const wchar* name);
    DataDriver(ESerializerOperation operation, DataPackage* package, SerializerTraitCache* traits,
               const wchar* name);
    DataDriver(ESerializerOperation operation, DataPackage* package,
               Graphics::PersistentObjectManager* manager, Devices::ADrawContext* context,
               SerializerTraitCache* traits, const wchar* name);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override { return InterfaceID(); }

    bool KSLDriver() const override { return true; }
    bool Commit() override;
    bool CreateSceneGraphAssetIfReqd(SharedPtr<IAsset>& asset, const WideString& name) override;
    using IDataDriver::CreateSceneGraphAssetIfReqd;
    SharedPtr<IAsset> SceneGraphAsset() const override { return mScene; }
    void SceneGraphAsset(const SharedPtr<IAsset>& asset) { mScene = asset; }
    SharedPtr<IAsset> VyxAsset() const { return mVyx; }
    DataPackage* GetDataPackage() const { return mPackage.Get(); }
    const Data::data::metadata::ISchemaLocator* SchemaLocator() const { return mLocator.get(); }
    SharedPtr<IContainer> SceneRootContainer() const { return mRootContainer; }
    WideString CurrentPartName() const override;

    EDataStoreState RequireDataStore(Objects::UString* id, IDataStore*& store);
    // Fills a store from the part of that id of the scene-graph asset, when
    // there is one; a part that is not a well-formed store is reported.
    void ParsePart(Objects::UString* id, IDataStore* store);
    // Parses every data-store part of the scene-graph asset on the
    // scheduler's threads, ahead of the passes that ask for them; each
    // part's errors are reported when its store is first asked for.
    void ParseAhead();
    // Checks the parts of the stores that are read record by record (the
    // world's and those of the resources its nodes link to) without
    // building trees, before anything loads; their records are read when
    // they are asked for (Records). Each part's errors are reported when its
    // store is first asked for, as ParseAhead's are.
    void CheckAhead();
    // The records of a store read record by record, or null for a store
    // read whole.
    PartRecords* Records(const IDataStore* store) const;
    // The records whose head `record` is (PartRecords::Split), with the
    // split and the store they fill; null when it is no head.
    PartRecords* HeadOf(const IContainer& record, uint32_t& split, const IDataStore*& store) const;
    // Reports a record that cannot be read from a checked part.
    void RecordError(const IDataStore* store, const std::string& error);
    // Writes a store into the part of that id; false when that failed.
    bool WritePart(Objects::UString* id, IDataStore* store);
    // A record made text in a save that lets its stores go at Commit: the
    // records of its store finished so far go into the store's part now,
    // deflated as they come, when the record is one of the store's own.
    void RecordFinished(IContainer* record);
    // Has the store of that id written into its part at Commit, once however
    // many serializers ask.
    void WriteAtCommit(Objects::UString* id);
    // Whether Commit lets every store go once it is written: for a driver
    // that ends with its Commit (a store is empty after it).
    void ReleaseStoresAtCommit(bool release) { mReleaseStores = release; }
    // Whether the text of a part is let go once its store is read: for a
    // package opened for this load only.
    void ReleasePartsAfterParse(bool release) { mReleaseParts = release; }
    // Whether complete records are made text as they are finished (a save
    // whose stores go at Commit), so that the stores hold text, not trees.
    bool RendersRecords() const { return mReleaseStores && mOperation == eSerializerSave; }

    static DataPackage* NewPackage(const wchar* path, EPackageOperation operation);

protected:
    ~DataDriver() override;

private:
    void Initialize();

    Objects::AutoPtr<DataPackage> mPackage;
    std::unique_ptr<IDataStore> mStandardSchemas;
    std::unique_ptr<IDataStore> mCustomSchemas;
    std::unique_ptr<Data::data::metadata::ISchemaLocator> mLocator;
    SharedPtr<IAsset> mVyx;
    SharedPtr<IAsset> mScene;
    SharedPtr<IContainer> mRootContainer;
    std::unordered_map<Objects::UString*, std::unique_ptr<IDataStore>> mStores;
    std::vector<Objects::UString*> mToWrite;
    // Stores parsed ahead, not yet asked for, and why each part that was
    // parsed ahead is not a well-formed store (empty when it is).
    std::unordered_map<Objects::UString*, std::unique_ptr<IDataStore>> mAhead;
    std::unordered_map<Objects::UString*, std::string> mAheadErrors;
    // The checked parts by store id, and by the store they fill.
    std::unordered_map<Objects::UString*, std::unique_ptr<PartRecords>> mChecked;
    std::unordered_map<const IDataStore*, PartRecords*> mRecords;
    // The parts being written as their records finish, by store id.
    std::unordered_map<Objects::UString*, std::unique_ptr<Data::core::io::IDataWriteStream>> mOpenParts;
    bool mReleaseStores = false;
    bool mReleaseParts = false;
};

} // namespace Serialization
} // namespace Vyx
