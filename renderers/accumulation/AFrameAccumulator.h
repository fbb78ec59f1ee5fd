#pragma once

#include <memory>

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/geometry/Box2.h"
#include "renderers/accumulation/CachedTarget.h"

namespace Vyx
{
namespace Devices
{
class ABaseRenderState;
class ADrawContext;
class ARenderEffect;
class DrawManager;
class SolidEffectInstance;
class TextureInstance;
} // namespace Devices

namespace Graphics
{
// Keeps an accumulation buffer of its own and blends whole targets into it
// with a weight per call, so that jittered renderings of one frame average
// into one image; clears it and copies it out. Everything runs on the device:
// one textured screen quad per copy through a private draw context, draw
// manager and solid effect. Every operation leaves the device's bound
// targets and its blend, rasterizer and depth-stencil states as they were.
class VYX_GRAPHICS_API AFrameAccumulator : public Objects::IClone,
                                           public Objects::ARefCounted,
                                           public Objects::NetObjectCountImpl<AFrameAccumulator>
{
public:
    // Size (0, 0), format 66, one sample, area (0, 0)-(1, 1).
    explicit AFrameAccumulator(Devices::AVirtualDevice* device);
    // The given size and format, one sample, the empty area.
    AFrameAccumulator(Devices::AVirtualDevice* device, const vec2<int>& size, Objects::EFormat format);
    // The same device and description, empty lists, no buffer, resources of its own.
    AFrameAccumulator(const AFrameAccumulator& other);
    // Shares the device, the buffer and the drawing resources; copies the
    // description and both lists. Each keeps its own draw manager.
    AFrameAccumulator& operator=(const AFrameAccumulator& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    static int CurObjectCount() { return NetObjectCount(); }

    Objects::IClone* Clone() override = 0;
    // Blends the sources into the buffer, each with its operation and factor.
    virtual bool AccumulateTargets(Devices::ATarget* const* targets, int count) = 0;
    virtual int MaxAccumTargetCount() const = 0;
    // Copies the buffer into the target area of the destination; false (and
    // nothing drawn) before the buffer exists.
    virtual bool ReadAccumBuffer(Devices::ATarget* destination);
    // Starts a new accumulation: a buffer of the current description, cleared.
    virtual void ResetAccumBuffer();

    Devices::AVirtualDevice* VirtualDevice() const { return mDevice.Get(); }
    const vec2<int>& TargetSize() const { return mTargetSize; }
    void TargetSize(const vec2<int>& size) { mTargetSize = size; }
    Objects::EFormat AccumBufferFormat() const { return mFormat; }
    void AccumBufferFormat(Objects::EFormat format) { mFormat = format; }
    Devices::EMultiSampleType TargetMultiSampleType() const { return mMultiSampleType; }
    void TargetMultiSampleType(Devices::EMultiSampleType type) { mMultiSampleType = type; }
    // The part of a destination, in 0 to 1 of its size, that reading back covers.
    const Objects::_Box2& TargetArea() const { return mTargetArea; }
    void TargetArea(const Objects::_Box2& area) { mTargetArea = area; }
    // Operation and factor of source slot `index` (below the lists' size).
    Devices::EBlendOperation AccumOperation(int index) const;
    void AccumOperation(int index, Devices::EBlendOperation operation);
    float AccumFactor(int index) const;
    void AccumFactor(int index, float factor);
    // The buffer (null before the first reset or accumulation).
    Devices::ATarget* AccumBuffer() const { return mBuffer ? mBuffer->Target() : nullptr; }

protected:
    ~AFrameAccumulator() override;

    // Makes the draw manager, draw context, solid effect and its instance and
    // the texture instance.
    void Initialize();
    // Whether the buffer exists and has the current description; a buffer of
    // another description is let go of.
    bool CheckAccumBufferAvailable();
    // A buffer of the current description from the device's target cache.
    bool AcquireAccumBuffer();
    // Clears the buffer's colour to (0, 0, 0, 0).
    void ClearAccumBuffer();
    // Draws the area of the source over the same area of the destination with
    // the blend state (null: no blending).
    bool CopyTarget(Devices::ATarget* source, Devices::ATarget* destination,
                    const Devices::ABaseRenderState* blend, const Objects::_Box2& area);

    Objects::_ArrayList<Devices::EBlendOperation> mOperations;
    Objects::_ArrayList<float> mFactors;

private:
    AFrameAccumulator();

    Objects::AutoPtr<Devices::AVirtualDevice> mDevice;
    vec2<int> mTargetSize{0, 0};
    Objects::EFormat mFormat = Objects::EFORMAT_R32G32B32A32_FLOAT;
    Devices::EMultiSampleType mMultiSampleType = Devices::eMultiSampleNone;
    Objects::_Box2 mTargetArea;
    Objects::AutoPtr<CachedTarget> mBuffer;
    std::unique_ptr<Devices::DrawManager> mDrawManager;
    Objects::AutoPtr<Devices::ADrawContext> mDrawContext;
    Objects::AutoPtr<Devices::ARenderEffect> mEffect;
    Objects::AutoPtr<Devices::SolidEffectInstance> mEffectInstance;
    Objects::AutoPtr<Devices::TextureInstance> mTextureInstance;

    VYX_NET_OBJECT_COUNT(AFrameAccumulator);
};
} // namespace Graphics
} // namespace Vyx
