#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/VirtualDevice.h"

namespace Vyx
{
namespace Graphics
{
// Draws one complete frame on a device when asked: what it draws and the
// frame's inputs are set beforehand, through accessors or named parameters.
// A frame leaves the device's bound targets and states as it found them.
class VYX_GRAPHICS_API AFrameRenderer : public Objects::IClone,
                                        public Objects::ARefCounted,
                                        public Objects::NetObjectCountImpl<AFrameRenderer>
{
public:
    // Takes a reference on the device (none for null).
    explicit AFrameRenderer(Devices::AVirtualDevice* device);
    // Shares the source's device.
    AFrameRenderer(const AFrameRenderer& other);
    AFrameRenderer& operator=(const AFrameRenderer& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    static int CurObjectCount() { return NetObjectCount(); }

    Objects::IClone* Clone() override = 0;
    virtual bool RenderFrame() = 0;
    virtual Devices::AParameter* GetParameter(Objects::UString* name) = 0;

    Devices::AVirtualDevice* VirtualDevice() const { return mDevice.Get(); }

protected:
    ~AFrameRenderer() override = default;

    // Saves the device's bound targets (at most eight) and pushes its blend,
    // rasterizer and depth-stencil states; the destructor pops them in the
    // same order and binds the saved targets again (one null target when
    // none was bound), whatever the frame did.
    class FrameBracket
    {
    public:
        explicit FrameBracket(Devices::AVirtualDevice& device);
        ~FrameBracket();
        FrameBracket(const FrameBracket&) = delete;
        FrameBracket& operator=(const FrameBracket&) = delete;

        static constexpr int kMaxTargets = 8;

    private:
        Devices::AVirtualDevice& mDevice;
        int mCount = 0;
        Devices::ATarget* mTargets[kMaxTargets] = {};
        Devices::ATarget* mDepthStencil = nullptr;
    };

private:
    Objects::AutoPtr<Devices::AVirtualDevice> mDevice;

    VYX_NET_OBJECT_COUNT(AFrameRenderer);
};
} // namespace Graphics
} // namespace Vyx
