#pragma once

#include "foundation/Export.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// The system fragment "VE_BackingStore": keeps the target its "Source" input
// produced and hands it out on "Output" on later runs without evaluating the
// source again, until "IsValid" is cleared (by the host or the graph), which
// makes the next run evaluate the source once more.
class VYX_GRAPHICS_API BackingStoreFragment : public Devices::AProcFragment
{
public:
    BackingStoreFragment();
    BackingStoreFragment(const BackingStoreFragment& other) = default;

    VYX_CLASS_IDENTITY(BackingStoreFragment, u"Vyx.Gfx.BackingStoreFragment", AProcFragment)
    VYX_CLONE_COPY(BackingStoreFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // The context is handed to the evaluation of the source. False when the
    // source evaluates to no target: "IsValid" then stays false and the output
    // holds nothing, so the next run tries again.
    bool Run(void* context) override;
};
} // namespace Graphics
} // namespace Vyx
