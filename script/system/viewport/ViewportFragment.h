#pragma once

#include "foundation/Export.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// The system fragment "ViewportFragment", the last node of the viewport
// render graph. Its inputs gather the results of the adaptive-quality chain
// so that the graph runs all of it first; it passes the "effect" target on
// to "effectOutput" and the LOD adjustor's done flag on to "completed".
class VYX_GRAPHICS_API ViewportFragment : public Devices::AProcFragment
{
public:
    ViewportFragment();
    ViewportFragment(const ViewportFragment& other) = default;

    VYX_CLASS_IDENTITY(ViewportFragment, u"Vyx.Gfx.ViewportFragment", AProcFragment)
    VYX_CLONE_COPY(ViewportFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Always true.
    bool Run(void* context) override;
};
} // namespace Graphics
} // namespace Vyx
