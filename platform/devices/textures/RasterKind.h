#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Devices
{

// What a raster is, as a device answers it for textures and targets: a
// two-dimensional image (also a latitude-longitude map), a cube map of six
// square faces, or a volume of slices. Requests name cubes by 4, 5 or 6; a
// request of kind 6 with more than one slice is a volume.
enum ERasterKind : int
{
    eRasterKind2D = 3,
    eRasterKindCubeRequest4 = 4,
    eRasterKindCubeRequest5 = 5,
    eRasterKindCube = 6,
    eRasterKindVolume = 7,
};

// The faces of a cube map, in the order of its layers.
enum ECubeFace : int
{
    eCubeFacePositiveX = 0,
    eCubeFaceNegativeX = 1,
    eCubeFacePositiveY = 2,
    eCubeFaceNegativeY = 3,
    eCubeFacePositiveZ = 4,
    eCubeFaceNegativeZ = 5,
};
constexpr int kCubeFaceCount = 6;

// The direction (not unit length) through a point of a cube face, s and t
// from -1 to 1: s grows with the face's columns, t with its rows (row 0 at
// t = -1). This is the mapping the device samples cube maps with.
VYX_DEVICES_API vec3<float> CubeFaceDirection(int face, float s, float t);

// The unit axes of a face: the direction through its centre, the direction
// its columns grow in (right) and the one its rows grow against (up). A view
// that looks along `forward` with these right and up axes renders exactly
// what the face shows, rows top first (for shadow maps and sky cubes).
VYX_DEVICES_API void CubeFaceBasis(int face, vec3<float>& forward, vec3<float>& right, vec3<float>& up);

} // namespace Vyx::Devices
