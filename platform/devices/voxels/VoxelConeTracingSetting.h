#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/objects/geometry/Box3.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/AutoPtr.h"

#include "platform/devices/voxels/ClipRegionManager.h"

namespace Vyx::Devices
{
class TextureInstance;

// The voxel cone tracing a graphic scheme draws with (GraphicScheme::
// VoxelConeTracing): the mode and quality, the voxelized world box, the
// clip map (its region manager, the level being voxelized and its trace
// range, its voxel buffer and the three voxelization cameras), the voxel
// and dither textures, the sky colour and map, and the progressive-update
// state. Scripts edit it through the voxel cone tracing callback.
//
// Not thread-safe: edited on the interpreter's thread before the frame draws.
class VYX_DEVICES_API VoxelConeTracingSetting : public Vyx::Objects::ARefCounted
{
public:
    VoxelConeTracingSetting();
    ~VoxelConeTracingSetting() override;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;

    // Plain fields.
    int mode = 0; // 0 to 4
    int quality = 1;
    // The clip region manager of the voxel cone tracing callback that
    // committed the setting (held by one reference, so it outlives the
    // callbacks while the setting points to it; null: none).
    Vyx::Objects::AutoPtr<Vyx::Utilities::ClipRegionManager> clipRegionManager;
    int currentClipLevel = 0;
    float levelTraceRange = 0.0f;
    bool progressiveEnabled = false;
    float progressiveThreshold = 1.0f;
    float voxelMultiplier = 1.0f;
    // The smallest object worth voxelizing, by the median extent of its
    // world box (0: every object).
    float minimumObjectSize = 0.0f;

    // The voxelized world box (empty at first).
    const Vyx::Objects::Box3& VoxelizationWorldBox() const { return mWorldBox; }
    void VoxelizationWorldBox(const Vyx::Objects::Box3& box) { mWorldBox = box; }

    // Textures, each held by one reference (null for none).
    TextureInstance* Voxels() const { return mVoxels.Get(); }
    void Voxels(TextureInstance* texture);
    TextureInstance* DitherTable() const { return mDither.Get(); }
    void DitherTable(TextureInstance* texture);
    TextureInstance* SkyMap() const { return mSkyMap.Get(); }
    void SkyMap(TextureInstance* texture);
    const vec3<float>& SkyColor() const { return mSkyColor; }
    void SkyColor(const vec3<float>& colour) { mSkyColor = colour; }

    // The clip map's current pass.
    const vec3<float>& CameraPosition() const { return mCameraPosition; }
    void CameraPosition(const vec3<float>& position) { mCameraPosition = position; }
    const vec3<float>& VoxelWorldSize() const { return mVoxelWorldSize; }
    void VoxelWorldSize(const vec3<float>& size) { mVoxelWorldSize = size; }
    const Vyx::Objects::Box3& CurVoxelizationRangeBox() const { return mRangeBox; }
    void CurVoxelizationRangeBox(const Vyx::Objects::Box3& box) { mRangeBox = box; }
    // The view-projections of the three voxelization cameras (along X, Y, Z).
    const Vyx::Objects::ADevMatrix* VoxelizationWVPMatrices() const { return mWVP; }
    void VoxelizationWVPMatrices(const Vyx::Objects::ADevMatrix matrices[3]);
    // The voxel buffer the voxelization writes (a structured buffer; held by one reference).
    Vyx::Objects::ARefCounted* VoxelsBuffer() const { return mVoxelsBuffer.Get(); }
    void VoxelsBuffer(Vyx::Objects::ARefCounted* buffer);
    // Samples per voxel the voxelization rasterizes with (at least 1).
    int VoxelizationMultiSampleCount() const { return mSamples; }
    void VoxelizationMultiSampleCount(int samples) { mSamples = samples < 1 ? 1 : samples; }

private:
    Vyx::Objects::Box3 mWorldBox;
    Vyx::Objects::AutoPtr<TextureInstance> mVoxels, mDither, mSkyMap;
    vec3<float> mSkyColor{0.0f, 0.0f, 0.0f};
    vec3<float> mCameraPosition{0.0f, 0.0f, 0.0f};
    vec3<float> mVoxelWorldSize{0.0f, 0.0f, 0.0f};
    Vyx::Objects::Box3 mRangeBox;
    Vyx::Objects::ADevMatrix mWVP[3];
    Vyx::Objects::AutoPtr<Vyx::Objects::ARefCounted> mVoxelsBuffer;
    int mSamples = 1;
};

} // namespace Vyx::Devices
