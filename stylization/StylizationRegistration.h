#pragma once

#include "foundation/SubsystemRegistration.h"

namespace Vyx::Graphics
{
// The agents of line stylization created by name ("LineIDAgent").
const SubsystemRegistration& StylizationRegistration();
} // namespace Vyx::Graphics
