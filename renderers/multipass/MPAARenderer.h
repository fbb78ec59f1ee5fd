#pragma once

#include "renderers/multipass/AMultiPassRenderer.h"
#include "renderers/multipass/MPAAIterator.h"

namespace Vyx
{
namespace Graphics
{
// Multi-pass anti-aliasing: renders the inner frame renderer once per sample
// of its MPAAIterator's jittered camera and writes the mean of the passes to
// the caller's target. In incremental mode each call renders one more pass
// and writes the mean so far, so a still image refines over several calls;
// IsAbort abandons the passes.
class VYX_GRAPHICS_API MPAARenderer : public AMultiPassRenderer, public Objects::NetObjectCountImpl<MPAARenderer>
{
public:
    explicit MPAARenderer(Devices::AVirtualDevice* device);
    MPAARenderer(Devices::AVirtualDevice* device, APassIterator* iterator, AFrameRenderer* renderer);
    // Keeps the incremental mode; neither the abort flag nor a running sequence.
    MPAARenderer(const MPAARenderer& other);
    MPAARenderer& operator=(const MPAARenderer& other);

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    Objects::IClone* Clone() override;
    // False, with nothing rendered and the target untouched, without an
    // MPAAIterator (with an accumulator that can make its buffer), an inner
    // renderer or a target, and when a pass fails. Otherwise: with abort set, no pass (incremental mode
    // also ends its sequence); else all passes, or in incremental mode one
    // more pass while any remain; then the mean is written to the target.
    bool RenderPasses(Devices::IRenderCamera* camera, Objects::IWorld* world, Devices::ATarget* target) override;
    // False without an MPAAIterator; else sets its camera's jitter pattern.
    bool SetJitterMode(Devices::EJitterMode mode, int count, const vec2<float>* offsets);

    bool IncrementalMode() const { return mIncremental; }
    // Either value starts a new sequence.
    void IncrementalMode(bool on)
    {
        mIncremental = on;
        mIncrementalStarted = false;
    }
    bool IsAbort() const { return mSkip; }
    void IsAbort(bool abort) { mSkip = abort; }

protected:
    ~MPAARenderer() override = default;

    // The inner renderer's frame.
    bool RenderFrame() override;

private:
    MPAAIterator* Iterator() const;

    bool mIncremental = false;
    bool mSkip = false;
    bool mIncrementalStarted = false;

    VYX_NET_OBJECT_COUNT(MPAARenderer);
};
} // namespace Graphics
} // namespace Vyx
