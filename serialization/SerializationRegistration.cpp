/*
 * Bundles serialization's prototype table with its start and stop functions in one registration
 * object, which the caller gets by reference.
 */
#include "serialization/SerializationRegistration.h"

#include "serialization/core/SerializerCache.h"
#include "serialization/core/SerializerTraitCache.h"
#include "serialization/libraries/FragmentLibrarySupport.h"
#include "serialization/libraries/SystemFragmentManager.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
const PrototypeEntry kPrototypes[] = {
    {u"SystemFragmentManager", &MakePrototype<SystemFragmentManager>}, {nullptr, nullptr}, // end of the table
};

void Start()
{
    FragmentLibrarySupport::Start();
}

void Stop()
{
    FragmentLibrarySupport::Stop();
    Serialization::SerializerFactory::Destroy();
    Serialization::SerializerTraitFactory::Destroy();
}
} // namespace

const SubsystemRegistration& SerializationRegistration()
{
    // Built on the first call and kept until the program ends, so the reference stays valid for
    // callers that store it.
    static const SubsystemRegistration registration{kPrototypes, &Start, &Stop};
    return registration;
}
} // namespace Graphics
} // namespace Vyx
