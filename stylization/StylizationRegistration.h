#pragma once

#include "foundation/SubsystemRegistration.h"

namespace Vyx
{
namespace Graphics
{
// The stylization classes created by name: the style-id, lines-only,
// faces-only and line-id agents; start-up then registers the style-fragment
// prototypes.
const SubsystemRegistration& StylizationRegistration();
} // namespace Graphics
} // namespace Vyx
