#pragma once

#include "foundation/Export.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// The system fragment "LightingScheme": chooses the low, medium or high
// graphic scheme by render mode and frame rate, makes it the draw context's
// global scheme when it differs, and publishes it on "activeGraphicScheme".
//
// Interactive: with d = the interactive tolerance times the desired rate, a
// rate below desired - 2d selects low, a rate from desired - 2d up to (not
// including) desired selects medium, and a rate of at least desired selects
// high, so that a lower rate never selects a better scheme. Progressive
// selects medium, no adaptation high. An input that holds no scheme stands
// for the current global scheme.
class VYX_GRAPHICS_API LightingSchemeFragment : public Devices::AProcFragment
{
public:
    LightingSchemeFragment();
    LightingSchemeFragment(const LightingSchemeFragment& other) = default;

    VYX_CLASS_IDENTITY(LightingSchemeFragment, u"Vyx.Gfx.LightingSchemeFragment", AProcFragment)
    VYX_CLONE_COPY(LightingSchemeFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Always true; the context is the running ScriptInterpreter. Without a
    // frame pressure, or without an interpreter and its draw context, nothing
    // changes.
    bool Run(void* context) override;
};
} // namespace Graphics
} // namespace Vyx
