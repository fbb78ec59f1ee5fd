/*
 * Declares the contract between a multi-pass renderer and the object that steers its passes. A run
 * goes Reset, then for each pass UpdatePassParameters, the frame, Accumulate and NextPass, until
 * IsTerminated holds; UpdateTarget then delivers the result.
 */
#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "platform/devices/VirtualDevice.h"
#include "renderers/accumulation/AFrameAccumulator.h"

namespace Vyx
{
namespace Graphics
{
// Used only through pointers here, so this declaration is enough; code that calls into it includes
// the full header.
class AFrameRenderer;

// Decides, pass by pass, how a multi-pass renderer's inner frame renderer is
// set up and how each pass is folded into a frame accumulator.
class VYX_GRAPHICS_API APassIterator : public Objects::IClone,
                                       public Objects::ARefCounted,
                                       public Objects::NetObjectCountImpl<APassIterator>
{
public:
    explicit APassIterator(Devices::AVirtualDevice* device);
    APassIterator(Devices::AVirtualDevice* device, AFrameAccumulator* accumulator);
    APassIterator(const APassIterator& other);
    APassIterator& operator=(const APassIterator& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    static int CurObjectCount() { return NetObjectCount(); }

    Objects::IClone* Clone() override = 0;
    // Must become true after finitely many NextPass calls, or the renderer's loop does not end.
    virtual bool IsTerminated() = 0;
    virtual bool IsFirstPass() = 0;
    virtual bool NextPass() = 0;
    virtual bool PrevPass() = 0;
    virtual void Reset() = 0;
    virtual void Stop() = 0;
    // Runs before NextPass, so it still sees the index of the pass just rendered.
    virtual void Accumulate() = 0;
    virtual void UpdatePassParameters(AFrameRenderer* renderer) = 0;
    virtual void UpdateTarget(Devices::ATarget* target) = 0;

    Devices::AVirtualDevice* VirtualDevice() const { return mDevice.Get(); }
    // May be null; AMultiPassRenderer::HasPieces tests it before a run.
    AFrameAccumulator* FrameAccumulator() const { return mAccumulator.Get(); }
    void FrameAccumulator(AFrameAccumulator* accumulator) { mAccumulator = accumulator; }

protected:
    ~APassIterator() override;

private:
    APassIterator() = default;

    Objects::AutoPtr<Devices::AVirtualDevice> mDevice;
    Objects::AutoPtr<AFrameAccumulator> mAccumulator;

    VYX_NET_OBJECT_COUNT(APassIterator);
};
} // namespace Graphics
} // namespace Vyx
