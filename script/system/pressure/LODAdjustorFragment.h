#pragma once

#include "foundation/Export.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// The system fragment "LODAdjustor": steers the level of detail by frame
// rate. Each run changes the pixel scales of the optimized and progressive
// pixel-based strategies against the standard one, may switch the frame
// pressure's render mode to "no adaptation" and its skip-effect flag, and
// writes on "lodAdjustorDone" whether the adjustment has converged.
class VYX_GRAPHICS_API LODAdjustorFragment : public Devices::AProcFragment
{
public:
    LODAdjustorFragment();
    LODAdjustorFragment(const LODAdjustorFragment& other) = default;
    LODAdjustorFragment& operator=(const LODAdjustorFragment& other) = default;

    VYX_CLASS_IDENTITY(LODAdjustorFragment, u"Vyx.Gfx.LODAdjustorFragment", AProcFragment)
    VYX_CLONE_COPY(LODAdjustorFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Always true. Without a frame pressure, or without a pixel-based strategy
    // in each of the three strategy inputs, nothing changes.
    bool Run(void* context) override;

    int RefineStep() const { return mRefineStep; }
    int HitCount() const { return mHitCount; }

private:
    // Progressive refinement steps taken since refinement began.
    int mRefineStep = 0;
    // Consecutive interactive runs within the tolerance band.
    int mHitCount = 0;
};
} // namespace Graphics
} // namespace Vyx
