#pragma once

#include "foundation/SubsystemRegistration.h"

namespace Vyx
{
namespace Graphics
{
// The classes of the script subsystem that other code creates by name: the
// script pipe renderer; its start registers the system fragments.
const SubsystemRegistration& ScriptRegistration();
} // namespace Graphics
} // namespace Vyx
