#pragma once

#include "foundation/SubsystemRegistration.h"

namespace Vyx
{
namespace Graphics
{
// The scene graph's process-wide stores given back at shut-down: the
// traversal-state pools and the shared attribute resources.
const SubsystemRegistration& CoreRegistration();
} // namespace Graphics
} // namespace Vyx
