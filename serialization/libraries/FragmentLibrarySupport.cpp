#include "serialization/libraries/FragmentLibrarySupport.h"

#include <memory>

#include "platform/devices/system/FileHandler.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "script/library/FragmentLibraryAccess.h"
#include "script/library/ScriptFragmentHelper.h"
#include "serialization/libraries/SystemFragmentManager.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// The system manager handed to the device library. Shut-down removes it from
// the class factory (which destroys it) before this folder stops: it is only
// compared, never used, then.
Objects::IBaseInterface* gInstalled = nullptr;

FragmentManager* NewDefaultManager()
{
    // The default library as the file handler finds it; without one the
    // manager asks the handler for the path itself.
    Devices::IFileHandler* files = Devices::Sys::FileHandler();
    std::unique_ptr<Objects::KString> path(files ? files->DefaultFragmentLibraryPath() : nullptr);
    std::unique_ptr<Objects::KString> found(path && !path->IsEmpty() ? files->Find(*path, 3) : nullptr);
    return new (std::nothrow) FragmentManager(eOperationLoad, found ? found->TextData() : nullptr);
}

Devices::AFragment* LoadWith(FragmentManager* manager, Objects::UString* name)
{
    return manager && name ? manager->LoadFragment(name) : nullptr;
}

void DeleteManager(FragmentManager* manager)
{
    delete manager;
}

const FragmentLibraryAccess kAccess{
    &NewDefaultManager,
    &LoadWith,
    &DeleteManager,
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
    // Library shut-down has let the script layer's manager go already; one
    // made since goes now, while the access that deletes it is there.
    Utilities::ScriptFragmentHelper::Shutdown();
    if (FragmentLibrary() == &kAccess)
        FragmentLibrary(nullptr);
    if (gInstalled && Devices::Sys::DefaultFragmentManager() == gInstalled)
        Devices::Sys::DefaultFragmentManager(nullptr);
    gInstalled = nullptr;
    FragmentManager::ForgetShaderFilePath();
}
} // namespace FragmentLibrarySupport
} // namespace Graphics
} // namespace Vyx
