#pragma once

#include "foundation/SubsystemRegistration.h"

namespace Vyx
{
namespace Graphics
{
// The consolidation agents that are created by name.
const SubsystemRegistration& ConsolidationRegistration();
} // namespace Graphics
} // namespace Vyx
