#pragma once

#include "foundation/SubsystemRegistration.h"

namespace Vyx
{
namespace Graphics
{
// The intersection-edge classes made by name, registered at start-up and
// removed at shut-down.
const SubsystemRegistration& HiddenLineRegistration();
} // namespace Graphics
} // namespace Vyx
