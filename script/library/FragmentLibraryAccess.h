#pragma once

#include "foundation/Export.h"

namespace Vyx
{
namespace Objects
{
class UString;
}
namespace Devices
{
class AFragment;
}
namespace Graphics
{
class FragmentManager;

// What the script layer needs of the fragment library, whose manager lies
// in the serialization layer above it: fragments loaded by name from the
// default library, and that library's shader-file path. The serialization
// layer installs it at start-up and takes it back at shut-down; without it
// no fragment comes from a library and there is no shader-file path.
struct FragmentLibraryAccess
{
    // A new load-mode manager on the default fragment library (the file
    // handler's library path, located as a file), or null.
    FragmentManager* (*newManager)();
    // The fragment of that name from the manager's library; new (no
    // reference held yet), or null when the library holds none.
    Devices::AFragment* (*loadFragment)(FragmentManager* manager, Objects::UString* name);
    // Destroys a manager newManager made.
    void (*deleteManager)(FragmentManager* manager);
    // The default library's shader-file path, or null.
    Objects::UString* (*shaderFilePath)();
};

// The installed access (null when none), and its setter (null takes it back).
VYX_GRAPHICS_API const FragmentLibraryAccess* FragmentLibrary();
VYX_GRAPHICS_API void FragmentLibrary(const FragmentLibraryAccess* access);
} // namespace Graphics
} // namespace Vyx
