#pragma once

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

} // namespace Vyx::Objects
