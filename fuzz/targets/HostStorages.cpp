/*
 * Copies host storages depth first, so that an input can be written over the scene's world stream
 * of a copy.
 */
#include "fuzz/targets/HostStorages.h"

#include "platform/storage/MemoryStorage.h"

namespace Vyx::Fuzz
{
void CopyStorage(const Qs::MemoryStorage& from, Qs::MemoryStorage& to)
{
    for (const auto& [name, bytes] : from.Streams())
        to.SetStream(name, *bytes);
    // A child that AddChild refuses is left out with everything below it.
    for (const auto& [name, child] : from.Children())
        if (Qs::MemoryStorage* made = to.AddChild(name))
            CopyStorage(*child, *made);
}

std::vector<uint8_t>* WorldStream(Qs::MemoryStorage& host)
{
    auto* scene = host.Child(u"Vyx") ? host.Child(u"Vyx")->Child(u"DefaultScene") : nullptr;
    return scene ? scene->StreamBytes(u"world").get() : nullptr;
}
} // namespace Vyx::Fuzz
