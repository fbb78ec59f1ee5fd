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
namespace Utilities
{
// The library-wide way to obtain a new fragment by name.
class VYX_GRAPHICS_API ScriptFragmentHelper
{
public:
    ScriptFragmentHelper() = delete;

    // A clone of the class factory's prototype of that name when there is
    // one (the library is then not opened); otherwise the fragment of that
    // name from the default fragment library. New, with no reference held
    // yet; null when neither has it.
    static Devices::AFragment* AcquireFragment(Objects::UString* name);
};
} // namespace Utilities
} // namespace Vyx
