#pragma once

#include "foundation/SubsystemRegistration.h"

namespace Vyx
{
namespace Graphics
{
// What symbolization contributes to start-up: the prototypes
// "StylizationEngine" (the engine itself, which cannot be made by name) and
// "LineStyleCache", and the engine in the system's style-engine slot
// (Sys::StyleEngine), which shut-down clears.
const SubsystemRegistration& SymbolizationRegistration();
} // namespace Graphics
} // namespace Vyx
