#pragma once

#include "foundation/Export.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
// The margin of "VE_SoftShadows_Texture": its previous-script margin plus its "Softness" while "SoftenFlag"
// is set.
class VYX_GRAPHICS_API VE_SoftShadows_TextureMarginFragment : public Devices::AProcFragment
{
public:
    VE_SoftShadows_TextureMarginFragment();
    VE_SoftShadows_TextureMarginFragment(const VE_SoftShadows_TextureMarginFragment& other) = default;
    VE_SoftShadows_TextureMarginFragment&
    operator=(const VE_SoftShadows_TextureMarginFragment& other) = default;
    ~VE_SoftShadows_TextureMarginFragment() override = default;

    VYX_CLASS_IDENTITY(VE_SoftShadows_TextureMarginFragment, u"VE_SoftShadows_TextureMarginFragment",
                       Devices::AProcFragment)
    VYX_CLONE_COPY(VE_SoftShadows_TextureMarginFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // Writes the margin to "TileMargin"; the context is not used.
    bool Run(void* context) override;
};
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
