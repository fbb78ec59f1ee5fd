#pragma once

#include "foundation/SubsystemRegistration.h"

namespace Vyx
{
namespace Graphics
{
// The picking classes created by name: the selection agents and the
// selection state that software picking attaches to its traversal states;
// and the entity agent's reader of symbol nodes' viewport masks.
const SubsystemRegistration& PickingRegistration();
} // namespace Graphics
} // namespace Vyx
