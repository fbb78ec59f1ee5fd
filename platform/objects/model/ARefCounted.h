#pragma once

#include <atomic>

#include "platform/objects/Memory.h"
#include "platform/objects/model/IBaseInterface.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{
class UString;

// A thread-safe reference count. New objects start at 0; the release that
// takes the count to 0 destroys the object through its virtual destructor,
// which gives the memory back through HeapOperators. A release at count 0
// does nothing.
class VYX_OBJECTS_API ARefCounted : public IBaseInterface, public HeapOperators
{
public:
    ARefCounted() = default;
    // A copy is a new object with its own count.
    ARefCounted(const ARefCounted&) : IBaseInterface(), HeapOperators() {}
    ARefCounted& operator=(const ARefCounted&) { return *this; }
    ~ARefCounted() override = default;

    void* GetInterface(UString* id) override;
    UString* ClassName() override;
    // Destroys the object whatever its count.
    virtual void Delete();
    // Both return the new count.
    virtual int AddRef();
    virtual int ReleaseRef();
    // Sets the count without destroying anything.
    virtual void RefCount(int count);
    virtual int RefCount();

    static UString* InterfaceID();

protected:
    // Takes one reference away atomically without destroying anything and
    // returns the new count; a count already at 0 stays 0 (the result is
    // then -1). For objects that must outlive their last release.
    int DropRef();

private:
    std::atomic<int> mRefCount{0};
};

// Puts `value` in a slot that holds one reference: the new object is taken
// before the old one is let go, so that putting the held object back keeps it.
template <class T> inline void HoldIn(T*& slot, T* value)
{
    if (value)
        value->AddRef();
    T* old = slot;
    slot = value;
    if (old)
        old->ReleaseRef();
}
} // namespace Vyx::Objects
