// The outline of a torus (R = 3, r = 1, 160 meridians x 64 sections, 20,480
// triangles in one geometry node) drawn by HLRStage at the library's default
// settings (exact silhouettes, a 2048 map) against Open CASCADE 7.6. The
// reference is HLRBRep_PolyAlgo on the same triangles: a torus face whose
// triangulation is the same grid, its nodes carrying their (u, v), with the
// seams' polygons. In perspective the polygonal algorithm drops about a fifth
// of the outline, and the reference there is the exact HLRBRep_Algo on the
// smooth torus (which agrees with the polygonal one within 0.1 %
// orthographic). The view runs along (-1, -1.3, -0.9), up +z, orthographic
// and in perspective (the eye 20 units from the centre). The torus has no
// sharp edge and no line item: all the stage draws is outline; of Open
// CASCADE's visible parts the outlines are counted. Prints the projected
// visible lengths (world units at the centre's depth) and fails when the
// stage's differs from the reference's by more than 2 %.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../SameWork.h"
#include "HLRLengths.h"
#include "core/nodes/GeometryNode.h"
#include "core/worlds/ListWorld.h"
#include "hiddenline/hlr/HLRControlParameter.h"
#include "hiddenline/hlr/HLRStage.h"
#include "hiddenline/hlr/IVectorOutput.h"
#include "library/GFXToolkit.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/objects/math/SharedMatrix.h"

#ifdef VYX_HAVE_OCCT
#include <BRepLib.hxx>
#include <Geom_Curve.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <HLRBRep_Algo.hxx>
#include <HLRBRep_HLRToShape.hxx>
#include <BRep_Builder.hxx>
#include <HLRAlgo_EdgeStatus.hxx>
#include <HLRAlgo_Projector.hxx>
#include <HLRBRep_PolyAlgo.hxx>
#include <Poly_PolygonOnTriangulation.hxx>
#include <Poly_Triangulation.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TopoDS_Edge.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Pnt2d.hxx>
#endif

using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
constexpr double kR = 3.0, kTube = 1.0;
constexpr int kMeridians = 160, kSections = 64;
constexpr int kMapSize = 2048;
constexpr double kWidth = 10.0;     // the orthographic window
constexpr double kDistance = 20.0;  // the eye's distance in perspective
constexpr double kHalfTan = 0.25;   // tan of half the perspective's field of view
const double kToViewer[3] = {1.0, 1.3, 0.9};

// The grid's point at meridian i and section j (both may reach their count:
// the seam's copy).
void Point(int i, int j, double out[3], double& u, double& v)
{
    u = 2.0 * M_PI * i / kMeridians;
    v = 2.0 * M_PI * j / kSections;
    out[0] = (kR + kTube * std::cos(v)) * std::cos(u);
    out[1] = (kR + kTube * std::cos(v)) * std::sin(u);
    out[2] = kTube * std::sin(v);
}

// ---- HLRStage -------------------------------------------------------------


// The stage's visible outline length, orthographic or in perspective.
bool StageLength(bool perspective, double& length)
{
    Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    Objects::AutoPtr<HLRStage> stage = Objects::MakeShared<HLRStage>(device.Get());
    stage->Initialize(false);
    stage->Context()->ViewportSize(1024, 1024);
    std::vector<float> v;
    for (int i = 0; i < kMeridians; ++i)
        for (int j = 0; j < kSections; ++j)
        {
            double p[3], u, w;
            Point(i, j, p, u, w);
            v.insert(v.end(), {float(p[0]), float(p[1]), float(p[2])});
        }
    std::vector<uint32_t> f;
    for (int i = 0; i < kMeridians; ++i)
        for (int j = 0; j < kSections; ++j)
        {
            const int i1 = (i + 1) % kMeridians, j1 = (j + 1) % kSections;
            const uint32_t p = uint32_t(i * kSections + j), q = uint32_t(i1 * kSections + j);
            const uint32_t p1 = uint32_t(i * kSections + j1), q1 = uint32_t(i1 * kSections + j1);
            f.insert(f.end(), {p, q, q1, p, q1, p1});
        }
    Objects::AutoPtr<Devices::AVertexFormat> format = Devices::FormatCache::Acquire(1);
    auto* vb = new Devices::AVertexBuffer(format.Get(), int(v.size() / 3), v.data());
    auto* ib = new Devices::AIndexBuffer(int(f.size()), 4, f.data());
    auto* mesh = new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb, ib);
    auto* item = new Devices::RenderItem(nullptr, mesh);
    item->ObjectID(1);
    GeometryNode* node = Objects::MakeShared<GeometryNode>().Detach();
    node->RenderItem(item);
    ARenderNode* nodes[1] = {node};
    ListWorld world(nodes, 0, 1);

    const double n = std::sqrt(kToViewer[0] * kToViewer[0] + kToViewer[1] * kToViewer[1] + kToViewer[2] * kToViewer[2]);
    const double dist = perspective ? kDistance : 200.0;
    const vec3<float> eye{float(kToViewer[0] / n * dist), float(kToViewer[1] / n * dist), float(kToViewer[2] / n * dist)};
    Objects::ADevMatrix projection =
        perspective ? Objects::ADevMatrix::ComputeFOVProjection(float(2.0 * std::atan(kHalfTan)), 1.0f, 1.0f, 400.0f, true)
                    : Objects::ADevMatrix::ComputeOrthoProjection(float(kWidth), float(kWidth), 1.0f, 400.0f, true);
    Objects::AutoPtr<Devices::ARenderCamera> camera = Objects::MakeShared<Devices::ARenderCamera>(
        new Objects::SharedMatrix(Objects::ADevMatrix::LookAtMatrix(eye, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f})),
        new Objects::SharedMatrix(projection));
    Objects::AutoPtr<HLRControlParameter> settings = Objects::MakeShared<HLRControlParameter>();
    settings->DepthMapsize(kMapSize);
    Objects::AutoPtr<BenchSupport::LengthOutput> output =
        Objects::MakeShared<BenchSupport::LengthOutput>(perspective ? kDistance * kHalfTan : 0.5 * kWidth);
    Devices::AParameterSet& args = stage->Arguments();
    args[Objects::Intern(u"World")]->AsWorld(&world);
    args[Objects::Intern(u"Camera")]->AsCamera(camera.Get());
    args[Objects::Intern(u"HLRParameters")]->AsCountedObject(settings.Get());
    args[Objects::Intern(u"VectorOutput")]->AsCountedObject(output.Get());
    const bool ok = stage->Run(0.0, nullptr);
    length = output->length;
    args[Objects::Intern(u"VectorOutput")]->AsCountedObject(nullptr);
    stage = nullptr;
    node->ReleaseRef();
    return ok;
}

#ifdef VYX_HAVE_OCCT
// ---- Open CASCADE ---------------------------------------------------------

// HLRBRep_PolyAlgo's visible outline length on the same grid, and the
// visible length of its other (smooth) lines apart.
void PolyAlgoLength(bool perspective, double& outline, double& smooth)
{
    TopoDS_Shape torus = BRepPrimAPI_MakeTorus(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)), kR, kTube).Shape();
    TopExp_Explorer faces(torus, TopAbs_FACE);
    const TopoDS_Face face = TopoDS::Face(faces.Current());
    // The seams' nodes are doubled, as a mesher leaves them: (u, v) stays
    // continuous over each triangle.
    const int columns = kSections + 1, nodes = (kMeridians + 1) * columns;
    Handle(Poly_Triangulation) grid = new Poly_Triangulation(nodes, 2 * kMeridians * kSections, Standard_True);
    for (int i = 0; i <= kMeridians; ++i)
        for (int j = 0; j <= kSections; ++j)
        {
            double p[3], u, v;
            Point(i, j, p, u, v);
            const int k = i * columns + j + 1;
            grid->SetNode(k, gp_Pnt(p[0], p[1], p[2]));
            grid->SetUVNode(k, gp_Pnt2d(u, v));
        }
    int t = 0;
    for (int i = 0; i < kMeridians; ++i)
        for (int j = 0; j < kSections; ++j)
        {
            const int p = i * columns + j + 1, q = p + columns;
            grid->SetTriangle(++t, Poly_Triangle(p, q, q + 1));
            grid->SetTriangle(++t, Poly_Triangle(p, q + 1, p + 1));
        }
    BRep_Builder builder;
    builder.UpdateFace(face, grid);
    // Each seam edge runs along two rows of nodes: the polygon of its
    // forward use and that of its reversed one.
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next())
    {
        const TopoDS_Edge edge = TopoDS::Edge(e.Current().Oriented(TopAbs_FORWARD));
        Standard_Real first, last;
        const Handle(Geom2d_Curve) curve = BRep_Tool::CurveOnSurface(edge, face, first, last);
        const gp_Pnt2d a = curve->Value(first), b = curve->Value(last);
        const bool alongU = std::fabs(a.Y() - b.Y()) < 1e-9; // v fixed: the parameter is u
        const int count = alongU ? kMeridians + 1 : kSections + 1;
        const double fixed = alongU ? a.Y() : a.X();
        TColStd_Array1OfInteger forward(1, count), reversed(1, count);
        TColStd_Array1OfReal parameters(1, count);
        for (int k = 0; k < count; ++k)
        {
            parameters(k + 1) = 2.0 * M_PI * k / (count - 1);
            const bool high = fixed > M_PI; // the forward use's row: 0 or the count
            const int row = alongU ? kSections : kMeridians;
            const int here = high ? row : 0, there = high ? 0 : row;
            forward(k + 1) = alongU ? k * columns + here + 1 : here * columns + k + 1;
            reversed(k + 1) = alongU ? k * columns + there + 1 : there * columns + k + 1;
        }
        Handle(Poly_PolygonOnTriangulation) p1 = new Poly_PolygonOnTriangulation(forward, parameters);
        Handle(Poly_PolygonOnTriangulation) p2 = new Poly_PolygonOnTriangulation(reversed, parameters);
        builder.UpdateEdge(edge, p1, p2, grid, TopLoc_Location());
    }

    Handle(HLRBRep_PolyAlgo) algo = new HLRBRep_PolyAlgo();
    algo->Load(torus);
    const gp_Ax2 axes(gp_Pnt(0, 0, 0), gp_Dir(kToViewer[0], kToViewer[1], kToViewer[2]));
    const HLRAlgo_Projector projector = perspective ? HLRAlgo_Projector(axes, kDistance) : HLRAlgo_Projector(axes);
    algo->Projector(projector);
    algo->Update();
    HLRAlgo_EdgeStatus status;
    TopoDS_Shape shape;
    Standard_Boolean reg1, regn, outl, intl;
    outline = smooth = 0.0;
    for (algo->InitHide(); algo->MoreHide(); algo->NextHide())
    {
        // Outlines inside a face come flagged as internal too.
        HLRAlgo_BiPoint::PointsT& pts = algo->Hide(status, shape, reg1, regn, outl, intl);
        // The world points projected again: in perspective the projected
        // points it holds are not in world units at the centre's depth.
        gp_Pnt2d a, b;
        projector.Project(pts.Pnt1, a);
        projector.Project(pts.Pnt2, b);
        const double projected = a.Distance(b);
        for (int k = 1; k <= status.NbVisiblePart(); ++k)
        {
            Standard_Real s, e;
            Standard_ShortReal ts, te;
            status.VisiblePart(k, s, ts, e, te);
            if (e > s)
                (outl ? outline : smooth) += projected * (e - s);
        }
    }
}

// HLRBRep_Algo's visible outline length of the smooth torus, in the same
// units (its drawing lies in the projection plane).
double ExactLength(bool perspective)
{
    const TopoDS_Shape torus =
        BRepPrimAPI_MakeTorus(gp_Ax2(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)), kR, kTube).Shape();
    Handle(HLRBRep_Algo) algo = new HLRBRep_Algo();
    algo->Add(torus);
    const gp_Ax2 axes(gp_Pnt(0, 0, 0), gp_Dir(kToViewer[0], kToViewer[1], kToViewer[2]));
    algo->Projector(perspective ? HLRAlgo_Projector(axes, kDistance) : HLRAlgo_Projector(axes));
    algo->Update();
    algo->Hide();
    HLRBRep_HLRToShape drawing(algo);
    return BenchSupport::CompoundLength(drawing.OutLineVCompound());
}
#endif

void BM_HiddenLineTorus(benchmark::State& state)
{
    const bool perspective = state.range(0) != 0;
    const char* name = perspective ? "torus, perspective" : "torus, orthographic";
#ifdef VYX_HAVE_OCCT
    // Open CASCADE runs first, before the toolkit starts.
    double outline = 0.0, smooth = 0.0;
    const auto start = std::chrono::steady_clock::now();
    PolyAlgoLength(perspective, outline, smooth);
    const double occt = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: HLRBRep_PolyAlgo: %.4f s, visible outline length %.4f (other smooth lines %.4f)\n", name, occt,
                outline, smooth);
    const double exact = ExactLength(perspective);
    std::printf("%s: HLRBRep_Algo (the smooth torus): visible outline length %.4f\n", name, exact);
#endif
    GFXToolkit::Initialize();
    double ours = 0.0;
    bool ran = true;
    double seconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        ran = StageLength(perspective, ours) && ran;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    GFXToolkit::Shutdown();
    if (!ran)
    {
        state.SkipWithError("the hidden-line stage refused the run");
        return;
    }
    std::printf("%s: HLRStage: %d triangles, %.4f s, visible outline length %.4f\n", name,
                2 * kMeridians * kSections, seconds, ours);
#ifdef VYX_HAVE_OCCT
    // The polygonal algorithm loses much of the outline in perspective
    // (a fifth here): there the exact one on the smooth torus is the
    // reference, and the two agree within 0.1 % orthographic.
    const double reference = perspective ? exact : outline;
    const char* by = perspective ? "HLRBRep_Algo" : "HLRBRep_PolyAlgo";
    const double ratio = ours / reference;
    BenchSupport::SameWork::Check(name, reference > 0.0 && std::fabs(ratio - 1.0) <= 0.02,
                                  "%s: outline HLRStage %.4f, %s %.4f (ratio %.4f, within 2 %%)", name, ours, by,
                                  reference, ratio);
#else
    std::printf("Open CASCADE not found: no baseline\n");
#endif
}
} // namespace

BENCHMARK(BM_HiddenLineTorus)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return BenchSupport::SameWork::Report();
}
