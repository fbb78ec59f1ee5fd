/*
 * Supplies serializers by class name on two levels. The process-wide SerializerFactory keeps
 * prototypes and clones one per request; a SerializerCache keeps the clones it was given and
 * returns the same one for the same name, beginning a pass on it each time.
 */
#include "serialization/core/SerializerCache.h"

#include <mutex>

#include "serialization/core/SerializerTraitCache.h"

namespace Vyx
{
namespace Serialization
{

namespace
{
// A function-local static is built on first use, so the lock is ready even for calls made during
// static initialisation.
std::mutex& FactoryLock()
{
    static std::mutex lock;
    return lock;
}
SerializerFactory*& FactoryInstance()
{
    static SerializerFactory* instance = nullptr;
    return instance;
}
} // namespace

// Created under a lock, so that first uses on several threads agree on one
// factory.
SerializerFactory* SerializerFactory::Instance()
{
    std::lock_guard<std::mutex> guard(FactoryLock());
    SerializerFactory*& instance = FactoryInstance();
    if (!instance)
    {
        instance = new SerializerFactory();
        instance->Initialize();
    }
    return instance;
}

bool SerializerFactory::Destroy()
{
    // The trait factory goes first, before this factory's lock is taken.
    SerializerTraitFactory::Destroy();
    std::lock_guard<std::mutex> guard(FactoryLock());
    delete FactoryInstance();
    FactoryInstance() = nullptr;
    return true;
}

Serializer* SerializerFactory::GetSerializer(Objects::UString* className)
{
    // An unknown name and a name registered with a null prototype both give null.
    auto it = mPrototypes.find(className);
    return it == mPrototypes.end() || !it->second ? nullptr : it->second->Clone();
}

void SerializerFactory::AddSerializer(Objects::UString* className, Serializer* prototype)
{
    if (className)
        mPrototypes[className] = prototype;
}

Serializer* SerializerCache::GetSerializer(Objects::UString* className)
{
    if (!className)
        return nullptr;
    auto it = mByName.find(className);
    if (it != mByName.end())
    {
        // A new serializer gets this call from AddSerializer instead, so both ways return one
        // whose pass has begun.
        it->second->BeginPass(*mContext);
        return it->second;
    }
    Serializer* made = SerializerFactory::Instance()->GetSerializer(className);
    if (!made)
        return nullptr;
    AddSerializer(className, made);
    return made;
}

void SerializerCache::AddSerializer(Objects::UString* className, Serializer* serializer)
{
    if (!className || !serializer)
        return;
    mOrder.emplace_back(serializer);
    // emplace keeps an existing entry: a second serializer under the same name is added to mOrder,
    // but lookups by name still find the first.
    mByName.emplace(className, serializer);
    serializer->BeginPass(*mContext);
}

Objects::AutoPtr<Serializer> SerializerCache::ValueAt(int index) const
{
    if (index < 0 || index >= Count())
        return Objects::AutoPtr<Serializer>();
    return mOrder[static_cast<size_t>(index)];
}

void SerializerCache::Clear()
{
    mByName.clear();
    mOrder.clear();
}

} // namespace Serialization
} // namespace Vyx
