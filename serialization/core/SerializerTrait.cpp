/*
 * Keeps traits by name at two levels: a process-wide factory of prototypes and caches that hold
 * their own clones. Acquire joins them, looking in the cache first and cloning the factory's
 * prototype on a miss. Names are matched by address, so callers pass interned strings. The factory
 * is made on first use and deleted by Destroy, both under one mutex.
 */
#include "serialization/core/SerializerTrait.h"

#include <mutex>

#include "serialization/core/SerializerTraitCache.h"

namespace Vyx
{
namespace Serialization
{

Objects::UString* SerializerTrait::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"SerializerTrait");
    return id;
}

void* SerializerTrait::GetInterface(Objects::UString* id)
{
    return id == InterfaceID() ? this : ARefCounted::GetInterface(id);
}

SerializerTrait* SerializerTraitCache::Find(Objects::UString* name) const
{
    if (!name)
        return nullptr;
    for (const auto& [key, trait] : mTraits)
        if (key == name)
            return trait.Get();
    return nullptr;
}

bool SerializerTraitCache::Add(Objects::UString* name, SerializerTrait* trait)
{
    // A known name has its trait replaced in place, so names stay unique and Find and Remove can
    // stop at the first match.
    for (auto& [key, held] : mTraits)
        if (key == name)
        {
            held = trait;
            return true;
        }
    mTraits.emplace_back(name, trait);
    return true;
}

bool SerializerTraitCache::Remove(Objects::UString* name)
{
    for (auto it = mTraits.begin(); it != mTraits.end(); ++it)
        if (it->first == name)
        {
            mTraits.erase(it);
            return true;
        }
    return false;
}

// The clone is stored before it is returned, so flags set on it are still there at the next
// Acquire of that name. A name without a prototype gives null and stores nothing.
SerializerTrait* SerializerTraitCache::Acquire(Objects::UString* name)
{
    SerializerTraitFactory* factory = SerializerTraitFactory::Instance();
    if (!name)
        return nullptr;
    if (SerializerTrait* found = Find(name))
        return found;
    SerializerTrait* made = factory->Create(name);
    if (made)
        Add(name, made);
    return made;
}

namespace
{
std::mutex& TraitLock()
{
    static std::mutex lock;
    return lock;
}
SerializerTraitFactory*& TraitInstance()
{
    static SerializerTraitFactory* instance = nullptr;
    return instance;
}
} // namespace

SerializerTraitFactory* SerializerTraitFactory::Instance()
{
    std::lock_guard<std::mutex> guard(TraitLock());
    SerializerTraitFactory*& instance = TraitInstance();
    if (!instance)
    {
        instance = new SerializerTraitFactory();
        instance->Initialize();
    }
    return instance;
}

void SerializerTraitFactory::Destroy()
{
    std::lock_guard<std::mutex> guard(TraitLock());
    delete TraitInstance();
    // Cleared so that a later Instance() builds a new factory; pointers obtained earlier are no
    // longer valid.
    TraitInstance() = nullptr;
}

SerializerTrait* SerializerTraitFactory::Create(Objects::UString* name) const
{
    for (const auto& [key, prototype] : mPrototypes)
        if (key == name)
            return prototype ? prototype->Clone() : nullptr;
    return nullptr;
}

void SerializerTraitFactory::Add(Objects::UString* name, SerializerTrait* prototype)
{
    for (auto& [key, held] : mPrototypes)
        if (key == name)
        {
            held = prototype;
            return;
        }
    mPrototypes.emplace_back(name, prototype);
}

} // namespace Serialization
} // namespace Vyx
