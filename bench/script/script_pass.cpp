// The cost of interpreting scripts: a 20-command post-processing script
// (targets, viewport, an effect file with three parameters and a texture,
// named states, a state-setter block, a clear and a screen quad) run 10,000
// times on the quiet recording device, against the same device calls made
// directly from C++ in the same run; and, for scale, one 512 x 512 screen
// quad on the OpenGL-core device. Reports the interpreter's cost per command
// (script minus direct) and that cost as a share of the quad.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/GFXToolkit.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/gl/VirtualDeviceGLCore.h"
#include "platform/devices/states/ExtendedStateSetter.h"
#include "platform/devices/states/RenderState.h"
#include "platform/devices/states/RenderStateCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"
#include "script/fragments/ScriptFragment.h"
#include "script/interpreter/ScriptInterpreter.h"

#include "bench/GridScenes.h"
#include "bench/PairedRuns.h"
#include "bench/SameWork.h"

using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
// Each benchmark iteration runs one batch of either side, so 10000 / 500 = 20 iterations give both
// the script and the direct calls their 10,000 runs. The cost of a run is divided by kCommands, so
// that figure has to match what AddPostScript adds.
constexpr int kRuns = 10000;
constexpr int kRunsPerBatch = 500;
constexpr int kCommands = 20;

// The parameter names here are the ones that the script and Direct set by name, so a rename has to
// be made in all three places. With Tint and Gain at 1 and Offset at 0 the shader passes the
// texture through unchanged.
const char* kBlitEffect = R"(@effect ScriptBlit
@parameter texture gTex
@parameter float4 Tint 1 1 1 1
@parameter float Gain 1
@parameter float2 Offset 0 0
@common
uniform mat4 WorldViewProjection;
uniform sampler2D gTex;
uniform vec4 Tint;
uniform float Gain;
uniform vec2 Offset;
@technique Main
@pass P0
@vertex
layout(location = 0) in vec3 POSITION;
layout(location = 6) in vec2 TEXCOORD0;
out vec2 vTexCoord;
void main()
{
    gl_Position = WorldViewProjection * vec4(POSITION, 1.0);
    vTexCoord = TEXCOORD0;
}
@fragment
in vec2 vTexCoord;
layout(location = 0) out vec4 FragColor;
void main()
{
    FragColor = texture(gTex, vTexCoord + Offset) * Tint * Gain;
}
)";

// Writes the effect to a file because both the script and Direct acquire it by path. Each call
// rewrites the same file with the same text.
std::u16string EffectPath()
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "vyx_bench_script";
    fs::create_directories(folder);
    const fs::path file = folder / "ScriptBlit.vyxfx";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // anyone is handed the path.
    std::ofstream(file) << kBlitEffect;
    return OS::Utf8ToUtf16(file.string());
}

Objects::UString* U(const wchar* text)
{
    return Objects::Intern(text);
}

// The post-processing script: exactly kCommands commands.
void AddPostScript(ScriptFragment& f, const std::u16string& effect)
{
    // One target is drawn into and the other is sampled by the effect, with the same size and
    // format that Direct asks for.
    f.AddCommand(u"AcquireTarget", u"::a", u"R8G8B8A8_UNORM", u"512,512");
    f.AddCommand(u"AcquireTarget", u"::b", u"R8G8B8A8_UNORM", u"512,512");
    f.AddCommand(u"SetTarget", u"0", u"::a");
    f.AddCommand(u"SetDepthStencil", nullptr, u"false");
    // Given as fractions of the target: 1 of 512 texels is the 512 that Direct passes as its
    // viewport.
    f.AddCommand(u"SetViewport", u"0,0,1,1");
    f.AddCommand(u"Clear", u"0,0,0,1");
    f.AddCommand(u"SetEffect", u"fx", effect.c_str());
    f.AddCommand(u"Declare", u"gain", u"float", u"1");
    f.AddCommand(u"SetEffectParameter", u"fx", u"Tint", u"1,1,1,1");
    // Names the variable declared above instead of a number, so that looking up a script variable
    // is part of the measured cost. Direct passes 1.0f outright.
    f.AddCommand(u"SetEffectParameter", u"fx", u"Gain", u"gain");
    f.AddCommand(u"SetEffectParameter", u"fx", u"Offset", u"0,0");
    f.AddCommand(u"SetTexture", u"fx", u"gTex", u"LinearClamp", u"::b");
    f.AddCommand(u"SetState", u"s", u"BlendOff");
    f.AddCommand(u"SetState", u"z", u"ZOff");
    // The setter is declared, given its cull mode and committed before the quad, then restored
    // after it. Run keeps the same order, which the comparison of the two logs depends on.
    f.AddCommand(u"Declare", u"states", u"stateSetter");
    f.AddCommand(u"SetStateCommand", u"SetStateParameter", u"states", u"CullMode", u"None");
    f.AddCommand(u"SetStateCommand", u"CommitNewState", u"states");
    f.AddCommand(u"Render", u"quad", u"false");
    f.AddCommand(u"SetStateCommand", u"RestorePreviousState", u"states");
    f.AddCommand(u"RestoreOverrideEffect");
}

// The same device work without the interpreter: the calls the script's
// commands end in, with the objects the script would look up held here.
struct Direct
{
    // These raw pointers come from the device's caches or from the caller, and Direct never
    // releases them. The device and context must therefore outlive it.
    Devices::AVirtualDevice* device;
    Devices::ADrawContext* context;
    Devices::ATarget* a;
    Devices::ATarget* b;
    Devices::ARenderEffect* effect;
    Devices::ABaseRenderState* blendOff;
    Devices::ABaseRenderState* zOff;
    Devices::ExtendedStateSetter setter;
    Objects::AutoPtr<Devices::TextureInstance> texture;

    Direct(Devices::AVirtualDevice* d, Devices::ADrawContext* c, const std::u16string& path)
        : device(d), context(c)
    {
        a = d->Caches().Targets().AcquireTarget(512, 512, Objects::EFORMAT_R8G8B8A8_UNORM);
        b = d->Caches().Targets().AcquireTarget(512, 512, Objects::EFORMAT_R8G8B8A8_UNORM);
        effect = d->Caches().Effects().Acquire(path.c_str(), nullptr, nullptr, 0, d);
        blendOff = Devices::AcquireRenderState(d, U(u"BlendOff"));
        zOff = Devices::AcquireRenderState(d, U(u"ZOff"));
        // The cull mode is set once here and kept by the setter, so Run only has to commit and
        // restore it.
        setter.Initialization(d);
        setter.CullMode(Devices::eCullNone);
        texture = new Devices::TextureInstance(b, d->Caches().SamplerStates().Acquire(U(u"LinearClamp")));
    }
    // Run uses these pointers without testing them, so callers check this first and give up if an
    // object could not be acquired.
    bool Valid() const { return a && b && effect && blendOff && zOff; }

    // Follows the script's commands in their order. A command added to AddPostScript that clears,
    // sets state or draws needs its counterpart here, or the check before the measurement stops
    // the benchmark.
    void Run()
    {
        // A fresh instance for every run. It is held by this local pointer, which is why the
        // context's override is set back to null at the end, before the instance goes out of
        // scope.
        Objects::AutoPtr<Devices::EffectInstance> instance = effect->NewInstance();
        context->OverrideEffectInstance(instance.Get());
        Devices::ATarget* targets[1] = {a};
        device->BindTargets(1, targets, nullptr, false, true);
        device->Viewports(0, nullptr);
        const float viewport[4] = {0, 0, 512, 512};
        device->Viewport(viewport);
        const float black[4] = {0, 0, 0, 1};
        device->Clear(Devices::eClearColor, black, 0.0f, 0);
        instance->SetFloat4(U(u"Tint"), 1, 1, 1, 1);
        instance->SetFloat(U(u"Gain"), 1.0f);
        instance->Parameter(U(u"Offset"))->AsFloat2(0, 0);
        instance->Values().AsTexture(instance->Parameters().IndexOfName(U(u"gTex")), texture.Get());
        device->SetBlendState(blendOff->BlendState());
        device->SetDepthStencilState(zOff->DepthStencilState());
        // CommitNewStates is called only when CommitIfValid reports that it did not commit.
        if (!setter.CommitIfValid(false))
            setter.CommitNewStates();
        device->BeginDraw();
        Devices::Sys::mDrawManager->DrawScreenQuad(*context, true, instance.Get(), 0.0f, false);
        device->EndDraw(false);
        setter.RestorePreviousState();
        context->OverrideEffectInstance(nullptr);
    }
};

// Zero means not measured. The benchmarks store their results only after their last check, and
// main prints a figure only if it is above zero.
double gScriptPerRun = 0.0;     // seconds, best batch
double gDirectPerRun = 0.0;     // seconds, best batch
double gMedianDifference = 0.0; // seconds per run, median of paired batches
double gQuadSeconds = 0.0;

// Sets up both sides on one device, proves that a single run of each draws the same, and only then
// times them in alternating batches. Every early exit reports the error and leaves the global
// results at zero.
void BM_ScriptAgainstDirect(benchmark::State& state)
{
    Objects::AutoPtr<BenchSupport::QuietRecordingDevice> device =
        new BenchSupport::QuietRecordingDevice(512, 512);
    Objects::AutoPtr<Devices::ADrawContext> context = new Devices::ADrawContext(device.Get());
    const std::u16string path = EffectPath();
    ScriptInterpreter interpreter(context.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    Objects::AutoPtr<ScriptFragment> script = new ScriptFragment();
    script->Name(U(u"Post"));
    script->FragmentType(ScriptFragment::kScriptFragmentType);
    AddPostScript(*script, path);
    // The count is tested because a script of another length would make the cost per command
    // wrong. The trial run then shows that the commands work before anything is timed.
    if (script->CommandCount() != kCommands || !interpreter.RenderFragment(script.Get()))
    {
        state.SkipWithError("the script does not run");
        return;
    }
    Direct direct(device.Get(), context.Get(), path);
    if (!direct.Valid())
    {
        state.SkipWithError("the direct calls have no objects");
        return;
    }

    std::vector<double> differences;
    // Starts far above any real time, so the first batch always replaces it.
    double best[2] = {1e300, 1e300};
    auto batch = [&](int mode)
    {
        // Emptied before the clock starts, so each batch begins with an empty log and the time for
        // discarding the old one is not counted.
        device->ClearLog();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRunsPerBatch; ++i)
        {
            if (mode == 0)
                interpreter.RenderFragment(script.Get());
            else
                direct.Run();
        }
        // Returns seconds for one run, not for the batch: a batch of 5 ms gives 5 ms / 500 = 10
        // us.
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
               kRunsPerBatch;
    };
    // Settling batches, unmeasured.
    batch(0);
    batch(1);
    // One run of each must draw the same: the same clears, states, effect
    // passes and meshes, in the same order. The interpreter's own binding of
    // targets and viewports around its commands is the cost measured, not
    // work of the script's.
    auto drawing = [](const std::vector<std::string>& calls)
    {
        std::vector<std::string> kept;
        // Each call is taken by value so that it can be edited without touching the device's log.
        // The test rfind(text, 0) == 0 means "starts with text"; calls with any other beginning
        // are left out of the comparison.
        for (std::string call : calls)
            if (call.rfind("Clear", 0) == 0 || call.rfind("Set", 0) == 0 ||
                call.rfind("BeginEffect", 0) == 0 || call.rfind("BeginPass", 0) == 0 ||
                call.rfind("DrawMesh", 0) == 0 || call.rfind("EndEffect", 0) == 0)
            {
                // An effect's name may carry its variant after a '|'.
                const size_t bar = call.find('|');
                if (call.rfind("BeginEffect", 0) == 0 && bar != std::string::npos)
                    call.erase(bar, 1);
                kept.push_back(call);
            }
        return kept;
    };
    device->ClearLog();
    interpreter.RenderFragment(script.Get());
    // The filtered copy is taken before the next ClearLog, which would otherwise empty the log it
    // is read from.
    const std::vector<std::string> scriptCalls = drawing(device->Log());
    device->ClearLog();
    direct.Run();
    const std::vector<std::string> directCalls = drawing(device->Log());
    size_t differing = 0;
    // Finds the first place where the lists part, stopping at the end of the shorter one. If 12
    // and 10 calls agree on the first 10, it ends at 10, and the script's eleventh call is the one
    // reported.
    while (differing < scriptCalls.size() && differing < directCalls.size() &&
           scriptCalls[differing] == directCalls[differing])
        ++differing;
    const bool same = scriptCalls == directCalls;
    // When the lists differ, the index lies inside at least one of them, so if it is past the
    // script's calls it is valid for the direct ones. The joined string is a temporary that lasts
    // until Check has returned.
    if (!BenchSupport::SameWork::Check("script against direct calls", same,
                                       "drawing calls of one run (clears, states, effect passes, meshes): "
                                       "%zu by the script, %zu direct, first "
                                       "differing call %s",
                                       scriptCalls.size(), directCalls.size(),
                                       same ? "none"
                                            : (differing < scriptCalls.size()
                                                   ? scriptCalls[differing]
                                                   : directCalls[differing] + " (direct only)")
                                                  .c_str()))
    {
        state.SkipWithError("the script and the direct calls drew differently");
        return;
    }
    for (auto _ : state)
    {
        // The two batches run back to back and their difference is kept as a pair, so a slow drift
        // in the machine's speed affects both and largely cancels out.
        const double s = batch(0);
        const double d = batch(1);
        best[0] = std::min(best[0], s);
        best[1] = std::min(best[1], d);
        differences.push_back(s - d);
        // Both times are for one run, so they are scaled back up; the library is shown the length
        // of the two batches together.
        state.SetIterationTime((s + d) * kRunsPerBatch);
    }
    // The batches ignore what RenderFragment returns, so a command that failed while being timed
    // is looked for here, before any result is stored.
    if (interpreter.LastError().IsSet())
    {
        state.SkipWithError("a script command failed");
        return;
    }
    gScriptPerRun = best[0];
    gDirectPerRun = best[1];
    gMedianDifference = BenchSupport::Median(differences);
    // Done while the device and the context still exist; both are destroyed when this function
    // returns.
    interpreter.ReleaseAll();
}

// One 512 x 512 screen quad on the OpenGL-core device, drawn until done.
void BM_GLScreenQuad(benchmark::State& state)
{
    Objects::AutoPtr<Devices::VirtualDeviceGLCore> device = Devices::VirtualDeviceGLCore::Create(512, 512);
    if (!device)
    {
        state.SkipWithError("no OpenGL-core device");
        return;
    }
    Objects::AutoPtr<Devices::ADrawContext> context = new Devices::ADrawContext(device.Get());
    const std::u16string path = EffectPath();
    // Used only for the objects it acquires; its Run is not called here. Tint, Gain and Offset are
    // left as the effect file declares them, and only the texture is set.
    Direct direct(device.Get(), context.Get(), path);
    if (!direct.Valid())
    {
        state.SkipWithError("the quad's objects could not be made");
        return;
    }
    Objects::AutoPtr<Devices::EffectInstance> instance = direct.effect->NewInstance();
    instance->Values().AsTexture(instance->Parameters().IndexOfName(U(u"gTex")), direct.texture.Get());
    Devices::ATarget* target0 = device->RenderTarget(0);
    device->BindTargets(0, nullptr, nullptr);
    uint8_t pixel[4];
    // The pixel is read once after all n quads, so the cost of waiting is spread over them instead
    // of being added to each.
    auto quads = [&](int n)
    {
        for (int i = 0; i < n; ++i)
        {
            device->BeginDraw();
            Devices::Sys::mDrawManager->DrawScreenQuad(*context, true, instance.Get(), 0.0f, true);
            device->EndDraw(false);
        }
        // Reading a pixel back waits for the quads to be drawn.
        device->ReadPixels(target0, 0, 0, 1, 1, pixel, 4);
    };
    // Twenty quads outside the measurement, so that first-use costs do not fall into the first
    // timed round.
    quads(20);
    double best = 1e300;
    constexpr int kQuads = 50;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        quads(kQuads);
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The best is kept for one quad, while the library gets the time of the whole round: 10 ms
        // for 50 quads counts as 200 us.
        best = std::min(best, t / kQuads);
        state.SetIterationTime(t);
    }
    gQuadSeconds = best;
}
} // namespace

BENCHMARK(BM_ScriptAgainstDirect)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRuns / kRunsPerBatch);
// Ten rounds of 50 quads.
BENCHMARK(BM_GLScreenQuad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    // The toolkit is started once for both benchmarks and shut down after them. By then each has
    // returned and let go of its own device and context.
    Graphics::GFXToolkit::Initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (gScriptPerRun > 0.0)
    {
        // Uses the median of the paired differences, not the difference of the two best batches
        // printed below, which may come from different moments. A median of 12 us over 20 commands
        // gives 0.6 us.
        const double perCommand = gMedianDifference / kCommands;
        std::printf("post-processing script of %d commands, %d runs on the quiet recording device:\n",
                    kCommands, kRuns);
        std::printf("  script %.2f us per run, direct calls %.2f us per run (best batches)\n",
                    gScriptPerRun * 1e6, gDirectPerRun * 1e6);
        std::printf("  interpreter cost %.3f us per command, median of paired batches (target <= 1)\n",
                    perCommand * 1e6);
        // The quad's time is missing if no OpenGL-core device could be made; the share is then
        // left out, which also avoids dividing by zero. For example, 0.6 us against a quad of 200
        // us prints 0.300%.
        if (gQuadSeconds > 0.0)
        {
            std::printf("one 512 x 512 screen quad on the OpenGL-core device: %.1f us\n", gQuadSeconds * 1e6);
            std::printf("  interpreter cost per command: %.3f%% of that quad (target < 1%%)\n",
                        100.0 * perCommand / gQuadSeconds);
        }
    }
    benchmark::Shutdown();
    Graphics::GFXToolkit::Shutdown();
    // The result of the same-work check becomes the exit status of the program.
    return BenchSupport::SameWork::Report();
}
