// The hidden-line drawing of four scenes against Open CASCADE 7.6's exact
// HLRBRep_Algo on the B-rep:
// - the machined part: a 60 x 40 x 20 box with two through holes (radius 5),
//   a boss (radius 8, 15 high) fused on top and one vertical edge filleted
//   (radius 6);
// - an assembly of that part, copied kAssemblyParts times on a grid 100
//   apart, each copy turned about its centre by a random rotation (a fixed
//   seed);
// - a sphere among boxes: a sphere of radius 9 in the middle of a 3 x 3 grid
//   of 12 x 12 x 20 boxes 16 apart (the middle one left out), its centre at
//   half the boxes' height, so the boxes in front cover part of its outline;
// - a sphere half sunk into a box: a sphere of radius 12 fused with a
//   40 x 40 x 20 box whose top face passes through its centre.
// Each is meshed by BRepMesh_IncrementalMesh (deflection 0.02, angle 0.1).
// HLRStage gets a scene's triangles as one item and its sharp edges (those
// between faces that meet at an angle; not the fillet's tangent edges, not
// the seams) as a line item of the same object, drawn along the edges'
// polygons on the triangulation, at the library's default settings (a 2048
// map, the outline pass of exact silhouettes). Seen along (-0.8, 1.1, -1.3),
// orthographic (a window around the scene) and in perspective (the eye at a
// scene's distance from its centre, the same window at the centre's depth).
// The sharp edges are the run with the outline pass left out; the outline is
// what the default run adds. Open CASCADE's visible sharp edges (VCompound)
// and outlines (OutLineVCompound) are measured in its projection plane; on
// the part in perspective, where HLRBRep_Algo draws a third of the outline
// short, the outline's reference is the exact one (the boss's two
// generatrices, whole); on the assembly in perspective, where it draws the
// outline 6 % long, the reference is the outline traced by casting rays from
// the cylinders' contour generatrices to the eye. Fails when either length
// differs by more than 2 %.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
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
#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepLib.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Curve.hxx>
#include <HLRAlgo_Projector.hxx>
#include <HLRBRep_Algo.hxx>
#include <HLRBRep_HLRToShape.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <Poly_PolygonOnTriangulation.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Ax2.hxx>
#include <gp_Lin.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Quaternion.hxx>
#include <gp_Trsf.hxx>
#endif

using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
constexpr int kMapSize = 2048;
const double kToViewer[3] = {0.8, -1.1, 1.3};
// The copies of the part in the assembly, on a grid of kAssemblyColumns.
constexpr int kAssemblyParts = 50;
constexpr int kAssemblyColumns = 10;
constexpr double kAssemblyPitch = 100.0;

enum Scene
{
    eScenePart,
    eSceneAssembly,
    eSceneSphereAmongBoxes,
    eSceneSunkSphere
};

// Where a scene is seen from: the point looked at, the window's width there
// and the eye's distance from it in perspective.
struct View
{
    double centre[3];
    double window;
    double distance;
};

View SceneView(Scene scene)
{
    switch (scene)
    {
    case eScenePart:
        return {{30.0, 20.0, 17.5}, 90.0, 200.0};
    case eSceneAssembly:
    {
        const int rows = (kAssemblyParts + kAssemblyColumns - 1) / kAssemblyColumns;
        const int columns = kAssemblyParts < kAssemblyColumns ? kAssemblyParts : kAssemblyColumns;
        const double wide = kAssemblyPitch * (columns > rows ? columns : rows);
        return {{0.5 * kAssemblyPitch * (columns - 1), 0.5 * kAssemblyPitch * (rows - 1), 0.0},
                1.2 * wide,
                2.5 * wide};
    }
    case eSceneSphereAmongBoxes:
        return {{0.0, 0.0, 10.0}, 70.0, 160.0};
    case eSceneSunkSphere:
        return {{0.0, 0.0, 0.0}, 70.0, 160.0};
    }
    return {};
}

const char* SceneName(Scene scene)
{
    switch (scene)
    {
    case eScenePart:
        return "part";
    case eSceneAssembly:
        return "assembly";
    case eSceneSphereAmongBoxes:
        return "sphere among boxes";
    case eSceneSunkSphere:
        return "sunk sphere";
    }
    return "";
}

#ifdef VYX_HAVE_OCCT
TopoDS_Shape MakePart()
{
    TopoDS_Shape part = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), 60.0, 40.0, 20.0).Shape();
    for (double x : {12.0, 48.0})
        part =
            BRepAlgoAPI_Cut(
                part, BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(x, 20, -1), gp_Dir(0, 0, 1)), 5.0, 22.0).Shape())
                .Shape();
    part = BRepAlgoAPI_Fuse(
               part, BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(30, 20, 20), gp_Dir(0, 0, 1)), 8.0, 15.0).Shape())
               .Shape();
    // The vertical edge at x = 60, y = 0, which the view looks at.
    BRepFilletAPI_MakeFillet fillet(part);
    for (TopExp_Explorer e(part, TopAbs_EDGE); e.More(); e.Next())
    {
        const TopoDS_Edge edge = TopoDS::Edge(e.Current());
        const gp_Pnt a = BRep_Tool::Pnt(TopExp::FirstVertex(edge)),
                     b = BRep_Tool::Pnt(TopExp::LastVertex(edge));
        if (std::fabs(a.X() - 60) < 1e-6 && std::fabs(b.X() - 60) < 1e-6 && std::fabs(a.Y()) < 1e-6 &&
            std::fabs(b.Y()) < 1e-6)
        {
            fillet.Add(6.0, edge);
            break;
        }
    }
    return fillet.Shape();
}

// The part copied on a grid, each copy turned about its centre at random.
// The copies share the part's geometry (and its triangulation) under their
// own locations.
TopoDS_Shape MakeAssembly(const TopoDS_Shape& part)
{
    std::mt19937 random(77);
    std::normal_distribution<double> gauss(0.0, 1.0);
    BRep_Builder builder;
    TopoDS_Compound assembly;
    builder.MakeCompound(assembly);
    for (int i = 0; i < kAssemblyParts; ++i)
    {
        double q[4], n = 0.0;
        for (double& c : q)
        {
            c = gauss(random);
            n += c * c;
        }
        n = std::sqrt(n);
        gp_Trsf toOrigin, turn, toCell;
        toOrigin.SetTranslation(gp_Vec(-30.0, -20.0, -17.5));
        turn.SetRotation(gp_Quaternion(q[0] / n, q[1] / n, q[2] / n, q[3] / n));
        toCell.SetTranslation(
            gp_Vec(kAssemblyPitch * (i % kAssemblyColumns), kAssemblyPitch * (i / kAssemblyColumns), 0.0));
        builder.Add(assembly, part.Moved(TopLoc_Location(toCell * turn * toOrigin)));
    }
    return assembly;
}

// A sphere in the middle of a 3 x 3 grid of boxes (the middle one left out).
TopoDS_Shape MakeSphereAmongBoxes()
{
    BRep_Builder builder;
    TopoDS_Compound scene;
    builder.MakeCompound(scene);
    builder.Add(scene, BRepPrimAPI_MakeSphere(gp_Pnt(0.0, 0.0, 10.0), 9.0).Shape());
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
            if (i != 0 || j != 0)
                builder.Add(scene,
                            BRepPrimAPI_MakeBox(gp_Pnt(16.0 * i - 6.0, 16.0 * j - 6.0, 0.0), 12.0, 12.0, 20.0)
                                .Shape());
    return scene;
}

// A sphere fused with a box whose top face passes through its centre.
TopoDS_Shape MakeSunkSphere()
{
    return BRepAlgoAPI_Fuse(BRepPrimAPI_MakeBox(gp_Pnt(-20.0, -20.0, -20.0), 40.0, 40.0, 20.0).Shape(),
                            BRepPrimAPI_MakeSphere(gp_Pnt(0.0, 0.0, 0.0), 12.0).Shape())
        .Shape();
}

// A scene's shape, its smooth edges marked and meshed.
TopoDS_Shape MakeScene(Scene scene)
{
    TopoDS_Shape shape;
    if (scene == eScenePart || scene == eSceneAssembly)
    {
        shape = MakePart();
        BRepLib::EncodeRegularity(shape);
        BRepMesh_IncrementalMesh(shape, 0.02, Standard_False, 0.1);
        return scene == eScenePart ? shape : MakeAssembly(shape);
    }
    shape = scene == eSceneSphereAmongBoxes ? MakeSphereAmongBoxes() : MakeSunkSphere();
    BRepLib::EncodeRegularity(shape);
    BRepMesh_IncrementalMesh(shape, 0.02, Standard_False, 0.1);
    return shape;
}

// The part's triangles and sharp-edge segments, in world coordinates.
void Triangles(const TopoDS_Shape& part, std::vector<float>& xyz, std::vector<uint32_t>& triangles,
               std::vector<float>& sharp)
{
    for (TopExp_Explorer f(part, TopAbs_FACE); f.More(); f.Next())
    {
        const TopoDS_Face face = TopoDS::Face(f.Current());
        TopLoc_Location location;
        const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(face, location);
        if (mesh.IsNull())
            continue;
        const uint32_t base = uint32_t(xyz.size() / 3);
        for (int n = 1; n <= mesh->NbNodes(); ++n)
        {
            const gp_Pnt p = mesh->Node(n).Transformed(location.Transformation());
            xyz.insert(xyz.end(), {float(p.X()), float(p.Y()), float(p.Z())});
        }
        const bool reversed = face.Orientation() == TopAbs_REVERSED;
        for (int t = 1; t <= mesh->NbTriangles(); ++t)
        {
            int a, b, c;
            mesh->Triangle(t).Get(a, b, c);
            if (reversed)
                std::swap(b, c);
            triangles.insert(triangles.end(),
                             {base + uint32_t(a - 1), base + uint32_t(b - 1), base + uint32_t(c - 1)});
        }
    }
    TopTools_IndexedDataMapOfShapeListOfShape faces;
    TopExp::MapShapesAndAncestors(part, TopAbs_EDGE, TopAbs_FACE, faces);
    for (int i = 1; i <= faces.Extent(); ++i)
    {
        const TopoDS_Edge edge = TopoDS::Edge(faces.FindKey(i));
        const TopTools_ListOfShape& around = faces.FindFromIndex(i);
        if (around.Extent() != 2)
            continue;
        const TopoDS_Face f1 = TopoDS::Face(around.First()), f2 = TopoDS::Face(around.Last());
        if (f1.IsSame(f2) || BRep_Tool::Continuity(edge, f1, f2) != GeomAbs_C0)
            continue; // a seam, or faces that meet smoothly
        TopLoc_Location location;
        const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(f1, location);
        const Handle(Poly_PolygonOnTriangulation) polygon =
            BRep_Tool::PolygonOnTriangulation(edge, mesh, location);
        if (mesh.IsNull() || polygon.IsNull())
            continue;
        for (int k = 1; k < polygon->NbNodes(); ++k)
            for (int n : {polygon->Node(k), polygon->Node(k + 1)})
            {
                const gp_Pnt p = mesh->Node(n).Transformed(location.Transformation());
                sharp.insert(sharp.end(), {float(p.X()), float(p.Y()), float(p.Z())});
            }
    }
}

// The part's exact outline in this view: the two generatrices of the boss
// that the eye's tangents (or the view direction's normal) touch, from the
// box's top to the boss's, nothing in front of them (the holes' contours lie
// below their rims, hidden; the fillet turns no contour towards this view),
// projected as Open CASCADE projects.
double ExactOutline(bool perspective)
{
    const View view = SceneView(eScenePart);
    const double* kCentre = view.centre;
    const double kDistance = view.distance;
    const double n =
        std::sqrt(kToViewer[0] * kToViewer[0] + kToViewer[1] * kToViewer[1] + kToViewer[2] * kToViewer[2]);
    const gp_Ax2 axes(gp_Pnt(kCentre[0], kCentre[1], kCentre[2]),
                      gp_Dir(kToViewer[0], kToViewer[1], kToViewer[2]));
    const HLRAlgo_Projector projector =
        perspective ? HLRAlgo_Projector(axes, kDistance) : HLRAlgo_Projector(axes);
    double base = std::atan2(kToViewer[1], kToViewer[0]), spread = 0.5 * M_PI;
    if (perspective)
    {
        const double ex = kCentre[0] + kDistance * kToViewer[0] / n - 30.0,
                     ey = kCentre[1] + kDistance * kToViewer[1] / n - 20.0;
        base = std::atan2(ey, ex);
        spread = std::acos(8.0 / std::hypot(ex, ey));
    }
    double length = 0.0;
    for (double side : {-1.0, 1.0})
    {
        const double a = base + side * spread;
        gp_Pnt2d low, high;
        projector.Project(gp_Pnt(30.0 + 8.0 * std::cos(a), 20.0 + 8.0 * std::sin(a), 20.0), low);
        projector.Project(gp_Pnt(30.0 + 8.0 * std::cos(a), 20.0 + 8.0 * std::sin(a), 35.0), high);
        length += low.Distance(high);
    }
    return length;
}

// The visible outline of a shape whose only curved faces are cylinders (the
// part and the assembly), traced without HLRBRep_Algo: on each cylindrical
// face the two generatrices where the line of sight touches it, sampled along
// their length, a sample kept where it lies on the face and nothing of the
// shape meets the line from it to the eye; projected as Open CASCADE
// projects. It agrees with the exact outline of the part in both
// projections.
double TracedOutline(const TopoDS_Shape& shape, const View& view, bool perspective)
{
    const gp_Dir d(kToViewer[0], kToViewer[1], kToViewer[2]);
    const gp_Pnt centre(view.centre[0], view.centre[1], view.centre[2]);
    const gp_Ax2 axes(centre, d);
    const HLRAlgo_Projector projector =
        perspective ? HLRAlgo_Projector(axes, view.distance) : HLRAlgo_Projector(axes);
    const gp_Pnt eye = centre.Translated(gp_Vec(d) * view.distance);
    IntCurvesFace_ShapeIntersector intersector;
    intersector.Load(shape, 1e-7);
    double length = 0.0;
    for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next())
    {
        const TopoDS_Face face = TopoDS::Face(f.Current());
        const BRepAdaptor_Surface surface(face);
        if (surface.GetType() != GeomAbs_Cylinder)
            continue;
        const gp_Cylinder cylinder = surface.Cylinder();
        const gp_Vec x(cylinder.Position().XDirection()), y(cylinder.Position().YDirection());
        // Where the normal cos(u) x + sin(u) y is square to the view
        // direction, or (perspective) to the line to the eye.
        double touch[2];
        if (perspective)
        {
            const gp_Vec toEye(cylinder.Location(), eye);
            const double ex = toEye.Dot(x), ey = toEye.Dot(y);
            const double base = std::atan2(ey, ex), spread = std::acos(cylinder.Radius() / std::hypot(ex, ey));
            touch[0] = base - spread;
            touch[1] = base + spread;
        }
        else
        {
            touch[0] = std::atan2(-x.Dot(gp_Vec(d)), y.Dot(gp_Vec(d)));
            touch[1] = touch[0] + M_PI;
        }
        double u0, u1, v0, v1;
        BRepTools::UVBounds(face, u0, u1, v0, v1);
        for (double u : touch)
        {
            while (u < u0 - 1e-9)
                u += 2.0 * M_PI;
            while (u > u1 + 1e-9)
                u -= 2.0 * M_PI;
            if (u < u0 - 1e-9)
                continue; // the face does not reach round to this generatrix
            const int steps = 400;
            gp_Pnt2d previous;
            bool previousVisible = false;
            for (int k = 0; k <= steps; ++k)
            {
                const double v = v0 + (v1 - v0) * k / steps;
                const gp_Pnt p = surface.Value(u, v);
                bool visible = BRepClass_FaceClassifier(face, gp_Pnt2d(u, v), 1e-7).State() != TopAbs_OUT;
                if (visible)
                {
                    intersector.Perform(perspective ? gp_Lin(p, gp_Dir(gp_Vec(p, eye))) : gp_Lin(p, d), 1e-3,
                                        perspective ? p.Distance(eye) : 1e9);
                    visible = !intersector.IsDone() || intersector.NbPnt() == 0;
                }
                gp_Pnt2d projected;
                projector.Project(p, projected);
                if (visible && previousVisible)
                    length += previous.Distance(projected);
                previous = projected;
                previousVisible = visible;
            }
        }
    }
    return length;
}

// HLRBRep_Algo's visible sharp edges and outlines; its time.
void Reference(const TopoDS_Shape& part, const View& view, bool perspective, double& sharp, double& outline,
               double& seconds)
{
    const double* kCentre = view.centre;
    const auto start = std::chrono::steady_clock::now();
    Handle(HLRBRep_Algo) algo = new HLRBRep_Algo();
    algo->Add(part);
    const gp_Ax2 axes(gp_Pnt(kCentre[0], kCentre[1], kCentre[2]),
                      gp_Dir(kToViewer[0], kToViewer[1], kToViewer[2]));
    algo->Projector(perspective ? HLRAlgo_Projector(axes, view.distance) : HLRAlgo_Projector(axes));
    algo->Update();
    algo->Hide();
    HLRBRep_HLRToShape drawing(algo);
    sharp = BenchSupport::CompoundLength(drawing.VCompound());
    outline = BenchSupport::CompoundLength(drawing.OutLineVCompound());
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
#endif

// The stage's visible length, at the defaults or without the outline pass.
bool StageLength(const std::vector<float>& xyz, const std::vector<uint32_t>& triangles,
                 const std::vector<float>& sharp, const View& view, bool perspective, bool outlines,
                 double& length, double& seconds)
{
    const double* kCentre = view.centre;
    const double kWindow = view.window, kDistance = view.distance;
    Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    Objects::AutoPtr<HLRStage> stage = Objects::MakeShared<HLRStage>(device.Get());
    stage->Initialize(false);
    stage->Context()->ViewportSize(1024, 1024);
    Objects::AutoPtr<Devices::AVertexFormat> format = Devices::FormatCache::Acquire(1);
    std::vector<ARenderNode*> nodes;
    for (int pass = 0; pass < 2; ++pass)
    {
        const std::vector<float>& v = pass == 0 ? xyz : sharp;
        auto* vb = new Devices::AVertexBuffer(format.Get(), int(v.size() / 3), v.data());
        auto* mesh = pass == 0 ? new Devices::SimpleMesh(
                                     Objects::EPRIMITIVE_TRIANGLELIST, vb,
                                     new Devices::AIndexBuffer(int(triangles.size()), 4, triangles.data()))
                               : new Devices::SimpleMesh(Objects::EPRIMITIVE_LINELIST, vb);
        auto* item = new Devices::RenderItem(nullptr, mesh);
        item->ObjectID(1);
        GeometryNode* node = Objects::MakeShared<GeometryNode>().Detach();
        node->RenderItem(item);
        nodes.push_back(node);
    }
    ListWorld world(nodes.data(), 0, int(nodes.size()));
    const double n =
        std::sqrt(kToViewer[0] * kToViewer[0] + kToViewer[1] * kToViewer[1] + kToViewer[2] * kToViewer[2]);
    const double dist = perspective ? kDistance : 2.0 * kDistance;
    const float nearPlane = float(kDistance / 200.0), farPlane = float(5.0 * kDistance);
    const vec3<float> eye{float(kCentre[0] + kToViewer[0] / n * dist),
                          float(kCentre[1] + kToViewer[1] / n * dist),
                          float(kCentre[2] + kToViewer[2] / n * dist)};
    const Objects::ADevMatrix projection =
        perspective ? Objects::ADevMatrix::ComputeFOVProjection(
                          float(2.0 * std::atan(0.5 * kWindow / kDistance)), 1.0f, nearPlane, farPlane, true)
                    : Objects::ADevMatrix::ComputeOrthoProjection(float(kWindow), float(kWindow), nearPlane,
                                                                  farPlane, true);
    Objects::AutoPtr<Devices::ARenderCamera> camera = Objects::MakeShared<Devices::ARenderCamera>(
        new Objects::SharedMatrix(Objects::ADevMatrix::LookAtMatrix(
            eye, {float(kCentre[0]), float(kCentre[1]), float(kCentre[2])}, {0.0f, 0.0f, 1.0f})),
        new Objects::SharedMatrix(projection));
    Objects::AutoPtr<HLRControlParameter> settings = Objects::MakeShared<HLRControlParameter>();
    settings->DepthMapsize(kMapSize);
    if (!outlines)
        settings->SilhouetteControl(eSilhouetteNone);
    Objects::AutoPtr<BenchSupport::LengthOutput> output =
        Objects::MakeShared<BenchSupport::LengthOutput>(0.5 * kWindow);
    Devices::AParameterSet& args = stage->Arguments();
    args[Objects::Intern(u"World")]->AsWorld(&world);
    args[Objects::Intern(u"Camera")]->AsCamera(camera.Get());
    args[Objects::Intern(u"HLRParameters")]->AsCountedObject(settings.Get());
    args[Objects::Intern(u"VectorOutput")]->AsCountedObject(output.Get());
    const auto start = std::chrono::steady_clock::now();
    const bool ok = stage->Run(0.0, nullptr);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    length = output->length;
    args[Objects::Intern(u"VectorOutput")]->AsCountedObject(nullptr);
    stage = nullptr;
    for (ARenderNode* node : nodes)
        node->ReleaseRef();
    return ok;
}

void BM_HiddenLineScene(benchmark::State& state)
{
    const Scene scene = Scene(state.range(0));
    const bool perspective = state.range(1) != 0;
    const std::string name = std::string(SceneName(scene)) + (perspective ? ", perspective" : ", orthographic");
    const View view = SceneView(scene);
#ifdef VYX_HAVE_OCCT
    // Open CASCADE runs first, before the toolkit starts.
    const TopoDS_Shape shape = MakeScene(scene);
    std::vector<float> xyz, sharp;
    std::vector<uint32_t> triangles;
    Triangles(shape, xyz, triangles, sharp);
    double refSharp = 0.0, refOutline = 0.0, refSeconds = 0.0;
    Reference(shape, view, perspective, refSharp, refOutline, refSeconds);
    // In perspective HLRBRep_Algo loses a third of the part's boss
    // generatrices, which nothing covers, and draws the assembly's outline
    // 6 % long: there the reference is the exact outline (the part's, whole)
    // or the traced one (the assembly's). The three agree orthographic.
    const bool parts = scene == eScenePart || scene == eSceneAssembly;
    const double exact = scene == eScenePart ? ExactOutline(perspective) : 0.0;
    const double traced = parts ? TracedOutline(shape, view, perspective) : 0.0;
    const char* referenceName = "HLRBRep_Algo";
    double reference = refOutline;
    if (perspective && scene == eScenePart)
    {
        referenceName = "the exact outline";
        reference = exact;
    }
    else if (perspective && scene == eSceneAssembly)
    {
        referenceName = "the traced outline";
        reference = traced;
    }
    std::printf("%s: HLRBRep_Algo: %.4f s, visible sharp edges %.3f, visible outline %.3f", name.c_str(),
                refSeconds, refSharp, refOutline);
    if (scene == eScenePart)
        std::printf(" (the exact outline %.3f)", exact);
    if (parts)
        std::printf(" (the traced outline %.3f)", traced);
    std::printf("\n");
    GFXToolkit::Initialize();
    double edges = 0.0, all = 0.0, seconds = 0.0, edgeSeconds = 0.0;
    bool ran = true;
    for (auto _ : state)
    {
        ran = StageLength(xyz, triangles, sharp, view, perspective, false, edges, edgeSeconds) && ran;
        ran = StageLength(xyz, triangles, sharp, view, perspective, true, all, seconds) && ran;
    }
    GFXToolkit::Shutdown();
    if (!ran)
    {
        state.SkipWithError("the hidden-line stage refused the run");
        return;
    }
    const double outline = all - edges;
    std::printf(
        "%s: HLRStage: %zu triangles, %zu sharp-edge segments, %.4f s at the defaults, visible sharp edges "
        "%.3f, visible outline %.3f\n",
        name.c_str(), triangles.size() / 3, sharp.size() / 6, seconds, edges, outline);
    BenchSupport::SameWork::Check((name + ", sharp edges").c_str(),
                                  refSharp > 0.0 && std::fabs(edges / refSharp - 1.0) <= 0.02,
                                  "HLRStage %.3f, HLRBRep_Algo %.3f (ratio %.4f, within 2 %%)", edges,
                                  refSharp, edges / refSharp);
    BenchSupport::SameWork::Check((name + ", outline").c_str(),
                                  reference > 0.0 && std::fabs(outline / reference - 1.0) <= 0.02,
                                  "HLRStage %.3f, %s %.3f (ratio %.4f, within 2 %%)", outline,
                                  referenceName, reference,
                                  outline / reference);
#else
    (void)view;
    for (auto _ : state)
    {
    }
    std::printf("%s: Open CASCADE not found: no baseline and no scene\n", name.c_str());
#endif
}
} // namespace

BENCHMARK(BM_HiddenLineScene)
    ->ArgNames({"scene", "perspective"})
    ->ArgsProduct({{eScenePart, eSceneAssembly, eSceneSphereAmongBoxes, eSceneSunkSphere}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return BenchSupport::SameWork::Report();
}
