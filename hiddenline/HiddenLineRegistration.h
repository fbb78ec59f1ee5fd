#pragma once

#include "foundation/SubsystemRegistration.h"

namespace Vyx
{
namespace Graphics
{
// The hidden-line classes created by name: the depth-map, hidden-line and
// vector-serialization agents, and the intersection-edge classes (registered
// at start-up, removed at shut-down).
const SubsystemRegistration& HiddenLineRegistration();
} // namespace Graphics
} // namespace Vyx
