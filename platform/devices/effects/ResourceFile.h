#pragma once

#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Devices
{

// What a resource file of a fragment is.
enum ResourceType : int
{
    eResourceImage = 1,
    eResourceEffect = 2,
    eResourceEffectSource = 3,
};

// A file, or one file per device, that a fragment needs beside it: the
// resolved paths, the class name of the device each serves (null when the
// files serve every device) and the name the fragment knows the resource by.
class VYX_DEVICES_API AResourceFile : public Vyx::Objects::ARefCounted
{
public:
    // The arrays (count entries each; deviceNames may be null) are copied.
    AResourceFile(ResourceType type, Vyx::Objects::UString** files, Vyx::Objects::UString** deviceNames,
                  int count, Vyx::Objects::UString* name);

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    ResourceType Type() const { return mType; }
    int Count() const { return static_cast<int>(mFiles.size()); }
    Vyx::Objects::UString* File(int i) const { return i >= 0 && i < Count() ? mFiles[size_t(i)] : nullptr; }
    Vyx::Objects::UString* DeviceName(int i) const
    {
        return i >= 0 && i < Count() ? mDeviceNames[size_t(i)] : nullptr;
    }
    Vyx::Objects::UString* Name() const { return mName; }
    // Whether the resource can be used as it is (the base: always).
    virtual bool IsAvailable() const { return true; }

private:
    ResourceType mType;
    std::vector<Vyx::Objects::UString*> mFiles;
    std::vector<Vyx::Objects::UString*> mDeviceNames;
    Vyx::Objects::UString* mName;
};

} // namespace Vyx::Devices
