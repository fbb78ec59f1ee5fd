#pragma once

#include "foundation/Export.h"

namespace Vyx::Graphics
{
class StyleFragment;

// Registers one prototype of every style-fragment class in the class factory,
// and a "Cacheable" variant (persistent output) of some; nothing when they
// were registered before. Called by library start-up.
void InitStyleFragments();
// Registers the "Cacheable" clone of a registered prototype (nothing for null).
void RegisterCacheablePrototype(StyleFragment* prototype);
// Registers whatever is missing of the prototypes and of the predefined style
// graphs. A graph is built only when every fragment of its chain is
// registered; a name already registered keeps its object.
VYX_GRAPHICS_API void InitStyleGraphs();

} // namespace Vyx::Graphics
