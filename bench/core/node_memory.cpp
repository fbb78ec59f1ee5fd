// The heap memory of a node with its box mesh, against OpenSceneGraph's
// form of the same scene, in one run. The library's side: a BSP world of
// geometry nodes, each with its own matrix and its own indexed box mesh (8
// positions, 36 16-bit indices, 12 triangles), all sharing one effect
// instance, as the world-package benchmark builds it. Each box's corners are
// moved by a small offset of its own, so that every node holds vertex data
// of its own, as each Geometry of OpenSceneGraph's side does (the device
// layer shares equal buffer data, so boxes of the same vertices would share
// one vertex buffer): that figure is the one compared and held to the
// target; the figure for boxes that all have the same vertices is printed
// beside it. OpenSceneGraph's side:
// a MatrixTransform and a Geode per box, each Geode with its own Geometry,
// vertex array and 36 unsigned-short indices, one StateSet shared by every
// Geode, under Groups of 16.
//
// Memory is the heap in use as glibc's mallinfo2 counts it (the bytes of
// blocks in use, their headers and rounding included, plus blocks mapped on
// their own), read before and after each side builds its scene; the
// difference over the node count is the figure per node. Every malloc is
// counted too (usable bytes and blocks), so that the library's side can say
// which of its objects the bytes go to, built step by step in a second
// world. Both sides must build the same work: the node count and the sums of
// vertices and indices over the scene. VYX_BENCH_NODES sets the node count
// (100,000 by default).
//
// A host's scene is walked, and a first walk splits the world's cells and
// makes what they keep for walks: the library's figure after that walk is
// the one held to the target, at most 600 bytes per node.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <unordered_set>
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

#if VYX_HAVE_OSG
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>
#endif

// --- the counted heap ---------------------------------------------------------
// Every malloc of the process is counted on its way to glibc's (the library
// routes its operator new there too): usable bytes and blocks live, counted
// without locking order (the builds run on one thread; other threads' blocks
// are counted as well).
extern "C"
{
    void* __libc_malloc(size_t);
    void __libc_free(void*);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);
    void* __libc_memalign(size_t, size_t);
}

namespace
{
std::atomic<long long> gHeapBytes{0};
std::atomic<long long> gHeapBlocks{0};

void* Counted(void* p)
{
    if (p)
    {
        gHeapBytes.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
        gHeapBlocks.fetch_add(1, std::memory_order_relaxed);
    }
    return p;
}
void Uncount(void* p)
{
    if (p)
    {
        gHeapBytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
        gHeapBlocks.fetch_sub(1, std::memory_order_relaxed);
    }
}
} // namespace

extern "C"
{
    void* malloc(size_t n)
    {
        return Counted(__libc_malloc(n));
    }
    void free(void* p)
    {
        Uncount(p);
        __libc_free(p);
    }
    void* calloc(size_t n, size_t size)
    {
        return Counted(__libc_calloc(n, size));
    }
    void* realloc(void* p, size_t n)
    {
        const long long before = p ? static_cast<long long>(malloc_usable_size(p)) : 0;
        void* q = __libc_realloc(p, n);
        if (!q && n)
            return nullptr; // the old block stays, counted
        if (p)
        {
            gHeapBytes.fetch_sub(before, std::memory_order_relaxed);
            gHeapBlocks.fetch_sub(1, std::memory_order_relaxed);
        }
        return Counted(q);
    }
    void* memalign(size_t alignment, size_t n)
    {
        return Counted(__libc_memalign(alignment, n));
    }
    void* aligned_alloc(size_t alignment, size_t n)
    {
        return Counted(__libc_memalign(alignment, n));
    }
    int posix_memalign(void** out, size_t alignment, size_t n)
    {
        void* p = Counted(__libc_memalign(alignment, n));
        if (!p)
            return ENOMEM;
        *out = p;
        return 0;
    }
}

using namespace Vyx;
using Objects::AutoPtr;

namespace
{
int NodeCount() { return BenchSupport::BoxCount(100000); }

const std::vector<vec3<float>>& Positions()
{
    static const std::vector<vec3<float>> positions = BenchSupport::BoxPositions(NodeCount());
    return positions;
}

const auto& kCorners = BenchSupport::kBoxCorners;
const auto& kIndices = BenchSupport::kBoxIndices;

// The heap in use: bytes of blocks in use in every arena and of blocks
// mapped on their own.
long long HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

// What a scene holds, counted over its drawables.
struct SceneWork
{
    long nodes = 0;
    long long vertices = 0;
    long long indices = 0;
    // Vertex buffers told apart by address (the library's side).
    long vertexBuffers = 0;
};

// Heap figures of one side, per node.
struct Figures
{
    double heapPerNode = 0;
    double blockBytesPerNode = 0;
    double blocksPerNode = 0;
    // The library's heap in use per node once a first walk of the world has
    // split its cells (and made what its cells keep for walks).
    double heapAfterWalkPerNode = 0;
    SceneWork work;
};
std::map<std::string, Figures> gFigures;

// Where the library's bytes go: bytes and blocks per node of
// each step of making a node, in the order made (malloc's usable bytes).
struct Step
{
    const char* name;
    long long bytes = 0;
    long long blocks = 0;
};
std::vector<Step> gSteps;

// --- the library's side -----------------------------------------------------

struct VyxDevice
{
    AutoPtr<Devices::RecordingDevice> device;
    AutoPtr<Devices::EffectInstance> material;
    Devices::AVertexFormat* format = nullptr;
    VyxDevice()
    {
        Devices::Sys::Initialize();
        device = Objects::MakeShared<Devices::RecordingDevice>();
        Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
        material = effect ? effect->NewInstance() : nullptr;
        format = Devices::FormatCache::Acquire(Devices::eVFPosition);
    }
};
VyxDevice& Device()
{
    static VyxDevice* device = new VyxDevice();
    return *device;
}

using BenchSupport::ForEachLeaf;

SceneWork CountWork(Objects::IWorld* world)
{
    SceneWork work;
    std::unordered_set<const void*> buffers;
    ForEachLeaf(world,
                [&](Objects::ISpatialNode* n)
                {
                    auto* node = static_cast<Graphics::GeometryNode*>(
                        n->GetInterface(Graphics::GeometryNode::InterfaceID()));
                    if (!node)
                        return;
                    ++work.nodes;
                    auto* mesh = dynamic_cast<Devices::SimpleMesh*>(node->RenderGeometry());
                    if (mesh && mesh->VertexBuffer())
                    {
                        work.vertices += mesh->VertexBuffer()->VertexCount();
                        buffers.insert(mesh->VertexBuffer());
                    }
                    if (mesh && mesh->IndexBuffer())
                        work.indices += mesh->IndexBuffer()->ElementCount();
                });
    work.vertexBuffers = long(buffers.size());
    return work;
}

// How the boxes' vertices are made.
enum class EBoxData
{
    eDistinct, // each box's corners moved by an offset of its own
    eShared,   // every box of the same corners (one vertex buffer for all)
};

// The offset of box `i`'s corners: steps of 1e-4 on each axis, different for
// every box of the scene and at most 0.1 in all.
vec3<float> CornerOffset(int i)
{
    return {float(i % 1000) * 1e-4f, float((i / 1000) % 1000) * 1e-4f, float(i / 1000000) * 1e-4f};
}

// One node as a host makes it; `step` is called after each part is made
// with the part's name.
template <class StepDone>
Graphics::GeometryNode* MakeNode(VyxDevice& d, const vec3<float>& p, int index, EBoxData data, StepDone&& step)
{
    const vec3<float> offset = data == EBoxData::eDistinct ? CornerOffset(index) : vec3<float>{0.0f, 0.0f, 0.0f};
    float xyz[24];
    for (int k = 0; k < 8; ++k)
        for (int a = 0; a < 3; ++a)
            xyz[k * 3 + a] = kCorners[k][a] + offset[a];
    AutoPtr<Devices::AVertexBuffer> vb(Devices::BufferCache::CreateVertexBuffer(d.format, 8, xyz));
    step("vertex buffer");
    AutoPtr<Devices::AIndexBuffer> ib(Devices::BufferCache::CreateIndexBuffer(36, 0, kIndices));
    step("index buffer");
    Objects::Box3 box({-.5f + offset.x, -.5f + offset.y, -.5f + offset.z},
                      {.5f + offset.x, .5f + offset.y, .5f + offset.z});
    AutoPtr<Devices::SimpleMesh> mesh(
        new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb, ib, &box));
    step("mesh");
    auto* node = new Graphics::GeometryNode();
    step("node with its render item and cache");
    node->RenderGeometry(mesh);
    node->EffectInst(d.material);
    step("geometry and effect handed to the node");
    node->WorldMatrix(AutoPtr<Objects::SharedMatrix>(
                          new Objects::SharedMatrix(Objects::ADevMatrix::Translation({p.x, p.y, p.z}))),
                      false);
    step("matrix");
    return node;
}

void BuildVyx(benchmark::State& state, EBoxData data)
{
    VyxDevice& d = Device();
    for (auto _ : state)
    {
        const long long heap0 = HeapInUse(), bytes0 = gHeapBytes.load(), blocks0 = gHeapBlocks.load();
        AutoPtr<Graphics::BSPWorld> world(new Graphics::BSPWorld());
        int index = 0;
        for (const vec3<float>& p : Positions())
            world->Add(MakeNode(d, p, index++, data, [](const char*) {}));
        const double n = NodeCount();
        Figures& f = gFigures[data == EBoxData::eDistinct ? "vyx" : "vyx-shared"];
        f.heapPerNode = double(HeapInUse() - heap0) / n;
        f.blockBytesPerNode = double(gHeapBytes.load() - bytes0) / n;
        f.blocksPerNode = double(gHeapBlocks.load() - blocks0) / n;
        f.work = CountWork(world.Get());
        f.heapAfterWalkPerNode = double(HeapInUse() - heap0) / n;
        state.counters["heap_bytes_per_node"] = f.heapPerNode;
    }
}

// The same nodes again, each step's heap bytes summed on its own.
void BuildVyxBySteps(benchmark::State& state)
{
    VyxDevice& d = Device();
    for (auto _ : state)
    {
        gSteps.clear();
        AutoPtr<Graphics::BSPWorld> world(new Graphics::BSPWorld());
        long long bytes = gHeapBytes.load(), blocks = gHeapBlocks.load();
        size_t at = 0;
        auto done = [&](const char* name)
        {
            if (at == gSteps.size())
                gSteps.push_back({name});
            const long long b = gHeapBytes.load(), k = gHeapBlocks.load();
            gSteps[at].bytes += b - bytes;
            gSteps[at].blocks += k - blocks;
            bytes = b;
            blocks = k;
            ++at;
        };
        int index = 0;
        for (const vec3<float>& p : Positions())
        {
            at = 0;
            Graphics::GeometryNode* node = MakeNode(d, p, index++, EBoxData::eDistinct, done);
            world->Add(node);
            done("added to the world");
        }
        // What the first walk adds: the cells of the split and their
        // members' entries, less the root's member list and index.
        at = gSteps.size();
        CountWork(world.Get());
        done("first walk of the world");
    }
}

#if VYX_HAVE_OSG
// --- OpenSceneGraph's side --------------------------------------------------

class WorkCounter : public osg::NodeVisitor
{
public:
    WorkCounter() : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN) {}
    void apply(osg::Geode& geode) override
    {
        for (unsigned i = 0; i < geode.getNumDrawables(); ++i)
            if (const osg::Geometry* g = geode.getDrawable(i)->asGeometry())
            {
                ++work.nodes;
                if (const osg::Array* v = g->getVertexArray())
                    work.vertices += v->getNumElements();
                for (unsigned k = 0; k < g->getNumPrimitiveSets(); ++k)
                    work.indices += g->getPrimitiveSet(k)->getNumIndices();
            }
        traverse(geode);
    }
    SceneWork work;
};

osg::ref_ptr<osg::Group> OsgScene() { return BenchSupport::OsgBoxScene(Positions()); }

void BuildOsg(benchmark::State& state)
{
    for (auto _ : state)
    {
        const long long heap0 = HeapInUse(), bytes0 = gHeapBytes.load(), blocks0 = gHeapBlocks.load();
        osg::ref_ptr<osg::Group> root = OsgScene();
        // The bounds are made as the first cull makes them.
        root->getBound();
        const double n = NodeCount();
        Figures& f = gFigures["osg"];
        f.heapPerNode = double(HeapInUse() - heap0) / n;
        f.blockBytesPerNode = double(gHeapBytes.load() - bytes0) / n;
        f.blocksPerNode = double(gHeapBlocks.load() - blocks0) / n;
        WorkCounter counter;
        root->accept(counter);
        f.work = counter.work;
        state.counters["heap_bytes_per_node"] = f.heapPerNode;
    }
}
#endif

void PrintFigures()
{
    const double n = NodeCount();
    std::printf("\nheap in use per node (mallinfo2 uordblks + hblkhd, difference over the build of %d "
                "nodes, OpenSceneGraph's bounds made)\n",
                NodeCount());
    std::printf("  %-10s %12s %22s %22s\n", "side", "heap bytes", "block bytes", "blocks");
    for (const auto& [side, f] : gFigures)
        std::printf("  %-10s %12.1f %22.1f %22.2f\n", side.c_str(), f.heapPerNode, f.blockBytesPerNode,
                    f.blocksPerNode);
    // A host's scene is walked: the figure after a first walk is the one the
    // target is for.
    constexpr double kTargetBytesPerNode = 600.0;
    if (gFigures.count("vyx"))
    {
        const double walked = gFigures["vyx"].heapAfterWalkPerNode;
        std::printf("  vyx after a first walk of the world (its cells split): %.1f\n", walked);
        if (gFigures.count("vyx-shared"))
            std::printf("  vyx-shared (every box of the same vertices, one vertex buffer for all) after a "
                        "first walk: %.1f\n",
                        gFigures["vyx-shared"].heapAfterWalkPerNode);
        std::printf("\nvyx heap per node with vertex data of its own after a first walk = %.1f (target: at "
                    "most %.0f): %s\n",
                    walked, kTargetBytesPerNode, walked <= kTargetBytesPerNode ? "reached" : "NOT reached");
    }
    if (!gSteps.empty())
    {
        std::printf("\nthe library's node by steps (usable bytes and blocks per node)\n");
        for (const Step& s : gSteps)
            std::printf("  %-40s %10.1f %8.2f\n", s.name, double(s.bytes) / n, double(s.blocks) / n);
    }
#if VYX_HAVE_OSG
    if (gFigures.count("vyx") && gFigures.count("osg"))
    {
        const Figures& v = gFigures["vyx"];
        const Figures& o = gFigures["osg"];
        std::printf("osg / vyx heap per node after a first walk = %.3f\n", o.heapPerNode / v.heapAfterWalkPerNode);
        BenchSupport::SameWork::Check(
            "node memory against OpenSceneGraph's scene",
            v.work.nodes == NodeCount() && o.work.nodes == v.work.nodes &&
                o.work.vertices == v.work.vertices && o.work.indices == v.work.indices,
            "nodes %ld / %ld of %d, vertices %lld / %lld, indices %lld / %lld", v.work.nodes, o.work.nodes,
            NodeCount(), v.work.vertices, o.work.vertices, v.work.indices, o.work.indices);
    }
#else
    std::printf("OpenSceneGraph is not installed: no ratio.\n");
#endif
    if (gFigures.count("vyx"))
    {
        const Figures& v = gFigures["vyx"];
        BenchSupport::SameWork::Check("the library's world against the scene asked for",
                                      v.work.nodes == NodeCount() && v.work.vertices == 8LL * NodeCount() &&
                                          v.work.indices == 36LL * NodeCount(),
                                      "nodes %ld of %d, vertices %lld, indices %lld", v.work.nodes,
                                      NodeCount(), v.work.vertices, v.work.indices);
        // Each compared node keeps vertex data of its own, as each of
        // OpenSceneGraph's Geometries does.
        BenchSupport::SameWork::Check("the library's nodes each with a vertex buffer of its own",
                                      v.work.vertexBuffers == v.work.nodes, "vertex buffers %ld for %ld nodes",
                                      v.work.vertexBuffers, v.work.nodes);
    }
}
} // namespace

int main(int argc, char** argv)
{
    // The device and the positions are made before either side is measured.
    Device();
    Positions();
    benchmark::RegisterBenchmark("Build/vyx", BuildVyx, EBoxData::eDistinct)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("Build/vyx_shared_vertices", BuildVyx, EBoxData::eShared)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
#if VYX_HAVE_OSG
    benchmark::RegisterBenchmark("Build/osg", BuildOsg)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif
    benchmark::RegisterBenchmark("Build/vyx_by_steps", BuildVyxBySteps)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintFigures();
    benchmark::Shutdown();
    return BenchSupport::SameWork::Report();
}
