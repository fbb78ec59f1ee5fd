#include "serialization/libraries/FragmentLibrarySupport.h"

#include <memory>
#include <mutex>

#include "platform/devices/system/FileHandler.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "script/library/FragmentLibraryAccess.h"
#include "serialization/libraries/SystemFragmentManager.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
std::mutex& ManagerLock()
{
    static std::mutex lock;
    return lock;
}
// The manager of the script layer's loads by name; made on first use.
FragmentManager* gManager = nullptr;
// The system manager handed to the device library. Shut-down removes it from
// the class factory (which destroys it) before this folder stops: it is only
// compared, never used, then.
Objects::IBaseInterface* gInstalled = nullptr;

Devices::AFragment* LoadFromDefaultLibrary(Objects::UString* name)
{
    if (!name)
        return nullptr;
    // One thread at a time uses the manager.
    std::lock_guard<std::mutex> lock(ManagerLock());
    if (!gManager)
    {
        // The default library as the file handler finds it; without one the
        // manager asks the handler for the path itself.
        Devices::IFileHandler* files = Devices::Sys::FileHandler();
        std::unique_ptr<Objects::KString> path(files ? files->DefaultFragmentLibraryPath() : nullptr);
        std::unique_ptr<Objects::KString> found(path && !path->IsEmpty() ? files->Find(*path, 3) : nullptr);
        gManager = new (std::nothrow) FragmentManager(eOperationLoad, found ? found->TextData() : nullptr);
        if (!gManager)
            return nullptr;
    }
    return gManager->LoadFragment(name);
}

const FragmentLibraryAccess kAccess{
    &LoadFromDefaultLibrary,
    &FragmentManager::ShaderFilePath,
};

Objects::UString* SystemManagerName()
{
    static Objects::UString* const name = Objects::Intern(u"SystemFragmentManager");
    return name;
}
} // namespace

namespace FragmentLibrarySupport
{
void Start()
{
    const Objects::ClassFactoryEntry* entry = Objects::ObjModel::Factory()->Find(SystemManagerName());
    if (auto* manager = entry ? dynamic_cast<SystemFragmentManager*>(entry->prototype) : nullptr)
    {
        gInstalled = manager;
        Devices::Sys::DefaultFragmentManager(manager);
    }
    FragmentLibrary(&kAccess);
}

void Stop()
{
    if (FragmentLibrary() == &kAccess)
        FragmentLibrary(nullptr);
    if (gInstalled && Devices::Sys::DefaultFragmentManager() == gInstalled)
        Devices::Sys::DefaultFragmentManager(nullptr);
    gInstalled = nullptr;
    {
        std::lock_guard<std::mutex> lock(ManagerLock());
        delete gManager;
        gManager = nullptr;
    }
    FragmentManager::ForgetShaderFilePath();
}
} // namespace FragmentLibrarySupport
} // namespace Graphics
} // namespace Vyx
