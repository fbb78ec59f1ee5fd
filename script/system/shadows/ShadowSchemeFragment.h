#pragma once

#include "foundation/Export.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// The system fragment "ShadowScheme": chooses the low, medium or high list
// of shadowers by render mode and frame rate and hands its shadowers to the
// lights of the active graphic scheme, light i getting shadower i (none past
// the end of the list). The scheme goes out on "activeGraphicScheme", the
// chosen list on "shadowerList".
//
// Interactive: with D the desired rate, d the interactive delta and F the
// average rate (at least 0), F below D - d*D selects low, F below D + d*D
// medium, anything else high. Progressive selects medium, no adaptation
// high. Without all three lists, a frame pressure or a graphic scheme the
// scheme passes through unchanged.
class VYX_GRAPHICS_API ShadowSchemeFragment : public Devices::AProcFragment
{
public:
    ShadowSchemeFragment();
    ShadowSchemeFragment(const ShadowSchemeFragment& other) = default;

    VYX_CLASS_IDENTITY(ShadowSchemeFragment, u"Vyx.Gfx.ShadowSchemeFragment", AProcFragment)
    VYX_CLONE_COPY(ShadowSchemeFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Always true.
    bool Run(void* context) override;
};
} // namespace Graphics
} // namespace Vyx
