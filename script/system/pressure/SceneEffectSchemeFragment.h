#pragma once

#include "foundation/Export.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// The system fragment "SceneEffectScheme": switches the ambient-occlusion,
// reflection and non-photorealistic effects of its graph off while the frame
// pressure asks to skip effects, and on otherwise; "sceneEffectDone" reports
// each run inside a graph.
class VYX_GRAPHICS_API SceneEffectSchemeFragment : public Devices::AProcFragment
{
public:
    SceneEffectSchemeFragment();
    SceneEffectSchemeFragment(const SceneEffectSchemeFragment& other) = default;

    VYX_CLASS_IDENTITY(SceneEffectSchemeFragment, u"Vyx.Gfx.SceneEffectSchemeFragment", AProcFragment)
    VYX_CLONE_COPY(SceneEffectSchemeFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Always true; the context is not used. Outside a graph, or without a
    // frame pressure, nothing is written; a graph input that is missing is
    // left out.
    bool Run(void* context) override;
};
} // namespace Graphics
} // namespace Vyx
