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
class Serializer;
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
    // Saves the render items of the world's nodes instead of the nodes; the
    // driver form does not commit, the package form commits on success.
    bool PublishRenderItems(Serialization::DataPackage* package, const wchar* name);
    bool PublishRenderItems(Serialization::DataDriver* driver);
    // Loads published render items, each into a geometry node of its own.
    bool LoadRenderItems(Serialization::DataPackage* package, const wchar* name);
    bool LoadRenderItems(Serialization::DataDriver* driver);

    Serialization::SerializerTraitCache* GetSerializerTraitCache() const { return mTraits.Get(); }
    Devices::ADrawContext* DrawContext() const { return mDrawContext.Get(); }

protected:
    virtual void Initialize();

private:
    // Sets the driver up for a pass with this manager and puts it back after.
    class PassScope;
    bool FinishLoad(Serialization::IDataDriver* driver, bool ok, Objects::IWorld* loaded);
    // Loads the records of the "world" store; with `switchSerializers` each
    // record is read by the serializer of its own class name.
    bool LoadRecords(Serialization::DataDriver* driver, bool switchSerializers);
    // The serializer that saves and loads a world of the class: the
    // draw-order world's own, or that of all other worlds.
    static Serialization::Serializer* WorldSerializerOf(Serialization::IDataDriver& driver,
                                                        Objects::UString* className);

    Objects::AutoPtr<Devices::ADrawContext> mDrawContext;
    Objects::AutoPtr<Serialization::SerializerTraitCache> mTraits;
};

} // namespace Graphics
} // namespace Vyx
