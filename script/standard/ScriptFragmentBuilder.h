#pragma once

#include <initializer_list>

#include "platform/os/OS.h"

namespace Vyx
{
namespace Devices
{
class AFragment;
class InParameter;
class OutParameter;
} // namespace Devices

namespace Graphics
{
class ScriptFragment;

// Script fragments and fragment graphs built in code and registered as
// prototypes by name: the standard fragments and the test fragments of the
// fragment harness are made this way.
namespace ScriptFragmentBuilder
{
// A port of a fragment: its name and device parameter type.
struct Port
{
    const wchar* name;
    int type;
};

// One command: its name and up to four argument texts (null: not given).
struct Command
{
    const wchar* name;
    const wchar* a0 = nullptr;
    const wchar* a1 = nullptr;
    const wchar* a2 = nullptr;
    const wchar* a3 = nullptr;
};

// A script fragment of that name, description and fragment type with its
// inputs, the one target output "output" (added before the inputs when
// outputFirst) and its commands, registered in the class factory by its name.
// Null when it cannot be made or registered.
ScriptFragment* Script(const wchar* name, const wchar* description, int type,
                       std::initializer_list<Port> inputs, std::initializer_list<Command> commands,
                       bool outputFirst = false);
// The same fragment, new and not registered (no reference held yet).
ScriptFragment* MakeScript(const wchar* name, const wchar* description, int type,
                           std::initializer_list<Port> inputs, std::initializer_list<Command> commands,
                           bool outputFirst = false);

// A new copy of the prototype of that name seen as a fragment (null when none).
Devices::AFragment* Copy(const wchar* name);
// A fragment's output or input seen as a fragment port (null when none).
Devices::OutParameter* Out(Devices::AFragment* fragment, int index);
Devices::InParameter* In(Devices::AFragment* fragment, const wchar* name);
Devices::InParameter* In(Devices::AFragment* fragment, int index);

// A graph over the fragments behind output 0 of `last`, named, with the
// keyword when one is given, registered in the class factory. False when any
// step fails.
bool Graph(const wchar* name, Devices::AFragment* last, const wchar* keyword);
} // namespace ScriptFragmentBuilder
} // namespace Graphics
} // namespace Vyx
