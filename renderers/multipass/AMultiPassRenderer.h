#pragma once

#include "platform/devices/cameras/RenderCamera.h"
#include "platform/objects/spatial/IWorld.h"
#include "renderers/frames/AFrameRenderer.h"
#include "renderers/multipass/APassIterator.h"

namespace Vyx
{
namespace Graphics
{
// Renders one frame several times through an inner frame renderer; its pass
// iterator sets the inner renderer up per pass and folds each pass into its
// accumulator, then writes the combined image to the caller's target.
class VYX_GRAPHICS_API AMultiPassRenderer : public Objects::IClone,
                                            public Objects::ARefCounted,
                                            public Objects::NetObjectCountImpl<AMultiPassRenderer>
{
public:
    explicit AMultiPassRenderer(Devices::AVirtualDevice* device);
    AMultiPassRenderer(Devices::AVirtualDevice* device, APassIterator* iterator, AFrameRenderer* renderer);
    AMultiPassRenderer(const AMultiPassRenderer& other);
    AMultiPassRenderer& operator=(const AMultiPassRenderer& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    static int CurObjectCount() { return NetObjectCount(); }

    Objects::IClone* Clone() override = 0;
    // Resets the iterator, renders and accumulates every pass, then writes
    // the result to the target. False, with the target untouched, without an
    // iterator, an inner renderer, an accumulator (or one that cannot make its
    // buffer) or a target, and when a pass fails (the passes stop there).
    virtual bool RenderPasses(Devices::IRenderCamera* camera, Objects::IWorld* world, Devices::ATarget* target);

    Devices::AVirtualDevice* VirtualDevice() const { return mDevice.Get(); }
    APassIterator* PassIterator() const { return mPassIterator.Get(); }
    void PassIterator(APassIterator* iterator) { mPassIterator = iterator; }
    AFrameRenderer* FrameRenderer() const { return mFrameRenderer.Get(); }
    void FrameRenderer(AFrameRenderer* renderer) { mFrameRenderer = renderer; }
    // The camera and world of the last RenderPasses call.
    Devices::IRenderCamera* Camera() const { return mCamera.Get(); }
    Objects::IWorld* World() const { return mWorld.Get(); }

protected:
    ~AMultiPassRenderer() override;

    // Renders the current pass.
    virtual bool RenderFrame() = 0;
    // Keeps the camera and world of a call.
    void KeepInputs(Devices::IRenderCamera* camera, Objects::IWorld* world);
    // Whether an iterator with an accumulator, an inner renderer and a target are there.
    bool HasPieces(Devices::ATarget* target) const;
    // Resets the iterator; false when its accumulator has no buffer then.
    bool ResetPasses();
    // One pass: parameters, frame, accumulation, next pass; false (nothing
    // accumulated) when the frame fails.
    bool RunPass();

private:
    AMultiPassRenderer() = default;

    Objects::AutoPtr<Devices::AVirtualDevice> mDevice;
    Objects::AutoPtr<APassIterator> mPassIterator;
    Objects::AutoPtr<AFrameRenderer> mFrameRenderer;
    Objects::AutoPtr<Devices::IRenderCamera> mCamera;
    Objects::AutoPtr<Objects::IWorld> mWorld;

    VYX_NET_OBJECT_COUNT(AMultiPassRenderer);
};
} // namespace Graphics
} // namespace Vyx
