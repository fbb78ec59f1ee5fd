#include "serialization/drivers/DataDriver.h"

#include <algorithm>

#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include "platform/data/XMLFrontEnd.h"
#include "platform/os/OS.h"
#include "serialization/drivers/MeshStreamSerializer.h"
#include "serialization/drivers/SchemaTexts.h"

namespace Vyx
{
namespace Serialization
{
using Data::data::format::xml::IXMLFrontEnd;

namespace
{
Objects::UString* SceneRootID()
{
    static Objects::UString* const id = Objects::Intern(u"SceneRoot");
    return id;
}

const char* const kDamagedPart = "the part's deflated content does not inflate to its size and CRC";
} // namespace

Objects::UString* DataDriver::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.Serialization.DataDriver");
    return id;
}

void* DataDriver::GetInterface(Objects::UString* id)
{
    return id == InterfaceID() ? this : IDataDriver::GetInterface(id);
}

DataDriver::DataDriver(ESerializerOperation operation, DataPackage* package, const wchar* name)
    : DataDriver(operation, package, nullptr, nullptr, nullptr, name)
{
}

DataDriver::DataDriver(ESerializerOperation operation, DataPackage* package, SerializerTraitCache* traits,
                       const wchar* name)
    : DataDriver(operation, package, nullptr, nullptr, traits, name)
{
}

DataDriver::DataDriver(ESerializerOperation operation, DataPackage* package,
                       Graphics::PersistentObjectManager* manager, Devices::ADrawContext* context,
                       SerializerTraitCache* traits, const wchar* name)
    : IDataDriver(operation, manager, context, traits, name), mPackage(package)
{
    Initialize();
}

DataDriver::~DataDriver()
{
    // The stores' trees are let go side by side.
    std::vector<std::unique_ptr<IDataStore>> stores;
    for (auto& [id, store] : mStores)
        stores.push_back(std::move(store));
    for (auto& [id, store] : mAhead)
        stores.push_back(std::move(store));
    tbb::parallel_for(size_t(0), stores.size(), [&](size_t i) { stores[i].reset(); });
}

void DataDriver::Initialize()
{
    mStandardSchemas.reset(IDataStore::make(nullptr, 64, 0, 0));
    mCustomSchemas.reset(IDataStore::make(nullptr, 64, 0, 0));
    mLocator = Data::data::metadata::ISchemaLocator::make(mStandardSchemas.get());
    mLocator->add(mCustomSchemas.get());
    IXMLFrontEnd::parseText(mCustomSchemas.get(), CustomSchemaText());
    IXMLFrontEnd::parseText(mStandardSchemas.get(), StandardSchemaText());
    if (!mPackage || !mPackage->Package())
        return;
    // A load finds the scene; it makes nothing in the package it reads.
    if (mOperation == eSerializerLoad)
    {
        mVyx = mPackage->Package()->findAsset(u"Vyx");
        mScene = mVyx ? mVyx->findAsset(mName) : nullptr;
    }
    else
    {
        mVyx = mPackage->Package()->createAsset(u"Vyx");
        mScene = mVyx ? mVyx->createAsset(mName) : nullptr;
    }
    IDataStore* root = nullptr;
    RequireDataStore(SceneRootID(), root);
    if (root)
    {
        ParsePart(SceneRootID(), root);
        mRootContainer = root->toplevel();
    }
}

EDataStoreState DataDriver::RequireDataStore(Objects::UString* id, IDataStore*& store)
{
    auto it = mStores.find(id);
    if (it != mStores.end())
    {
        store = it->second.get();
        return eDataStorePresent;
    }
    if (auto ahead = mAhead.find(id); ahead != mAhead.end())
    {
        store = ahead->second.release();
        mAhead.erase(ahead);
    }
    else
        store = IDataStore::make(nullptr, 64, 0, 0);
    if (!store)
        return eDataStoreNotRequested;
    mStores.emplace(id, std::unique_ptr<IDataStore>(store));
    mDataStoreIds.push_back(id);
    if (auto checked = mChecked.find(id); checked != mChecked.end())
    {
        // Its records are read as they are wanted; its own values now.
        mRecords[store] = checked->second.get();
        std::string error;
        if (!checked->second->ReadValues(*store->toplevel(), error))
            RecordError(store, error);
    }
    return eDataStoreCreated;
}

void DataDriver::ParseAhead()
{
    if (!mScene || mOperation != eSerializerLoad)
        return;
    struct Job
    {
        Objects::UString* id;
        SharedPtr<Data::data::type::asset::v1::IPart> part;
        std::unique_ptr<IDataStore> store;
        std::string error;
        bool ok = true;
    };
    std::vector<Job> jobs;
    static const WideString kStoreFile = u".xml";
    for (const auto& part : mScene->parts())
    {
        const WideString& file = part->fileName();
        if (file.size() < kStoreFile.size() ||
            file.compare(file.size() - kStoreFile.size(), kStoreFile.size(), kStoreFile) != 0)
            continue;
        Objects::UString* id = Objects::Intern(part->name().c_str());
        if (!id || mStores.count(id) || mAhead.count(id) || mAheadErrors.count(id))
            continue;
        std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
        if (!store)
            return;
        jobs.push_back({id, part, std::move(store), {}, true});
    }
    auto parse = [&](Job& job)
    {
        auto reader = job.part->readStream(-1);
        if (job.part->damaged())
        {
            job.ok = false;
            job.error = kDamagedPart;
            return;
        }
        job.ok = IXMLFrontEnd::parse(job.store.get(), *reader, mLocator.get(), nullptr, nullptr, &job.error);
        if (mReleaseParts)
        {
            reader.reset();
            std::vector<uint8_t>().swap(*job.part->bytes());
        }
    };
    if (!mReleaseParts)
    {
        // The texts stay held: every part is inflated and parsed side by side.
        tbb::parallel_for(size_t(0), jobs.size(), [&](size_t i) { parse(jobs[i]); });
    }
    else
    {
        // Each text goes once its store is read, so the parts are read in
        // turn (a long one in pieces side by side), the next one inflated
        // meanwhile: at most two texts are held at once.
        tbb::task_group ahead;
        if (!jobs.empty())
            ahead.run([part = jobs[0].part.get()] { part->bytes(); });
        for (size_t i = 0; i < jobs.size(); ++i)
        {
            ahead.wait();
            if (i + 1 < jobs.size())
                ahead.run([part = jobs[i + 1].part.get()] { part->bytes(); });
            parse(jobs[i]);
        }
        ahead.wait();
    }
    for (Job& job : jobs)
    {
        mAheadErrors[job.id] = job.ok ? std::string() : (job.error.empty() ? "malformed XML" : job.error);
        mAhead[job.id] = std::move(job.store);
    }
}

namespace
{
// The stores whose records are read only through the world's walk and the
// links of its nodes: they can be read record by record.
bool ReadByRecord(Objects::UString* id)
{
    static const Objects::UString* const ids[] = {
        Objects::Intern(u"world"),          Objects::Intern(u"rendergeom"),
        Objects::Intern(u"dsVertexBuffer"), Objects::Intern(u"dsIndexBuffer"),
        Objects::Intern(u"vertexformat"),   Objects::Intern(u"effectinstance"),
    };
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}
} // namespace

void DataDriver::CheckAhead()
{
    if (!mScene || mOperation != eSerializerLoad)
        return;
    struct Job
    {
        Objects::UString* id;
        const Data::data::type::asset::v1::IPart* part;
        uint64_t textSize;
        std::unique_ptr<PartRecords> records;
        std::string error;
    };
    std::vector<Job> jobs;
    for (const auto& part : mScene->parts())
    {
        Objects::UString* id = Objects::Intern(part->name().c_str());
        if (!id || !ReadByRecord(id) || mStores.count(id) || mChecked.count(id) || mAheadErrors.count(id))
            continue;
        const auto deflated = part->deflated();
        jobs.push_back({id, part.get(), deflated ? deflated->size : part->bytes()->size(), nullptr, {}});
    }
    // A check in turn holds its part's whole text while it runs (a long
    // part checked piece by piece holds a few pieces). Parts are checked
    // side by side in rounds whose texts together are no longer than the
    // longest part's, so that no more text is held at once than checking
    // them in turn holds; the longest parts open the rounds, the shorter
    // ones fill them.
    std::vector<size_t> order(jobs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&jobs](size_t a, size_t b) { return jobs[a].textSize > jobs[b].textSize; });
    const uint64_t budget = order.empty() ? 0 : jobs[order.front()].textSize;
    std::vector<std::vector<size_t>> rounds;
    std::vector<uint64_t> held;
    for (size_t i : order)
    {
        size_t round = 0;
        while (round < rounds.size() && held[round] + jobs[i].textSize > budget)
            ++round;
        if (round == rounds.size())
        {
            rounds.emplace_back();
            held.push_back(0);
        }
        rounds[round].push_back(i);
        held[round] += jobs[i].textSize;
    }
    for (const std::vector<size_t>& round : rounds)
        tbb::parallel_for(size_t(0), round.size(),
                          [&](size_t k)
                          {
                              Job& job = jobs[round[k]];
                              job.records = PartRecords::Check(*job.part, job.error);
                          });
    for (Job& job : jobs)
    {
        if (job.records)
        {
            mChecked.emplace(job.id, std::move(job.records));
            mAheadErrors[job.id] = std::string();
        }
        else
            mAheadErrors[job.id] = job.error.empty() ? "malformed XML" : job.error;
    }
    // What the checks' threads made and let go goes back to the system
    // before the records are read: the load's peak comes later.
    if (!jobs.empty())
        OS::ReturnFreeMemory();
}

PartRecords* DataDriver::Records(const IDataStore* store) const
{
    auto found = store ? mRecords.find(store) : mRecords.end();
    return found == mRecords.end() ? nullptr : found->second;
}

PartRecords* DataDriver::HeadOf(const IContainer& record, uint32_t& split, const IDataStore*& store) const
{
    for (const auto& [s, records] : mRecords)
        if (records->Split(record, split))
        {
            store = s;
            return records;
        }
    return nullptr;
}

void DataDriver::RecordError(const IDataStore* store, const std::string& error)
{
    WideString id = mName;
    for (const auto& [storeId, s] : mStores)
        if (s.get() == store)
            id = storeId->Text();
    InputError("A data store of the package is not well formed.", id + u": " + OS::Utf8ToUtf16(error));
}

void DataDriver::ParsePart(Objects::UString* id, IDataStore* store)
{
    if (!mScene || !store || !id)
        return;
    if (auto ahead = mAheadErrors.find(id); ahead != mAheadErrors.end())
    {
        // Parsed ahead: only its errors are left to report.
        const std::string error = std::move(ahead->second);
        mAheadErrors.erase(ahead);
        if (!error.empty())
            InputError("A data store of the package is not well formed.",
                       WideString(id->Text()) + u": " + OS::Utf8ToUtf16(error));
        return;
    }
    auto part = mScene->findPart(id->Text());
    if (!part)
        return;
    auto reader = part->readStream(-1);
    std::string error = part->damaged() ? kDamagedPart : std::string();
    if (!error.empty() || !IXMLFrontEnd::parse(store, *reader, mLocator.get(), nullptr, nullptr, &error))
        InputError("A data store of the package is not well formed.",
                   WideString(id->Text()) + u": " + OS::Utf8ToUtf16(error));
    if (mReleaseParts)
    {
        reader.reset();
        std::vector<uint8_t>().swap(*part->bytes());
    }
}

void DataDriver::RecordFinished(IContainer* record)
{
    if (!RendersRecords() || !mScene || !record)
        return;
    // The record is one of a store's own, or one of a record of the store's
    // own (the nodes of a world's record).
    IContainer* parent = record->parent();
    IContainer* grandparent = parent ? parent->parent() : nullptr;
    Objects::UString* id = nullptr;
    IContainer* top = nullptr;
    for (const auto& [storeId, s] : mStores)
        if (s && (s->toplevel().get() == parent || (grandparent && s->toplevel().get() == grandparent)))
        {
            id = storeId;
            top = s->toplevel().get();
            break;
        }
    if (!top)
        return;
    auto open = mOpenParts.find(id);
    if (open == mOpenParts.end())
    {
        auto part = mScene->findPart(id->Text());
        if (!part)
            return;
        auto writer = part->deflatingWriteStream();
        if (!IXMLFrontEnd::serializeStart(*writer))
        {
            SaveError("A data store cannot be written into its part.", id->Text());
            return;
        }
        open = mOpenParts.emplace(id, std::move(writer)).first;
    }
    Data::core::io::IDataWriteStream& writer = *open->second;
    auto write = [&](IContainer& from)
    {
        for (const std::string& text : from.takeRenderedFront())
            if (!writer.write(text.data(), text.size()))
            {
                SaveError("A data store cannot be written into its part.", id->Text());
                return false;
            }
        return true;
    };
    if (!write(*top))
        return;
    // A record of the store's own that comes first once the records before
    // it are written: its start is written, and its children follow as they
    // finish.
    if (top != parent && top->childAt(0) == parent && !parent->opened() &&
        !IXMLFrontEnd::serializeOpen(*parent, writer))
    {
        SaveError("A data store cannot be written into its part.", id->Text());
        return;
    }
    if (top != parent && parent->opened())
        write(*parent);
}

bool DataDriver::WritePart(Objects::UString* id, IDataStore* store)
{
    if (!mScene || !store || !id)
        return true;
    auto open = mOpenParts.find(id);
    if (open != mOpenParts.end())
    {
        // The records written already are followed by the rest of the store.
        std::unique_ptr<Data::core::io::IDataWriteStream> writer = std::move(open->second);
        mOpenParts.erase(open);
        return IXMLFrontEnd::serialize(store, *writer, mLocator.get(),
                                       IXMLFrontEnd::kHandOverRendered | IXMLFrontEnd::kContinued);
    }
    auto part = mScene->findPart(id->Text());
    if (!part)
        return true;
    auto writer =
        mReleaseStores && mOperation == eSerializerSave ? part->deflatingWriteStream() : part->writeStream();
    return IXMLFrontEnd::serialize(store, *writer, mLocator.get(),
                                   mReleaseStores ? IXMLFrontEnd::kHandOverRendered : 0);
}

void DataDriver::WriteAtCommit(Objects::UString* id)
{
    if (!id || std::find(mToWrite.begin(), mToWrite.end(), id) != mToWrite.end())
        return;
    try
    {
        mToWrite.push_back(id);
    }
    catch (...)
    {
        // Out of memory: the store cannot be written, so the save fails.
        SaveError("A data store cannot be written into its part.", id->Text());
    }
}

WideString DataDriver::CurrentPartName() const
{
    const IDataStore* current = mContext.mDataStore;
    for (const auto& [id, store] : mStores)
        if (store.get() == current)
            return id->Text();
    return mName;
}

bool DataDriver::CreateSceneGraphAssetIfReqd(SharedPtr<IAsset>& asset, const WideString& name)
{
    asset = mScene ? mScene->createAsset(name) : nullptr;
    return asset != nullptr;
}

bool DataDriver::Commit()
{
    EndPasses(true);
    // Every store written in this pass goes into its part (its tree let go
    // as soon as its text is made, when the driver ends here).
    for (Objects::UString* id : mToWrite)
    {
        IDataStore* store = nullptr;
        RequireDataStore(id, store);
        if (!WritePart(id, store))
            SaveError("A data store cannot be written into its part.", id->Text());
        if (store && mReleaseStores)
            store->clear();
    }
    mToWrite.clear();
    if (!mVyx)
    {
        mResources.clear();
        return mSaveErrors == 0;
    }
    const bool pages = mMeshStream->Commit();
    if (mOperation == eSerializerSave && mScene)
    {
        auto part = mScene->findPart(SceneRootID()->Text());
        if (!part)
            part = mScene->createPart(SceneRootID()->Text(), u"SceneRoot.xml", u"application/octet-stream");
        IDataStore* root = nullptr;
        RequireDataStore(SceneRootID(), root);
        if (!part || !WritePart(SceneRootID(), root))
            SaveError("The scene root cannot be written.", u"SceneRoot");
    }
    if (mScene)
        mScene->finish();
    mVyx->finish();
    mResources.clear();
    return pages && mSaveErrors == 0;
}

DataPackage* DataDriver::NewPackage(const wchar* path, EPackageOperation operation)
{
    return new DataPackage(path, operation);
}

} // namespace Serialization
} // namespace Vyx
