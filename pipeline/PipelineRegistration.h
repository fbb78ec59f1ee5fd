#pragma once

#include "foundation/SubsystemRegistration.h"

namespace Vyx
{
namespace Graphics
{
// The traversal agents, render lists and traversal-state lists that are
// created by name, and the pipeline machinery stopped at shut-down.
const SubsystemRegistration& PipelineRegistration();
} // namespace Graphics
} // namespace Vyx
