/*
 * Checks how surface nodes turn their models into cached render items, and what makes those items
 * stale. A test visits a node through a CurveRig, which realizes it at a level of detail, then
 * reads the cached items, their meshes and the node's flags. Changes go in through the node's
 * setters or through change packets synchronized by an object manager, and a further visit is
 * needed before the cached items show them. Several checks compare pointers, so that sharing,
 * reuse and rebuilding can be told apart even where the contents would be equal.
 */
#include <cstring>
#include <array>
#include <cmath>
#include <map>

#include "core/changes/StandardObjectManager.h"
#include "core/nodes/ItemFlags.h"
#include "core/worlds/ListWorld.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/selection/CubeRegion.h"
#include "platform/devices/selection/CylinderRegion.h"
#include "platform/devices/selection/SphereRegion.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "primitives/surfaces/base/SurfaceChangePacket.h"
#include "primitives/surfaces/solids/BoxChangePacket.h"
#include "tests/primitives/surfaces/SurfaceTestSupport.h"

namespace SurfaceTests
{
namespace
{
// Sums the vertices of the items cached for exactly this level, without realizing anything itself.
// Items that carry no mesh are skipped, and a level with nothing cached gives 0, so the node has
// to be visited first.
int CachedVertices(ARenderNode* node, int lod)
{
    int n = 0;
    for (Devices::IRenderItem* item : CachedItems(node, lod))
        if (Devices::SimpleMesh* mesh = MeshOf(item))
            n += mesh->VertexCount();
    return n;
}

// Gives a new instance of the stock solid effect on each call. The tests compare instances by
// address, so two calls yield two distinguishable effects although both draw the same way.
Devices::EffectInstance* NewSolidInstance(CurveRig& rig)
{
    return rig.device->Caches().Effects().Acquire(APrimitiveNode::StockSolidName())->NewInstance();
}

// Applies packets as a host does: queued on the object manager of a world
// holding the node, then SyncChanges.
void Apply(ARenderNode* node, std::initializer_list<IChangePacket*> packets)
{
    ARenderNode* list[1] = {node};
    ListWorld world(list, 0, 1);
    StandardObjectManager manager(&world);
    // Every packet is queued before the one synchronization, so packets for the same node can be
    // merged and reach it as a single change. Calling Apply once per packet would not exercise
    // merging.
    for (IChangePacket* p : packets)
        manager.ChangeNode(p);
    manager.SyncChanges();
}

// Runs the same checks over each node class in one precision. A box has no levels of detail and
// caches its item at 15 whatever level is asked for; the others cache theirs at the requested 7.
template <class T> void EveryNodeRealizesAtTheTraversalLevel()
{
    CurveRig rig;
    auto nodes = EverySurfaceNode<T>();
    for (auto& [what, node] : nodes)
    {
        Devices::ListOfRenderables& items = rig.Visit(node, 7);
        const bool box = what == "box";
        EXPECT_EQ(node->HasLODs(), !box) << what;
        const int lod = box ? 15 : 7;
        std::vector<Devices::IRenderItem*> cached = CachedItems(node, lod);
        ASSERT_EQ(cached.size(), 1u) << what << " at level " << lod;
        ASSERT_EQ(items.Count(), 1) << what;
        // The visit has to hand out the very item that sits in the cache, not an equal copy.
        EXPECT_EQ(items[0], cached[0]) << what;
        ASSERT_NE(cached[0]->EffectInst(), nullptr) << what;
        EXPECT_EQ(cached[0]->EffectInst()->Effect()->Name(), APrimitiveNode::StockSolidName()) << what;
        ASSERT_NE(MeshOf(cached[0]), nullptr) << what;
        EXPECT_EQ(MeshOf(cached[0])->PrimitiveType(), Objects::EPRIMITIVE_TRIANGLELIST) << what;
        EXPECT_GE(MeshOf(cached[0])->VertexCount(), box ? 8 : 4) << what;
        EXPECT_TRUE(node->TestAll(ItemFlag::FullyRealized)) << what;
        EXPECT_EQ(node->VertexCountOfLOD(lod), MeshOf(cached[0])->VertexCount())
            << what << ": once realized, the estimate is the realized count";
        // The plane is left out along with the box: no growth in vertices is demanded of it at the
        // finer level. The visit at 15 must come first, as CachedVertices counts only what is
        // already realized.
        if (!box && what != "plane")
        {
            rig.Visit(node, 15);
            EXPECT_GT(CachedVertices(node, 15), CachedVertices(node, 7)) << what << ": finer at level 15";
        }
    }
    ReleaseAll(nodes);
}
} // namespace

namespace
{
// How a triangle mesh closes: its triangles with their corners welded by
// position, triangles that collapse to a line or a point left out.
struct Closure
{
    // Counts the triangles left after welding, without the collapsed ones.
    int triangles = 0;
    // Edges used other than once in each direction: an edge with no
    // opposite (a hole) or two triangles wound the same way along it.
    int badEdges = 0;
    // Signed: positive when the triangles are wound outwards, negative when they are wound
    // inwards. It measures an enclosed volume only if badEdges is 0.
    double volume = 0.0;
};

// Welds the vertices by position, then counts how often each directed edge is used while summing
// the signed volume. In a closed, consistently wound mesh every edge is walked once in each
// direction by its two triangles. A tetrahedron has 4 triangles and 12 directed edges, each with
// its opposite, so no bad edge; a lone triangle has 3 edges without opposites, so 3 bad ones.
Closure ClosureOf(Devices::SimpleMesh* mesh)
{
    Closure out;
    Devices::AVertexBuffer* vb = mesh ? mesh->VertexBuffer() : nullptr;
    Devices::AIndexBuffer* ib = mesh ? mesh->IndexBuffer() : nullptr;
    if (!vb || !ib)
    {
        // A missing mesh or buffer must not pass for a closed one: with -1 the callers' comparison
        // with 0 fails, where the default 0 would let it through.
        out.badEdges = -1;
        return out;
    }
    // Positions are read as the first three floats of each vertex in stream 0. The stride is added
    // to a float pointer, so it counts floats and not bytes.
    const auto* data = reinterpret_cast<const float*>(vb->StreamData(0));
    const int stride = vb->Stride(0);
    std::map<std::array<long, 3>, int> welded;
    std::vector<int> id(static_cast<size_t>(vb->VertexCount()));
    std::vector<std::array<double, 3>> at;
    for (int i = 0; i < vb->VertexCount(); ++i)
    {
        const float* p = data + i * stride;
        // Rounding to a grid of 1e-4 gives vertices that differ only by float noise the same key:
        // 0.12341 and 0.12344 both become 1234. Without it, the duplicates along a seam or at a
        // pole would look like holes.
        const std::array<long, 3> key = {std::lround(p[0] * 1e4), std::lround(p[1] * 1e4), std::lround(p[2] * 1e4)};
        // The candidate id is the next free place in the list of positions. If the key already
        // exists, emplace changes nothing and returns the earlier entry, so a duplicate vertex
        // takes the id of the first one found there.
        auto [it, added] = welded.emplace(key, static_cast<int>(at.size()));
        if (added)
            at.push_back({p[0], p[1], p[2]});
        id[static_cast<size_t>(i)] = it->second;
    }
    std::map<std::pair<int, int>, int> directed;
    for (int t = 0; t + 2 < ib->ElementCount(); t += 3)
    {
        const int a = id[ib->Index(t)], b = id[ib->Index(t + 1)], c = id[ib->Index(t + 2)];
        // Where vertices coincide, as they can at a sphere's pole, a triangle may have two equal
        // corners after welding. It covers no area, and counting its edges would report faults on
        // a sound mesh.
        if (a == b || b == c || c == a)
            continue;
        ++out.triangles;
        for (auto [from, to] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}})
            ++directed[{from, to}];
        const auto &p = at[size_t(a)], &q = at[size_t(b)], &r = at[size_t(c)];
        // This is the signed volume of the tetrahedron from the origin to the triangle, p . (q x
        // r) / 6. For the corners (1,0,0), (0,1,0) and (0,0,1) it is 1/6, and swapping two corners
        // makes it -1/6. Over a closed mesh the parts outside the solid cancel, so the origin need
        // not lie inside it.
        out.volume += (p[0] * (q[1] * r[2] - q[2] * r[1]) - p[1] * (q[0] * r[2] - q[2] * r[0]) +
                       p[2] * (q[0] * r[1] - q[1] * r[0])) /
                      6.0;
    }
    for (const auto& [edge, count] : directed)
    {
        auto back = directed.find({edge.second, edge.first});
        // Both the edge and its opposite must occur exactly once. The test is made per directed
        // entry, so if a to b is used twice and b to a once, both entries count as bad.
        if (count != 1 || back == directed.end() || back->second != 1)
            ++out.badEdges;
    }
    return out;
}

// Visits each solid at all 16 levels and measures the mesh cached for that level. Coarse levels
// matter most here, since a sampling with too few steps can flatten a solid or leave it open.
template <class T> void ClosedSolidsAreClosedAtEveryLevel()
{
    CurveRig rig;
    std::vector<std::pair<std::string, APrimitiveNode*>> solids;
    auto add = [&](const char* what, APrimitiveNode* n)
    {
        // This reference is the one that ReleaseAll gives back at the end.
        n->AddRef();
        solids.emplace_back(what, n);
    };
    using namespace Objects;
    add("box", new BoxNode<T>(new Box<T>({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2, 3, 4)));
    add("sphere", new SphereNode<T>(new Sphere<T>({0, 0, 0}, 2)));
    add("torus", new TorusNode<T>(new Torus<T>({0, 0, 0}, 3, 1, {1, 1, 0})));
    add("flat torus", new TorusNode<T>(new Torus<T>({1, 2, 3}, 3, 1, {0, 0, 1})));
    for (auto& [what, node] : solids)
        for (int lod = 0; lod <= 15; ++lod)
        {
            rig.Visit(node, lod);
            // The box is looked up at 15 on every pass, because it has no levels and keeps its
            // only item there.
            const std::vector<Devices::IRenderItem*> items = CachedItems(node, node->HasLODs() ? lod : 15);
            ASSERT_EQ(items.size(), 1u) << what << " at level " << lod;
            const Closure c = ClosureOf(MeshOf(items[0]));
            // Four is the smallest number of triangles that can enclose a volume.
            EXPECT_GE(c.triangles, 4) << what << " at level " << lod;
            EXPECT_EQ(c.badEdges, 0) << what << " at level " << lod;
            EXPECT_GT(c.volume, 0.0) << what << " at level " << lod << ": wound outwards, enclosing a volume";
        }
    ReleaseAll(solids);
}
} // namespace

// Every closed solid samples to a closed mesh wound outwards at every level,
// down to the coarsest.
TEST(SurfaceNodeRealization, ClosedSolidsAreClosedAndWoundOutwardsAtEveryLevel)
{
    ClosedSolidsAreClosedAtEveryLevel<float>();
    ClosedSolidsAreClosedAtEveryLevel<double>();
}

TEST(SurfaceNodeRealization, EveryNodeClassRealizesAtTheTraversalLevelInBothPrecisions)
{
    EveryNodeRealizesAtTheTraversalLevel<float>();
    EveryNodeRealizesAtTheTraversalLevel<double>();
}

// Buffers are shared through cache keys built from the shape's kind and sampling counts, not from
// its position or size. The visits must come before the lookups, because realizing a node is what
// puts its buffers under those keys.
TEST(SurfaceNodeRealization, EqualShapesShareTheirBuffersAndAStylesViewTypeEndsTheKey)
{
    CurveRig rig;
    auto sphere = [](float x, float r)
    {
        auto* s = new Objects::Sphere<float>({x, 1, 2}, r);
        s->SamplingCountU(40);
        s->SamplingCountV(20);
        return s;
    };
    // The two spheres differ in centre and radius but agree in their sampling counts, 40 by 20,
    // which is all that the shared key depends on here.
    Objects::AutoPtr<SphereNode<float>> a(new SphereNode<float>(sphere(0, 1)));
    Objects::AutoPtr<SphereNode<float>> b(new SphereNode<float>(sphere(5, 3)));
    rig.Visit(a.Get());
    rig.Visit(b.Get());
    Devices::BufferCache& cache = rig.device->Caches().Buffers();
    EXPECT_NE(cache.Acquire(Objects::Intern(u"Sphere.40.20.0.VB")), nullptr);
    EXPECT_NE(cache.Acquire(Objects::Intern(u"Sphere.40.20.0.IB")), nullptr);
    Devices::SimpleMesh* ma = MeshOf(CachedItems(a.Get(), 15)[0]);
    Devices::SimpleMesh* mb = MeshOf(CachedItems(b.Get(), 15)[0]);
    EXPECT_EQ(ma->VertexBuffer(), mb->VertexBuffer()) << "one sampling for both";
    EXPECT_EQ(ma->IndexBuffer(), mb->IndexBuffer());
    // One vertex for each pair of sampling steps: 40 * 20 = 800.
    EXPECT_EQ(ma->VertexCount(), 40 * 20);
    EXPECT_NE(CachedItems(b.Get(), 15)[0]->WorldMatrix(), CachedItems(a.Get(), 15)[0]->WorldMatrix())
        << "each node's model matrix scales the shared unit sphere";

    // A style of view type 4 ends the key with ".4"; it shares with its kind.
    Objects::AutoPtr<SurfaceStyle> four(new SurfaceStyle());
    four->ViewType(4, true);
    Objects::AutoPtr<SphereNode<float>> styled(new SphereNode<float>(sphere(1, 2)));
    styled->SurfaceStyles(four.Get());
    rig.Visit(styled.Get());
    EXPECT_NE(cache.Acquire(Objects::Intern(u"Sphere.40.20.0.4.VB")), nullptr);
    EXPECT_NE(MeshOf(CachedItems(styled.Get(), 15)[0])->VertexBuffer(), ma->VertexBuffer());

    // Tori share by the ratio of their radii only.
    Objects::AutoPtr<TorusNode<double>> t1(
        new TorusNode<double>(new Objects::Torus<double>({0, 0, 0}, 4, 1, {0, 0, 1})));
    // The radii 8 and 2 have the ratio 4, as do 4 and 1, so this torus shares with the first
    // despite its other centre and axis. The third has 4 / 2 = 2 and needs its own buffer.
    Objects::AutoPtr<TorusNode<double>> t2(
        new TorusNode<double>(new Objects::Torus<double>({3, 0, 0}, 8, 2, {0, 1, 0})));
    Objects::AutoPtr<TorusNode<double>> t3(
        new TorusNode<double>(new Objects::Torus<double>({0, 0, 0}, 4, 2, {0, 0, 1})));
    rig.Visit(t1.Get());
    rig.Visit(t2.Get());
    rig.Visit(t3.Get());
    EXPECT_EQ(MeshOf(CachedItems(t1.Get(), 15)[0])->VertexBuffer(),
              MeshOf(CachedItems(t2.Get(), 15)[0])->VertexBuffer());
    EXPECT_NE(MeshOf(CachedItems(t1.Get(), 15)[0])->VertexBuffer(),
              MeshOf(CachedItems(t3.Get(), 15)[0])->VertexBuffer());
}

// Follows the choice of effect through three states of one node: no style, a style with an effect,
// and a style without one. Each change is followed by a visit, since the cached item is what gets
// inspected.
TEST(SurfaceNodeRealization, AStylesEffectWinsOverTheNodesOwn)
{
    CurveRig rig;
    Objects::AutoPtr<Devices::EffectInstance> own(NewSolidInstance(rig));
    Objects::AutoPtr<Devices::EffectInstance> styles(NewSolidInstance(rig));
    Objects::AutoPtr<CylinderNode<double>> node(
        new CylinderNode<double>(new Objects::Cylinder<double>({0, 0, 0}, {0, 1, 0}, 2, 1)));
    node->EffectInst(own.Get());
    rig.Visit(node.Get());
    EXPECT_EQ(CachedItems(node.Get(), 15)[0]->EffectInst(), own.Get());

    Objects::AutoPtr<SurfaceStyle> withEffect(new SurfaceStyle(styles.Get()));
    node->SurfaceStyles(withEffect.Get());
    rig.Visit(node.Get());
    EXPECT_EQ(CachedItems(node.Get(), 15)[0]->EffectInst(), styles.Get()) << "the style's effect wins";

    Objects::AutoPtr<SurfaceStyle> without(new SurfaceStyle());
    node->SurfaceStyles(without.Get());
    rig.Visit(node.Get());
    EXPECT_EQ(CachedItems(node.Get(), 15)[0]->EffectInst(), own.Get())
        << "a style without one leaves the node's";
}

// The same call with null has two outcomes, depending on whether a style is already attached. The
// getter returns null in both cases, so only HasAttachment can tell an empty attachment from a
// removed one.
TEST(SurfaceNodeRealization, ANullStyleAddsAnEmptyAttachmentOrRemovesTheStyle)
{
    Objects::AutoPtr<DiskNode<float>> node(
        new DiskNode<float>(new Objects::Disk<float>({0, 0, 0}, 1, {0, 0, 1})));
    Objects::UString* key = Objects::Intern(u"Vyx.Graphics.SurfaceStyle");
    node->SurfaceStyles(nullptr);
    EXPECT_TRUE(node->HasAttachment(key)) << "added with no data";
    EXPECT_EQ(node->SurfaceStyles(), nullptr);
    Objects::AutoPtr<SurfaceStyle> style(new SurfaceStyle());
    node->SurfaceStyles(style.Get());
    EXPECT_EQ(node->SurfaceStyles(), style.Get());
    node->SurfaceStyles(nullptr);
    EXPECT_FALSE(node->HasAttachment(key)) << "a null style removes an existing one";
}

// Takes one sphere node through a new model, a new effect, an effect bit without an effect, a
// merged style and model, and a style alone. The world box follows as soon as the changes are
// synchronized, while the cached items change only at the next visit. With the centre at x = 1,
// the box's largest x is 1 plus the radius: 2, 4 and then 6.
TEST(SurfaceNodeRealization, SurfacePacketsActAtTheNextRealizationAfterSyncChanges)
{
    CurveRig rig;
    Objects::AutoPtr<SphereNode<double>> node(
        new SphereNode<double>(new Objects::Sphere<double>({1, 0, 0}, 1)));
    rig.Visit(node.Get());
    // Held, so that a rebuilt item cannot take its place in memory.
    Objects::AutoPtr<Devices::IRenderItem> first(CachedItems(node.Get(), 15)[0]);
    EXPECT_DOUBLE_EQ(node->WorldBox().mMax.x, 2.0);

    // A new model: the box follows, the items are sampled again.
    auto* remodel = static_cast<SurfaceChangePacket<double>*>(node->NewChangePacket());
    // Filling in a value and setting its bit in the change type are separate steps, and the packet
    // is given both before it is applied.
    remodel->NewMathModel(new Objects::Sphere<double>({1, 0, 0}, 3));
    remodel->ChangeType(SurfaceChange::NewModel);
    Apply(node.Get(), {remodel});
    EXPECT_FALSE(node->Test(ItemFlag::GeometryRealized));
    EXPECT_DOUBLE_EQ(node->WorldBox().mMax.x, 4.0);
    rig.Visit(node.Get());
    // Held for the same reason as the first item: the later comparisons by address mean something
    // only while this one stays alive.
    Objects::AutoPtr<Devices::IRenderItem> second(CachedItems(node.Get(), 15)[0]);
    EXPECT_NE(second.Get(), first.Get());

    // A new effect reaches the cached item; a packet with the bit and no
    // effect only marks the effect stale.
    Objects::AutoPtr<Devices::EffectInstance> effect(NewSolidInstance(rig));
    auto* reeffect = static_cast<SurfaceChangePacket<double>*>(node->NewChangePacket());
    reeffect->NewEffect(effect.Get());
    reeffect->ChangeType(SurfaceChange::NewEffect);
    Apply(node.Get(), {reeffect});
    rig.Visit(node.Get());
    EXPECT_EQ(CachedItems(node.Get(), 15)[0], second.Get()) << "an effect alone keeps the geometry";
    EXPECT_EQ(CachedItems(node.Get(), 15)[0]->EffectInst(), effect.Get());
    auto* stale = node->NewChangePacket();
    stale->ChangeType(SurfaceChange::NewEffect);
    Apply(node.Get(), {stale});
    EXPECT_FALSE(node->Test(ItemFlag::EffectRealized));
    EXPECT_EQ(node->EffectInst(), effect.Get()) << "kept";

    // A new style alone forces a rebuild; merged packets keep the latest of
    // each value.
    Objects::AutoPtr<SurfaceStyle> style(new SurfaceStyle(effect.Get()));
    auto* restyle = static_cast<SurfaceChangePacket<double>*>(node->NewChangePacket());
    restyle->NewSurfaceStyle(style.Get());
    restyle->ChangeType(SurfaceChange::NewStyle);
    auto* later = static_cast<SurfaceChangePacket<double>*>(node->NewChangePacket());
    later->NewMathModel(new Objects::Sphere<double>({1, 0, 0}, 5));
    later->ChangeType(SurfaceChange::NewModel);
    // The first packet brings only the style and the second only the model, so both must survive
    // the merge for the two checks that follow.
    Apply(node.Get(), {restyle, later});
    EXPECT_EQ(node->SurfaceStyles(), style.Get());
    EXPECT_DOUBLE_EQ(node->WorldBox().mMax.x, 6.0) << "the merged model";
    rig.Visit(node.Get());
    EXPECT_NE(CachedItems(node.Get(), 15)[0], second.Get());
    Devices::BufferCache& cache = rig.device->Caches().Buffers();
    EXPECT_NE(cache.Acquire(Objects::Intern(u"Sphere.32.16.0.2.VB")), nullptr)
        << "the style's view type 2 keys it";

    // Applied directly with UpdateNode instead of through a manager, and kept alive, so that its
    // change type can be read afterwards.
    Objects::AutoPtr<IChangePacket> styleOnly(node->NewChangePacket());
    static_cast<SurfaceChangePacket<double>*>(styleOnly.Get())->NewSurfaceStyle(nullptr);
    styleOnly->ChangeType(SurfaceChange::NewStyle);
    // Confirms that the geometry is up to date beforehand; otherwise the same flag being clear
    // after the update would prove nothing.
    EXPECT_TRUE(node->Test(ItemFlag::GeometryRealized));
    styleOnly->UpdateNode();
    EXPECT_FALSE(node->Test(ItemFlag::GeometryRealized)) << "a style alone makes the geometry stale";
    EXPECT_EQ(styleOnly->ChangeType() & SurfaceChange::NewStyle, 0u) << "the style bit is used up";
    EXPECT_EQ(node->SurfaceStyles(), nullptr);
}

// Covers the box's own packet class in two parts: packets applied to a realized node, then merges
// done by hand on packets that are never applied. The second part inspects the merged values
// themselves, which the node would not reveal.
TEST(SurfaceNodeRealization, BoxPacketsMarkTheGeometryAtOnceAndMergeByValue)
{
    CurveRig rig;
    using Box = Objects::Box<float>;
    Objects::AutoPtr<BoxNode<float>> node(
        new BoxNode<float>(new Box({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2, 2, 2)));
    rig.Visit(node.Get(), 3);
    ASSERT_EQ(CachedItems(node.Get(), 15).size(), 1u) << "a box realizes at 15";
    // The eight corners of the box, shared between its faces.
    EXPECT_EQ(CachedVertices(node.Get(), 15), 8);
    Objects::AutoPtr<Devices::IRenderItem> first(CachedItems(node.Get(), 15)[0]);

    auto* packet = static_cast<BoxChangePacket<float>*>(node->NewChangePacket());
    // The axes are given with length 1.41 and have to be normalized. Each half-extent of 2 then
    // adds 2 / 1.41 to x, which makes 2.83 in all; used as they stand, the axes would give 4.
    packet->NewMathModel(new Box({0, 0, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 1}, 4, 4, 4));
    EXPECT_FALSE(node->Test(ItemFlag::GeometryRealized)) << "stale from the moment the packet holds a box";
    packet->ChangeType(BoxChange::NewModel);
    Objects::AutoPtr<Devices::EffectInstance> effect(NewSolidInstance(rig));
    auto* later = static_cast<BoxChangePacket<float>*>(node->NewChangePacket());
    later->NewEffect(effect.Get());
    later->ChangeType(BoxChange::NewEffect);
    Apply(node.Get(), {packet, later});
    EXPECT_NEAR(node->WorldBox().mMax.x, 2.0 * std::sqrt(2.0), 1e-5) << "the rotated box";
    rig.Visit(node.Get());
    EXPECT_NE(CachedItems(node.Get(), 15)[0], first.Get());
    EXPECT_EQ(CachedItems(node.Get(), 15)[0]->EffectInst(), effect.Get());

    // An effect-only packet with no effect clears the merged packet's effect;
    // a plain packet merges the base values only.
    Objects::AutoPtr<IChangePacket> a(node->NewChangePacket());
    Objects::AutoPtr<IChangePacket> b(node->NewChangePacket());
    static_cast<BoxChangePacket<float>*>(a.Get())->NewEffect(effect.Get());
    a->ChangeType(BoxChange::NewEffect);
    b->ChangeType(BoxChange::NewEffect);
    // The second packet has the effect bit but a null effect, and the bit decides: the null
    // replaces the effect held by the first.
    a->MergeChanges(*b);
    EXPECT_EQ(static_cast<BoxChangePacket<float>*>(a.Get())->NewEffect(), nullptr);
    Objects::AutoPtr<Objects::Box<float>> kept(new Box({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 1, 1));
    static_cast<BoxChangePacket<float>*>(a.Get())->NewMathModel(kept.Get());
    static_cast<BoxChangePacket<float>*>(a.Get())->NewEffect(effect.Get());
    Objects::AutoPtr<IChangePacket> plain(new ChangePacket(node.Get()));
    // The plain packet sets both bits but belongs to the base class, which has nowhere to keep a
    // box or an effect. The merge must therefore leave both values alone instead of clearing them
    // as the null effect did above.
    plain->ChangeType(BoxChange::NewModel | BoxChange::NewEffect);
    a->MergeChanges(*plain);
    EXPECT_EQ(static_cast<BoxChangePacket<float>*>(a.Get())->NewMathModel(), kept.Get())
        << "a plain packet carries no box";
    EXPECT_EQ(static_cast<BoxChangePacket<float>*>(a.Get())->NewEffect(), effect.Get());
}

// Puts 13 nodes without a model through realization and selection: 11 built empty and 2 that lose
// their model through a packet. None may produce an item, and SelectTest must answer that it did
// not handle the region, which is different from reporting a miss.
TEST(SurfaceNodeRealization, NodesWithoutModelsRealizeNothingHaveEmptyBoxesAndLeaveSelectionToTheirItems)
{
    CurveRig rig;
    Devices::SelectionContext sc;
    Devices::IIntersectionList hits;
    std::vector<Objects::AutoPtr<APrimitiveNode>> nodes = {
        new BoxNode<float>(),           new BoundedPlaneNode<double>(),
        new SphereNode<float>(),        new TorusNode<double>(),
        new DiskNode<float>(),          new ConeNode<double>(),
        new CylinderNode<float>(),      new NurbsSurfaceNode<double>(),
        new BezierSurfaceNode<float>(), new BSplineSurfaceNode<double>(),
        new PlaneNode<float>()};
    // Stripped by packets: a sphere and a box.
    auto* sphere = new SphereNode<double>(new Objects::Sphere<double>({1, 1, 1}, 1));
    nodes.emplace_back(sphere);
    // A packet with the model bit set and no model takes the node's model away.
    Apply(sphere, {[&]
                   {
                       IChangePacket* p = sphere->NewChangePacket();
                       p->ChangeType(SurfaceChange::NewModel);
                       return p;
                   }()});
    auto* box =
        new BoxNode<double>(new Objects::Box<double>({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 1, 1));
    nodes.emplace_back(box);
    Apply(box, {[&]
                {
                    IChangePacket* p = box->NewChangePacket();
                    p->ChangeType(BoxChange::NewModel);
                    return p;
                }()});
    const int regions[] = {Devices::eRegionPoint, Devices::eRegionCube, Devices::eRegionSphere,
                           Devices::eRegionCylinder};
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        APrimitiveNode* node = nodes[i].Get();
        const std::string what = "node " + std::to_string(i);
        EXPECT_EQ(node->Model(), nullptr) << what;
        // The plane is exempt from the empty box, and is recognized by its interface because the
        // list holds only base pointers.
        if (!node->GetInterface(PlaneNode<float>::InterfaceID()))
        {
            EXPECT_TRUE(node->WorldBox().IsEmpty()) << what;
        }
        EXPECT_EQ(rig.Visit(node).Count(), 0) << what;
        EXPECT_TRUE(CachedItems(node, 15).empty()) << what;
        EXPECT_EQ(node->VertexCountOfLOD(15), 0) << what;
        for (int kind : regions)
        {
            Objects::AutoPtr<Devices::ISelectionRegion> region;
            switch (kind)
            {
            case Devices::eRegionPoint:
                region = new Devices::PointRegion(0, 0);
                break;
            case Devices::eRegionCube:
                region = new Devices::CubeRegion({-9, -9, -9}, {9, 9, 9});
                break;
            case Devices::eRegionSphere:
                region = new Devices::SphereRegion({0, 0, 0}, 9);
                break;
            default:
                region = new Devices::CylinderRegion(9, 9);
                break;
            }
            // SelectTest reads its input from the contexts, so the region and the node's world
            // matrix have to be in place before each call.
            rig.dc->SelectionRegion(region.Get());
            rig.state->WorldMatrix(node->WorldMatrix());
            EXPECT_EQ(node->SelectTest(*rig.dc, sc, *rig.state, &hits), Devices::eSelectionNotHandled)
                << what;
        }
        // Cleared so that the next node is visited without a selection region left on the device
        // context.
        rig.dc->SelectionRegion(nullptr);
    }
    // One list collects the hits of all 52 selection tests, so a single count at the end covers
    // them.
    EXPECT_EQ(hits.Count(), 0);
}
} // namespace SurfaceTests

namespace SurfaceTests
{
// A sphere with a style graph realized for an effect that reads positions only, then drawn with
// one that also reads normals: the cached buffer gets its normals sampled
// from the sphere again (the analytic ones), not averaged from its faces.
TEST(SurfaceNodeRealization, AChannelTheEffectNowNeedsIsSampledFromThePrimitive)
{
    CurveRig rig;
    // A minimal effect whose only purpose is to declare a normal input beside the position, which
    // makes its required vertex format include normals.
    static const char* kLit = "@effect NormalReader\n"
                              "@technique Main\n@pass P0\n@vertex\n"
                              "layout(location = 0) in vec3 POSITION;\n"
                              "layout(location = 1) in vec3 NORMAL;\n"
                              "void main() {}\n@fragment\nvoid main() {}\n";
    Devices::ARenderEffect* lit = rig.device->Caches().Effects().Acquire(kLit, std::strlen(kLit),
                                                                         Objects::Intern(u"NormalReader"), nullptr, 0);
    ASSERT_NE(lit, nullptr);
    Objects::AutoPtr<Devices::EffectInstance> solid(NewSolidInstance(rig));
    Objects::AutoPtr<Devices::EffectInstance> withNormals(lit->NewInstance());
    // These two preconditions give the test its meaning: the first effect must not ask for normals
    // and the second must, or no channel would be missing when the effects are swapped.
    ASSERT_EQ(solid->RequiredVertexFormat(nullptr)->FormatBits(false) & Devices::eVFNormal, 0u);
    ASSERT_NE(withNormals->RequiredVertexFormat(nullptr)->FormatBits(false) & Devices::eVFNormal, 0u);

    // Off the origin, so that normals measured from the wrong point would show up as errors.
    const vec3<double> centre{1, -2, 3};
    Objects::AutoPtr<SphereNode<double>> node(new SphereNode<double>(new Objects::Sphere<double>(centre, 2)));
    node->EffectInst(solid.Get());
    // A style graph makes the node's buffers its own, sampled with what the
    // effect reads.
    node->SetFlags(ItemFlag::HasStyle, true);
    rig.Visit(node.Get());
    Devices::SimpleMesh* before = MeshOf(CachedItems(node.Get(), 15)[0]);
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(before->VertexBuffer()->VertexFormat()->IndexOf(Devices::eUsageNormal), -1);
    // Copied now, because the second visit may replace the mesh it was read from.
    const int count = before->VertexCount();

    node->EffectInst(withNormals.Get());
    rig.Visit(node.Get());
    Devices::SimpleMesh* after = MeshOf(CachedItems(node.Get(), 15)[0]);
    ASSERT_NE(after, nullptr);
    Devices::AVertexBuffer* vb = after->VertexBuffer();
    Devices::AVertexFormat* format = vb->VertexFormat();
    const int pi = format->IndexOf(Devices::eUsagePosition), ni = format->IndexOf(Devices::eUsageNormal);
    ASSERT_GE(ni, 0) << "the normals were added";
    ASSERT_EQ(vb->VertexCount(), count) << "the same vertices";
    const Devices::VertexField& pf = format->Field(pi);
    const Devices::VertexField& nf = format->Field(ni);
    const float* ps = reinterpret_cast<const float*>(vb->StreamData(pf.stream));
    const float* ns = reinterpret_cast<const float*>(vb->StreamData(nf.stream));
    // Positions are relative to the node's geometry origin; the analytic
    // normal of a point is its direction from the centre.
    const vec3<double> o = node->GeometryOrigin();
    double worst = 0;
    for (int i = 0; i < count; ++i)
    {
        // Stride and offset are added to float pointers, so both count floats. Each field is read
        // from its own stream, as the added normals need not lie in the same one as the positions.
        const float* p = ps + i * vb->Stride(pf.stream) + pf.offset;
        const float* n = ns + i * vb->Stride(nf.stream) + nf.offset;
        // Adding the origin restores the world position, and subtracting the centre leaves the
        // radius vector. The world point (3, -2, 3) gives (2, 0, 0) with length 2, so its normal
        // has to be (1, 0, 0).
        const double d[3] = {p[0] + o.x - centre.x, p[1] + o.y - centre.y, p[2] + o.z - centre.z};
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int k = 0; k < 3; ++k)
            worst = std::max(worst, std::abs(n[k] - d[k] / len));
    }
    // The largest error of any component has to stay within float rounding. Normals averaged from
    // the flat faces would in general miss this bound, which is how the two sources are told
    // apart.
    EXPECT_LT(worst, 1e-5) << "the sphere's own normals";
}
} // namespace SurfaceTests
