#pragma once

#include "core/changes/StandardObjectManager.h"
#include "serialization/core/SerializerTraitCache.h"

namespace Vyx
{
namespace Devices
{
class ADrawContext;
class AVirtualDevice;
} // namespace Devices
namespace Serialization
{
class IDataDriver;
class DataDriver;
class DataPackage;
class QuilletDataDriver;
} // namespace Serialization

namespace Graphics
{

// The object manager through which a host saves its world to a scene package
// or a zip archive of host storages, and loads one back. Every operation
// answers whether it fully succeeded: a save that could not write a node or
// a resource fails (and never loses a package already at the path), and a
// load that meets malformed input fails with an error report naming the
// part, leaving the manager's world as it was.
class VYX_GRAPHICS_API PersistentObjectManager : public StandardObjectManager
{
public:
    PersistentObjectManager(Devices::AVirtualDevice* device, Objects::IWorld* world);
    explicit PersistentObjectManager(Devices::AVirtualDevice* device);
    PersistentObjectManager(const PersistentObjectManager& other);
    PersistentObjectManager& operator=(const PersistentObjectManager& other);
    ~PersistentObjectManager() override;

    bool SaveWorld(const wchar* path, bool useArchive, const wchar* name);
    bool SaveWorld(Serialization::DataPackage* package, const wchar* name);
    bool SaveWorld(Serialization::IDataDriver* driver);
    bool LoadWorld(const wchar* path, bool useArchive, const wchar* name);
    bool LoadWorld(Serialization::DataPackage* package, const wchar* name);
    bool LoadWorld(Serialization::DataDriver* driver);
    bool LoadWorld(Serialization::QuilletDataDriver* driver);

    Serialization::SerializerTraitCache* GetSerializerTraitCache() const { return mTraits.Get(); }
    Devices::ADrawContext* DrawContext() const { return mDrawContext.Get(); }

protected:
    virtual void Initialize();

private:
    // Sets the driver up for a pass with this manager and puts it back after.
    class PassScope;
    bool FinishLoad(Serialization::IDataDriver* driver, bool ok, Objects::IWorld* loaded);

    Objects::AutoPtr<Devices::ADrawContext> mDrawContext;
    Objects::AutoPtr<Serialization::SerializerTraitCache> mTraits;
};

} // namespace Graphics
} // namespace Vyx
