// Multi-pass anti-aliasing on the OpenGL-core device: 3,000 boxes at
// 1024 x 768 in four 32-bit floats per texel, rendered by an MPAARenderer
// with eight jittered passes (each pass into its origin target, blended into
// the accumulator, the mean copied into the final target) beside, in the same
// run, eight plain RenderFrame calls of the same inner renderer into a target
// of the same description. The two are measured in turn; each run ends with
// a one-texel read, so that the rasterizer has finished it. Target: the
// multi-pass rendering takes at most 1.3 times the plain passes.
//
// The plain passes draw through a jittered camera of their own with the
// renderer's eight offsets, so that each is the same picture as the
// renderer's pass of that number. Before the measured runs each side's
// picture is read back whole: the renderer's frame must be the mean of the
// plain passes (each read back, summed on the processor), every channel of
// every texel within 1e-3 (a quarter of an 8-bit step), with boxes on at
// least a tenth of the frame.
//
// A second figure sets the multi-pass rendering beside the same GPU work
// done by hand: the eight plain passes, each blended into the accumulator
// with weight 1/(n + 1), and the mean copied out (its picture checked
// against the renderer's in the same way). Blending a pass has to wait
// for it, and on a software rasterizer (Mesa's llvmpipe) each change of
// target flushes what was drawn, so one pass's rasterization no longer
// overlaps the next pass's draw calls; the second ratio is the renderer's own
// cost beyond that work.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/PairedRuns.h"
#include "bench/SameWork.h"
#include "library/GFXToolkit.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/cameras/JitteredCamera.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/gl/VirtualDeviceGLCore.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/math/SharedMatrix.h"
#include "renderers/accumulation/GeneralAccumulator.h"
#include "renderers/frames/FragmentRenderer.h"
#include "renderers/multipass/MPAARenderer.h"
#include "script/fragments/AScriptProcFragment.h"
#include "script/interpreter/ScriptInterpreter.h"

using namespace Vyx;
using namespace Vyx::Graphics;
using namespace Vyx::Devices;
using Objects::AutoPtr;

namespace
{
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kBoxes = 3000;
constexpr int kPasses = 8;
constexpr float kSky[4] = {0.2f, 0.3f, 0.4f, 1.0f};
constexpr double kPictureTolerance = 1e-3; // per channel of each texel
constexpr double kLeastBoxes = 0.1;        // of the frame's texels

// One pass: clears its "final" target and a depth target and draws every box
// with its "camera"; counts the passes and boxes it drew.
class BoxesFragment : public AScriptProcFragment
{
public:
    BoxesFragment(std::vector<RenderItem*>& items, ATarget* depth) : mItems(items), mDepth(depth)
    {
        FragmentType(17);
        Inputs().Add(new AParameter(Objects::Intern(u"final"), 32));
        Inputs().Add(new AParameter(Objects::Intern(u"camera"), 25));
    }
    Objects::IClone* Clone() override { return nullptr; }
    bool Run(void* context) override
    {
        auto* interpreter = static_cast<ScriptInterpreter*>(context);
        AVirtualDevice* device = interpreter->DrawContext()->VirtualDevice();
        ATarget* target = Inputs()[Objects::Intern(u"final")]->AsTarget();
        IRenderCamera* camera = Inputs()[Objects::Intern(u"camera")]->AsCamera();
        if (!target || !camera)
            return false;
        ATarget* only[1] = {target};
        device->BindTargets(1, only, mDepth);
        device->Clear(eClearAll, kSky, 1.0f, 0);
        ADrawContext dc(device);
        camera->Activate(dc);
        for (RenderItem* item : mItems)
            item->Draw(dc);
        ++passes;
        boxes += static_cast<long>(mItems.size());
        return true;
    }
    long passes = 0;
    long boxes = 0;

private:
    std::vector<RenderItem*>& mItems;
    ATarget* mDepth;
};

SimpleMesh* BoxMesh(const vec3<float>& lo, const vec3<float>& hi, const vec3<float>& colour)
{
    VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition | eVFColor));
    IndexBufferBuilder ib(36);
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    const float shade[6] = {1.0f, 0.55f, 0.7f, 0.9f, 0.8f, 0.65f};
    for (int f = 0; f < 6; ++f)
    {
        int v[4];
        for (int k = 0; k < 4; ++k)
        {
            const int i = faces[f][k];
            v[k] = vb.AddPosition((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
            vb.SetColor4(v[k], colour.x * shade[f], colour.y * shade[f], colour.z * shade[f], 1.0f);
        }
        ib.AddTriangle(v[0], v[1], v[2]);
        ib.AddTriangle(v[0], v[2], v[3]);
    }
    return new SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(), ib.ToIndexBuffer());
}

struct Rig
{
    AutoPtr<VirtualDeviceGLCore> device;
    AutoPtr<ATarget> depth, plainTarget, plainFinal, finalTarget;
    AutoPtr<ADrawContext> context;
    ScriptInterpreter* interpreter = nullptr;
    std::vector<RenderItem*> items;
    AutoPtr<BoxesFragment> fragment;
    AutoPtr<FragmentRenderer> inner;
    AutoPtr<GeneralAccumulator> accumulator;
    AutoPtr<MPAAIterator> iterator;
    AutoPtr<MPAARenderer> mpaa;
    AutoPtr<ARenderCamera> camera;
    // The plain passes' camera: the renderer's view, projection and offsets.
    AutoPtr<JitteredCamera> jittered;
    long plainFrames = 0;

    bool Make()
    {
        device = VirtualDeviceGLCore::Create(kWidth, kHeight);
        if (!device.Get())
            return false;
        depth = new ATarget(device.Get(), kWidth, kHeight, Objects::EFORMAT_D24_UNORM_S8_UINT);
        plainTarget = new ATarget(device.Get(), kWidth, kHeight, Objects::EFORMAT_R32G32B32A32_FLOAT);
        finalTarget = new ATarget(device.Get(), kWidth, kHeight, Objects::EFORMAT_R32G32B32A32_FLOAT);
        plainFinal = new ATarget(device.Get(), kWidth, kHeight, Objects::EFORMAT_R32G32B32A32_FLOAT);
        ARenderEffect* effect = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
        if (!effect)
            return false;
        // 3,000 boxes on a 20 x 15 x 10 grid.
        for (int i = 0; i < kBoxes; ++i)
        {
            const float x = float(i % 20) - 9.5f, y = float((i / 20) % 15) - 7.0f, z = float(i / 300) * 1.5f;
            AutoPtr<EffectInstance> made = effect->NewInstance();
            auto* solid = static_cast<SolidEffectInstance*>(made->GetInterface(SolidEffectInstance::InterfaceID()));
            if (!solid)
                return false;
            solid->ColorSource(eColorSourceVertices);
            const vec3<float> colour{0.3f + 0.7f * float(i % 7) / 6.0f, 0.3f + 0.7f * float(i % 5) / 4.0f,
                                     0.3f + 0.7f * float(i % 3) / 2.0f};
            RenderItem* item = new RenderItem(solid, BoxMesh({x - 0.35f, y - 0.35f, z}, {x + 0.35f, y + 0.35f, z + 0.7f}, colour));
            item->AddRef();
            items.push_back(item);
        }
        context = new ADrawContext(device.Get());
        interpreter = new ScriptInterpreter(context.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
        fragment = new BoxesFragment(items, depth.Get());
        inner = new FragmentRenderer(device.Get(), interpreter, fragment.Get());
        accumulator = new GeneralAccumulator(device.Get());
        accumulator->TargetSize({kWidth, kHeight});
        iterator = new MPAAIterator(device.Get(), accumulator.Get());
        mpaa = new MPAARenderer(device.Get(), iterator.Get(), inner.Get());
        vec2<float> offsets[kPasses];
        for (int i = 0; i < kPasses; ++i)
            offsets[i] = {(float(i % 4) + 0.5f) / 4.0f - 0.5f, (float(i / 4) + 0.5f) / 2.0f - 0.5f};
        if (!mpaa->SetJitterMode(eJitterCustom, kPasses, offsets))
            return false;
        camera = new ARenderCamera(
            new Objects::SharedMatrix(
                Objects::ADevMatrix::LookAtMatrix({4.0f, 6.0f, -16.0f}, {0.0f, 0.0f, 7.0f}, {0.0f, 1.0f, 0.0f})),
            new Objects::SharedMatrix(Objects::ADevMatrix::ComputeFOVProjection(
                0.9f, float(kWidth) / float(kHeight), 1.0f, 100.0f, true)));
        jittered = new JitteredCamera();
        jittered->CopyView(*camera);
        jittered->ProjectionMatrix(camera->ProjectionMatrix());
        return jittered->SetJitterMode(eJitterCustom, kPasses, offsets);
    }
    ~Rig()
    {
        mpaa = nullptr;
        iterator = nullptr;
        accumulator = nullptr;
        inner = nullptr;
        fragment = nullptr;
        delete interpreter;
        for (RenderItem* item : items)
            item->ReleaseRef();
    }
    void Finish(ATarget* target)
    {
        float texel[4];
        device->ReadPixels(target, 0, 0, 1, 1, texel, sizeof texel);
    }
    // The whole of a target's picture, four floats a texel.
    bool Read(ATarget* target, std::vector<float>& picture)
    {
        picture.assign(size_t(kWidth) * kHeight * 4, 0.0f);
        return device->ReadPixels(target, 0, 0, kWidth, kHeight, picture.data(), size_t(kWidth) * 4 * sizeof(float));
    }
    bool RunMPAA()
    {
        const bool ok = mpaa->RenderPasses(camera.Get(), nullptr, finalTarget.Get());
        Finish(finalTarget.Get());
        return ok;
    }
    // The plain passes, blended into the accumulator by hand with
    // `blendEach`; with `sum`, each pass's picture is read back and added to
    // it (the check's run, not a measured one).
    bool RunPlain(bool blendEach, std::vector<float>* sum = nullptr)
    {
        if (blendEach)
            accumulator->ResetAccumBuffer();
        inner->GetParameter(Objects::Intern(u"Target"))->AsTarget(plainTarget.Get());
        inner->GetParameter(Objects::Intern(u"Camera"))->AsCamera(jittered.Get());
        bool ok = true;
        std::vector<float> pass;
        for (int i = 0; i < kPasses; ++i)
        {
            jittered->CurrentSample(i);
            ok = inner->RenderFrame() && ok;
            if (sum)
            {
                ok = Read(plainTarget.Get(), pass) && ok;
                sum->resize(pass.size(), 0.0f);
                for (size_t k = 0; k < pass.size(); ++k)
                    (*sum)[k] += pass[k];
            }
            if (blendEach)
            {
                accumulator->AccumOperation(0, eBlendOpAdd);
                accumulator->AccumFactor(0, 1.0f / static_cast<float>(i + 1));
                ATarget* sources[1] = {plainTarget.Get()};
                ok = accumulator->AccumulateTargets(sources, 1) && ok;
            }
        }
        if (blendEach)
            ok = accumulator->ReadAccumBuffer(plainFinal.Get()) && ok;
        Finish(blendEach ? plainFinal.Get() : plainTarget.Get());
        ++plainFrames;
        return ok;
    }
};

// How far the renderer's picture lies from the baseline's: the largest
// difference of a channel, and the share of texels where boxes were drawn
// (a texel away from the sky's colour).
struct Pictures
{
    bool read = false;
    double largest = 0.0, boxes = 0.0;
};

Pictures ComparePictures(Rig& rig, int baseline)
{
    Pictures result;
    std::vector<float> mine, theirs;
    if (!rig.RunMPAA() || !rig.Read(rig.finalTarget.Get(), mine))
        return result;
    if (baseline == 0)
    {
        if (!rig.RunPlain(false, &theirs))
            return result;
        for (float& v : theirs)
            v /= float(kPasses);
    }
    else if (!rig.RunPlain(true) || !rig.Read(rig.plainFinal.Get(), theirs))
        return result;
    if (mine.size() != theirs.size())
        return result;
    result.read = true;
    long boxes = 0;
    for (size_t t = 0; t < mine.size(); t += 4)
    {
        bool sky = true;
        for (int c = 0; c < 4; ++c)
        {
            result.largest = std::max(result.largest, std::fabs(double(mine[t + c]) - double(theirs[t + c])));
            sky = sky && std::fabs(mine[t + c] - kSky[c]) < 1e-3f;
        }
        boxes += !sky;
    }
    result.boxes = double(boxes) / double(mine.size() / 4);
    return result;
}

struct Work
{
    long passes = 0, boxes = 0;
};
// Per baseline (0 plain passes, 1 plain passes blended by hand): the work of
// both sides and their times.
Work gWork[2][2];
Pictures gPictures[2];
BenchSupport::PairedTimes gTimes[2];
bool gMeasured[2] = {false, false};

void BM_MPAAPasses(benchmark::State& state)
{
    const int baseline = static_cast<int>(state.range(0));
    GFXToolkit::Initialize();
    {
        Rig rig;
        if (!rig.Make())
        {
            state.SkipWithError("the OpenGL device or the stock effect did not start");
            GFXToolkit::Shutdown();
            return;
        }
        gPictures[baseline] = ComparePictures(rig, baseline);
        Work done[2];
        auto run = [&](int mode)
        {
            const long passes = rig.fragment->passes, boxes = rig.fragment->boxes;
            const bool ok = mode == 0 ? rig.RunMPAA() : rig.RunPlain(baseline == 1);
            done[mode].passes += rig.fragment->passes - passes;
            done[mode].boxes += rig.fragment->boxes - boxes;
            if (!ok)
                state.SkipWithError("a frame failed");
            return ok;
        };
        BenchSupport::PairedTimes times;
        if (BenchSupport::MeasurePairs(state, 2, false, run, times))
        {
            gWork[baseline][0] = done[0];
            gWork[baseline][1] = done[1];
            gTimes[baseline] = times;
            gMeasured[baseline] = true;
            state.counters["ratio"] = times.speedup;
        }
    }
    GFXToolkit::Shutdown();
}

BENCHMARK(BM_MPAAPasses)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void Summarize()
{
    const char* names[2] = {"plain passes", "plain passes blended by hand"};
    for (int b = 0; b < 2; ++b)
    {
        if (!gMeasured[b])
            continue;
        const Work* w = gWork[b];
        if (b == 0)
            std::printf("mpaa passes: MPAARenderer %.1f ms for %d passes, plain RenderFrame %.1f ms for %d (best of "
                        "each), median ratio %.3f (target at most 1.3)\n",
                        gTimes[b].best[0] * 1e3, kPasses, gTimes[b].best[1] * 1e3, kPasses, gTimes[b].speedup);
        else
            std::printf("mpaa passes: against the plain passes blended into the accumulator by hand %.1f ms, "
                        "median ratio %.3f (the renderer's own cost)\n",
                        gTimes[b].best[1] * 1e3, gTimes[b].speedup);
        char comparison[96];
        std::snprintf(comparison, sizeof comparison, "MPAARenderer against %s", names[b]);
        BenchSupport::SameWork::Check(comparison,
                                      w[0].passes == w[1].passes && w[0].boxes == w[1].boxes &&
                                          w[0].boxes == w[0].passes * kBoxes && w[0].passes > 0,
                                      "passes %ld and %ld, boxes drawn %ld and %ld", w[0].passes, w[1].passes,
                                      w[0].boxes, w[1].boxes);
        const Pictures& p = gPictures[b];
        std::snprintf(comparison, sizeof comparison, "MPAARenderer's picture against %s", names[b]);
        BenchSupport::SameWork::Check(comparison,
                                      p.read && p.largest <= kPictureTolerance && p.boxes >= kLeastBoxes,
                                      "%s, largest channel difference %.2e (limit %.0e), boxes on %.1f %% of "
                                      "the frame (at least %.0f %%)",
                                      p.read ? "both read back" : "NOT READ BACK", p.largest, kPictureTolerance,
                                      100.0 * p.boxes, 100.0 * kLeastBoxes);
    }
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Summarize();
    return BenchSupport::SameWork::Report();
}
