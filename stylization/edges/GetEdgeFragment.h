#pragma once

#include "core/style/StyleFragment.h"
#include <vector>

#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx::Devices
{
class AParameter;
class RenderItem;
class SimpleMesh;
} // namespace Vyx::Devices

namespace Vyx::Graphics
{
class EdgeContainer;
class LineConnectivityContainer;

// Turns the triangle meshes of a node into line items: their feature edges
// and their contours seen from the current view, drawn with the solid
// effect, the contours pulled towards the viewer by "contourDepthBias". The
// topology of each mesh is kept in the node's "EdgeContainer"; the polylines
// of every line item are published in its "LineConnectivityContainer",
// which is emptied once per run that regenerates the fragment's output.
// A text node gives the line item of its glyph outlines instead (from the
// "TextNodeAttribute" among its items; its other items are dropped).
// Other items pass through. With "outputDataType" set the items go to the
// node's cache under that type, "Unstylized" and LOD 15, replacing those of
// the last regenerating run.
class VYX_GRAPHICS_API GetEdgeFragment : public StyleFragment
{
public:
    GetEdgeFragment();
    GetEdgeFragment(const GetEdgeFragment& other) = default;

    VYX_CLASS_IDENTITY(GetEdgeFragment, u"GetEdgeFragment", StyleFragment)
    VYX_CLONE_COPY(GetEdgeFragment)

    bool IsViewDependent() override { return true; }

    // The inputs after "inputCacheID" and "outputDataType", in order.
    enum EParameter : int
    {
        eGetContours,
        eGetFeatureEdges,
        eIncludeHangingEdges,
        eExcludeContourCreviceEdges,
        eFlipParity,
        eOnlyCareOpaque,
        eShadingNormalAngle,
        eCreaseAngle,
        eContourDepthBias,
        eDoClipping,
        eJoinStrokeAngle,
        eJoinEdges,
    };
    static constexpr int kFirstParameter = 2;
    // The level of detail of the items kept under "outputDataType".
    static constexpr int kOutputDataLOD = 15;
    Devices::AParameter* Parameter(int index) const;

protected:
    bool RunInternal(StyleGraphContext& context) override;
    bool ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* item, CacheContainer& output) override;

private:
    Objects::UString* OutputDataType(Objects::UString* reading) const;
    bool Flag(int index) const;
    float Number(int index) const;
    void MeshEdges(StyleGraphContext& context, Devices::RenderItem& item, Devices::SimpleMesh& mesh,
                   EdgeContainer& edges, LineConnectivityContainer& connectivities,
                   std::vector<Objects::AutoPtr<Devices::RenderItem>>& produced);
};
} // namespace Vyx::Graphics
