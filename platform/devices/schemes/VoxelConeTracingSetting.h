#pragma once

namespace Vyx::Devices
{

// Where a scheme's voxel cone tracing voxelizes: the region (minimum and
// maximum corners in world space) and the smallest object worth a voxel,
// measured by the median extent of its world box.
struct VoxelConeTracingSetting
{
    float regionMin[3] = {0.0f, 0.0f, 0.0f};
    float regionMax[3] = {0.0f, 0.0f, 0.0f};
    float minimumObjectSize = 0.0f;
};

} // namespace Vyx::Devices
