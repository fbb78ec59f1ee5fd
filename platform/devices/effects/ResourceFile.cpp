/*
 * Copies the caller's arrays into two parallel lists, where entry i of one belongs to entry i of
 * the other.
 */
#include "platform/devices/effects/ResourceFile.h"

#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

AResourceFile::AResourceFile(ResourceType type, Vyx::Objects::UString** files,
                             Vyx::Objects::UString** deviceNames, int count, Vyx::Objects::UString* name)
    : mType(type), mName(name)
{
    try
    {
        // A null files array, or a count of 0 or less, gives an empty record.
        for (int i = 0; files && i < count; ++i)
        {
            mFiles.push_back(files[i]);
            // Pushed even without device names, so both lists stay equally long and one range
            // check serves both.
            mDeviceNames.push_back(deviceNames ? deviceNames[i] : nullptr);
        }
    }
    catch (...)
    {
        // Out of memory: an empty record (count 0) rather than a partial one.
        mFiles.clear();
        mDeviceNames.clear();
    }
}

Vyx::Objects::UString* AResourceFile::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.AResourceFile");
    return id;
}

void* AResourceFile::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* AResourceFile::ClassName()
{
    return InterfaceID();
}

} // namespace Vyx::Devices
