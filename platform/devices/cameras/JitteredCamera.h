#pragma once

#include <vector>

#include "platform/devices/cameras/RenderCamera.h"

namespace Vyx::Devices
{

// Sub-pixel jitter patterns of a jittered camera.
enum EJitterMode : int
{
    eJitterNone = 0,
    eJitterGrid2x2 = 1,  // four samples at the quarter points of the pixel
    eJitterRotated4 = 2, // four samples of a rotated grid
    eJitterCustom = 3,   // the offsets given, in pixels
};

// A camera that moves its image by a sub-pixel offset per sample, for multi-pass
// anti-aliasing: sample i shifts the projection by offset i (pixels of the context's
// viewport) when the camera is activated.
class VYX_DEVICES_API JitteredCamera : public ARenderCamera
{
public:
    JitteredCamera();
    JitteredCamera(const JitteredCamera& other);

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    Vyx::Objects::IClone* Clone() override;

    // False for a custom mode without offsets (the pattern stays).
    bool SetJitterMode(EJitterMode mode, int count, const vec2<float>* offsets);
    EJitterMode JitterMode() const { return mMode; }
    int SampleCount() const { return static_cast<int>(mOffsets.size()); }
    int CurrentSample() const { return mSample; }
    void CurrentSample(int index) { mSample = index; }
    vec2<float> Offset(int index) const;
    void Activate(ADrawContext& context) const override;

private:
    EJitterMode mMode = eJitterNone;
    std::vector<vec2<float>> mOffsets{{0.0f, 0.0f}};
    int mSample = 0;
};

} // namespace Vyx::Devices
