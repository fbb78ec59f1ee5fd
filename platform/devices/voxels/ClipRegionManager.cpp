/*
 * Tracks where each clip level's voxel cube lies and which part of it is new after a camera move.
 * Init places all levels and marks them whole; Update compares each followed level's new minimum
 * corner with the stored one and records a slab per moved axis, or the whole cube after a large
 * jump. Readers fetch the records through Region, and they last until the next Update or Init.
 */
#include "platform/devices/voxels/ClipRegionManager.h"

#include <cmath>
#include <cstdlib>

#include "platform/objects/strings/UString.h"

namespace Vyx::Utilities
{

namespace
{
int Cyclic(int c)
{
    // The remainder takes the sign of c in C++, so negative coordinates are shifted back into
    // range: -1 becomes 127.
    const int m = c % ClipRegionManager::kLevelSize;
    return m < 0 ? m + ClipRegionManager::kLevelSize : m;
}

vec3<int> Cyclic(const vec3<int>& c)
{
    return {Cyclic(c.x), Cyclic(c.y), Cyclic(c.z)};
}

int& Component(vec3<int>& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

int Component(const vec3<int>& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}
} // namespace

Vyx::Objects::UString* ClipRegionManager::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"ClipRegionManager");
    return id;
}

void* ClipRegionManager::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* ClipRegionManager::ClassName()
{
    return InterfaceID();
}

bool ClipRegionManager::Init(const vec3<float>& position, float scale)
{
    // The negated comparison refuses NaN as well as zero and negative scales.
    if (!(scale > 0.0f) || !std::isfinite(scale))
        return false;
    // Must be set before the loop, since CoordMinFor and MarkWhole take their voxel size from it.
    initScale = scale;
    activeLevel = -1;
    for (int l = 0; l < kLevelCount; ++l)
    {
        mCoordMin[l] = CoordMinFor(position, l);
        MarkWhole(l);
    }
    return true;
}

void ClipRegionManager::Update(const vec3<float>& position)
{
    if (!HasRegions())
        return;
    for (int l = 0; l < kLevelCount; ++l)
    {
        ClipRegion& region = mRegions[l];
        const float size = VoxelSize(l);
        // Cleared before the active level is considered, so skipped levels do not report an old
        // region again.
        for (ClipRegionAxis& a : region.axes)
            a = ClipRegionAxis{{0, 0, 0}, {0, 0, 0}, size, {0, 0, 0}, false};
        // A skipped level keeps its stored corner, so its next delta covers all the movement since
        // it was last placed.
        if (activeLevel >= 0 && activeLevel != l)
            continue;
        const vec3<int> was = mCoordMin[l];
        const vec3<int> now = CoordMinFor(position, l);
        mCoordMin[l] = now;
        const vec3<int> delta{now.x - was.x, now.y - was.y, now.z - was.z};
        // After a move of 128 voxels or more along an axis the old and new cubes share nothing, so
        // slabs would not be enough.
        if (std::abs(delta.x) >= kLevelSize || std::abs(delta.y) >= kLevelSize || std::abs(delta.z) >= kLevelSize)
        {
            MarkWhole(l);
            continue;
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            const int d = Component(delta, axis);
            if (d == 0)
                continue;
            ClipRegionAxis& a = region.axes[axis];
            // On the other two axes the slab spans the whole new cube, so the slabs of a diagonal
            // move overlap at their common edges.
            a.origin = now;
            a.extent = {kLevelSize, kLevelSize, kLevelSize};
            // The slab that entered the cube on the side it moved to.
            Component(a.origin, axis) = d > 0 ? Component(was, axis) + kLevelSize : Component(now, axis);
            Component(a.extent, axis) = std::abs(d);
            // Moving x from 0 to 4 gives a slab at 128 with extent 4 and texture position 0,
            // exactly where the voxels 0 to 3 that left the cube were stored.
            a.textureMin = Cyclic(a.origin);
            a.valid = true;
        }
    }
}

const ClipRegion* ClipRegionManager::Region(int level) const
{
    return HasRegions() && level >= 0 && level < kLevelCount ? &mRegions[level] : nullptr;
}

vec3<int> ClipRegionManager::LevelCoordMin(int level) const
{
    return level >= 0 && level < kLevelCount ? mCoordMin[level] : vec3<int>{0, 0, 0};
}

float ClipRegionManager::VoxelSize(int level) const
{
    if (level < 0 || level >= kLevelCount)
        return 0.0f;
    // With a scale of 64, a voxel is 0.5 units wide on level 0 and 16 on level 5.
    return initScale * float(1 << level) / float(kLevelSize);
}

vec3<int> ClipRegionManager::CoordMinFor(const vec3<float>& position, int level) const
{
    const float size = VoxelSize(level);
    auto place = [&](float p)
    {
        // The voxel of the camera, rounded down to an even coordinate, minus half the cube.
        const double c = std::floor(double(p) / double(size));
        // With voxels of 0.5, p = 3.7 lies in voxel 7, which rounds down to 6 and gives a minimum
        // of 6 - 64 = -58. Flooring also takes negatives downwards, -1 to -2, so the steps stay
        // even across zero.
        const double even = 2.0 * std::floor(c / 2.0);
        const double lowest = -1073741824.0, highest = 1073741824.0; // far inside int's range
        // The clamp comes before the conversion because turning a double outside int's range into
        // an int is undefined.
        return int(even < lowest ? lowest : (even > highest ? highest : even)) - kLevelSize / 2;
    };
    return {place(position.x), place(position.y), place(position.z)};
}

// Reads mCoordMin, so the level must be placed first. One record covers the cube; the other two
// stay invalid so that it is not updated three times.
void ClipRegionManager::MarkWhole(int level)
{
    ClipRegion& region = mRegions[level];
    const float size = VoxelSize(level);
    for (ClipRegionAxis& a : region.axes)
        a = ClipRegionAxis{{0, 0, 0}, {0, 0, 0}, size, {0, 0, 0}, false};
    ClipRegionAxis& x = region.axes[0];
    x.origin = mCoordMin[level];
    x.extent = {kLevelSize, kLevelSize, kLevelSize};
    x.textureMin = Cyclic(x.origin);
    x.valid = true;
}

} // namespace Vyx::Utilities
