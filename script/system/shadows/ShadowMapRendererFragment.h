#pragma once

#include "foundation/Export.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// The system fragment "ShadowMapRendererFragment": renders the shadow maps of
// the active graphic scheme. For each light with a shadower, in light order,
// it interprets the fragment graph attached to the shadower under
// "shadowMapRenderer", as a part of this fragment's own graph; then it
// passes the scheme on.
class VYX_GRAPHICS_API ShadowMapRendererFragment : public Devices::AProcFragment
{
public:
    ShadowMapRendererFragment();
    ShadowMapRendererFragment(const ShadowMapRendererFragment& other) = default;

    VYX_CLASS_IDENTITY(ShadowMapRendererFragment, u"ShadowMapRendererFragment", AProcFragment)
    VYX_CLONE_COPY(ShadowMapRendererFragment)

    // The attachment of a shadower that holds its shadow-map graph.
    static Objects::UString* ShadowMapRendererKey();

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // False without a graphic scheme, and at once when a shadower has no
    // shadow-map graph (later lights are not rendered, nothing goes out).
    bool Run(void* context) override;
};
} // namespace Graphics
} // namespace Vyx
