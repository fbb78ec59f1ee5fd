// Sampling free-form curves: 10,000 cubic NURBS curves of 8 control points,
// 64 samples each, sampled by the foundation's NURBS curve into a vertex
// builder, and in the same run by GLU's NURBS tessellator (tessellator mode,
// domain-distance sampling at the same step count, no GL context).
//
// Target: at most half of GLU's time per curve.

#include <benchmark/benchmark.h>

#include <GL/glu.h>

#include <cstdio>
#include <random>
#include <vector>

#include "bench/PairedRuns.h"
#include "bench/SameWork.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/objects/containers/Lists.h"
#include "platform/objects/geometry/curves/APrimitiveContext.h"
#include "platform/objects/geometry/curves/NurbsCurve.h"
#include "platform/objects/model/AutoPtr.h"

namespace
{
using namespace Vyx;
using namespace Vyx::Objects;

constexpr int kCurves = 10000;
constexpr int kControlPoints = 8;
constexpr int kDegree = 3;
constexpr int kSamples = 64;

struct CurveData
{
    std::vector<float> control; // x, y, z, w per point (homogeneous for GLU)
    std::vector<float> weights;
    std::vector<float> knots;
};

const std::vector<CurveData>& Data()
{
    static const std::vector<CurveData> data = []
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f), weight(0.5f, 2.0f);
        std::vector<CurveData> curves(kCurves);
        for (CurveData& c : curves)
        {
            for (int i = 0; i < kControlPoints; ++i)
            {
                const float w = weight(random);
                c.weights.push_back(w);
                for (int k = 0; k < 3; ++k)
                    c.control.push_back(coordinate(random) * w);
                c.control.push_back(w);
            }
            c.knots = BSplineBasis::ClampedUniform<float>(kControlPoints, kDegree);
        }
        return curves;
    }();
    return data;
}

std::vector<AutoPtr<NurbsCurve<float>>> MakeCurves()
{
    std::vector<AutoPtr<NurbsCurve<float>>> curves;
    for (const CurveData& c : Data())
    {
        ListOfPoints3D<float> points;
        for (int i = 0; i < kControlPoints; ++i)
        {
            const float w = c.control[size_t(4 * i + 3)];
            points.Add({c.control[size_t(4 * i)] / w, c.control[size_t(4 * i + 1)] / w,
                        c.control[size_t(4 * i + 2)] / w});
        }
        auto* curve = new NurbsCurve<float>(kDegree, points, c.weights, c.knots);
        curve->SamplingCount(kSamples);
        curves.emplace_back(curve);
    }
    return curves;
}

struct GluSink
{
    int64_t vertices = 0;
    float last = 0.0f;
};

void GLAPIENTRY GluVertex(GLfloat* v, void* data)
{
    auto* sink = static_cast<GluSink*>(data);
    ++sink->vertices;
    sink->last += v[0];
}
void GLAPIENTRY GluBegin(GLenum, void*) {}
void GLAPIENTRY GluEnd(void*) {}

// Our sampling and GLU's, each over all the curves, measured in turn so that
// both meet the same load from the rest of the machine.
class Workload
{
public:
    Workload() : mCurves(MakeCurves()), mBuilder(Devices::FormatCache::Acquire(1))
    {
        mNurbs = gluNewNurbsRenderer();
        gluNurbsProperty(mNurbs, GLU_NURBS_MODE, GLU_NURBS_TESSELLATOR);
        gluNurbsProperty(mNurbs, GLU_SAMPLING_METHOD, GLU_DOMAIN_DISTANCE);
        // Samples per unit of the parameter domain [0, 1]: 63 steps, 64 points.
        gluNurbsProperty(mNurbs, GLU_U_STEP, float(kSamples - 1));
        gluNurbsProperty(mNurbs, GLU_AUTO_LOAD_MATRIX, GL_FALSE);
        gluNurbsProperty(mNurbs, GLU_CULLING, GL_FALSE);
        gluNurbsCallback(mNurbs, GLU_NURBS_BEGIN_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&GluBegin));
        gluNurbsCallback(mNurbs, GLU_NURBS_VERTEX_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&GluVertex));
        gluNurbsCallback(mNurbs, GLU_NURBS_END_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&GluEnd));
        gluNurbsCallbackData(mNurbs, &mSink);
    }
    ~Workload() { gluDeleteNurbsRenderer(mNurbs); }

    // Mode 0 samples every curve into the vertex builder, mode 1 through GLU.
    bool Run(int mode)
    {
        if (mode == 0)
        {
            for (auto& curve : mCurves)
            {
                mBuilder.Clear();
                mCounts.Clear();
                curve->ActiveSamplingCount(mCounts, &mContext);
                if (!curve->SamplePoints(&mBuilder, nullptr, mCounts, &mContext))
                    return false;
                mOurVertices += mBuilder.VertexCount();
            }
            benchmark::ClobberMemory();
            ++mOurPasses;
            return true;
        }
        for (const CurveData& c : Data())
        {
            gluBeginCurve(mNurbs);
            gluNurbsCurve(mNurbs, GLint(c.knots.size()), const_cast<GLfloat*>(c.knots.data()), 4,
                          const_cast<GLfloat*>(c.control.data()), kDegree + 1, GL_MAP1_VERTEX_4);
            gluEndCurve(mNurbs);
        }
        benchmark::DoNotOptimize(mSink.last);
        ++mGluPasses;
        return true;
    }
    double OurVerticesPerCurve() const { return double(mOurVertices) / double(mOurPasses * kCurves); }
    double GluVerticesPerCurve() const { return double(mSink.vertices) / double(mGluPasses * kCurves); }

private:
    std::vector<AutoPtr<NurbsCurve<float>>> mCurves;
    Devices::VertexBufferBuilder mBuilder;
    APrimitiveContext mContext;
    ListOfInts mCounts;
    GLUnurbs* mNurbs = nullptr;
    GluSink mSink;
    int64_t mOurVertices = 0, mOurPasses = 0, mGluPasses = 0;
};

BenchSupport::PairedTimes gTimes;
double gOurVertices = 0.0, gGluVertices = 0.0;

void BM_NurbsSamplingAgainstGlu(benchmark::State& state)
{
    Workload work;
    if (!BenchSupport::MeasurePairs(
            state, 2, true, [&](int mode) { return work.Run(mode); }, gTimes))
    {
        state.SkipWithError("a curve did not sample");
        return;
    }
    gOurVertices = work.OurVerticesPerCurve();
    gGluVertices = work.GluVerticesPerCurve();
    // GLU samples span by span at the same step along the domain, each span's
    // steps rounded to the nearest and its first point repeated: that many
    // vertices, and ours exactly the samples asked for.
    constexpr int kSpans = kControlPoints - kDegree, kSteps = kSamples - 1;
    constexpr int kGluVertices = kSpans * ((2 * kSteps + kSpans) / (2 * kSpans) + 1);
    if (!BenchSupport::SameWork::Check(
            "NurbsCurve against GLU's NURBS tessellator",
            gOurVertices == kSamples && gGluVertices == kGluVertices,
            "vertices per curve: %.0f ours (%d asked for), %.0f GLU's (%d span by span)", gOurVertices,
            kSamples, gGluVertices, kGluVertices))
    {
        state.SkipWithError("the two samplings made different numbers of vertices");
        return;
    }
    state.counters["ours_us_per_curve"] = gTimes.best[0] / kCurves * 1e6;
    state.counters["glu_us_per_curve"] = gTimes.best[1] / kCurves * 1e6;
    state.counters["ratio"] = gTimes.speedup;
}

BENCHMARK(BM_NurbsSamplingAgainstGlu)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gTimes.speedup > 0.0)
        std::printf(
            "\ncubic NURBS curves, 8 control points, 64 samples (vertices per curve: ours %.0f, GLU %.0f):\n"
            "NurbsCurve into a vertex builder %.3f us/curve, GLU NURBS tessellator %.3f us/curve (best "
            "passes);\nratio of time per pass, median over paired passes: %.3f (target at most 0.5)\n",
            gOurVertices, gGluVertices, gTimes.best[0] / kCurves * 1e6, gTimes.best[1] / kCurves * 1e6,
            gTimes.speedup);
    return BenchSupport::SameWork::Report();
}
