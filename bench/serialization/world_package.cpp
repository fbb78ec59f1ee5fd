// Saving a BSP world of 1,000,000 geometry nodes (each with its own matrix
// and its own indexed box mesh of 12 triangles, all sharing one effect
// instance) to a scene package, and loading the package into a fresh
// manager, against osgDB writing and reading the same scene as .osgb: a
// MatrixTransform and a Geode per leaf (each with its own Geometry, vertex
// array and 36 unsigned-short indices), one StateSet shared by every Geode,
// under Groups of 16. Both run in the same process on the same positions.
//
// Workloads: "Save/vyx", "Load/vyx", "Save/osgb", "Load/osgb". At the end the
// time per node of each is printed, with the ratio osgb / vyx (above 1: the
// package is faster), the resident memory after each step (also on stderr
// as each step ends) and the peak resident memory of each step above what
// was held before it, per node (the peak is reset before each step), and
// what each step still holds as it ends (a load: the loaded world). The
// loaded world must equal the saved one (node count, world boxes, vertex and
// index bytes) and OSG's loaded scene must hold every drawable.
// VYX_BENCH_NODES sets another node count.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/BoxScene.h"
#include "bench/SameWork.h"
#include "core/bsp/BSPWorld.h"
#include "core/nodes/GeometryNode.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/spatial/IWorldIterator.h"
#include "platform/os/OS.h"
#include "serialization/persistence/PersistentObjectManager.h"

#if VYX_HAVE_OSG
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>
#include <osgDB/ReadFile>
#include <osgDB/WriteFile>
#endif

using namespace Vyx;
using Objects::AutoPtr;

namespace
{
using Clock = std::chrono::steady_clock;

int NodeCount() { return BenchSupport::BoxCount(1000000); }

const std::vector<vec3<float>>& Positions()
{
    static const std::vector<vec3<float>> positions = BenchSupport::BoxPositions(NodeCount());
    return positions;
}

const auto& kCorners = BenchSupport::kBoxCorners;
const auto& kIndices = BenchSupport::kBoxIndices;

std::string Folder()
{
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec) / "vyx_bench_world_package";
    std::filesystem::create_directories(dir, ec);
    return dir.string();
}

std::map<std::string, double> gSeconds;
// Resident memory in megabytes: now and the peak so far (Linux /proc).
std::map<std::string, double> gResident;

double StatusMegabytes(const char* field)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    double kb = 0;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0)
            kb = std::atof(line + n);
    std::fclose(f);
    return kb / 1024.0;
}

// Starts a step: the peak is reset to what is resident now (Linux 4.0 and
// later), and what is resident is kept to measure the step's peak against.
double gBefore = 0;
void BeginStep()
{
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w"))
    {
        std::fputs("5", f);
        std::fclose(f);
    }
    gBefore = StatusMegabytes("VmRSS:");
}
// The peak of each step above what was resident before it, in megabytes.
std::map<std::string, double> gStepPeak;
// What each step still holds when it ends, above what was resident before it.
std::map<std::string, double> gStepHeld;
void EndStep(const std::string& step)
{
    gStepPeak[step] = StatusMegabytes("VmHWM:") - gBefore;
    gStepHeld[step] = StatusMegabytes("VmRSS:") - gBefore;
}

void NoteMemory(const std::string& when)
{
    gResident[when + " now"] = StatusMegabytes("VmRSS:");
    gResident[when + " peak"] = StatusMegabytes("VmHWM:");
    // Printed at once too, so that a run stopped for its memory still tells.
    std::fprintf(stderr, "[%s] resident %.1f MB, peak %.1f MB\n", when.c_str(), gResident[when + " now"],
                 gResident[when + " peak"]);
}

// The library's side: a device, the world with its nodes, the package path.
struct VyxScene
{
    AutoPtr<Devices::RecordingDevice> device;
    AutoPtr<Graphics::BSPWorld> world;
    std::u16string path;

    VyxScene()
    {
        Devices::Sys::Initialize();
        device = Objects::MakeShared<Devices::RecordingDevice>();
        Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
        AutoPtr<Devices::EffectInstance> material(effect ? effect->NewInstance() : nullptr);
        world = new Graphics::BSPWorld();
        Devices::AVertexFormat* format = Devices::FormatCache::Acquire(Devices::eVFPosition);
        for (const vec3<float>& p : Positions())
        {
            float xyz[24];
            for (int k = 0; k < 8; ++k)
                for (int a = 0; a < 3; ++a)
                    xyz[k * 3 + a] = kCorners[k][a];
            AutoPtr<Devices::AVertexBuffer> vb(Devices::BufferCache::CreateVertexBuffer(format, 8, xyz));
            AutoPtr<Devices::AIndexBuffer> ib(Devices::BufferCache::CreateIndexBuffer(36, 0, kIndices));
            Objects::Box3 box({-.5f, -.5f, -.5f}, {.5f, .5f, .5f});
            AutoPtr<Devices::SimpleMesh> mesh(
                new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb, ib, &box));
            auto* node = new Graphics::GeometryNode();
            node->RenderGeometry(mesh);
            node->EffectInst(material);
            node->WorldMatrix(AutoPtr<Objects::SharedMatrix>(new Objects::SharedMatrix(
                                  Objects::ADevMatrix::Translation({p.x, p.y, p.z}))),
                              false);
            world->Add(node);
        }
        path = OS::Utf8ToUtf16(Folder() + "/world.vyxpkg");
        NoteMemory("0 scene built");
    }
};

VyxScene& Scene()
{
    static VyxScene* scene = new VyxScene();
    return *scene;
}

using BenchSupport::ForEachLeaf;

int CountNodes(Objects::IWorld* world)
{
    int count = 0;
    ForEachLeaf(world, [&](Objects::ISpatialNode*) { ++count; });
    return count;
}

// What a world holds: its geometry nodes, the sum and an order-free hash of
// their world boxes, and the bytes of their vertex and index buffers.
struct WorldSummary
{
    long nodes = 0;
    double boxSum = 0;
    uint64_t boxHash = 0;
    uint64_t vertexBytes = 0;
    uint64_t indexBytes = 0;
    bool operator==(const WorldSummary& o) const
    {
        return nodes == o.nodes && boxSum == o.boxSum && boxHash == o.boxHash && vertexBytes == o.vertexBytes &&
               indexBytes == o.indexBytes;
    }
};

WorldSummary Summarize(Objects::IWorld* world)
{
    WorldSummary sum;
    ForEachLeaf(world, [&](Objects::ISpatialNode* n) {
        auto* node = static_cast<Graphics::GeometryNode*>(n->GetInterface(Graphics::GeometryNode::InterfaceID()));
        if (!node)
            return;
        ++sum.nodes;
        const Objects::SBox3 box = node->WorldBox();
        const double corners[6] = {box.mMin.x, box.mMin.y, box.mMin.z, box.mMax.x, box.mMax.y, box.mMax.z};
        uint64_t h = 1469598103934665603ull;
        for (double c : corners)
        {
            sum.boxSum += c;
            uint64_t bits;
            std::memcpy(&bits, &c, sizeof bits);
            h = (h ^ bits) * 1099511628211ull;
        }
        sum.boxHash += h;
        auto* mesh = dynamic_cast<Devices::SimpleMesh*>(node->RenderGeometry());
        if (mesh && mesh->VertexBuffer())
            for (int i = 0; i < mesh->VertexBuffer()->StreamCount(); ++i)
                sum.vertexBytes += mesh->VertexBuffer()->StreamSize(i);
        if (mesh && mesh->IndexBuffer())
            sum.indexBytes += mesh->IndexBuffer()->SizeInMemory();
    });
    return sum;
}

// The box meshes each load brought back, by format: both must bring back
// every node's.
std::map<std::string, long> gLoaded;
WorldSummary gSaved, gLoadedWorld;

void SaveVyx(benchmark::State& state)
{
    VyxScene& scene = Scene();
    for (auto _ : state)
    {
        std::filesystem::remove(OS::Utf16ToUtf8(scene.path));
        gSaved = Summarize(scene.world.Get());
        Graphics::PersistentObjectManager manager(scene.device.Get(), scene.world.Get());
        BeginStep();
        const auto start = Clock::now();
        const bool ok = manager.SaveWorld(scene.path.c_str(), false, u"DefaultScene");
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EndStep("Save/vyx");
        if (!ok)
        {
            state.SkipWithError("the world could not be saved");
            return;
        }
        state.SetIterationTime(seconds);
        gSeconds["Save/vyx"] = seconds;
        std::fprintf(stderr, "Save/vyx %.3f s\n", seconds);
        NoteMemory("1 after Save/vyx");
    }
    std::error_code ec;
    state.counters["bytes"] = double(std::filesystem::file_size(OS::Utf16ToUtf8(scene.path), ec));
}

void LoadVyx(benchmark::State& state)
{
    VyxScene& scene = Scene();
    for (auto _ : state)
    {
        double seconds = 0;
        int loaded = 0;
        {
            AutoPtr<Graphics::BSPWorld> fresh(new Graphics::BSPWorld());
            Graphics::PersistentObjectManager manager(scene.device.Get(), fresh.Get());
            BeginStep();
            const auto start = Clock::now();
            const bool ok = manager.LoadWorld(scene.path.c_str(), false, u"DefaultScene");
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            EndStep("Load/vyx");
            if (!ok)
            {
                state.SkipWithError("the package could not be loaded");
                return;
            }
            loaded = CountNodes(manager.World());
            gLoadedWorld = Summarize(manager.World());
            std::fprintf(stderr, "Load/vyx %.3f s\n", seconds);
            NoteMemory("2 after Load/vyx (loaded world held)");
        }
        gLoaded["vyx"] = loaded;
        if (loaded != NodeCount())
        {
            state.SkipWithError("the loaded world does not hold every node");
            return;
        }
        state.SetIterationTime(seconds);
        gSeconds["Load/vyx"] = seconds;
    }
}

#if VYX_HAVE_OSG
// Counts the drawables of a loaded scene's Geodes.
class DrawableCounter : public osg::NodeVisitor
{
public:
    DrawableCounter() : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Geode& geode) override
    {
        count += long(geode.getNumDrawables());
        traverse(geode);
    }
    long count = 0;
};

osg::ref_ptr<osg::Group> OsgScene() { return BenchSupport::OsgBoxScene(Positions()); }

std::string OsgPath()
{
    return Folder() + "/world.osgb";
}

void SaveOsgb(benchmark::State& state)
{
    osg::ref_ptr<osg::Group> root = OsgScene();
    for (auto _ : state)
    {
        std::filesystem::remove(OsgPath());
        BeginStep();
        const auto start = Clock::now();
        const bool ok = osgDB::writeNodeFile(*root, OsgPath());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EndStep("Save/osgb");
        if (!ok)
        {
            state.SkipWithError("osgDB could not write the scene");
            return;
        }
        state.SetIterationTime(seconds);
        gSeconds["Save/osgb"] = seconds;
        NoteMemory("3 after Save/osgb");
    }
    std::error_code ec;
    state.counters["bytes"] = double(std::filesystem::file_size(OsgPath(), ec));
}

void LoadOsgb(benchmark::State& state)
{
    for (auto _ : state)
    {
        double seconds = 0;
        {
            BeginStep();
            const auto start = Clock::now();
            osg::ref_ptr<osg::Node> root = osgDB::readNodeFile(OsgPath());
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            EndStep("Load/osgb");
            if (!root)
            {
                state.SkipWithError("osgDB could not read the scene");
                return;
            }
            DrawableCounter counter;
            root->accept(counter);
            gLoaded["osgb"] = counter.count;
        }
        state.SetIterationTime(seconds);
        gSeconds["Load/osgb"] = seconds;
    }
}
#endif

void PrintFigures()
{
    const double n = NodeCount();
    std::printf("\n%-10s %14s %14s\n", "workload", "total (s)", "per node (us)");
    for (const auto& [name, s] : gSeconds)
        std::printf("%-10s %14.3f %14.3f\n", name.c_str(), s, s / n * 1e6);
    std::printf("\nresident memory (MB)\n");
    for (const auto& [when, mb] : gResident)
        std::printf("  %-45s %10.1f\n", when.c_str(), mb);
    std::printf("\npeak resident memory of each step above what was held before it\n");
    for (const auto& [step, mb] : gStepPeak)
        std::printf("  %-10s %10.1f MB %10.3f KB per node%s\n", step.c_str(), mb, mb * 1024.0 / n,
                    step.find("vyx") != std::string::npos ? " (target at most 1 KB above the world's own)" : "");
    std::printf("\nresident memory each step still holds as it ends, above what was held before it\n");
    for (const auto& [step, mb] : gStepHeld)
        std::printf("  %-10s %10.1f MB %10.3f KB per node%s\n", step.c_str(), mb, mb * 1024.0 / n,
                    step == "Save/vyx" ? " (a save gives back what it took)" : "");
#if VYX_HAVE_OSG
    for (const char* op : {"Save", "Load"})
    {
        const std::string vyx = std::string(op) + "/vyx", osgb = std::string(op) + "/osgb";
        if (gSeconds.count(vyx) && gSeconds.count(osgb))
            std::printf("%s: osgb / vyx per node = %.3f (target at least 1.5)\n", op,
                        gSeconds[osgb] / gSeconds[vyx]);
    }
    // What was saved is checked by loading it back: both loads must hold
    // every node's mesh.
    if (gLoaded.count("vyx"))
        BenchSupport::SameWork::Check(
            "the loaded world against the saved one", gLoadedWorld == gSaved,
            "nodes %ld / %ld, box sums %.6f / %.6f, vertex bytes %llu / %llu, index bytes %llu / %llu",
            gLoadedWorld.nodes, gSaved.nodes, gLoadedWorld.boxSum, gSaved.boxSum,
            (unsigned long long)gLoadedWorld.vertexBytes, (unsigned long long)gSaved.vertexBytes,
            (unsigned long long)gLoadedWorld.indexBytes, (unsigned long long)gSaved.indexBytes);
    if (gLoaded.count("vyx") && gLoaded.count("osgb"))
        BenchSupport::SameWork::Check("scene package against osgb",
                                      gLoaded["vyx"] == NodeCount() && gLoaded["osgb"] == NodeCount(),
                                      "box meshes loaded back of %d: %ld from the package, %ld from osgb",
                                      NodeCount(), gLoaded["vyx"], gLoaded["osgb"]);
#else
    std::printf("OpenSceneGraph is not installed: no ratio.\n");
#endif
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("Save/vyx", SaveVyx)
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::RegisterBenchmark("Load/vyx", LoadVyx)
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseManualTime();
#if VYX_HAVE_OSG
    benchmark::RegisterBenchmark("Save/osgb", SaveOsgb)
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::RegisterBenchmark("Load/osgb", LoadOsgb)
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseManualTime();
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintFigures();
    benchmark::Shutdown();
    return BenchSupport::SameWork::Report();
}
