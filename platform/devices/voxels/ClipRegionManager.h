#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Utilities
{

// One axis record of a clip level's update region: the slab of voxels a
// camera move along that axis brought into the level, in voxels of the level.
struct ClipRegionAxis
{
    vec3<int> origin{0, 0, 0};
    vec3<int> extent{0, 0, 0};
    // World units per voxel of the level.
    float voxelSize = 0.0f;
    // Where `origin` lies in the level's cyclically addressed volume
    // (each component in [0, kLevelSize)).
    vec3<int> textureMin{0, 0, 0};
    // The axis has a region to update this frame.
    bool valid = false;
};

// The update region of one clip level: axis records X, Y, Z.
struct ClipRegion
{
    ClipRegionAxis axes[3];
};

// Places the voxel clip map around the camera: kLevelCount nested levels,
// each a cube of kLevelSize voxels centred on the camera, the voxels of
// level l twice the size of those of level l - 1 (level 0's cube is `scale`
// world units wide). Each level's volume is addressed cyclically (voxel
// coordinate c lives at c mod kLevelSize), so a camera move only needs the
// slabs it uncovers voxelized again: Update gives, per level and axis, the
// region to clear and re-voxelize.
//
// A level's origin moves in steps of two voxels, so that its voxels stay
// aligned with those of the next coarser level. With an active level (0 or
// more) only that level follows the camera; the others keep their place
// and regions until their turn, so no uncovered slab is lost.
//
// Reference counted: the voxel cone tracing callbacks that share it and the
// settings they commit hold it, so it lives as long as any of them.
//
// Not thread-safe: one interpreter uses it at a time.
class VYX_DEVICES_API ClipRegionManager : public Vyx::Objects::ARefCounted
{
public:
    static constexpr int kLevelCount = 6;
    static constexpr int kLevelSize = 128;

    ClipRegionManager() = default;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    // Places every level around `position` and marks each whole level for
    // update (its X record covers the cube, Y and Z none). A scale that is
    // not positive is refused (nothing changes).
    bool Init(const vec3<float>& position, float scale);
    // Moves the levels (all, or the active one) with the camera and sets
    // their regions; the other levels' regions are cleared. Does nothing
    // before Init.
    void Update(const vec3<float>& position);

    // Zero until Init has run.
    float initScale = 0.0f;
    // The level re-voxelized this frame, or -1 for all.
    int activeLevel = -1;

    // The records of a level, or null before Init or for a level out of range.
    const ClipRegion* Region(int level) const;
    // Regions exist (after Init).
    bool HasRegions() const { return initScale > 0.0f; }
    // The minimum voxel coordinate of a level ((0, 0, 0) out of range).
    vec3<int> LevelCoordMin(int level) const;
    // World units per voxel of a level (0 before Init or out of range).
    float VoxelSize(int level) const;

private:
    vec3<int> CoordMinFor(const vec3<float>& position, int level) const;
    void MarkWhole(int level);

    ClipRegion mRegions[kLevelCount];
    vec3<int> mCoordMin[kLevelCount];
};

} // namespace Vyx::Utilities
