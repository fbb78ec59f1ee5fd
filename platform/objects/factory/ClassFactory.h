#pragma once

#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IClone.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{
class UString;

// One registered prototype.
struct VYX_OBJECTS_API ClassFactoryEntry
{
    UString* name = nullptr;
    UString* superClass = nullptr;
    IClone* prototype = nullptr;
};

// The registry of prototypes, keyed by interned name. The factory owns its
// prototypes: a reference-counted prototype gains a reference when added and
// loses it when removed; an IDelete prototype is given back with Delete; any
// other is destroyed through IClone's virtual destructor. All operations are
// thread-safe; Create may run on many threads at once.
class VYX_OBJECTS_API ClassFactory
{
public:
    ClassFactory();
    ~ClassFactory();
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    // Refused (false) for a null name or prototype, or a name already present;
    // a refused prototype stays with the caller.
    bool AddObject(UString* name, IClone* prototype);
    // Under the prototype's own ClassName().
    bool AddObject(IClone* prototype);
    // Plug-in form: with the super-class name.
    bool AddObject(UString* name, UString* superClass, void* reserved, IClone* prototype);
    // Adds, or replaces (and destroys) the prototype of that name.
    bool ReplaceObject(UString* name, IClone* prototype);
    // Removes and destroys the prototype; false when the name is absent.
    bool RemoveObject(UString* name);
    bool Contains(UString* name) const;
    // The entry, or null. Valid until the name is removed.
    const ClassFactoryEntry* Find(UString* name) const;
    // A new clone of the prototype, or null for an unknown name (no message).
    IClone* Create(UString* name) const;
    int Count() const;
    // The registered names, in no particular order.
    std::vector<UString*> Names() const;

private:
    static void Destroy(IClone* prototype);
    static void Own(IClone* prototype);
    mutable std::shared_mutex mLock;
    std::unordered_map<UString*, ClassFactoryEntry*> mEntries;
};

} // namespace Vyx::Objects
