#pragma once

#include "foundation/Export.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
class FramePressure;

// The system fragment "FrameRatePressure": makes the frame pressure from its
// inputs once per run and publishes it on "framePressure". The object is made
// on the first run and reused by every later one, so what its consumers
// change (the skip-effect flag) persists.
class VYX_GRAPHICS_API FrameRatePressureFragment : public Devices::AProcFragment
{
public:
    FrameRatePressureFragment();
    FrameRatePressureFragment(const FrameRatePressureFragment& other) = default;

    VYX_CLASS_IDENTITY(FrameRatePressureFragment, u"Vyx.Gfx.FrameRatePressureFragment", AProcFragment)
    VYX_CLONE_COPY(FrameRatePressureFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Always true; the context is not used. An output that holds an object of
    // another kind is replaced by a new frame pressure.
    bool Run(void* context) override;
};
} // namespace Graphics
} // namespace Vyx
