#pragma once

#include "foundation/SubsystemRegistration.h"

namespace Vyx
{
namespace Graphics
{
// What the illumination folder contributes to start-up: the prototypes of
// its traversal agents ("TranslucencyAgent", "VoxelizationCullAgent",
// "VoxelizationHistogramAgent"), which shut-down removes.
const SubsystemRegistration& IlluminationRegistration();
} // namespace Graphics
} // namespace Vyx
