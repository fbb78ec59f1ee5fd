/*
 * Saves the manager's world through a data driver and loads one back, from scene packages or zip
 * archives. The path and package forms build a driver around this manager's draw context and trait
 * cache and pass it to the driver form, which does its work inside a PassScope. A load collects
 * its nodes in the driver and keeps the first world it reads aside; FinishLoad hands them to the
 * manager only when the whole pass was free of errors. Publishing render items runs the same world
 * serializer with the world trait switched to another mode for the pass.
 */
#include "serialization/persistence/PersistentObjectManager.h"

#include "core/drawOrder/DrawOrderWorld.h"
#include "core/nodes/ARenderNode.h"
#include "pipeline/lists/ARenderList.h"
#include "platform/archive/ZipPackage.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/spatial/IWorld.h"
#include "platform/os/OS.h"
#include "platform/storage/StorageInterfaces.h"
#include "serialization/drivers/DataDriver.h"
#include "serialization/drivers/QuilletDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"
#include "serialization/nodes/WorldTrait.h"

namespace Vyx
{
namespace Graphics
{
using namespace Serialization;

// Holds the driver by reference, so the driver must outlive the scope. As the destructor does the
// restoring, the early returns of the passes need no code of their own for it.
class PersistentObjectManager::PassScope
{
public:
    // The old manager and draw context are read in the initializers, before Begin runs and before
    // the setters replace them. The render item passes give false for begin and so go without
    // Begin.
    PassScope(PersistentObjectManager& manager, IDataDriver& driver, bool begin)
        : mDriver(driver), mManager(driver.ObjectManager()), mContext(driver.DrawContext())
    {
        if (begin)
            driver.Begin();
        driver.ObjectManager(&manager);
        driver.DrawContext(manager.mDrawContext.Get());
    }
    ~PassScope()
    {
        mDriver.ObjectManager(mManager);
        mDriver.DrawContext(mContext);
    }

private:
    IDataDriver& mDriver;
    PersistentObjectManager* mManager;
    Devices::ADrawContext* mContext;
};

PersistentObjectManager::PersistentObjectManager(Devices::AVirtualDevice* device, Objects::IWorld* world)
    : StandardObjectManager(world), mDrawContext(new Devices::ADrawContext(device))
{
    mDrawContext->ViewMatrix(new Objects::SharedMatrix());
    mDrawContext->ProjMatrix(new Objects::SharedMatrix());
    // Initialize is virtual, but called from this constructor it runs this class's version, also
    // when the object under construction is of a derived class. An override has to be called by
    // the derived class itself.
    Initialize();
}

// Delegates with a null world first, so the draw context and the traits exist before the manager
// gets a new render list as its world.
PersistentObjectManager::PersistentObjectManager(Devices::AVirtualDevice* device)
    : PersistentObjectManager(device, nullptr)
{
    Objects::AutoPtr<ARenderList> list(new ARenderList(device, true));
    StandardObjectManager::World(list.Get());
}

// Defined here because ADrawContext is a complete type in this file, while the header only
// declares its name.
PersistentObjectManager::PersistentObjectManager(const PersistentObjectManager& other) = default;
PersistentObjectManager& PersistentObjectManager::operator=(const PersistentObjectManager& other) = default;
PersistentObjectManager::~PersistentObjectManager() = default;

// The drivers built in this file all receive this one cache, so a trait left in it also governs
// the manager's later saves and loads.
void PersistentObjectManager::Initialize()
{
    mTraits = new SerializerTraitCache();
}

// Answers true only if the serializer did not fail, the commit succeeded and no save error was
// counted. The world and its serializer are checked before a write stream is asked for, so a
// refused world writes nothing.
bool PersistentObjectManager::SaveWorld(IDataDriver* driver)
{
    if (!driver)
        return false;
    PassScope scope(*this, *driver, true);
    SerializationContext& ctx = driver->GetSerializationContext();
    Objects::IWorld* world = World();
    if (!world)
    {
        driver->SaveError("The manager has no world to save.", u"world");
        return false;
    }
    // The class name decides between the draw-order world's own stored form and the form shared by
    // the other worlds.
    Serializer* serializer = WorldSerializerOf(*driver, world->ClassName());
    if (!serializer)
    {
        driver->SaveError("No world serializer is registered; nothing is saved.", u"world");
        return false;
    }
    // A draw-order world other than DrawOrderWorld has no stored form: its
    // segments would be written as group nodes and load back as another
    // world, so it is refused before anything is written.
    if (world->GetInterface(BaseDrawOrderWorld::InterfaceID()) &&
        !world->GetInterface(DrawOrderWorld::InterfaceID()))
    {
        driver->SaveError("This kind of draw-order world cannot be saved: its segments and depths have no "
                          "stored form.",
                          u"world");
        return false;
    }
    // The serializer finds its driver and stream in the context, so both are set before Serialize.
    // The store id comes from the chosen serializer.
    ctx.mDriver = driver;
    ctx.mWriteStream = driver->GetWriteStream(serializer->GetDataStoreID(driver));
    const ESerializerState result = serializer->Serialize(world, ctx);
    // Commit runs even after a failed Serialize; its answer is kept in a variable so that the test
    // below cannot skip the call.
    const bool committed = driver->Commit();
    // The error count is read after Commit, so errors reported while committing count as well. For
    // example, a pass that returns success but reported one error answers false.
    return result != eSerializerFailure && committed && driver->SaveErrorCount() == 0;
}

// Fills the package without calling its Save; the path form does that itself.
bool PersistentObjectManager::SaveWorld(DataPackage* package, const wchar* name)
{
    if (!package || !name)
        return false;
    Objects::AutoPtr<DataDriver> driver(
        new DataDriver(eSerializerSave, package, this, mDrawContext.Get(), mTraits.Get(), name));
    return SaveWorld(driver.Get());
}

bool PersistentObjectManager::SaveWorld(const wchar* path, bool useArchive, const wchar* name)
{
    if (!path || !*path)
        return false;
    // Only a null name selects the default scene; an empty name is passed on as it is.
    const wchar* scene = name ? name : u"DefaultScene";
    if (!useArchive)
    {
        Objects::AutoPtr<DataPackage> package(DataDriver::NewPackage(path, ePackageCreate));
        bool ok;
        {
            // The block destroys the driver before the package it was built on is saved and
            // released.
            Objects::AutoPtr<DataDriver> driver(new DataDriver(eSerializerSave, package.Get(), this,
                                                               mDrawContext.Get(), mTraits.Get(), scene));
            driver->ReleaseStoresAtCommit(true);
            ok = SaveWorld(driver.Get());
        }
        // Only a save that wrote everything replaces the file at the path.
        const bool saved = ok && package->Save(package->Path());
        package = nullptr;
        // The stores' memory, freed by now, goes back to the system.
        OS::ReturnFreeMemory();
        return saved;
    }
    ZipPackage::EZipStatus status = ZipPackage::eZipOk;
    // The archive is not held by a smart pointer, so each way out from here on has to call
    // destroy, including the one after a failed create.
    ZipPackage* zip = ZipPackage::create(path, status);
    if (status != ZipPackage::eZipOk)
    {
        zip->destroy();
        return false;
    }
    bool ok;
    {
        // The driver works on the archive's root storage. The block ends its life before the
        // archive is saved or destroyed.
        Objects::AutoPtr<QuilletDataDriver> driver(new QuilletDataDriver(
            eSerializerSave, zip->getRoot(), this, mDrawContext.Get(), mTraits.Get(), scene));
        ok = SaveWorld(driver.Get());
    }
    // After a failed pass the archive is destroyed without a save, so nothing of the pass is
    // written out.
    if (ok)
    {
        zip->save(status);
        ok = status == ZipPackage::eZipOk;
        if (!ok)
        {
            // The error text belongs to the archive, so the message is put together before
            // destroy.
            const WideString where = WideString(path) + u": " + OS::Utf8ToUtf16(zip->errorText());
            Devices::Sys::Error(u"The archive cannot be written.", where.c_str());
        }
    }
    zip->destroy();
    return ok;
}

// Compares names by pointer, which is right only for interned strings; a caller with text read
// from a file must intern it first, as LoadRecords does. A render list's name, for example, yields
// the serializer registered for IWorld, and so does the draw-order name when no serializer is
// registered for it.
Serializer* PersistentObjectManager::WorldSerializerOf(IDataDriver& driver, Objects::UString* className)
{
    // A draw-order world has a stored form of its own; every other world is
    // written and read by the worlds' serializer.
    Objects::UString* name =
        className == DrawOrderWorld::InterfaceID() && SerializerFactory::Instance()->Has(className)
            ? className
            : Objects::IWorld::InterfaceID();
    return driver.GetSerializerCache()->GetSerializer(name);
}

// Turns the result of a load into a change of the manager, or into none. An input error fails the
// load even where the serializers returned success, and then neither the loaded world nor the
// pending nodes reach the manager.
bool PersistentObjectManager::FinishLoad(IDataDriver* driver, bool ok, Objects::IWorld* loaded)
{
    ok = ok && driver->InputErrorCount() == 0;
    auto& pending = driver->PendingNodes();
    if (ok)
    {
        // The base class's setter is named directly because a derived World may refuse some kinds
        // of world, as the draw-order manager's does, and a loaded world has to be taken whatever
        // its kind. It comes before the adds so that the pending nodes land in the loaded world;
        // with no loaded world they join the present one.
        Objects::IWorld* world = World();
        if (loaded && loaded != world)
            StandardObjectManager::World(loaded);
        for (auto& node : pending)
            World()->Add(node.Get());
    }
    // Cleared after success and failure alike, so a driver used again does not bring along the
    // nodes of an earlier pass.
    pending.clear();
    return ok;
}

namespace
{
// Whether the package holds the driver's scene; when it does not, an error
// names the scene and the scenes the package holds.
bool HasScene(DataDriver& driver)
{
    if (driver.SceneGraphAsset())
        return true;
    // For a package with scenes A and B this becomes "A", "B", each in quotes; if it stays empty,
    // the message says that the package holds no scene.
    WideString held;
    if (SharedPtr<IAsset> vyx = driver.VyxAsset())
        for (const SharedPtr<IAsset>& scene : vyx->assets())
            held += (held.empty() ? u"" : u", ") + (u"\"" + scene->name() + u"\"");
    driver.InputError("The package holds no scene of this name.",
                      u"\"" + driver.Name() + u"\" (the package holds " +
                          (held.empty() ? WideString(u"no scene") : held) + u")");
    return false;
}
} // namespace

// A missing scene still goes through FinishLoad, which drops pending nodes and answers false.
bool PersistentObjectManager::LoadWorld(DataDriver* driver)
{
    if (!driver || !driver->GetDataPackage() || !driver->GetDataPackage()->Package())
        return false;
    PassScope scope(*this, *driver, true);
    if (!HasScene(*driver))
        return FinishLoad(driver, false, nullptr);
    return LoadRecords(driver, false);
}

bool PersistentObjectManager::LoadRecords(DataDriver* driver, bool switchSerializers)
{
    SerializationContext& ctx = driver->GetSerializationContext();
    // The IWorld serializer names the store to read. Which serializer reads a record is settled
    // again in the loop.
    Serializer* serializer = driver->GetSerializerCache()->GetSerializer(Objects::IWorld::InterfaceID());
    if (!serializer)
        return false;
    // The top container and the data store are taken from the context after this call, not before
    // it.
    ctx.mReadStream = driver->GetReadStream(serializer->GetDataStoreID(driver));
    SharedPtr<IContainer> top = ctx.mTopContainer;
    // A store read record by record gives its records in turn.
    PartRecords* records = driver->Records(ctx.mDataStore);
    const IDataStore* store = ctx.mDataStore;
    // With neither part records nor a top container the count is 0, the loop does not run and the
    // load ends as that of an empty world.
    const size_t count = records ? records->RecordCount() : (top ? top->childCount() : 0);
    ESerializerState last = eSerializerSuccess;
    Objects::IWorld* loaded = nullptr;
    bool first = true;
    for (size_t i = 0; i < count && last != eSerializerFailure; ++i)
    {
        std::string error;
        SharedPtr<IContainer> child = records ? records->Record(i, error) : top->child(i);
        if (!child)
        {
            driver->RecordError(store, error);
            last = eSerializerFailure;
            break;
        }
        // Entries without an interface id are no objects and are passed over. They leave the first
        // flag set, so the first entry that has an id is the one that may supply the world.
        if (!child->property(u"interface_id"))
            continue;
        if (!switchSerializers)
        {
            WideString className;
            GeneralSerializer::ReadInterfaceID(child.get(), className, ctx);
            serializer = WorldSerializerOf(*driver, Objects::Intern(className));
        }
        else
        {
            // Published render items can be of different classes, so the record's own class picks
            // the serializer, and the read stream follows that serializer's store.
            WideString className;
            GeneralSerializer::ReadInterfaceID(child.get(), className, ctx);
            Objects::UString* name = Objects::Intern(className);
            if (SerializerFactory::Instance()->Has(name))
                if (Serializer* own = driver->GetSerializerCache()->GetSerializer(name))
                    serializer = own;
            ctx.mReadStream = driver->GetReadStream(serializer->GetDataStoreID(driver));
        }
        SerializationContextStack guard(ctx);
        last = serializer->DeSerialize(child, ctx);
        // Only the first object can become the manager's world. GetInterface gives null for an
        // object that is no world, and FinishLoad then keeps the present one.
        if (first && last != eSerializerFailure && ctx.mObject)
            loaded = static_cast<Objects::IWorld*>(ctx.mObject->GetInterface(Objects::IWorld::InterfaceID()));
        first = false;
    }
    return FinishLoad(driver, last != eSerializerFailure, loaded);
}

// Switches the world trait to render items, serializes the world and puts the trait back. An
// existing WorldTrait gets its former mode again; a trait added for the pass is removed. Without
// this, a later SaveWorld with the same cache would also write render items instead of nodes.
bool PersistentObjectManager::PublishRenderItems(DataDriver* driver)
{
    if (!driver || !driver->GetDataPackage())
        return false;
    PassScope scope(*this, *driver, false);
    SerializerTraitCache* traits = driver->GetSerializerTraitCache();
    if (!traits)
        return false;
    Objects::UString* worldId = Objects::IWorld::InterfaceID();
    SerializerTrait* found = traits->Find(worldId);
    auto* trait = found ? static_cast<WorldTrait*>(found->GetInterface(WorldTrait::InterfaceID())) : nullptr;
    const int previous = trait ? trait->PublishMode() : 0;
    const bool added = !found;
    if (trait)
        trait->PublishMode(eSerializeRenderItems);
    else if (added)
    {
        Objects::AutoPtr<WorldTrait> made(new WorldTrait());
        made->PublishMode(eSerializeRenderItems);
        traits->Add(worldId, made.Get());
    }
    ESerializerState result = eSerializerFailure;
    Serializer* serializer = driver->GetSerializerCache()->GetSerializer(worldId);
    Objects::IWorld* world = World();
    // This case reports and falls through instead of returning, because the trait below must be
    // restored here too. The result is still the failure it was initialized with.
    if (!serializer || !world)
        driver->SaveError("There is no world or no world serializer; nothing is published.", u"world");
    else
    {
        SerializationContext& ctx = driver->GetSerializationContext();
        ctx.mDriver = driver;
        ctx.mWriteStream = driver->GetWriteStream(serializer->GetDataStoreID(driver));
        result = serializer->Serialize(world, ctx);
    }
    if (added)
        traits->Remove(worldId);
    else if (trait)
        trait->PublishMode(previous);
    return result != eSerializerFailure && driver->SaveErrorCount() == 0;
}

bool PersistentObjectManager::PublishRenderItems(DataPackage* package, const wchar* name)
{
    if (!package || !name)
        return false;
    Objects::AutoPtr<DataDriver> driver(
        new DataDriver(eSerializerSave, package, this, mDrawContext.Get(), mTraits.Get(), name));
    // Commits only after a successful publish, whereas SaveWorld commits in either case.
    return PublishRenderItems(driver.Get()) && driver->Commit();
}

// Differs from LoadWorld in that the driver's Begin is not called and each record may bring its
// own serializer.
bool PersistentObjectManager::LoadRenderItems(DataDriver* driver)
{
    if (!driver || !driver->GetDataPackage() || !driver->GetDataPackage()->Package())
        return false;
    PassScope scope(*this, *driver, false);
    if (!HasScene(*driver))
        return FinishLoad(driver, false, nullptr);
    return LoadRecords(driver, true);
}

bool PersistentObjectManager::LoadRenderItems(DataPackage* package, const wchar* name)
{
    if (!package || !package->Package() || !name)
        return false;
    Objects::AutoPtr<DataDriver> driver(
        new DataDriver(eSerializerLoad, package, this, mDrawContext.Get(), mTraits.Get(), name));
    const bool ok = LoadRenderItems(driver.Get());
    // The driver is committed after a failed load too, and its answer does not alter the result.
    driver->Commit();
    return ok;
}

// Reads a sequence of records, each a class name followed by the object's data. The sequence ends
// at the end of the stream or at an empty class name. For example, a render list, one more object
// and an empty name make two passes of the loop.
bool PersistentObjectManager::LoadWorld(QuilletDataDriver* driver)
{
    if (!driver)
        return false;
    PassScope scope(*this, *driver, true);
    SerializationContext& ctx = driver->GetSerializationContext();
    Serializer* serializer = driver->GetSerializerCache()->GetSerializer(Objects::IWorld::InterfaceID());
    if (!serializer)
        return false;
    ctx.mDriver = driver;
    // Reports a wrong scene name only if the archive has the storage that would hold scenes.
    // Without that storage the check of the read stream below gives the error.
    if (!driver->SceneGraphStorage() && driver->VyxStorage())
    {
        driver->InputError("The archive holds no scene of this name.", u"\"" + driver->Name() + u"\"");
        return FinishLoad(driver, false, nullptr);
    }
    ctx.mReadStream = driver->GetReadStream(serializer->GetDataStoreID(driver));
    if (!ctx.mReadStream)
    {
        driver->InputError("The archive holds no world stream.", u"world");
        return FinishLoad(driver, false, nullptr);
    }
    // Only a stream without a byte is an empty world; a first text that cannot
    // be read (a count beyond the limit or beyond the stored bytes, which also
    // leaves the stream at its end) is damage.
    if (ctx.mReadStream->AtEnd())
        return FinishLoad(driver, true, nullptr);
    WideString className;
    if (!read(ctx.mReadStream, className))
    {
        driver->InputError("The world stream does not begin with a class name.", u"world");
        return FinishLoad(driver, false, nullptr);
    }
    if (className.empty())
        return FinishLoad(driver, true, nullptr);
    ESerializerState last = eSerializerSuccess;
    Objects::IWorld* loaded = nullptr;
    // The class name for the first pass was read above; each later one is read at the end of the
    // pass before. The flag therefore marks the record that must be a world.
    for (bool first = true;; first = false)
    {
        SerializationContextStack guard(ctx);
        Objects::UString* name = Objects::Intern(className);
        if (first && className != u"ARenderList" && name != DrawOrderWorld::InterfaceID())
        {
            driver->InputError("The world stream does not begin with a render list.", u"world");
            return FinishLoad(driver, false, nullptr);
        }
        // The name comes from the stream, so the factory is asked first; an unknown class ends in
        // an error that names it.
        Serializer* s = SerializerFactory::Instance()->Has(name)
                            ? driver->GetSerializerCache()->GetSerializer(name)
                            : nullptr;
        if (!s)
        {
            driver->InputError("The world stream names a class that has no serializer.", className.c_str());
            return FinishLoad(driver, false, nullptr);
        }
        // A host stream has no containers. The serializers get an empty pointer and take their
        // values from the context's read stream.
        SharedPtr<IContainer> none;
        last = s->DeSerialize(none, ctx);
        if (last == eSerializerFailure)
            break;
        if (first && ctx.mObject)
            loaded = static_cast<Objects::IWorld*>(ctx.mObject->GetInterface(Objects::IWorld::InterfaceID()));
        // The end of the stream right after a record is a regular end. Bytes that remain but do
        // not form a class name are damage, which the next read reports.
        if (ctx.mReadStream->AtEnd())
            break;
        if (!read(ctx.mReadStream, className))
        {
            driver->InputError("The world stream ends inside a record.", u"world");
            last = eSerializerFailure;
            break;
        }
        if (className.empty())
            break;
    }
    return FinishLoad(driver, last != eSerializerFailure, loaded);
}

bool PersistentObjectManager::LoadWorld(DataPackage* package, const wchar* name)
{
    if (!package || !package->Package() || !name)
        return false;
    Objects::AutoPtr<DataDriver> driver(
        new DataDriver(eSerializerLoad, package, this, mDrawContext.Get(), mTraits.Get(), name));
    const bool ok = LoadWorld(driver.Get());
    driver->Commit();
    return ok;
}

bool PersistentObjectManager::LoadWorld(const wchar* path, bool useArchive, const wchar* name)
{
    if (!path || !*path)
        return false;
    const wchar* scene = name ? name : u"DefaultScene";
    if (!useArchive)
    {
        Objects::AutoPtr<DataPackage> package(new DataPackage(path, ePackageOpen));
        if (!package->Package())
        {
            // Only a missing file is reported here. The test compares the package's error text
            // word for word, so changing that text in DataPackage would silence this message.
            if (package->ErrorText() == "no file at the path")
                Devices::Sys::Error(u"No scene package is at the path.", path);
            return false;
        }
        // The package lives for this load only: each data store's text goes
        // once the store is read.
        Objects::AutoPtr<DataDriver> driver(
            new DataDriver(eSerializerLoad, package.Get(), this, mDrawContext.Get(), mTraits.Get(), scene));
        driver->ReleasePartsAfterParse(true);
        driver->CheckAhead();
        driver->ParseAhead();
        const bool ok = LoadWorld(driver.Get());
        driver->Commit();
        // The driver goes before the package it was built on.
        driver = nullptr;
        package = nullptr;
        // The stores' memory, freed by now, goes back to the system.
        OS::ReturnFreeMemory();
        return ok;
    }
    ZipPackage::EZipStatus status = ZipPackage::eZipOk;
    ZipPackage* zip = ZipPackage::open(path, status);
    bool ok = false;
    if (status == ZipPackage::eZipOk)
    {
        Objects::AutoPtr<QuilletDataDriver> driver(new QuilletDataDriver(
            eSerializerLoad, zip->getRoot(), this, mDrawContext.Get(), mTraits.Get(), scene));
        ok = LoadWorld(driver.Get());
        driver->Commit();
    }
    else
    {
        // The open failed, so only the archive's error text is used here; destroy below serves
        // both branches.
        const WideString where = WideString(path) + u": " + OS::Utf8ToUtf16(zip->errorText());
        Devices::Sys::Error(u"The archive cannot be opened.", where.c_str());
    }
    zip->destroy();
    return ok;
}

} // namespace Graphics
} // namespace Vyx
