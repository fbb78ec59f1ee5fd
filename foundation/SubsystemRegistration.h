#pragma once

#include <new>

#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/IClone.h"
#include "platform/os/OS.h"

namespace Vyx
{
namespace Graphics
{
// One class that other code creates by name: its interned name and a maker
// of its prototype. A table of them ends with an entry whose name is null.
struct PrototypeEntry
{
    const wchar* name;
    Objects::IClone* (*make)();
};

template <class T> Objects::IClone* MakePrototype()
{
    return static_cast<Objects::IClone*>(new (std::nothrow) T());
}

// What a subsystem folder contributes to start-up and shut-down. Start-up
// registers the prototypes in table order and then calls start; shut-down
// removes the prototypes and calls stop, subsystems in reverse order. Any
// member may be null.
struct SubsystemRegistration
{
    const PrototypeEntry* prototypes;
    void (*start)();
    void (*stop)();
};
} // namespace Graphics
} // namespace Vyx
