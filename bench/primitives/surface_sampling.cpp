// Sampling surfaces, two workloads in one run, each against the tessellator
// a user would otherwise take:
// - 10,000 spheres at 40 x 20 segments, positions and normals sampled by the
//   foundation's sphere into the device builders and made into vertex and
//   index buffers, against the same spheres built as osg::ShapeDrawable with
//   TessellationHints of detail ratio 1 (40 x 20, normals, no texture
//   coordinates);
// - 2,000 bicubic NURBS surfaces of 6 x 6 control points at 16 x 16 steps,
//   sampled with normals into the builders, against GLU's NURBS tessellator
//   (tessellator mode, domain-distance steps, no GL context).
//
// Targets: at most half of osg::ShapeDrawable's time per sphere and of GLU's
// per surface.
//
// It also reports a realization pass over 10,000 sphere nodes that share one
// shape (equal sampling, their own centres and radii): every node realizes
// again, finding the one sampled unit sphere in the device's buffer cache.

#include <benchmark/benchmark.h>

#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/PairedRuns.h"
#include "bench/SameWork.h"
#include "core/nodes/ItemFlags.h"
#include "core/states/TraversalState.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/containers/Lists.h"
#include "platform/objects/geometry/curves/APrimitiveContext.h"
#include "platform/objects/geometry/surfaces/NurbsSurface.h"
#include "platform/objects/geometry/surfaces/Sphere.h"
#include "platform/objects/model/AutoPtr.h"
#include "primitives/surfaces/curved/SphereNode.h"

#if VYX_HAVE_OSG
#include <osg/Shape>
#include <osg/ShapeDrawable>
#endif

namespace
{
using namespace Vyx;
using namespace Vyx::Objects;

// A pass covers this many spheres, so it is also the divisor that turns a pass's seconds into time
// per sphere and its vertex total into vertices per sphere.
constexpr int kSpheres = 10000;
// These count steps, not samples: the code asks the sphere for one more in each direction, 41 x 21
// = 861 points.
constexpr int kSegments = 40, kRows = 20;
constexpr int kSurfaces = 2000;
// Six control points of degree 3 leave 6 - 3 = 3 knot spans per direction; the vertex count
// expected of GLU rests on that.
constexpr int kNet = 6, kDegree = 3, kSteps = 16;

// Builds a primitive's buffers as a realization does: a builder of
// positions and normals, an index builder, then the buffers (no device).
struct BufferMaker
{
    Devices::VertexBufferBuilder vertices{Devices::FormatCache::Acquire(0x3)};
    Devices::IndexBufferBuilder indices{64, false};
    APrimitiveContext context;
    ListOfInts counts;
    // Summed over all the calls and never reset by Make, so the workloads divide it by passes
    // times primitives.
    int64_t vertexCount = 0;

    // Samples one primitive into the member builders and turns them into buffers. It returns false
    // if sampling fails or either buffer comes back null, and both workloads then give up the
    // pass.
    bool Make(APrimitive& p)
    {
        vertices.Clear();
        indices.Clear();
        counts.Clear();
        // The primitive first writes its own sampling counts into the emptied list, and
        // SamplePoints then takes that list, so this call has to come first.
        p.ActiveSamplingCount(counts, &context);
        if (!p.SamplePoints(&vertices, &indices, counts, &context))
            return false;
        // Added only once sampling has succeeded, so a primitive that failed adds nothing to the
        // average.
        vertexCount += vertices.VertexCount();
        // Both buffers are local, so they are let go when Make returns; a timed pass includes that
        // as well as their creation.
        AutoPtr<Devices::AVertexBuffer> vb(vertices.ToVertexBuffer(nullptr, 0, 3, 2, true));
        AutoPtr<Devices::AIndexBuffer> ib(indices.ToIndexBuffer(nullptr, false, 0, 3, 2, true));
        return vb.Get() && ib.Get();
    }
};

// ---- spheres ----

struct SphereData
{
    float x, y, z, r;
};

// The list is made on the first call and then shared. Our spheres, the OpenSceneGraph baseline and
// the sphere nodes therefore work from the same centres and radii.
const std::vector<SphereData>& Spheres()
{
    static const std::vector<SphereData> data = []
    {
        // The constant seed gives the same spheres on each run with the same standard library,
        // which keeps timings comparable between runs.
        std::mt19937 random(11);
        std::uniform_real_distribution<float> coordinate(-500.0f, 500.0f), radius(0.5f, 20.0f);
        std::vector<SphereData> spheres(kSpheres);
        for (SphereData& s : spheres)
            s = {coordinate(random), coordinate(random), coordinate(random), radius(random)};
        return spheres;
    }();
    return data;
}

class SphereWorkload
{
public:
    // Our sphere objects and the hints are made once here, before any pass, so a pass in mode 0
    // covers sampling and buffer making but not the construction of the spheres.
    SphereWorkload()
    {
        for (const SphereData& s : Spheres())
        {
            auto* sphere = new Sphere<float>({s.x, s.y, s.z}, s.r);
            // 40 segments around and 20 rows: 41 x 21 samples, the seam and
            // the poles repeated as in the baseline.
            sphere->SamplingCountU(kSegments + 1);
            sphere->SamplingCountV(kRows + 1);
            mSpheres.emplace_back(sphere);
        }
#if VYX_HAVE_OSG
        // One set of hints serves all the drawables; the member's reference keeps it alive between
        // passes.
        mHints = new osg::TessellationHints;
        mHints->setDetailRatio(1.0f);
        mHints->setCreateNormals(true);
        mHints->setCreateTextureCoords(false);
#endif
    }

    // Mode 0 is one pass over our spheres, any other mode one pass of the baseline. Without
    // OpenSceneGraph the other mode does nothing and still returns true, so the pairing can go on.
    // A pass is counted only when it has run to its end.
    bool Run(int mode)
    {
        if (mode == 0)
        {
            for (auto& sphere : mSpheres)
                if (!mMaker.Make(*sphere))
                    return false;
            ++mOurPasses;
            return true;
        }
#if VYX_HAVE_OSG
        for (const SphereData& s : Spheres())
        {
            // The drawable is released at the end of each turn of the loop, so its destruction
            // falls within the pass and drawables do not pile up.
            osg::ref_ptr<osg::ShapeDrawable> drawable =
                new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(s.x, s.y, s.z), s.r), mHints.get());
            const osg::Array* v = drawable->getVertexArray();
            mOsgVertices += v ? v->getNumElements() : 0;
        }
        ++mOsgPasses;
#endif
        return true;
    }
    double OurVertices() const
    {
        // Needs at least one finished pass in mode 0, since the pass count is the divisor. One
        // pass of 861 points a sphere gives 8,610,000 / 10,000 = 861.
        return double(mMaker.vertexCount) / double(mOurPasses * kSpheres);
    }
    double OsgVertices() const
    {
        // The pass count stays at zero in a build without OpenSceneGraph, and the result is then 0
        // instead of a division by zero.
        return mOsgPasses ? double(mOsgVertices) / double(mOsgPasses * kSpheres) : 0.0;
    }

private:
    std::vector<AutoPtr<Sphere<float>>> mSpheres;
    BufferMaker mMaker;
    int64_t mOurPasses = 0, mOsgPasses = 0, mOsgVertices = 0;
#if VYX_HAVE_OSG
    osg::ref_ptr<osg::TessellationHints> mHints;
#endif
};

// ---- NURBS surfaces ----

struct SurfaceData
{
    std::vector<float> control; // x, y, z, w per point, U fastest (homogeneous for GLU)
    // The same weights as the fourth component of each control point, kept apart because
    // NurbsSurface takes points and weights separately.
    std::vector<float> weights;
    std::vector<float> knots;
};

// Made once from a constant seed and shared by both sides. The control data stay here for the
// whole run, and the GLU passes read them in place.
const std::vector<SurfaceData>& Surfaces()
{
    static const std::vector<SurfaceData> data = []
    {
        std::mt19937 random(13);
        std::uniform_real_distribution<float> offset(-100.0f, 100.0f), height(-5.0f, 5.0f),
            weight(0.5f, 2.0f);
        std::vector<SurfaceData> surfaces(kSurfaces);
        for (SurfaceData& s : surfaces)
        {
            // One shift per surface: its control points lie on a unit grid starting at (ox, oy),
            // with only height and weight varying from point to point.
            const float ox = offset(random), oy = offset(random);
            for (int j = 0; j < kNet; ++j)
                for (int i = 0; i < kNet; ++i)
                {
                    const float w = weight(random);
                    s.weights.push_back(w);
                    // The coordinates are stored already multiplied by the weight, the form
                    // GL_MAP2_VERTEX_4 expects: x = 3 with w = 2 is stored as 6 and 2.
                    s.control.insert(s.control.end(),
                                     {(ox + float(i)) * w, (oy + float(j)) * w, height(random) * w, w});
                }
            // GLU takes the number of control points as the knot count less the order, so 6 points
            // of order 4 need 10 knots. The one vector serves both directions.
            s.knots = BSplineBasis::ClampedUniform<float>(kNet, kDegree);
        }
        return surfaces;
    }();
    return data;
}

struct GluSink
{
    int64_t vertices = 0;
    // A running sum of values from the callbacks; it gives them a result that depends on the data,
    // which Run then hands to DoNotOptimize.
    float last = 0.0f;
};
// GLU passes back as data the pointer set with gluNurbsCallbackData. The calling convention must
// stay GLAPIENTRY, because the casts at registration hide a mismatch from the compiler.
void GLAPIENTRY GluVertex(GLfloat* v, void* data)
{
    auto* sink = static_cast<GluSink*>(data);
    ++sink->vertices;
    sink->last += v[0];
}
void GLAPIENTRY GluNormal(GLfloat* n, void* data)
{
    static_cast<GluSink*>(data)->last += n[2];
}
// The kind of primitive and its end are not needed, as only vertices are counted: a point shared
// by two strips counts once in each.
void GLAPIENTRY GluBegin(GLenum, void*) {}
void GLAPIENTRY GluEnd(void*) {}

class NurbsWorkload
{
public:
    NurbsWorkload()
    {
        for (const SurfaceData& s : Surfaces())
        {
            std::vector<vec3<float>> points;
            for (int k = 0; k < kNet * kNet; ++k)
            {
                // Undoes the multiplication by the weight, since our surface takes plain points: a
                // stored 6 with w = 2 becomes 3 again. The weights are at least 0.5, so the
                // divisor is never zero.
                const float w = s.control[size_t(4 * k + 3)];
                points.push_back({s.control[size_t(4 * k)] / w, s.control[size_t(4 * k + 1)] / w,
                                  s.control[size_t(4 * k + 2)] / w});
            }
            auto* surface =
                new NurbsSurface<float>(kDegree, kDegree, kNet, kNet, points, s.weights, s.knots, s.knots);
            // 16 steps over the domain: 17 samples per direction.
            surface->SamplingCountU(kSteps + 1);
            surface->SamplingCountV(kSteps + 1);
            mSurfaces.emplace_back(surface);
        }
        mNurbs = gluNewNurbsRenderer();
        // In this mode GLU hands the geometry to the callbacks instead of drawing it, which is
        // what lets it run without a GL context.
        gluNurbsProperty(mNurbs, GLU_NURBS_MODE, GLU_NURBS_TESSELLATOR);
        gluNurbsProperty(mNurbs, GLU_SAMPLING_METHOD, GLU_DOMAIN_DISTANCE);
        // Steps per unit of the parameter domain [0, 1].
        gluNurbsProperty(mNurbs, GLU_U_STEP, float(kSteps));
        gluNurbsProperty(mNurbs, GLU_V_STEP, float(kSteps));
        // Keeps GLU from fetching the matrices and viewport from a GL context, as there is none
        // here.
        gluNurbsProperty(mNurbs, GLU_AUTO_LOAD_MATRIX, GL_FALSE);
        // With culling off no surface is dropped for lying outside a view, so each one is
        // tessellated in full.
        gluNurbsProperty(mNurbs, GLU_CULLING, GL_FALSE);
        gluNurbsProperty(mNurbs, GLU_DISPLAY_MODE, GLU_FILL);
        gluNurbsCallback(mNurbs, GLU_NURBS_BEGIN_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&GluBegin));
        gluNurbsCallback(mNurbs, GLU_NURBS_VERTEX_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&GluVertex));
        gluNurbsCallback(mNurbs, GLU_NURBS_NORMAL_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&GluNormal));
        gluNurbsCallback(mNurbs, GLU_NURBS_END_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&GluEnd));
        // The renderer keeps this address, so the workload must stay where it was built for as
        // long as the renderer is used.
        gluNurbsCallbackData(mNurbs, &mSink);
    }
    ~NurbsWorkload() { gluDeleteNurbsRenderer(mNurbs); }

    // Mode 0 samples all our surfaces through the builders; any other mode sends the same surfaces
    // through GLU, whose callbacks add to mSink.
    bool Run(int mode)
    {
        if (mode == 0)
        {
            for (auto& surface : mSurfaces)
                if (!mMaker.Make(*surface))
                    return false;
            ++mOurPasses;
            return true;
        }
        for (const SurfaceData& s : Surfaces())
        {
            gluBeginSurface(mNurbs);
            // Strides are in floats: 4 to the next point along U, 4 x 6 = 24 to the next along V,
            // matching the order in which the control points were stored. GLU wants the order,
            // degree + 1 = 4. The casts are there because its parameters are not const.
            gluNurbsSurface(mNurbs, GLint(s.knots.size()), const_cast<GLfloat*>(s.knots.data()),
                            GLint(s.knots.size()), const_cast<GLfloat*>(s.knots.data()), 4, 4 * kNet,
                            const_cast<GLfloat*>(s.control.data()), kDegree + 1, kDegree + 1,
                            GL_MAP2_VERTEX_4);
            gluEndSurface(mNurbs);
        }
        benchmark::DoNotOptimize(mSink.last);
        ++mGluPasses;
        return true;
    }
    double OurVertices() const { return double(mMaker.vertexCount) / double(mOurPasses * kSurfaces); }
    // Valid only after a finished GLU pass, as the pass count is the divisor.
    double GluVertices() const { return double(mSink.vertices) / double(mGluPasses * kSurfaces); }

private:
    std::vector<AutoPtr<NurbsSurface<float>>> mSurfaces;
    BufferMaker mMaker;
    GLUnurbs* mNurbs = nullptr;
    GluSink mSink;
    int64_t mOurPasses = 0, mGluPasses = 0;
};

// Filled by the benchmarks and read by main after they have run. In the pairs, index 0 is ours and
// 1 the baseline.
BenchSupport::PairedTimes gSphereTimes, gNurbsTimes;
double gSphereVertices[2] = {0, 0}, gNurbsVertices[2] = {0, 0};

void BM_SpheresAgainstShapeDrawable(benchmark::State& state)
{
    SphereWorkload work;
    if (!BenchSupport::MeasurePairs(
            state, 2, true, [&](int mode) { return work.Run(mode); }, gSphereTimes))
    {
        // SkipWithError only marks the run as failed and does not leave the function, so the
        // return is needed.
        state.SkipWithError("a sphere did not sample");
        return;
    }
    // Stored before the check, so main can still print the counts when they do not match.
    gSphereVertices[0] = work.OurVertices();
    gSphereVertices[1] = work.OsgVertices();
#if VYX_HAVE_OSG
    // The same grid of segments and rows: ours its points once each, the
    // shape drawable's one strip per row, two points per segment edge.
    constexpr int kGrid = (kSegments + 1) * (kRows + 1), kStrips = kRows * (kSegments + 1) * 2;
    // With 40 segments and 20 rows the grid has 41 x 21 = 861 points and the strips 20 x 41 x 2 =
    // 1640. Exact comparison of doubles works because equal whole counts per sphere average to a
    // whole number.
    if (!BenchSupport::SameWork::Check("Sphere against osg::ShapeDrawable",
                                       gSphereVertices[0] == kGrid && gSphereVertices[1] == kStrips,
                                       "vertices per sphere: %.0f ours (%d, the grid's points), %.0f "
                                       "OpenSceneGraph's (%d, one strip a row)",
                                       gSphereVertices[0], kGrid, gSphereVertices[1], kStrips))
    {
        state.SkipWithError("the two spheres have different numbers of vertices");
        return;
    }
#endif
    // Seconds per pass become microseconds per sphere: a best pass of 0.02 s gives 2 us.
    state.counters["ours_us_per_sphere"] = gSphereTimes.best[0] / kSpheres * 1e6;
    state.counters["osg_us_per_sphere"] = gSphereTimes.best[1] / kSpheres * 1e6;
}

void BM_NurbsSurfacesAgainstGlu(benchmark::State& state)
{
    NurbsWorkload work;
    if (!BenchSupport::MeasurePairs(
            state, 2, true, [&](int mode) { return work.Run(mode); }, gNurbsTimes))
    {
        state.SkipWithError("a surface did not sample");
        return;
    }
    gNurbsVertices[0] = work.OurVertices();
    gNurbsVertices[1] = work.GluVertices();
    // Ours the points asked for in each direction; GLU patch by patch at the
    // same step along the domain, each patch's steps rounded to the nearest,
    // one quad strip per row of a patch.
    constexpr int kSpans = kNet - kDegree, kSpanSteps = (2 * kSteps + kSpans) / (2 * kSpans);
    // Worked through: 3 spans share 16 steps, 5.33 each, and (32 + 3) / 6 rounds that to 5 in
    // integers. GLU then makes 9 patches x 5 strips x 12 points = 540 vertices, against our 17 x
    // 17 = 289.
    constexpr int kGrid = kSteps + 1, kGlu = kSpans * kSpans * kSpanSteps * 2 * (kSpanSteps + 1);
    if (!BenchSupport::SameWork::Check("NurbsSurface against GLU's NURBS tessellator",
                                       gNurbsVertices[0] == kGrid * kGrid && gNurbsVertices[1] == kGlu,
                                       "vertices per surface: %.0f ours (%d, the grid's points), %.0f GLU's "
                                       "(%d, patch by patch in strips)",
                                       gNurbsVertices[0], kGrid * kGrid, gNurbsVertices[1], kGlu))
    {
        state.SkipWithError("the two samplings made different numbers of vertices");
        return;
    }
    state.counters["ours_us_per_surface"] = gNurbsTimes.best[0] / kSurfaces * 1e6;
    state.counters["glu_us_per_surface"] = gNurbsTimes.best[1] / kSurfaces * 1e6;
}

// ---- sphere nodes ----

double gNodePass = 1e300, gNodeVertices = 0;

void BM_RealizeSphereNodesSharingOneShape(benchmark::State& state)
{
    // The inner block makes the nodes, context and device go away before Shutdown is called.
    Devices::Sys::Initialize();
    {
        AutoPtr<Devices::RecordingDevice> device = MakeShared<Devices::RecordingDevice>();
        AutoPtr<Devices::ADrawContext> dc = MakeShared<Devices::ADrawContext>(device.Get());
        Graphics::TraversalState* ts =
            Graphics::TraversalState::NewTraversalState(static_cast<_ListBase<UString*>*>(nullptr));
        // The same level is used below to ask for the vertex count, so change both together.
        ts->GeomLOD(15);
        std::vector<AutoPtr<Graphics::SphereNode<float>>> nodes;
        for (const SphereData& s : Spheres())
        {
            auto* sphere = new Sphere<float>({s.x, s.y, s.z}, s.r);
            // All nodes need equal counts here: the sampling is what they share, while centre and
            // radius differ.
            sphere->SamplingCountU(kSegments + 1);
            sphere->SamplingCountV(kRows + 1);
            nodes.emplace_back(new Graphics::SphereNode<float>(sphere));
        }
        auto pass = [&]
        {
            for (auto& node : nodes)
            {
                // Stale geometry: the node drops its item and builds a new
                // one over the shared buffers.
                node->SetFlags(Graphics::ItemFlag::GeometryRealized, false);
                // Set anew for each node, because the one traversal state serves them all.
                ts->WorldMatrix(node->WorldMatrix());
                node->RealizeNode(*dc, *ts, nullptr);
            }
        };
        pass(); // the one sampling of the shared shape
        // Every node has been realized once by now, so the timed passes measure repeated
        // realization and not the first sampling.
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            pass();
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.SetIterationTime(seconds);
            gNodePass = std::min(gNodePass, seconds);
        }
        // One node speaks for all, as they have the same sampling counts.
        gNodeVertices = nodes.front()->VertexCountOfLOD(15);
        // The traversal state is held by a plain pointer, so unlike the nodes and the device it
        // has to be deleted by hand.
        ts->Delete();
    }
    Devices::Sys::Shutdown();
    state.counters["us_per_node"] = gNodePass / kSpheres * 1e6;
}

// The iteration counts are fixed, and with manual time the library reports what it is given
// through SetIterationTime instead of its own clock.
BENCHMARK(BM_SpheresAgainstShapeDrawable)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NurbsSurfacesAgainstGlu)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealizeSphereNodesSharingOneShape)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Initialize takes the flags it knows out of argv, so whatever is left is reported as
    // unrecognized and ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The pair's ratio is the median of our time over the baseline's.
#if VYX_HAVE_OSG
    if (gSphereTimes.speedup > 0.0)
        std::printf(
            "\nspheres, 40 x 20 segments, positions and normals (vertices per sphere: ours %.0f, OSG %.0f):\n"
            "Sphere into builders and buffers %.3f us/sphere, osg::ShapeDrawable %.3f us/sphere (best "
            "passes);\nratio of time per pass, median over paired passes: %.3f (target at most 0.5)\n",
            gSphereVertices[0], gSphereVertices[1], gSphereTimes.best[0] / kSpheres * 1e6,
            gSphereTimes.best[1] / kSpheres * 1e6, gSphereTimes.speedup);
#else
    std::printf("\nspheres: built without OpenSceneGraph, no baseline; ours %.3f us/sphere\n",
                gSphereTimes.best[0] / kSpheres * 1e6);
#endif
    if (gNurbsTimes.speedup > 0.0)
        std::printf(
            "\nbicubic NURBS surfaces, 6 x 6 control points, 16 x 16 steps (vertices per surface: ours %.0f, "
            "GLU %.0f):\nNurbsSurface into builders and buffers %.3f us/surface, GLU NURBS tessellator %.3f "
            "us/surface (best passes);\nratio of time per pass, median over paired passes: %.3f (target at "
            "most 0.5)\n",
            gNurbsVertices[0], gNurbsVertices[1], gNurbsTimes.best[0] / kSurfaces * 1e6,
            gNurbsTimes.best[1] / kSurfaces * 1e6, gNurbsTimes.speedup);
    // 1e300 is the starting value, so nothing is printed when the node benchmark was filtered out
    // on the command line.
    if (gNodePass < 1e300)
        std::printf("\nrealization pass over %d sphere nodes sharing one shape (%.0f vertices each): %.3f "
                    "us/node (best pass)\n",
                    kSpheres, gNodeVertices, gNodePass / kSpheres * 1e6);
    // The exit code comes from the vertex checks made during the benchmarks, so this must stay
    // after they have run.
    return BenchSupport::SameWork::Report();
}
