#pragma once

// What the hidden-line benchmarks measure of a drawing: the projected
// length of the stage's visible pieces, and of Open CASCADE's visible
// compounds (HLRBRep_HLRToShape).

#include <cmath>
#include <vector>

#include "hiddenline/hlr/IVectorOutput.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/SimpleMesh.h"

#ifdef VYX_HAVE_OCCT
#include <BRepLib.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Curve.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>
#endif

namespace BenchSupport
{
// Sums the projected length of the line lists a stage hands over: x and y
// of normalized device coordinates, `half` world units to the map's half
// width.
class LengthOutput : public Vyx::Graphics::IVectorOutput
{
public:
    explicit LengthOutput(double half) : mHalf(half) {}
    bool ReceiveRenderItem(const Vyx::Devices::RenderItem& item) override
    {
        auto* mesh = static_cast<Vyx::Devices::SimpleMesh*>(
            item.RenderGeometry()->GetInterface(Vyx::Devices::SimpleMesh::InterfaceID()));
        if (!mesh)
            return false;
        const std::vector<Vyx::vec3<float>> p = mesh->Positions();
        for (size_t i = 0; i + 1 < p.size(); i += 2)
            length += std::hypot(double(p[i + 1].x - p[i].x) * mHalf, double(p[i + 1].y - p[i].y) * mHalf);
        return true;
    }
    double length = 0.0;

private:
    double mHalf;
};

#ifdef VYX_HAVE_OCCT
// The length of a visible compound of HLRBRep_HLRToShape, which lies in the
// projection plane: its pieces come with curves in the plane's (u, v) only,
// so their 3D curves are built first and sampled finely.
inline double CompoundLength(const TopoDS_Shape& visible)
{
    if (visible.IsNull())
        return 0.0;
    BRepLib::BuildCurves3d(visible);
    double length = 0.0;
    for (TopExp_Explorer e(visible, TopAbs_EDGE); e.More(); e.Next())
    {
        Standard_Real first, last;
        const Handle(Geom_Curve) curve = BRep_Tool::Curve(TopoDS::Edge(e.Current()), first, last);
        if (curve.IsNull())
            continue;
        const int steps = 400;
        gp_Pnt previous = curve->Value(first);
        for (int k = 1; k <= steps; ++k)
        {
            const gp_Pnt p = curve->Value(first + (last - first) * k / steps);
            length += previous.Distance(p);
            previous = p;
        }
    }
    return length;
}
#endif
} // namespace BenchSupport
