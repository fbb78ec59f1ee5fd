#include "serialization/views/ViewManager.h"

#include "serialization/drivers/DataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"
#include "serialization/views/ViewSerializer.h"

namespace Vyx
{
namespace Graphics
{
using namespace Serialization;

ViewManager::ViewManager(Devices::AVirtualDevice* device)
    : mDevice(device), mDrawContext(device ? new Devices::ADrawContext(device) : nullptr)
{
}

ViewManager::~ViewManager() = default;

Objects::UString* ViewManager::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"ViewManager");
    return id;
}

void* ViewManager::GetInterface(Objects::UString* id)
{
    return id == InterfaceID() ? this : IBaseInterface::GetInterface(id);
}

bool ViewManager::SaveView(SerializationContext& ctx)
{
    Serializer* serializer =
        ctx.mDriver ? ctx.mDriver->GetSerializerCache()->GetSerializer(InterfaceID()) : nullptr;
    if (!serializer)
        return false;
    return serializer->Serialize(this, ctx) != eSerializerFailure;
}

bool ViewManager::SaveView(IDataDriver* driver)
{
    if (!driver)
        return false;
    SerializationContext& ctx = driver->GetSerializationContext();
    ctx.mDriver = driver;
    ctx.mWriteStream = driver->GetWriteStream(nullptr);
    return SaveView(ctx) && driver->Commit();
}

bool ViewManager::SaveView(DataPackage* package, const wchar* name)
{
    if (!package)
        return false;
    Objects::AutoPtr<DataDriver> driver(new DataDriver(eSerializerSave, package, name));
    return SaveView(driver.Get());
}

bool ViewManager::LoadView(SerializationContext& ctx)
{
    IDataDriver* driver = ctx.mDriver;
    if (!driver)
        return false;
    // The components are made for this view's device.
    struct DrawContextSwap
    {
        IDataDriver* driver;
        Devices::ADrawContext* saved;
        ~DrawContextSwap() { driver->DrawContext(saved); }
    } swap{driver, driver->DrawContext()};
    driver->DrawContext(mDrawContext.Get());
    // An error the data layer reports on the input (a part that does not
    // inflate, a link that points nowhere) refuses the view: it keeps what
    // it held.
    const int errorsBefore = driver->InputErrorCount();
    auto whole = [&] { return driver->InputErrorCount() == errorsBefore; };

    Serializer* found = driver->GetSerializerCache()->GetSerializer(InterfaceID());
    auto* serializer = dynamic_cast<ViewSerializer*>(found);
    if (!serializer)
        return false;
    // A host storage without a stream holds no view: nothing was read.
    if (!driver->KSLDriver() && !ctx.mReadStream)
        return false;
    SharedPtr<IContainer> record;
    if (!ctx.mReadStream)
    {
        // An empty view store holds nothing to read: the view stays as it is.
        if (!ctx.mTopContainer || ctx.mTopContainer->childCount() == 0)
            return whole();
        record = ctx.mTopContainer->child(0);
    }
    WideString className;
    if (GeneralSerializer::ReadInterfaceID(record.get(), className, ctx) != eSerializerSuccess ||
        className != InterfaceID()->Text())
    {
        // A host stream that holds no view record has nothing to give.
        if (ctx.mReadStream)
            return false;
    }
    if (serializer->DeSerialize(record, ctx) == eSerializerFailure || !whole())
        return false;
    mFragment = serializer->GetCurrentFragment();
    mCamera = serializer->GetCurrentCamera();
    mLighting = serializer->GetCurrentLighting();
    return true;
}

bool ViewManager::LoadView(IDataDriver* driver)
{
    if (!driver)
        return false;
    SerializationContext& ctx = driver->GetSerializationContext();
    ctx.mDriver = driver;
    ctx.mReadStream = driver->GetReadStream(nullptr);
    // A driver that reported input errors already (its scene's root store)
    // reads a damaged input: the view keeps what it held.
    return driver->InputErrorCount() == 0 && LoadView(ctx) && driver->Commit();
}

bool ViewManager::LoadView(DataPackage* package, const wchar* name)
{
    if (!package)
        return false;
    Objects::AutoPtr<DataDriver> driver(new DataDriver(eSerializerLoad, package, name));
    SerializationContext& ctx = driver->GetSerializationContext();
    ctx.mDriver = driver.Get();
    // The driver has read the scene's root store: an error there refuses the
    // view as one in its own stores does.
    const bool loaded = driver->InputErrorCount() == 0 && LoadView(ctx);
    driver->Commit();
    return loaded;
}

} // namespace Graphics
} // namespace Vyx
