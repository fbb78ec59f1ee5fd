#pragma once

#include "core/style/StyleFragment.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx::Devices
{
class MeshDataContainer;
class RenderItem;
class SimpleMesh;
} // namespace Vyx::Devices

namespace Vyx::Graphics
{
// Replaces every triangle mesh by a line item of its silhouette seen from
// the current view, found by the device layer's mesh analysis
// (MeshSmoothContour): across the faces between the zero crossings of the
// smooth vertex normals, and at creases the edges between a triangle facing
// the viewer and one facing away, so that a smooth mesh's outline follows its
// fold rather than a staircase of edges and a mesh of flat faces keeps its
// exact silhouette. The analyses come from the node's "MeshDataContainer"
// when some part of the system attached one. Other items pass through, or
// are dropped under "silhouetteOnly". Under "skipCreases" (off unless set)
// the line item holds only the outline of the mesh's smooth parts, none of
// its creases: a hidden-line drawing takes the sharp edges from the items'
// own lines, and a mesh of flat faces gives no silhouette then. A triangle
// mesh without indices or
// without a silhouette ends the run.
class VYX_GRAPHICS_API SilhouetteFilterFragment : public StyleFragment
{
public:
    SilhouetteFilterFragment();
    SilhouetteFilterFragment(const SilhouetteFilterFragment& other) = default;

    VYX_CLASS_IDENTITY(SilhouetteFilterFragment, u"SilhouetteFilterFragment", StyleFragment)
    VYX_CLONE_COPY(SilhouetteFilterFragment)

    bool IsViewDependent() override { return true; }

    // "silhouetteOnly", the input after "inputCacheID".
    Devices::AParameter* SilhouetteOnly() const;
    // "skipCreases", the input after "silhouetteOnly".
    Devices::AParameter* SkipCreases() const;
    // "depthBias" (0.01 unless set), the input after "skipCreases": how far
    // the line item is pulled towards the viewer in clip-space depth, so
    // that it wins the depth test against the faces it lies on.
    Devices::AParameter* DepthBias() const;

protected:
    bool ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* item, CacheContainer& output) override;

private:
    Objects::AutoPtr<Devices::RenderItem> SilhouetteItem(StyleGraphContext& context, Devices::RenderItem& item,
                                         Devices::SimpleMesh& mesh, Devices::MeshDataContainer& container);
};
} // namespace Vyx::Graphics
