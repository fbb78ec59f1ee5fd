// Hidden-line drawings of grids of unit boxes (pitch 1.6, each box a
// geometry node with an indexed 12-triangle mesh and one with the line list
// of its 12 edges): 8,640 boxes (24 x 24 x 15, 103,680 triangles) and 144
// boxes (6 x 6 x 4, 1,728 triangles), seen along (-1, -1.3, -0.9),
// orthographic, and the small grid in perspective as well (the eye 40 units
// from the centre), HLRStage at the library's default settings (a 2048 map,
// the outline pass of exact silhouettes, which adds nothing along the boxes'
// creases) against Open CASCADE 7.6's HLRBRep_PolyAlgo on the same boxes
// (BRepPrimAPI_MakeBox, meshed by BRepMesh_IncrementalMesh), timing its
// Update and the walk of its visible parts. Both must give the same drawing:
// the projected visible length within 2 %, and the edges that one draws with
// a piece over 5 map samples and the other with none over 3 at most 2 % of
// the edges drawn; in perspective, where the polygonal algorithm's drawing
// is several per cent off, the visible length within 2 % of the exact
// HLRBRep_Algo's on the same boxes. Prints the speed-up by wall time (the
// stage rasterizes on worker threads) and by the processor time of all
// threads: the large grid's target is at least 10, the small grid's at
// least 1 / 1.5 in both projections (no more than 1.5 times Open CASCADE's
// time).

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <ctime>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "../PairedRuns.h"
#include "../SameWork.h"
#include "core/nodes/GeometryNode.h"
#include "core/worlds/ListWorld.h"
#include "hiddenline/hlr/HLRControlParameter.h"
#include "hiddenline/hlr/HLRStage.h"
#include "hiddenline/hlr/IVectorOutput.h"
#include "library/GFXToolkit.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/objects/math/SharedMatrix.h"

#ifdef VYX_HAVE_OCCT
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <HLRAlgo_EdgeStatus.hxx>
#include <HLRAlgo_Projector.hxx>
#include <HLRBRep_PolyAlgo.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>
#include <gp_Pnt2d.hxx>
#include <BRepLib.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Curve.hxx>
#include <HLRBRep_Algo.hxx>
#include <HLRBRep_HLRToShape.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#endif

using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
// Processor time of all the process's threads, in seconds.
double ProcessSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// The grid of the running benchmark.
int kNx = 24, kNy = 24, kNz = 15;
// The eye's distance from the centre in perspective; 0: orthographic.
double kDistance = 0.0;
constexpr float kPitch = 1.6f;
constexpr int kMapSize = 2048;
const double kToViewer[3] = {1.0, 1.3, 0.9}; // the view runs along minus this

// An edge of a box: the box, the edge's axis and which side it lies on in
// the other two axes.
using EdgeKey = std::tuple<int, int, int, int>;

// The edge a 3D piece lies on: boxes span [i p, i p + 1] on each axis.
EdgeKey EdgeOf(const double a[3], const double b[3])
{
    double mid[3], d[3];
    int axis = 0;
    for (int k = 0; k < 3; ++k)
    {
        mid[k] = 0.5 * (a[k] + b[k]);
        d[k] = std::fabs(b[k] - a[k]);
        if (d[k] > d[axis])
            axis = k;
    }
    int box[3], side[3];
    for (int k = 0; k < 3; ++k)
    {
        box[k] = int(std::floor((mid[k] + 0.3) / kPitch));
        side[k] = int(std::lround(mid[k] - box[k] * kPitch));
    }
    const int index = (box[2] * kNy + box[1]) * kNx + box[0];
    const int o1 = (axis + 1) % 3, o2 = (axis + 2) % 3;
    return {index, axis, side[o1], side[o2]};
}

// What a drawing amounts to: its projected visible length and, per edge,
// its longest visible piece.
struct Drawing
{
    double length = 0.0;
    std::map<EdgeKey, double> longest;
    void Add(const double a[3], const double b[3], double projected)
    {
        length += projected;
        double& l = longest[EdgeOf(a, b)];
        l = std::max(l, projected);
    }
    int EdgesLongerThan(double minimum) const
    {
        int n = 0;
        for (const auto& e : longest)
            n += e.second > minimum ? 1 : 0;
        return n;
    }
    double Longest(const EdgeKey& key) const
    {
        const auto found = longest.find(key);
        return found == longest.end() ? 0.0 : found->second;
    }
    // Edges this drawing has with a piece over `over` where the other has
    // none over `under`.
    int EdgesMissingFrom(const Drawing& other, double over, double under) const
    {
        int n = 0;
        for (const auto& e : longest)
            n += e.second > over && other.Longest(e.first) <= under ? 1 : 0;
        return n;
    }
};

// The view: its right and up axes and its extent (square), in world units.
struct View
{
    double right[3], up[3], dir[3];
    double width = 0.0;
    double centre[3];
    View()
    {
        const double n = std::sqrt(kToViewer[0] * kToViewer[0] + kToViewer[1] * kToViewer[1] + kToViewer[2] * kToViewer[2]);
        for (int k = 0; k < 3; ++k)
            dir[k] = -kToViewer[k] / n;
        // right = up0 x dir with up0 = z, then up = dir x right (left-handed view).
        const double u0[3] = {0, 0, 1};
        right[0] = u0[1] * dir[2] - u0[2] * dir[1];
        right[1] = u0[2] * dir[0] - u0[0] * dir[2];
        right[2] = u0[0] * dir[1] - u0[1] * dir[0];
        const double rn = std::sqrt(right[0] * right[0] + right[1] * right[1] + right[2] * right[2]);
        for (double& r : right)
            r /= rn;
        up[0] = dir[1] * right[2] - dir[2] * right[1];
        up[1] = dir[2] * right[0] - dir[0] * right[2];
        up[2] = dir[0] * right[1] - dir[1] * right[0];
        const double hi[3] = {(kNx - 1) * kPitch + 1.0, (kNy - 1) * kPitch + 1.0, (kNz - 1) * kPitch + 1.0};
        for (int k = 0; k < 3; ++k)
            centre[k] = 0.5 * hi[k];
        double extent = 0.0;
        for (int c = 0; c < 8; ++c)
        {
            const double p[3] = {(c & 1) ? hi[0] : 0.0, (c & 2) ? hi[1] : 0.0, (c & 4) ? hi[2] : 0.0};
            double x = 0, y = 0;
            for (int k = 0; k < 3; ++k)
            {
                x += (p[k] - centre[k]) * right[k];
                y += (p[k] - centre[k]) * up[k];
            }
            extent = std::max(extent, std::max(std::fabs(x), std::fabs(y)));
        }
        width = 2.0 * extent * 1.02;
    }
};

// ---- HLRStage -------------------------------------------------------------

class DrawingOutput : public IVectorOutput
{
public:
    explicit DrawingOutput(double width) : mHalf(0.5 * width) {}
    bool ReceiveRenderItem(const Devices::RenderItem& item) override
    {
        auto* mesh = static_cast<Devices::SimpleMesh*>(
            item.RenderGeometry()->GetInterface(Devices::SimpleMesh::InterfaceID()));
        if (!mesh || !item.WorldMatrix())
            return false;
        const std::vector<vec3<float>> p = mesh->Positions();
        const Objects::ADevMatrix& m = item.WorldMatrix()->Matrix();
        auto back = [&](const vec3<float>& q, double out[3])
        {
            const double in[4] = {q.x, q.y, q.z, 1.0};
            double h[4] = {0, 0, 0, 0};
            for (int c = 0; c < 4; ++c)
                for (int k = 0; k < 4; ++k)
                    h[c] += in[k] * double(m(k, c));
            for (int k = 0; k < 3; ++k)
                out[k] = h[k] / h[3];
        };
        for (size_t i = 0; i + 1 < p.size(); i += 2)
        {
            double a[3], b[3];
            back(p[i], a);
            back(p[i + 1], b);
            drawing.Add(a, b, std::hypot(double(p[i + 1].x - p[i].x) * mHalf, double(p[i + 1].y - p[i].y) * mHalf));
        }
        return true;
    }
    Drawing drawing;

private:
    double mHalf;
};

struct VyxScene
{
    Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    Objects::AutoPtr<HLRStage> stage = Objects::MakeShared<HLRStage>(device.Get());
    Objects::AutoPtr<Devices::ARenderCamera> camera;
    Objects::AutoPtr<HLRControlParameter> settings = Objects::MakeShared<HLRControlParameter>();
    std::vector<ARenderNode*> nodes;
    ListWorld world{nullptr, 0, 0};
    View view;
    int triangles = 0;

    VyxScene()
    {
        stage->Initialize(false);
        stage->Context()->ViewportSize(1024, 1024);
        Objects::AutoPtr<Devices::AVertexFormat> format = Devices::FormatCache::Acquire(1);
        const uint32_t faces[36] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                    2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
        const uint32_t edges[24] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 2, 1, 3, 4, 6, 5, 7, 0, 4, 1, 5, 2, 6, 3, 7};
        int object = 0;
        for (int k = 0; k < kNz; ++k)
            for (int j = 0; j < kNy; ++j)
                for (int i = 0; i < kNx; ++i)
                {
                    ++object;
                    float v[24];
                    for (int c = 0; c < 8; ++c)
                    {
                        v[3 * c + 0] = i * kPitch + ((c & 1) ? 1.0f : 0.0f);
                        v[3 * c + 1] = j * kPitch + ((c & 2) ? 1.0f : 0.0f);
                        v[3 * c + 2] = k * kPitch + ((c & 4) ? 1.0f : 0.0f);
                    }
                    auto* vb = new Devices::AVertexBuffer(format.Get(), 8, v);
                    for (int pass = 0; pass < 2; ++pass)
                    {
                        auto* ib = pass == 0 ? new Devices::AIndexBuffer(36, 4, faces)
                                             : new Devices::AIndexBuffer(24, 4, edges);
                        auto* mesh = new Devices::SimpleMesh(
                            pass == 0 ? Objects::EPRIMITIVE_TRIANGLELIST : Objects::EPRIMITIVE_LINELIST, vb, ib);
                        auto* item = new Devices::RenderItem(nullptr, mesh);
                        item->ObjectID(object);
                        GeometryNode* node = Objects::MakeShared<GeometryNode>().Detach();
                        node->RenderItem(item);
                        nodes.push_back(node);
                    }
                    triangles += 12;
                }
        world = ListWorld(nodes.data(), 0, int(nodes.size()));
        const double dist = kDistance > 0.0 ? kDistance : 200.0;
        Objects::ADevMatrix projection =
            kDistance > 0.0
                ? Objects::ADevMatrix::ComputeFOVProjection(float(2.0 * std::atan(0.5 * view.width / kDistance)), 1.0f,
                                                            1.0f, 400.0f, true)
                : Objects::ADevMatrix::ComputeOrthoProjection(float(view.width), float(view.width), 1.0f, 400.0f, true);
        camera = Objects::MakeShared<Devices::ARenderCamera>(
            new Objects::SharedMatrix(Objects::ADevMatrix::LookAtMatrix(
                {float(view.centre[0] - view.dir[0] * dist), float(view.centre[1] - view.dir[1] * dist),
                 float(view.centre[2] - view.dir[2] * dist)},
                {float(view.centre[0]), float(view.centre[1]), float(view.centre[2])}, {0.0f, 0.0f, 1.0f})),
            new Objects::SharedMatrix(projection));
        settings->DepthMapsize(kMapSize);

        Devices::AParameterSet& args = stage->Arguments();
        args[Objects::Intern(u"World")]->AsWorld(&world);
        args[Objects::Intern(u"Camera")]->AsCamera(camera.Get());
        args[Objects::Intern(u"HLRParameters")]->AsCountedObject(settings.Get());
    }
    ~VyxScene()
    {
        stage = nullptr;
        for (ARenderNode* n : nodes)
            n->ReleaseRef();
    }
    bool Run(Drawing& drawing)
    {
        Objects::AutoPtr<DrawingOutput> output = Objects::MakeShared<DrawingOutput>(view.width);
        stage->Arguments()[Objects::Intern(u"VectorOutput")]->AsCountedObject(output.Get());
        const bool ok = stage->Run(0.0, nullptr);
        drawing = output->drawing;
        stage->Arguments()[Objects::Intern(u"VectorOutput")]->AsCountedObject(nullptr);
        return ok;
    }
};

#ifdef VYX_HAVE_OCCT
// ---- Open CASCADE ---------------------------------------------------------

struct OcctScene
{
    std::vector<TopoDS_Shape> boxes;
    View view;
    OcctScene()
    {
        for (int k = 0; k < kNz; ++k)
            for (int j = 0; j < kNy; ++j)
                for (int i = 0; i < kNx; ++i)
                {
                    TopoDS_Shape box = BRepPrimAPI_MakeBox(gp_Pnt(i * kPitch, j * kPitch, k * kPitch), 1.0, 1.0, 1.0).Shape();
                    BRepMesh_IncrementalMesh mesh(box, 0.5);
                    boxes.push_back(box);
                }
    }
    // The exact HLRBRep_Algo's visible length on the same boxes, in its
    // projection plane (not timed): in perspective the polygonal algorithm
    // misplaces what it hides (its drawing is several per cent off the exact
    // one), so the drawing is checked against this one there.
    double ExactLength() const
    {
        BRep_Builder builder;
        TopoDS_Compound all;
        builder.MakeCompound(all);
        for (const TopoDS_Shape& b : boxes)
            builder.Add(all, b);
        Handle(HLRBRep_Algo) algo = new HLRBRep_Algo();
        algo->Add(all);
        const gp_Ax2 axes(gp_Pnt(view.centre[0], view.centre[1], view.centre[2]),
                          gp_Dir(kToViewer[0], kToViewer[1], kToViewer[2]));
        algo->Projector(kDistance > 0.0 ? HLRAlgo_Projector(axes, kDistance) : HLRAlgo_Projector(axes));
        algo->Update();
        algo->Hide();
        HLRBRep_HLRToShape drawing(algo);
        double length = 0.0;
        for (const TopoDS_Shape& visible : {drawing.VCompound(), drawing.OutLineVCompound()})
            for (TopExp_Explorer e(visible, TopAbs_EDGE); !visible.IsNull() && e.More(); e.Next())
            {
                // Straight edges in the plane: the distance of their ends.
                const TopoDS_Edge edge = TopoDS::Edge(e.Current());
                BRepLib::BuildCurves3d(edge);
                Standard_Real first, last;
                const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
                if (!curve.IsNull())
                    length += curve->Value(first).Distance(curve->Value(last));
            }
        return length;
    }
    // Update and the walk of the visible parts.
    void Run(Drawing& drawing)
    {
        Handle(HLRBRep_PolyAlgo) algo = new HLRBRep_PolyAlgo();
        for (const TopoDS_Shape& b : boxes)
            algo->Load(b);
        const gp_Ax2 axes(gp_Pnt(view.centre[0], view.centre[1], view.centre[2]),
                          gp_Dir(kToViewer[0], kToViewer[1], kToViewer[2]));
        const HLRAlgo_Projector projector =
            kDistance > 0.0 ? HLRAlgo_Projector(axes, kDistance) : HLRAlgo_Projector(axes);
        algo->Projector(projector);
        algo->Update();
        HLRAlgo_EdgeStatus status;
        TopoDS_Shape shape;
        Standard_Boolean reg1, regn, outl, intl;
        for (algo->InitHide(); algo->MoreHide(); algo->NextHide())
        {
            // Sharp edges between a face seen and one turned away come flagged
            // as outline: they are the boxes' edges all the same.
            HLRAlgo_BiPoint::PointsT& pts = algo->Hide(status, shape, reg1, regn, outl, intl);
            if (intl)
                continue;
            const double a[3] = {pts.Pnt1.X(), pts.Pnt1.Y(), pts.Pnt1.Z()};
            const double b[3] = {pts.Pnt2.X(), pts.Pnt2.Y(), pts.Pnt2.Z()};
            // The world points projected again: in perspective the projected
            // points it holds are not in world units at the centre's depth.
            gp_Pnt2d p1, p2;
            projector.Project(pts.Pnt1, p1);
            projector.Project(pts.Pnt2, p2);
            const double projected = p1.Distance(p2);
            for (int v = 1; v <= status.NbVisiblePart(); ++v)
            {
                Standard_Real s, e;
                Standard_ShortReal ts, te;
                status.VisiblePart(v, s, ts, e, te);
                if (e > s)
                    drawing.Add(a, b, projected * (e - s));
            }
        }
    }
};
#endif

// Times one side: the median wall and all-threads processor time of `runs`.
template <class Run> void Time(int runs, Run&& run, double& wall, double& processor)
{
    std::vector<double> walls, processors;
    for (int r = 0; r < runs; ++r)
    {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = ProcessSeconds();
        run();
        processors.push_back(ProcessSeconds() - cpu);
        walls.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    wall = BenchSupport::Median(walls);
    processor = BenchSupport::Median(processors);
}

void BM_HiddenLineBoxes(benchmark::State& state)
{
    kNx = int(state.range(0));
    kNy = int(state.range(1));
    kNz = int(state.range(2));
    kDistance = double(state.range(3));
    const double target = kNx * kNy * kNz > 1000 ? 10.0 : 1.0 / 1.5;
    GFXToolkit::Initialize();
    {
        VyxScene vyx;
        const double sample = vyx.view.width / kMapSize;
        Drawing ours;
        bool ran = true;
        double vyxWall = 0.0, vyxCpu = 0.0;
        for (auto _ : state)
            Time(
                5, [&] { ran = vyx.Run(ours) && ran; }, vyxWall, vyxCpu);
        if (!ran)
        {
            state.SkipWithError("the hidden-line stage refused the run");
            return;
        }
        const char* projection = kDistance > 0.0 ? ", perspective" : "";
        std::printf("%d x %d x %d boxes%s: HLRStage: %d triangles, %.4f s wall, %.4f s processor (medians of 5), "
                    "visible length %.2f, %d edges with a piece over 4 samples\n",
                    kNx, kNy, kNz, projection, vyx.triangles, vyxWall, vyxCpu, ours.length, ours.EdgesLongerThan(4 * sample));
        state.counters["vyx_s"] = vyxWall;
#ifdef VYX_HAVE_OCCT
        OcctScene occt;
        Drawing theirs;
        // The large grid takes the baseline seconds: one run there.
        const int runs = kNx * kNy * kNz > 1000 ? 1 : 5;
        double occtWall = 0.0, occtCpu = 0.0;
        Time(
            runs,
            [&]
            {
                theirs = Drawing();
                occt.Run(theirs);
            },
            occtWall, occtCpu);
        std::printf("%d x %d x %d boxes%s: HLRBRep_PolyAlgo: %.4f s wall, %.4f s processor (median of %d), visible "
                    "length %.2f, %d edges with a piece over 4 samples\n",
                    kNx, kNy, kNz, projection, occtWall, occtCpu, runs, theirs.length, theirs.EdgesLongerThan(4 * sample));
        const std::string grid = std::to_string(kNx) + " x " + std::to_string(kNy) + " x " + std::to_string(kNz) +
                                 (kDistance > 0.0 ? ", perspective" : "");
        if (kDistance > 0.0)
        {
            const double exact = occt.ExactLength();
            const double ratio = ours.length / exact;
            BenchSupport::SameWork::Check(("visible length, " + grid).c_str(), std::fabs(ratio - 1.0) <= 0.02,
                                          "HLRStage %.2f, HLRBRep_Algo %.2f (ratio %.4f, within 2 %%; "
                                          "HLRBRep_PolyAlgo %.2f)",
                                          ours.length, exact, ratio, theirs.length);
        }
        else
        {
            const double lengthRatio = ours.length / theirs.length;
            BenchSupport::SameWork::Check(("visible length, " + grid).c_str(), std::fabs(lengthRatio - 1.0) <= 0.02,
                                          "HLRStage %.2f, HLRBRep_PolyAlgo %.2f (ratio %.4f, within 2 %%)",
                                          ours.length, theirs.length, lengthRatio);
            const int missing = theirs.EdgesMissingFrom(ours, 5 * sample, 3 * sample);
            const int extra = ours.EdgesMissingFrom(theirs, 5 * sample, 3 * sample);
            const int drawn = theirs.EdgesLongerThan(4 * sample);
            BenchSupport::SameWork::Check(("visible edges, " + grid).c_str(),
                                          drawn > 0 && missing + extra <= 0.02 * drawn,
                                          "%d edges HLRBRep_PolyAlgo draws over 5 samples are not over 3 in "
                                          "HLRStage's drawing, %d the other way, of %d (at most 2 %%)",
                                          missing, extra, drawn);
        }
        state.counters["occt_s"] = occtWall;
        state.counters["speedup"] = occtWall / vyxWall;
        std::printf("%d x %d x %d boxes%s: speed-up against HLRBRep_PolyAlgo: %.2f by wall time, %.2f by processor time "
                    "of all threads (target at least %.2f)\n",
                    kNx, kNy, kNz, projection, occtWall / vyxWall, occtCpu / vyxCpu, target);
#else
        (void)target;
        std::printf("Open CASCADE not found: no baseline\n");
#endif
    }
    GFXToolkit::Shutdown();
}
} // namespace

BENCHMARK(BM_HiddenLineBoxes)
    ->Args({24, 24, 15, 0})
    ->Args({6, 6, 4, 0})
    ->Args({6, 6, 4, 40})
    ->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return BenchSupport::SameWork::Report();
}
