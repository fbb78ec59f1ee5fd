#pragma once

#include "foundation/Export.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// The system fragment "LODSelector": publishes the LOD strategy of the frame
// pressure's render mode (standard, progressive or optimized) on "lodStrategy"
// and in the interpreter's global "::gLODStrategy", from which a script's
// Render hands it to the LOD agent.
class VYX_GRAPHICS_API LODSelectorFragment : public Devices::AProcFragment
{
public:
    LODSelectorFragment();
    LODSelectorFragment(const LODSelectorFragment& other) = default;

    VYX_CLASS_IDENTITY(LODSelectorFragment, u"Vyx.Gfx.LODSelectorFragment", AProcFragment)
    VYX_CLONE_COPY(LODSelectorFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Always true; the context is the running ScriptInterpreter (or null).
    // Without a frame pressure or any of the three strategy objects nothing
    // changes; the global is written only when the interpreter has it.
    bool Run(void* context) override;
};
} // namespace Graphics
} // namespace Vyx
