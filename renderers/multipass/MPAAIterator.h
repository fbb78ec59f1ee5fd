#pragma once

#include "platform/devices/cameras/JitteredCamera.h"
#include "renderers/multipass/APassIterator.h"

namespace Vyx
{
namespace Graphics
{
// The pass iterator of multi-pass anti-aliasing: pass n renders with sample
// n of a jittered camera into an intermediate (origin) target of the final
// target's description and is blended into the accumulator with weight
// 1/(n + 1), so the accumulation holds the mean of the passes so far.
class VYX_GRAPHICS_API MPAAIterator : public APassIterator, public Objects::NetObjectCountImpl<MPAAIterator>
{
public:
    explicit MPAAIterator(Devices::AVirtualDevice* device);
    MPAAIterator(Devices::AVirtualDevice* device, AFrameAccumulator* accumulator);
    // Shares device and accumulator, copies the pass, owns a clone of the
    // source's jittered camera; no origin target.
    MPAAIterator(const MPAAIterator& other);
    // Copies the pass; shares the jittered camera and the origin target.
    MPAAIterator& operator=(const MPAAIterator& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    Objects::IClone* Clone() override;
    // The pass is at least the camera's sample count.
    bool IsTerminated() override;
    bool IsFirstPass() override { return mPass == 0; }
    bool NextPass() override;
    bool PrevPass() override;
    // Pass 0 and an empty accumulation.
    void Reset() override;
    // Terminates at once.
    void Stop() override;
    void Accumulate() override;
    // Sets the renderer's "Target" and "finalDesc" to the origin target and its
    // "Camera" to the jittered camera (those it has).
    void UpdatePassParameters(AFrameRenderer* renderer) override;
    // Copies the accumulation into the target.
    void UpdateTarget(Devices::ATarget* target) override;

    void SetJitterMode(Devices::EJitterMode mode, int count, const vec2<float>* offsets);
    // Keeps the origin target while it matches the final target's size, format
    // and sample count, else takes one that does from the device's target cache.
    void SetOriginTarget(Devices::ATarget* final);
    // Takes over the view and projection of a camera.
    void SetOriginCamera(Devices::IRenderCamera* camera);

    int Pass() const { return mPass; }
    Devices::JitteredCamera* Camera() const { return mCamera.Get(); }
    Devices::ATarget* OriginTarget() const { return mOriginTarget ? mOriginTarget->Target() : nullptr; }

protected:
    ~MPAAIterator() override;

private:
    int SampleCount() const { return mCamera ? mCamera->SampleCount() : 0; }
    void StoreSample();

    int mPass = 0;
    Objects::AutoPtr<Devices::JitteredCamera> mCamera;
    Objects::AutoPtr<CachedTarget> mOriginTarget;

    VYX_NET_OBJECT_COUNT(MPAAIterator);
};
} // namespace Graphics
} // namespace Vyx
