#pragma once

#include "foundation/Export.h"
#include "script/fragments/AScriptProcFragment.h"

namespace Vyx
{
namespace Devices
{
class ADrawContext;
}
namespace Graphics
{
// "VE_PhysicalSkyQuad": the screen-filling quad the physical sky is drawn
// on. Its run builds, once, a render-list world of one quad of four
// vertices (positions and normals, at the fragment's depth) and publishes it
// in its output "Quad"; the quad's draw callback draws it over the whole
// target with identity matrices, moved by the device's pixel-centre offset.
class VYX_GRAPHICS_API SunAndSkyQuadFragment : public AScriptProcFragment
{
public:
    SunAndSkyQuadFragment();
    SunAndSkyQuadFragment(const SunAndSkyQuadFragment& other) = default;

    VYX_CLASS_IDENTITY(SunAndSkyQuadFragment, u"SunAndSkyQuadFragment", AScriptProcFragment)
    VYX_CLONE_COPY(SunAndSkyQuadFragment)

    bool Run(void* interpreter) override;
    float Depth() const { return mDepth; }
    static void DrawQuad(Devices::ADrawContext& context);

private:
    float mDepth = 0.0f;
};
} // namespace Graphics
} // namespace Vyx
