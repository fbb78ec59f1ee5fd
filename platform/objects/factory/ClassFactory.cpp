/*
 * Keeps a map from interned names to heap-allocated entries and makes objects by cloning the
 * prototype an entry holds. Lookups and Create share the lock, while changes to the map take it
 * exclusively. Removal and replacement detach the old prototype under the lock and destroy it
 * afterwards, so a destructor that calls back into the factory does not deadlock.
 */
#include "platform/objects/factory/ClassFactory.h"

#include <atomic>
#include <mutex>

#include "platform/objects/Memory.h"
#include "platform/objects/model/IDelete.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Objects
{
ClassFactory::ClassFactory() = default;

ClassFactory::~ClassFactory()
{
    // No lock is taken here, so other threads must have finished with the factory before it is
    // destroyed.
    for (auto& [name, entry] : mEntries)
    {
        Destroy(entry->prototype);
        delete entry;
    }
}

void ClassFactory::Own(IClone* prototype)
{
    if (ARefCounted* counted = dynamic_cast<ARefCounted*>(prototype))
        counted->AddRef();
}

void ClassFactory::Destroy(IClone* prototype)
{
    if (!prototype)
        return;
    // The counted test comes first: a prototype that others still reference must only lose the
    // factory's reference, even if it also offers IDelete.
    if (ARefCounted* counted = dynamic_cast<ARefCounted*>(prototype))
        counted->ReleaseRef();
    else if (IDelete* deletable = dynamic_cast<IDelete*>(prototype))
        deletable->Delete();
    else
        delete prototype;
}

std::vector<UString*> ClassFactory::Names() const
{
    std::shared_lock<std::shared_mutex> lock(mLock);
    std::vector<UString*> names;
    names.reserve(mEntries.size());
    for (const auto& [name, entry] : mEntries)
        names.push_back(name);
    return names;
}

bool ClassFactory::AddObject(UString* name, UString* superClass, void*, IClone* prototype)
{
    if (!name || !prototype)
        return false;
    ClassFactoryEntry* entry = new (std::nothrow) ClassFactoryEntry;
    if (!entry)
        return false;
    entry->name = name;
    entry->superClass = superClass;
    entry->prototype = prototype;
    try
    {
        std::unique_lock<std::shared_mutex> lock(mLock);
        // For a duplicate name emplace leaves the existing entry in place. Deleting the new entry
        // does not touch the prototype, because the entry holds a plain pointer.
        if (!mEntries.emplace(name, entry).second)
        {
            delete entry;
            return false;
        }
    }
    catch (...)
    {
        // Out of memory: nothing is registered, the caller keeps the
        // prototype and hears false.
        delete entry;
        return false;
    }
    // Reached only after a successful insert, so a refused prototype keeps its reference count
    // unchanged.
    Own(prototype);
    return true;
}

bool ClassFactory::AddObject(UString* name, IClone* prototype)
{
    return AddObject(name, nullptr, nullptr, prototype);
}

bool ClassFactory::AddObject(IClone* prototype)
{
    IBaseInterface* base = dynamic_cast<IBaseInterface*>(prototype);
    if (!base)
        return false;
    return AddObject(base->ClassName(), prototype);
}

bool ClassFactory::ReplaceObject(UString* name, IClone* prototype)
{
    if (!name || !prototype)
        return false;
    IClone* old = nullptr;
    {
        std::unique_lock<std::shared_mutex> lock(mLock);
        auto it = mEntries.find(name);
        if (it != mEntries.end())
        {
            // Without this check an uncounted prototype replaced by itself would be destroyed
            // below while still registered.
            if (it->second->prototype == prototype)
                return true;
            old = it->second->prototype;
            // The entry is reused, so its superClass is kept.
            it->second->prototype = prototype;
            Own(prototype);
        }
        else
        {
            // AddObject takes the same lock exclusively and it is not recursive, so it must be
            // released first.
            lock.unlock();
            return AddObject(name, prototype);
        }
    }
    Destroy(old);
    return true;
}

bool ClassFactory::RemoveObject(UString* name)
{
    ClassFactoryEntry* entry = nullptr;
    {
        std::unique_lock<std::shared_mutex> lock(mLock);
        auto it = mEntries.find(name);
        if (it == mEntries.end())
            return false;
        entry = it->second;
        mEntries.erase(it);
    }
    // The exclusive lock waited for running Create calls and the name is now gone, so no Create
    // can still be cloning this prototype.
    Destroy(entry->prototype);
    delete entry;
    return true;
}

bool ClassFactory::Contains(UString* name) const
{
    std::shared_lock<std::shared_mutex> lock(mLock);
    return mEntries.find(name) != mEntries.end();
}

const ClassFactoryEntry* ClassFactory::Find(UString* name) const
{
    std::shared_lock<std::shared_mutex> lock(mLock);
    auto it = mEntries.find(name);
    return it == mEntries.end() ? nullptr : it->second;
}

IClone* ClassFactory::Create(UString* name) const
{
    if (!name)
        return nullptr;
    std::shared_lock<std::shared_mutex> lock(mLock);
    auto it = mEntries.find(name);
    if (it == mEntries.end())
        return nullptr;
    try
    {
        // Cloning under the shared lock keeps the prototype alive, so Clone must not add, replace
        // or remove names in this factory.
        return it->second->prototype->Clone();
    }
    catch (...)
    {
        // A prototype whose copy throws (out of memory in its members) makes
        // no object: the caller gets null, as for any copy that fails, and
        // the prototype stays as it was.
        return nullptr;
    }
}

int ClassFactory::Count() const
{
    std::shared_lock<std::shared_mutex> lock(mLock);
    return int(mEntries.size());
}

ClassFactory* ObjModel::Factory()
{
    // Made on first use and kept for the life of the process, so that
    // prototypes may be removed during any library's shut-down.
    static ClassFactory* const factory = new ClassFactory();
    return factory;
}

} // namespace Vyx::Objects
