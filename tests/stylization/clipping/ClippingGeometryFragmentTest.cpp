/*
 * Clips cubes with the prism that a planar polyline spans and judges the result mostly by the
 * surface area that remains. Set gives a fragment its polyline and invert flag; Node supplies the
 * context, stores input items in an attribute cache, runs the fragment and collects its output
 * from the same cache. The plane sets built for a clip are kept on the polyline, so fragments that
 * share one also share and replace those sets. Later tests cover that reuse, meshes with several
 * levels of detail, and clipping from many threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "core/nodes/AttributeCache.h"
#include "core/states/TraversalState.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/meshes/LODMesh.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "stylization/clipping/ClippingGeometryFragment.h"
#include "stylization/items/StylizedLineItem.h"

namespace Vyx::Graphics
{
namespace
{
// The cube [-1, 1]^3 as 8 shared vertices and 12 triangles.
Objects::AutoPtr<Devices::SimpleMesh> Cube(float offset = 0.0f)
{
    Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(Devices::eVFPosition));
    // The bits of i choose the signs: bit 0 for x, bit 1 for y, bit 2 for z, so vertex 5 is (1,
    // -1, 1). The offset moves the cube along x alone.
    for (int i = 0; i < 8; ++i)
        vb.AddPosition((i & 1 ? 1.0f : -1.0f) + offset, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
    Devices::IndexBufferBuilder ib;
    // Corners go around each face in ring order, so cutting along the diagonal from the first to
    // the third gives two triangles that cover it exactly. Any other order would make them overlap
    // and spoil the areas.
    const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces)
    {
        ib.AddTriangle(f[0], f[1], f[2]);
        ib.AddTriangle(f[0], f[2], f[3]);
    }
    return Objects::MakeShared<Devices::SimpleMesh>(Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(),
                                                    ib.ToIndexBuffer());
}

// Total area of a triangle mesh, and the largest |x| and |y| its kept corners reach.
double Area(Devices::IRenderGeom* geometry, float* reach = nullptr)
{
    auto* mesh = static_cast<Devices::SimpleMesh*>(geometry->GetInterface(Devices::SimpleMesh::InterfaceID()));
    EXPECT_TRUE(mesh);
    // EXPECT_TRUE does not stop the function, so this return avoids the null mesh. An area of -1
    // matches no expected value.
    if (!mesh)
        return -1;
    const std::vector<vec3<float>> p = mesh->Positions();
    const std::vector<uint32_t> order = mesh->DrawIndices();
    double area = 0;
    // Leaves z out because the section bounds the prism in x and y, while the kept faces lie at z
    // = -1 and z = 1.
    float far = 0;
    for (size_t i = 0; i + 2 < order.size(); i += 3)
    {
        const vec3<float> a = p[order[i]], b = p[order[i + 1]], c = p[order[i + 2]];
        // Widened before subtracting, so the small tolerance on the area is not used up by float
        // rounding.
        const vec3<double> u{double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
        const vec3<double> v{double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
        const vec3<double> n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        // Half the length of the cross product is the triangle's area whatever its winding, so
        // this total does not notice flipped triangles.
        area += 0.5 * std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        for (const vec3<float>& q : {a, b, c})
            far = std::fmax(far, std::fmax(std::fabs(q.x), std::fabs(q.y)));
    }
    if (reach)
        *reach = far;
    return area;
}

// A square section from -h to h in x and y at height z.
template <class T> Objects::AutoPtr<Objects::ClipPolyline<T>> Square(T h, T z = 0, T x0 = 0)
{
    // The corners run counter-clockwise seen from +z, and x0 moves the centre along x.
    Objects::ListOfPoints3D<T> points;
    points.Add({x0 - h, -h, z});
    points.Add({x0 + h, -h, z});
    points.Add({x0 + h, h, z});
    points.Add({x0 - h, h, z});
    return Objects::MakeShared<Objects::ClipPolyline<T>>(points, true);
}

// The least a fragment needs for a run: a traversal state and a cache, joined by the context. The
// destructor frees both, so results must be held by counted pointers to outlive the node.
struct Node
{
    AttributeCache* list = AttributeCache::New();
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    StyleGraphContext context;
    std::vector<Objects::AutoPtr<Devices::RenderItem>> items;
    Node()
    {
        context.traversalState = state;
        context.attributeLODList = list;
        // Add and Run pass the same 1 when they store the input and look up the output.
        state->StyleLOD(1);
    }
    ~Node()
    {
        AttributeCache::Destroy(list);
        state->Delete();
    }
    // Stores the item as unstylized input; the output is looked up later under the fragment's own
    // interface ID.
    void Add(Objects::ARefCounted* item) { list->AddCache(state->InputType(), AttributeLODList::UnstylizedID(), item, 0, false, 1); }
    // One visit: the node's cache keeps the fragment's output after it.
    template <class T> std::vector<Objects::AutoPtr<Objects::ARefCounted>> Run(ClippingGeometryFragment<T>& f)
    {
        // An empty result can mean that the run failed or that nothing was left after clipping. A
        // test that must tell these apart has to call the fragment's Run itself.
        std::vector<Objects::AutoPtr<Objects::ARefCounted>> out;
        if (!f.Run(&context))
            return out;
        CacheContainer c;
        if (list->GetCacheContainer(c, state->InputType(), ClippingGeometryFragment<T>::InterfaceID(), 0, 1))
            for (int i = 0; i < c.Count(); ++i)
                out.push_back(c[i]);
        return out;
    }
};

Devices::RenderItem* ItemOf(Objects::ARefCounted* e)
{
    return static_cast<Devices::RenderItem*>(e->GetInterface(Devices::RenderItem::InterfaceID()));
}

// A fresh visit of a node holding one item.
// The results are held: the node's cache goes with the visit.
template <class T> std::vector<Objects::AutoPtr<Objects::ARefCounted>> Visit(ClippingGeometryFragment<T>& f, Objects::ARefCounted* item)
{
    // Because the node is new, no output from an earlier visit can be found in its cache. What
    // carries over between visits lives on the fragment, the polyline or the item.
    Node node;
    node.Add(item);
    return node.Run(f);
}

// Takes the base type so that a test can also pass null or a polyline of the other precision.
template <class T> void Set(ClippingGeometryFragment<T>& f, Objects::ARefCounted* polyline, bool invert)
{
    f.Input(ClippingGeometryFragment<T>::PolylineName())->AsCountedObject(polyline);
    f.Input(ClippingGeometryFragment<T>::InvertName())->AsBool(invert);
}
} // namespace

// The cube has six faces of area 4, 24 in all. A square of half-width 0.5 cuts a 1 by 1 patch out
// of the top and the bottom, so 2 remains inside and 22 outside; the side faces at distance 1 are
// not touched by the prism.
template <class T> void KeepsInsideOrOutsideTheSquare()
{
    auto cube = Cube();
    Objects::AutoPtr<Devices::RenderItem> item(new Devices::RenderItem(nullptr, cube.Get()));
    struct Case
    {
        bool invert;
        double area;     // of the cube's surface kept
        float maxReach;  // how far from the axis kept corners may lie
    } cases[] = {{false, 2.0, 0.5f}, {true, 22.0, 1.0f}};
    for (const Case& c : cases)
    {
        Node node;
        node.Add(item.Get());
        ClippingGeometryFragment<T> f;
        auto square = Square<T>(T(0.5));
        Set(f, square.Get(), c.invert);
        // The results are held here, so they remain valid for the checks below.
        const auto out = node.Run(f);
        ASSERT_EQ(out.size(), 1u);
        Devices::RenderItem* clipped = ItemOf(out[0].Get());
        ASSERT_TRUE(clipped);
        EXPECT_NE(clipped, item.Get()) << "a copy carries the clipped mesh";
        float reach = 0;
        EXPECT_NEAR(Area(clipped->RenderGeometry(), &reach), c.area, 1e-4) << c.invert;
        EXPECT_LE(reach, c.maxReach + 1e-5f);
        // Other items may share this mesh, so clipping has to write to a new one.
        EXPECT_EQ(cube->VertexCount(), 8) << "the source mesh is untouched";
    }
}

TEST(ClippingGeometryFragment, KeepsThePrismOrWithInvertWhatLiesOutside)
{
    KeepsInsideOrOutsideTheSquare<float>();
    KeepsInsideOrOutsideTheSquare<double>();
    // The two precisions have different IDs, so output cached by one is not looked up as the
    // other's.
    EXPECT_EQ(ClippingGeometryFragment<float>::InterfaceID(), Objects::Intern(u"Vyx.Graphics.ClippingGeometryFragment"));
    EXPECT_EQ(ClippingGeometryFragment<double>::InterfaceID(),
              Objects::Intern(u"Vyx.Graphics.ClippingGeometryFragmentDouble"));
}

TEST(ClippingGeometryFragment, UntouchedItemsStayVanishedOnesGoOthersPassThrough)
{
    auto cube = Cube();
    Objects::AutoPtr<Devices::RenderItem> item(new Devices::RenderItem(nullptr, cube.Get()));
    // An item without geometry has nothing to clip and is expected back as it is.
    Objects::AutoPtr<Devices::RenderItem> empty(new Devices::RenderItem(nullptr, nullptr));
    Objects::AutoPtr<StylizedLineItem<float>> line(new StylizedLineItem<float>(*item, nullptr));
    {
        Node node;
        node.Add(item.Get());
        node.Add(empty.Get());
        node.Add(line.Get());
        ClippingGeometryFragment<float> f;
        // Reaches from -4 to 4 and so encloses the whole cube; no triangle is cut and no copy is
        // needed.
        auto big = Square<float>(4.0f);
        Set(f, big.Get(), false);
        const auto out = node.Run(f);
        // Outputs keep the order of the inputs, which the three checks below rely on.
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[0].Get(), item.Get()) << "nothing cut: the same item";
        EXPECT_EQ(out[1], empty.Get());
        EXPECT_EQ(out[2], line.Get()) << "stylized lines are not clipped";
    }
    {
        ClippingGeometryFragment<float> f;
        // Spans x from 4.5 to 5.5, while the cube ends at 1, so nothing remains.
        auto away = Square<float>(0.5f, 0.0f, 5.0f);
        Set(f, away.Get(), false);
        EXPECT_TRUE(Visit(f, item.Get()).empty()) << "clipped away: dropped";
        // A polyline of the other precision, or none, passes everything.
        auto wide = Square<double>(0.5);
        // With the right precision this square would cut the cube and yield a new item. Getting
        // the same item back shows that the polyline was ignored.
        Set(f, wide.Get(), false);
        auto out = Visit(f, item.Get());
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].Get(), item.Get());
        Set(f, nullptr, false);
        out = Visit(f, item.Get());
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].Get(), item.Get());
    }
    {
        // A polyline whose points do not span a plane fails the run.
        Node node;
        node.Add(item.Get());
        ClippingGeometryFragment<float> f;
        Objects::ListOfPoints3D<float> one;
        // A single point gives no plane, so no plane sets can be built.
        one.Add({0, 0, 0});
        auto point = Objects::MakeShared<Objects::ClipPolyline<float>>(one, true);
        Set(f, point.Get(), false);
        CacheContainer c;
        // Calls the fragment directly because Node::Run would turn the failure into an empty list.
        EXPECT_FALSE(f.Run(&node.context));
    }
}

TEST(ClippingGeometryFragment, PlaneSetsAreCachedOnThePolylineUntilTheBoundOrInvertChanges)
{
    using Sets = Objects::ClipPolyline<float>::ListOfFloat4Sets;
    // Copies the plane coefficients out so that contents can be compared. An equal pointer shows
    // reuse, but a rebuild is shown by different values, since new sets might occupy the old
    // address.
    auto values = [](const Sets& sets)
    {
        std::vector<float> out;
        for (int i = 0; i < sets.Count(); ++i)
            for (int k = 0; k < sets[i].Count(); ++k)
                out.insert(out.end(), {sets[i][k].x, sets[i][k].y, sets[i][k].z, sets[i][k].w});
        return out;
    };
    // Sets are looked up by locale; the visits here store theirs under null.
    const Objects::ALocale* world = nullptr;
    auto square = Square<float>(0.5f);
    ClippingGeometryFragment<float> f;
    // Inverted, the pieces reach the bound, so their planes show a rebuild.
    Set(f, square.Get(), true);
    auto small = Cube();
    Objects::AutoPtr<Devices::RenderItem> item(new Devices::RenderItem(nullptr, small.Get()));
    ASSERT_EQ(Visit(f, item.Get()).size(), 1u);
    const Sets* first = square->GeneratedPlaneSets(world);
    ASSERT_TRUE(first);
    // Taken now because the rebuild below may leave the pointer to the first sets invalid.
    const std::vector<float> firstValues = values(*first);
    ASSERT_EQ(Visit(f, item.Get()).size(), 1u);
    EXPECT_EQ(square->GeneratedPlaneSets(world), first) << "same bound, same flag: reused";

    // An item reaching outside the bound rebuilds the sets for the larger bound.
    auto moved = Cube(4.0f);
    // The cube moved by 4 spans x from 3 to 5, beyond the bound made for the first one, which is
    // why the bound must reach at least 5 afterwards.
    Objects::AutoPtr<Devices::RenderItem> far(new Devices::RenderItem(nullptr, moved.Get()));
    Visit(f, far.Get());
    EXPECT_GE(square->Bound().mMax.x, 5.0);
    ASSERT_TRUE(square->GeneratedPlaneSets(world));
    const std::vector<float> secondValues = values(*square->GeneratedPlaneSets(world));
    EXPECT_NE(secondValues, firstValues);

    // Turning invert off rebuilds them too.
    Set(f, square.Get(), false);
    // The original cube lies within the enlarged bound, so the changed flag alone has to trigger
    // this rebuild.
    ASSERT_EQ(Visit(f, item.Get()).size(), 1u);
    EXPECT_FALSE(square->Invert());
    ASSERT_TRUE(square->GeneratedPlaneSets(world));
    // The square is convex, so without invert one set of planes describes it.
    EXPECT_EQ(square->GeneratedPlaneSets(world)->Count(), 1);
    EXPECT_NE(values(*square->GeneratedPlaneSets(world)), secondValues);

    // A clone shares the polyline and so its cache.
    Objects::AutoPtr<ClippingGeometryFragment<float>> clone(static_cast<ClippingGeometryFragment<float>*>(f.Clone()));
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->Polyline(), square.Get());
}

TEST(ClippingGeometryFragment, LODMeshesKeepTheirLevels)
{
    auto near = Cube();
    auto coarse = Cube();
    Objects::AutoPtr<Devices::LODMesh> lod(new Devices::LODMesh());
    lod->AddMesh(15.0f, near.Get());
    lod->AddMesh(5.0f, coarse.Get());
    Objects::AutoPtr<Devices::RenderItem> item(new Devices::RenderItem(nullptr, lod.Get()));
    // 0.5 cuts both levels and 4 encloses them, so the second round shows that copying happens
    // even when no triangle changes.
    for (float h : {0.5f, 4.0f})
    {
        Node node;
        node.Add(item.Get());
        ClippingGeometryFragment<float> f;
        auto square = Square<float>(h);
        Set(f, square.Get(), false);
        const auto out = node.Run(f);
        ASSERT_EQ(out.size(), 1u);
        Devices::RenderItem* result = ItemOf(out[0].Get());
        ASSERT_NE(result, item.Get()) << "a LOD mesh is always copied";
        auto* copy = static_cast<Devices::LODMesh*>(result->RenderGeometry()->GetInterface(Devices::LODMesh::InterfaceID()));
        ASSERT_TRUE(copy);
        ASSERT_EQ(copy->MeshCount(), 2);
        // Both levels hold the same cube, so clipping one and skipping the other would show up as
        // an area of 24 beside one of 2.
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(Area((*copy)[i]), h < 1 ? 2.0 : 24.0, 1e-4) << h << " level " << i;
    }
}

} // namespace Vyx::Graphics

namespace Vyx::Graphics
{
// Two fragments share one polyline and rebuild its sets in turn while
// eight threads clip with them: each clip uses whole sets of one build.
TEST(ClippingGeometryFragment, SharedPolylineClipsOnManyThreads)
{
    auto square = Square<float>(0.5f);
    ClippingGeometryFragment<float> keep, cut;
    // Inputs are set before the threads start; the threads themselves only run the fragments.
    Set(keep, square.Get(), false);
    Set(cut, square.Get(), true);
    auto cube = Cube();
    Objects::AutoPtr<Devices::RenderItem> item(new Devices::RenderItem(nullptr, cube.Get()));
    std::vector<std::thread> threads;
    // The threads count mismatches and the main thread checks the total once after joining, so a
    // bad clip does not end a worker early.
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 40; ++i)
                {
                    // Threads with even and odd t use opposite fragments at the same i, and each
                    // thread switches on every step. This keeps the shared polyline changing
                    // between its two kinds of sets.
                    const bool invert = (i + t) % 2 == 1;
                    // Every call makes its own node, which leaves the fragments, the polyline, the
                    // item and its mesh as the shared objects.
                    const auto out = Visit(invert ? cut : keep, item.Get());
                    // The size is tested first so that out[0] exists when it is read. Planes mixed
                    // from two builds would be expected to give an area other than 2 or 22.
                    if (out.size() != 1 || std::fabs(Area(ItemOf(out[0].Get())->RenderGeometry()) - (invert ? 22.0 : 2.0)) > 1e-4)
                        ++wrong;
                }
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}
} // namespace Vyx::Graphics
