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
// The process-wide registration of the prototypes that scripts, effect graphs
// and agent lists create by name (visual effects, system fragments, the
// compose-region fragment). Each registration adds one prototype to the class
// factory, under its name and, for a plug-in object, its super-class name,
// and remembers the name so that shut-down takes it out again.
//
// A name the factory refuses (one already registered, by the host or an
// earlier registration) is not remembered, so that shut-down never removes a
// prototype that someone else registered; the refused prototype is given
// back. Safe from several threads at once.
VYX_GRAPHICS_API void RegisterRetainedVisualEffect(Objects::UString* name, Objects::IClone* prototype);
// Removes every remembered name from the class factory, in registration
// order, and forgets them.
VYX_GRAPHICS_API void ClearRetainedVisualEffects();
// How many names are remembered (for inspection).
VYX_GRAPHICS_API int RetainedVisualEffectCount();
} // namespace Graphics
} // namespace Vyx
