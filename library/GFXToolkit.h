#pragma once

#include "foundation/Export.h"

namespace Vyx
{
namespace Objects
{
class IClone;
class UString;
} // namespace Objects

namespace Graphics
{
// Brings the library up and takes it down. Calls are counted: every caller
// pairs one Initialize with one Shutdown, and only the first and the last do
// the work. Meant to be called from one thread at a time.
class VYX_GRAPHICS_API GFXToolkit
{
public:
    GFXToolkit() = delete;

    static bool Initialize();
    static bool Shutdown();
    // Stops the pipeline machinery and resets the device library; returns the
    // device library's answer. Leaves the use count and registrations alone.
    static bool Reset();
    static bool EnableMaximumThreadCount();
    static void DisableMaximumThreadCount();

    // The number of Initialize calls not yet matched by Shutdown.
    static int UseCount();

    // Adds a prototype to the class factory and keeps its name for shut-down.
    // The factory owns an accepted prototype; a refused one is destroyed here.
    static void RegisterPrototype(Objects::UString* name, Objects::IClone* prototype);
    // Removes every kept name from the class factory, in registration order.
    static void UnregisterPrototypes();
    // The number of names kept for shut-down.
    static int KeptNameCount();
};
} // namespace Graphics
} // namespace Vyx
