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

// Registers the item-buffer agents as retained visual effects
// ("VE_LineBufferAgent", "VE_ItemBufferAgent", "VE_ItemBufferSwapAgent",
// "VE_ConnectivityTestAgent"), without checks: the retained visual effects'
// start-up calls it unless "VE_LineBufferAgent" is registered already.
void RegisterItemBufferAgents();
} // namespace Graphics
} // namespace Vyx
