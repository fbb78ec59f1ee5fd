#pragma once

#include "foundation/Export.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Devices
{
class ATarget;
class AVirtualDevice;
class IRenderGeom;
class SolidEffectInstance;
} // namespace Devices

namespace Graphics
{
class ScriptInterpreter;

// The fragment "VE_CopyRegion": copies a region of "srcTarget" into "final".
// Equal rectangles without blending take the device's plain region copy;
// scaled or blended regions are drawn as a textured rectangle, blended over
// the destination at the opacity "fadeAmount" when it is below 1 or the
// source has transparency. A destination given as a closed outline
// ("useBoundaryList" with a curve in "ViewportPolygon") is drawn through the
// outline's triangulation (once per curve object), the source region of the
// outline's coordinates placed on the destination region.
class VYX_GRAPHICS_API ComposeRegionFragment : public Devices::AProcFragment
{
public:
    ComposeRegionFragment();
    // A copy has the parameters, none of the cached effect or outline.
    ComposeRegionFragment(const ComposeRegionFragment& other);
    ~ComposeRegionFragment() override;

    VYX_CLASS_IDENTITY(ComposeRegionFragment, u"Vyx.Gfx.ComposeRegionFragment", AProcFragment)
    VYX_CLONE_COPY(ComposeRegionFragment)

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // The context is the running ScriptInterpreter: false without one, for a
    // polygon that is no curve, or when the copy fails; true (nothing done)
    // without a source or final target.
    bool Run(void* context) override;

protected:
    bool CopyToTarget(ScriptInterpreter& interpreter, Devices::ATarget& source, const float box[4],
                      Devices::ATarget& final, const int origin[2], const int size[2], bool blend,
                      float fade);
    bool CopyToNonRectanglarViewport(ScriptInterpreter& interpreter, Devices::ATarget& source,
                                     const float sourceRegion[4], Objects::ARefCounted& curve,
                                     Devices::ATarget& final, const float destinationRegion[4], bool blend,
                                     float fade);
    // Gives a triangulated outline texture coordinates equal to its x and y
    // (a split mesh part by part); the geometry is replaced by the textured
    // one, a new reference the caller takes, or left as it was when it is of
    // another kind or cannot be extended.
    void AddUVToMesh(Devices::IRenderGeom*& geometry);
    void BeginScene(Devices::AVirtualDevice& device, Devices::ATarget& target, bool blend);
    void EndScene(Devices::AVirtualDevice& device);

private:
    bool PrepareSolidEffect(Devices::AVirtualDevice& device, Devices::ATarget& source, bool blend,
                            float fade);

    Objects::AutoPtr<Devices::SolidEffectInstance> mSolid;
    Objects::AutoPtr<Objects::ARefCounted> mCachedOutline;
    Objects::AutoPtr<Objects::ARefCounted> mCachedMesh;
};

// Registers the prototype of "VE_CopyRegion" through
// RegisterRetainedVisualEffect; called once at start-up.
VYX_GRAPHICS_API void InitComposeRegionFragment();
} // namespace Graphics
} // namespace Vyx
