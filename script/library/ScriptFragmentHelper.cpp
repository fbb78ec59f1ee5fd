#include "script/library/ScriptFragmentHelper.h"

#include "platform/devices/fragments/Fragment.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "script/library/FragmentLibraryAccess.h"

namespace Vyx
{
namespace Utilities
{
Devices::AFragment* ScriptFragmentHelper::AcquireFragment(Objects::UString* name)
{
    if (!name)
        return nullptr;
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    if (factory->Contains(name))
    {
        Objects::IClone* clone = factory->Create(name);
        auto* fragment = dynamic_cast<Devices::AFragment*>(clone);
        // A prototype that clones as itself is not a new object: never
        // destroyed here.
        const Objects::ClassFactoryEntry* entry = factory->Find(name);
        if (!fragment && (!entry || entry->prototype != clone))
            delete clone;
        return fragment;
    }
    const Graphics::FragmentLibraryAccess* library = Graphics::FragmentLibrary();
    return library && library->loadFragment ? library->loadFragment(name) : nullptr;
}
} // namespace Utilities
} // namespace Vyx
