#pragma once

#include <cstdint>

#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{
class UString;

// An object with an interned unique name.
class VYX_OBJECTS_API IUniqueName
{
public:
    virtual ~IUniqueName() = default;
    virtual void Name(UString* name) = 0;
    virtual UString* Name() const = 0;
};

// Keeps the unique name; a copy keeps its source's name.
class VYX_OBJECTS_API AUniqueName : public IUniqueName
{
public:
    AUniqueName() = default;
    explicit AUniqueName(UString* name) : mName(name) {}
    void Name(UString* name) override { mName = name; }
    UString* Name() const override { return mName; }

private:
    UString* mName = nullptr;
};

// An object registered in the class factory under a super-class name.
class VYX_OBJECTS_API IPlugInObject : public AUniqueName
{
public:
    using AUniqueName::AUniqueName;
    virtual UString* SuperClass() = 0;
};

// A restartable cursor.
class VYX_OBJECTS_API IIterator
{
public:
    virtual ~IIterator() = default;
    virtual void Reset() = 0;
    // Steps to the next element; false at the end.
    virtual bool MoveNext() = 0;
    // Steps and answers the element then current (null at the end).
    virtual void* Next() = 0;
    virtual void* Current() = 0;
};

// A 32-bit word of flags.
class AFlags
{
public:
    AFlags() = default;
    explicit AFlags(uint32_t flags) : mFlags(flags) {}
    uint32_t Flags() const { return mFlags; }
    void Flags(uint32_t flags) { mFlags = flags; }
    void SetFlags(uint32_t mask, bool on) { mFlags = on ? (mFlags | mask) : (mFlags & ~mask); }
    // True when any bit of the mask is set.
    bool Test(uint32_t mask) const { return (mFlags & mask) != 0; }
    bool TestAll(uint32_t mask) const { return (mFlags & mask) == mask; }
    // The bits of `mask`, shifted down to bit 0.
    uint32_t Field(uint32_t mask) const
    {
        if (!mask)
            return 0;
        return (mFlags & mask) >> __builtin_ctz(mask);
    }
    void Field(uint32_t mask, uint32_t value)
    {
        if (!mask)
            return;
        mFlags = (mFlags & ~mask) | ((value << __builtin_ctz(mask)) & mask);
    }

private:
    uint32_t mFlags = 0;
};
} // namespace Vyx::Objects
