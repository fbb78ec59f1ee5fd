// Saving a BSP world of 1,000,000 geometry nodes (each with its own matrix
// and its own indexed box mesh of 12 triangles, all sharing one effect
// instance) to a scene package, and loading the package into a fresh
// manager, against osgDB writing and reading the same scene as .osgb: a
// MatrixTransform and a Geode per leaf (each with its own Geometry, vertex
// array and 36 unsigned-short indices), one StateSet shared by every Geode,
// under Groups of 16, on the same positions.
//
// Workloads: "Save/vyx", "Load/vyx", "Save/osgb", "Load/osgb", in that order
// (a load reads what its save wrote), on all processors (what a host gets:
// the package parses large stores on several threads, osgDB on one), then
// the same four each pinned to one processor ("/one-core": both sides on
// one thread). Each step runs alone in a process of its own (the program
// runs itself again with "--step=<name>" and reads the step's figures
// back), so that no step finds heap that an earlier one freed: a save's
// process builds its scene first, a load's holds nothing but the program
// (osgDB's plugin for .osgb is loaded before either osgb step). At the end
// the time per node of each is printed, with the ratios osgb / vyx (above 1:
// the package is faster) on all processors and on one, and each step's
// resident memory: before it, its peak above that, what it still holds as
// it ends above that, and its peak above the world's own (for a save the
// scene held before it; for a load the loaded scene it ends with), per node
// (target at most 1 KB). Same work: every save's scene and every load's
// result hold the scene as made (each node's matrix, its vertex positions
// and its indices, compared through an order-free hash over all nodes), and
// the package's loaded world has the saved world's boxes and buffer bytes.
// A step whose process fails, or prints no figures, fails the program.
// VYX_BENCH_NODES sets another node count.

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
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
#include <osgDB/Registry>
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

std::string VyxPath() { return Folder() + "/world.vyxpkg"; }
std::string OsgPath() { return Folder() + "/world.osgb"; }

// Resident memory in megabytes: now ("VmRSS:") or the peak ("VmHWM:").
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

// What a scene holds, the same on both sides: per node its matrix (16
// floats, row vectors), its vertex positions and its indices, hashed and
// summed over the nodes so that their order does not count.
struct Contents
{
    long nodes = 0;
    long vertices = 0;
    long indices = 0;
    uint64_t hash = 0;

    template <class IndexAt>
    void Add(const float matrix[16], const float* xyz, int vertexCount, int stride, int indexCount, IndexAt index)
    {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&h](uint32_t bits) { h = (h ^ bits) * 1099511628211ull; };
        auto mixFloat = [&mix](float v)
        {
            uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            mix(bits);
        };
        for (int k = 0; k < 16; ++k)
            mixFloat(matrix[k]);
        for (int v = 0; v < vertexCount; ++v)
            for (int a = 0; a < 3; ++a)
                mixFloat(xyz[v * stride + a]);
        for (int i = 0; i < indexCount; ++i)
            mix(index(i));
        ++nodes;
        vertices += vertexCount;
        indices += indexCount;
        hash += h;
    }
    bool operator==(const Contents& o) const
    {
        return nodes == o.nodes && vertices == o.vertices && indices == o.indices && hash == o.hash;
    }
};

// The scene as it is made, from the positions.
Contents MadeContents()
{
    Contents made;
    for (const vec3<float>& p : Positions())
    {
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.x, p.y, p.z, 1};
        made.Add(m, &kCorners[0][0], 8, 3, 36, [](int i) { return uint32_t(kIndices[i]); });
    }
    return made;
}

// What a library world holds beyond that: its geometry nodes, the sum and
// an order-free hash of their world boxes, and the bytes of their vertex
// and index buffers.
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

// One step's figures, as its own process reports them.
struct StepResult
{
    bool ok = false;
    double seconds = 0;
    double before = 0, peak = 0, end = 0; // resident megabytes
    WorldSummary world;                   // the library's steps only
    Contents contents;
};

// The line a step's process prints and its caller reads back: one format
// for both (hexadecimal floats, so that figures pass exactly).
constexpr const char* kStepLine =
    "VYX_STEP seconds=%la before=%la peak=%la end=%la nodes=%ld boxsum=%la boxhash=%" SCNu64
    " vbytes=%" SCNu64 " ibytes=%" SCNu64 " cnodes=%ld cvertices=%ld cindices=%ld chash=%" SCNu64 "\n";

void PrintStep(const StepResult& r)
{
    std::printf(kStepLine, r.seconds, r.before, r.peak, r.end, r.world.nodes, r.world.boxSum, r.world.boxHash,
                r.world.vertexBytes, r.world.indexBytes, r.contents.nodes, r.contents.vertices, r.contents.indices,
                r.contents.hash);
    std::fflush(stdout);
}

bool ScanStep(const char* text, StepResult& r)
{
    const char* line = std::strstr(text, "VYX_STEP ");
    r.ok = line && std::sscanf(line, kStepLine, &r.seconds, &r.before, &r.peak, &r.end, &r.world.nodes,
                               &r.world.boxSum, &r.world.boxHash, &r.world.vertexBytes, &r.world.indexBytes,
                               &r.contents.nodes, &r.contents.vertices, &r.contents.indices, &r.contents.hash) == 13;
    return r.ok;
}

// Starts a step: the peak is reset to what is resident now (Linux 4.0 and
// later), and what is resident is kept to measure the step against.
void BeginStep(StepResult& r)
{
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w"))
    {
        std::fputs("5", f);
        std::fclose(f);
    }
    r.before = StatusMegabytes("VmRSS:");
}

// The step this process runs.
std::string gStep;

void EndStep(StepResult& r, Clock::time_point start)
{
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.peak = StatusMegabytes("VmHWM:");
    r.end = StatusMegabytes("VmRSS:");
    // Told at once too, so that a run stopped for its memory still tells.
    std::fprintf(stderr, "[%s] %.3f s, resident %.1f MB before, peak %.1f MB, %.1f MB at the end\n",
                 gStep.c_str(), r.seconds, r.before, r.peak, r.end);
}

using BenchSupport::ForEachLeaf;

void Summarize(Objects::IWorld* world, StepResult& r)
{
    WorldSummary& sum = r.world;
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
        Devices::AVertexBuffer* vb = mesh ? mesh->VertexBuffer() : nullptr;
        Devices::AIndexBuffer* ib = mesh ? mesh->IndexBuffer() : nullptr;
        if (vb)
            for (int i = 0; i < vb->StreamCount(); ++i)
                sum.vertexBytes += vb->StreamSize(i);
        if (ib)
            sum.indexBytes += ib->SizeInMemory();
        Objects::SharedMatrix* matrix = node->WorldMatrix();
        const float* xyz = vb && vb->StreamCount() > 0 ? reinterpret_cast<const float*>(vb->StreamData(0)) : nullptr;
        if (matrix && xyz && ib)
            r.contents.Add(matrix->Matrix().Data(), xyz, vb->VertexCount(), vb->Stride(0), ib->ElementCount(),
                           [ib](int i) { return ib->Index(i); });
    });
}

// The library's side: its system and a device, for a save or a load.
struct VyxSystem
{
    AutoPtr<Devices::RecordingDevice> device;
    VyxSystem()
    {
        Devices::Sys::Initialize();
        device = Objects::MakeShared<Devices::RecordingDevice>();
    }
};

// The world of the saves: the boxes at their positions.
AutoPtr<Graphics::BSPWorld> MakeWorld(Devices::RecordingDevice* device)
{
    Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
    AutoPtr<Devices::EffectInstance> material(effect ? effect->NewInstance() : nullptr);
    AutoPtr<Graphics::BSPWorld> world(new Graphics::BSPWorld());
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
        AutoPtr<Devices::SimpleMesh> mesh(new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb, ib, &box));
        auto* node = new Graphics::GeometryNode();
        node->RenderGeometry(mesh);
        node->EffectInst(material);
        node->WorldMatrix(
            AutoPtr<Objects::SharedMatrix>(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({p.x, p.y, p.z}))),
            false);
        world->Add(node);
    }
    return world;
}

bool SaveVyx(StepResult& r)
{
    VyxSystem system;
    AutoPtr<Graphics::BSPWorld> world = MakeWorld(system.device.Get());
    Summarize(world.Get(), r);
    std::filesystem::remove(VyxPath());
    const std::u16string path = OS::Utf8ToUtf16(VyxPath());
    Graphics::PersistentObjectManager manager(system.device.Get(), world.Get());
    BeginStep(r);
    const auto start = Clock::now();
    const bool ok = manager.SaveWorld(path.c_str(), false, u"DefaultScene");
    EndStep(r, start);
    if (!ok)
        std::fprintf(stderr, "Save/vyx: the world could not be saved\n");
    return ok;
}

bool LoadVyx(StepResult& r)
{
    VyxSystem system;
    const std::u16string path = OS::Utf8ToUtf16(VyxPath());
    AutoPtr<Graphics::BSPWorld> fresh(new Graphics::BSPWorld());
    Graphics::PersistentObjectManager manager(system.device.Get(), fresh.Get());
    BeginStep(r);
    const auto start = Clock::now();
    const bool ok = manager.LoadWorld(path.c_str(), false, u"DefaultScene");
    EndStep(r, start);
    if (!ok)
    {
        std::fprintf(stderr, "Load/vyx: the package could not be loaded (Save/vyx writes it)\n");
        return false;
    }
    Summarize(manager.World(), r);
    return true;
}

#if VYX_HAVE_OSG
// The contents of an OSG scene: each Geometry under its accumulated matrix.
class ContentsVisitor : public osg::NodeVisitor
{
public:
    explicit ContentsVisitor(Contents& contents)
        : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN), mContents(contents)
    {
    }
    void apply(osg::Geode& geode) override
    {
        const osg::Matrixd world = osg::computeLocalToWorld(getNodePath());
        float m[16];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                m[r * 4 + c] = float(world(r, c));
        for (unsigned d = 0; d < geode.getNumDrawables(); ++d)
        {
            const osg::Geometry* g = geode.getDrawable(d)->asGeometry();
            const auto* v = g ? dynamic_cast<const osg::Vec3Array*>(g->getVertexArray()) : nullptr;
            if (!v || v->empty())
                continue;
            std::vector<uint32_t> indices;
            for (unsigned p = 0; p < g->getNumPrimitiveSets(); ++p)
                if (const osg::DrawElements* e = g->getPrimitiveSet(p)->getDrawElements())
                    for (unsigned i = 0; i < e->getNumIndices(); ++i)
                        indices.push_back(e->index(i));
            mContents.Add(m, (*v)[0].ptr(), int(v->size()), 3, int(indices.size()),
                          [&indices](int i) { return indices[size_t(i)]; });
        }
    }

private:
    Contents& mContents;
};

// osgDB's plugin for .osgb, loaded before a step so that its code is not
// counted in the step's time or memory.
bool LoadOsgbPlugin()
{
    osgDB::Registry* registry = osgDB::Registry::instance();
    return registry->loadLibrary(registry->createLibraryNameForExtension("osgb")) != osgDB::Registry::NOT_LOADED;
}

bool SaveOsgb(StepResult& r)
{
    if (!LoadOsgbPlugin())
        std::fprintf(stderr, "Save/osgb: osgDB's plugin for .osgb did not load first\n");
    osg::ref_ptr<osg::Group> root = BenchSupport::OsgBoxScene(Positions());
    ContentsVisitor contents(r.contents);
    root->accept(contents);
    std::filesystem::remove(OsgPath());
    BeginStep(r);
    const auto start = Clock::now();
    const bool ok = osgDB::writeNodeFile(*root, OsgPath());
    EndStep(r, start);
    if (!ok)
        std::fprintf(stderr, "Save/osgb: osgDB could not write the scene\n");
    return ok;
}

bool LoadOsgb(StepResult& r)
{
    if (!LoadOsgbPlugin())
        std::fprintf(stderr, "Load/osgb: osgDB's plugin for .osgb did not load first\n");
    BeginStep(r);
    const auto start = Clock::now();
    osg::ref_ptr<osg::Node> root = osgDB::readNodeFile(OsgPath());
    EndStep(r, start);
    if (!root)
    {
        std::fprintf(stderr, "Load/osgb: osgDB could not read the scene (Save/osgb writes it)\n");
        return false;
    }
    ContentsVisitor contents(r.contents);
    root->accept(contents);
    return true;
}
#endif

// The steps, in the order they run: first on all processors, then again
// each pinned to one (this suffix on its name).
constexpr const char* kOneCore = "/one-core";
struct Step
{
    const char* name;
    bool (*run)(StepResult&);
};
const std::vector<Step>& Steps()
{
    static const std::vector<Step> steps = {
        {"Save/vyx", SaveVyx},
        {"Load/vyx", LoadVyx},
#if VYX_HAVE_OSG
        {"Save/osgb", SaveOsgb},
        {"Load/osgb", LoadOsgb},
#endif
    };
    return steps;
}

// Runs this program again with `argument` and collects what it printed on
// its standard output (its standard error goes where ours does). False
// when it could not be started or did not end with status 0.
bool RunSelf(const std::string& argument, std::string& output)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
    {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return false;
    }
    if (pid == 0)
    {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        char* const args[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>(argument.c_str()), nullptr};
        execv("/proc/self/exe", args);
        _exit(127);
    }
    close(pipeEnds[1]);
    char buffer[4096];
    for (;;)
    {
        const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::map<std::string, StepResult> gResults;
// The steps whose process failed or printed no figures: any fails the run.
std::vector<std::string> gFailedSteps;

void MeasureStep(benchmark::State& state, const std::string& step)
{
    for (auto _ : state)
    {
        std::string output;
        StepResult r;
        if (!RunSelf("--step=" + step, output) || !ScanStep(output.c_str(), r))
        {
            state.SkipWithError("the step failed in its own process (its messages are above)");
            gFailedSteps.push_back(step);
            return;
        }
        state.SetIterationTime(r.seconds);
        gResults[step] = r;
    }
    std::error_code ec;
    if (step.rfind("Save/", 0) == 0)
        state.counters["bytes"] = double(
            std::filesystem::file_size(step.find("/vyx") != std::string::npos ? VyxPath() : OsgPath(), ec));
}

void PrintFigures()
{
    const double n = NodeCount();
    // The steps measured, in the order they ran.
    std::vector<std::string> ran;
    for (const char* cores : {"", kOneCore})
        for (const Step& step : Steps())
            if (gResults.count(step.name + std::string(cores)))
                ran.push_back(step.name + std::string(cores));
    std::printf("\n%-20s %14s %14s\n", "workload", "total (s)", "per node (us)");
    for (const std::string& step : ran)
        std::printf("%-20s %14.3f %14.3f\n", step.c_str(), gResults[step].seconds, gResults[step].seconds / n * 1e6);
    std::printf("\nresident memory of each step, each in a process of its own\n");
    std::printf("  %-20s %8s %20s %20s %28s\n", "step", "before", "peak above before", "end above before",
                "peak above the world's own");
    std::printf("  %-20s %8s %10s %9s %10s %9s %28s\n", "", "MB", "MB", "KB/node", "MB", "KB/node", "KB/node");
    for (const std::string& step : ran)
    {
        const StepResult& r = gResults[step];
        const bool load = step.rfind("Load/", 0) == 0;
        // The world's own: a save's scene, held before it; a load's, held at its end.
        const double own = (load ? r.peak - r.end : r.peak - r.before) * 1024.0 / n;
        std::printf("  %-20s %8.1f %10.1f %9.3f %10.1f %9.3f %28.3f%s\n", step.c_str(), r.before, r.peak - r.before,
                    (r.peak - r.before) * 1024.0 / n, r.end - r.before, (r.end - r.before) * 1024.0 / n, own,
                    step.find("vyx") != std::string::npos ? " (target at most 1)" : "");
    }
    const Contents made = MadeContents();
    auto account = [&](const std::string& step)
    {
        const Contents& c = gResults[step].contents;
        char text[200];
        std::snprintf(text, sizeof text, "%s %ld nodes, %ld vertices, %ld indices, hash %016" PRIx64 "%s",
                      step.c_str(), c.nodes, c.vertices, c.indices, c.hash, c == made ? "" : " (not the scene made)");
        return std::string(text);
    };
    for (const char* cores : {"", kOneCore})
    {
        const std::string saveVyx = std::string("Save/vyx") + cores, loadVyx = std::string("Load/vyx") + cores;
        const std::string saveOsgb = std::string("Save/osgb") + cores, loadOsgb = std::string("Load/osgb") + cores;
        const char* where = *cores ? " (one core)" : "";
        if (gResults.count(saveVyx) && gResults.count(loadVyx))
        {
            const WorldSummary& saved = gResults[saveVyx].world;
            const WorldSummary& loaded = gResults[loadVyx].world;
            BenchSupport::SameWork::Check(
                (std::string("the loaded world against the saved one") + where).c_str(),
                loaded == saved && gResults[saveVyx].contents == made && gResults[loadVyx].contents == made,
                "nodes %ld / %ld, box sums %.6f / %.6f, vertex bytes %" PRIu64 " / %" PRIu64 ", index bytes %" PRIu64
                " / %" PRIu64 "; %s; %s",
                loaded.nodes, saved.nodes, loaded.boxSum, saved.boxSum, loaded.vertexBytes, saved.vertexBytes,
                loaded.indexBytes, saved.indexBytes, account(loadVyx).c_str(), account(saveVyx).c_str());
        }
#if VYX_HAVE_OSG
        for (const char* op : {"Save", "Load"})
        {
            const std::string vyx = std::string(op) + "/vyx" + cores, osgb = std::string(op) + "/osgb" + cores;
            if (gResults.count(vyx) && gResults.count(osgb))
                std::printf("%s%s: osgb / vyx per node = %.3f (target at least 1.5)\n", op,
                            *cores ? ", both on one core" : ", on all processors",
                            gResults[osgb].seconds / gResults[vyx].seconds);
        }
        if (gResults.count(saveOsgb) && gResults.count(loadOsgb))
            BenchSupport::SameWork::Check(
                (std::string("osgb's loaded scene against its saved one") + where).c_str(),
                gResults[saveOsgb].contents == made && gResults[loadOsgb].contents == made, "%s; %s",
                account(loadOsgb).c_str(), account(saveOsgb).c_str());
        if (gResults.count(loadVyx) && gResults.count(loadOsgb))
            BenchSupport::SameWork::Check(
                (std::string("scene package against osgb") + where).c_str(),
                gResults[loadVyx].contents == gResults[loadOsgb].contents && gResults[loadVyx].contents == made,
                "the boxes' matrices, vertices and indices loaded back: %s; %s", account(loadVyx).c_str(),
                account(loadOsgb).c_str());
#endif
    }
#if !VYX_HAVE_OSG
    std::printf("OpenSceneGraph is not installed: no ratio.\n");
#endif
}

// In a step's own process: runs the step and prints its figures. A name
// ending in kOneCore runs its step pinned to the processor it starts on.
int RunStep(const char* name)
{
    gStep = name;
    std::string base = name;
    const size_t suffix = base.size() > std::strlen(kOneCore) ? base.size() - std::strlen(kOneCore) : 0;
    if (suffix && base.compare(suffix, std::string::npos, kOneCore) == 0)
    {
        base.resize(suffix);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(std::max(0, sched_getcpu()), &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0)
        {
            std::fprintf(stderr, "%s: could not pin the step to one processor\n", name);
            return 1;
        }
    }
    for (const Step& step : Steps())
        if (base == step.name)
        {
            StepResult r;
            if (!step.run(r))
                return 1;
            PrintStep(r);
            return 0;
        }
    std::fprintf(stderr, "no step \"%s\"\n", name);
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    constexpr const char* kStepArgument = "--step=";
    if (argc == 2 && std::strncmp(argv[1], kStepArgument, std::strlen(kStepArgument)) == 0)
        return RunStep(argv[1] + std::strlen(kStepArgument));
    for (const char* cores : {"", kOneCore})
        for (const Step& step : Steps())
        {
            const std::string name = step.name + std::string(cores);
            benchmark::RegisterBenchmark(name.c_str(), [name](benchmark::State& state) { MeasureStep(state, name); })
                ->Unit(benchmark::kSecond)
                ->Iterations(1)
                ->UseManualTime();
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintFigures();
    benchmark::Shutdown();
    const int sameWork = BenchSupport::SameWork::Report();
    for (const std::string& step : gFailedSteps)
        std::printf("FAILED STEP: %s (no figures; its messages are above)\n", step.c_str());
    return gFailedSteps.empty() ? sameWork : 1;
}
