#include "hiddenline/intersection/IntersectPair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>

#include "MeshFixtures.h"
#include "SegmentChecks.h"
#include "core/nodes/GeometryNode.h"
#include "hiddenline/intersection/IERenderNode.h"
#include "hiddenline/intersection/WorldVertices.h"
#include "hiddenline/intersection/WorldVerticesCache.h"
#include "platform/objects/math/ALocale.h"
#include "tests/script/ScriptTestSupport.h"

using namespace Vyx;
using namespace Vyx::Graphics::IntersectionEdges;
using namespace IntersectionFixtures;
using OccurrenceData = OccurrenceNode::OccurrenceData;

namespace
{
// A tree node holding one occurrence of a mesh, its box given by hand.
struct Occ
{
    OccurrenceNode node;
    OccurrenceData data;

    Occ(Objects::AutoPtr<Devices::IRenderGeom> mesh, vec3<double> lo, vec3<double> hi,
        Objects::ALocale* locale = nullptr)
    {
        AddMesh(data, mesh);
        data.mLocale = locale;
        node.mBox = Objects::SBox3(lo, hi);
        node.mData = &data;
    }
};

IERenderNode* Compute(Occ& a, Occ& b)
{
    ListOfOccurrencePairs pairs{{&a.node, &b.node, nullptr}};
    WorldVerticesCache cache(&pairs);
    IntersectPair::Run(cache, pairs, false);
    cache.EvictAll();
    EXPECT_EQ(cache.BytesInUse(), 0u);
    return pairs[0].mResult;
}

const float kLoA[3] = {-1, -1, -1}, kHiA[3] = {1, 1, 1};
const float kLoB[3] = {-0.3f, -0.4f, -0.5f}, kHiB[3] = {1.7f, 1.6f, 1.5f};
} // namespace

TEST(IntersectPair, OverlappingCubesTraceTheirClosedLoopWhateverTheSearch)
{
    // Plain cubes go brute force; cubes cut into 3 × 3 faces (108
    // triangles) get trees: tree against tree, tree against triangles both
    // ways. All give the same loop on both surfaces.
    auto plainA = [] { return MakeCube(0, 0, 0, 1); };
    auto plainB = [] { return MakeCube(0.7f, 0.6f, 0.5f, 1); };
    auto gridA = [] { return MakeGridCube(0, 0, 0, 1, 3); };
    auto gridB = [] { return MakeGridCube(0.7f, 0.6f, 0.5f, 1, 3); };
    using Make = Objects::AutoPtr<Devices::IRenderGeom> (*)();
    const struct
    {
        const char* name;
        Make a, b;
    } cases[] = {{"brute force", plainA, plainB},
                 {"two trees", gridA, gridB},
                 {"tree first", gridA, plainB},
                 {"tree second", plainA, gridB}};
    double reference = -1;
    for (const auto& c : cases)
    {
        Occ a(c.a(), {-1, -1, -1}, {1, 1, 1});
        Occ b(c.b(), {-0.3, -0.4, -0.5}, {1.7, 1.6, 1.5});
        Objects::AutoPtr<IERenderNode> node(Compute(a, b));
        if (node.Get())
            node->ReleaseRef(); // the holder keeps the result's one reference
        ASSERT_NE(node.Get(), nullptr) << c.name;
        const std::vector<float> s = SegmentsOf(node.Get());
        for (size_t i = 0; i < s.size(); i += 3)
        {
            EXPECT_TRUE(OnSurface(&s[i], kLoA, kHiA)) << c.name;
            EXPECT_TRUE(OnSurface(&s[i], kLoB, kHiB)) << c.name;
        }
        ExpectClosed(s);
        if (reference < 0)
            reference = Length(s);
        EXPECT_NEAR(Length(s), reference, 1e-4) << c.name;
    }
    // The loop runs along the six edges of the common box [-0.3, 1] ×
    // [-0.4, 1] × [-0.5, 1] that join a face of A to a face of B.
    EXPECT_NEAR(reference, 2 * (1.3 + 1.4 + 1.5), 1e-4);
}

TEST(IntersectPair, ClosedMeshesDoNotCrossThemselves)
{
    // Neighbouring triangles share vertices (near ones in the plain cube,
    // shared indices after welding in the cut one): no self segment.
    for (auto mesh : {MakeCube(0, 0, 0, 1), MakeGridCube(0, 0, 0, 1, 4)})
    {
        Occ a(mesh, {-1, -1, -1}, {1, 1, 1});
        EXPECT_EQ(Compute(a, a), nullptr);
    }
}

TEST(IntersectPair, SelfCrossingMeshGivesItsSegments)
{
    // Two triangles of one mesh piercing each other.
    Occ a(MakeMesh({-2, -1, 0, 2, -1, 0, 0, 2, 0, -0.5f, 0, -1, 0.5f, 0, -1, 0, 0, 1}), {-2, -1, -1},
          {2, 2, 1});
    Objects::AutoPtr<IERenderNode> node(Compute(a, a));
    ASSERT_NE(node.Get(), nullptr);
    node->ReleaseRef();
    EXPECT_EQ(SegmentsOf(node.Get()).size(), 6u);
}

TEST(IntersectPair, OccurrencesInTwoLocalesGiveTheSegmentsOfTheFirstsLocale)
{
    // B stored relative to a locale at (100, 0, 0), A in world space: the
    // segments are those of the same geometry in one locale. Both the
    // brute-force and the two-tree paths convert.
    Objects::AutoPtr<Objects::ALocale> far =
        Objects::MakeShared<Objects::ALocale>(vec3<double>{100.0, 0.0, 0.0});
    for (int n : {1, 3})
    {
        auto cubeB = [&](float cx)
        { return n == 1 ? MakeCube(cx, 0.6f, 0.5f, 1) : MakeGridCube(cx, 0.6f, 0.5f, 1, n); };
        auto cubeA = [&] { return n == 1 ? MakeCube(0, 0, 0, 1) : MakeGridCube(0, 0, 0, 1, n); };
        Occ a1(cubeA(), {-1, -1, -1}, {1, 1, 1});
        Occ b1(cubeB(0.7f), {-0.3, -0.4, -0.5}, {1.7, 1.6, 1.5});
        Occ a2(cubeA(), {-1, -1, -1}, {1, 1, 1});
        Occ b2(cubeB(0.7f - 100.0f), {-0.3, -0.4, -0.5}, {1.7, 1.6, 1.5}, far.Get());
        Objects::AutoPtr<IERenderNode> one(Compute(a1, b1)), two(Compute(a2, b2));
        ASSERT_NE(one.Get(), nullptr);
        ASSERT_NE(two.Get(), nullptr) << n;
        one->ReleaseRef();
        two->ReleaseRef();
        EXPECT_EQ(two->Locale(), nullptr);
        // The walks may visit in another order: compare the sorted segments.
        const std::vector<float> s1 = Sorted(SegmentsOf(one.Get())), s2 = Sorted(SegmentsOf(two.Get()));
        ASSERT_EQ(s1.size(), s2.size()) << n;
        for (size_t i = 0; i < s1.size(); ++i)
            EXPECT_NEAR(s1[i], s2[i], 1e-4f);
    }
}

TEST(IntersectPair, ParallelRunGivesTheSerialResults)
{
    // A row of overlapping cut cubes, each pair with its neighbour, and a
    // pair whose second occurrence has a broken mesh (no result).
    const int n = 12;
    std::vector<std::unique_ptr<Occ>> occ;
    for (int i = 0; i < n; ++i)
        occ.push_back(std::make_unique<Occ>(MakeGridCube(1.5f * i, 0.1f * i, 0, 1, 3),
                                            vec3<double>{1.5 * i - 1, 0.1 * i - 1, -1},
                                            vec3<double>{1.5 * i + 1, 0.1 * i + 1, 1}));
    Occ broken(MakeMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 9}), {0, 0, 0}, {1, 1, 0});
    auto pairsOf = [&]
    {
        ListOfOccurrencePairs pairs;
        for (int i = 0; i + 1 < n; ++i)
            pairs.push_back(
                {&occ[static_cast<size_t>(i)]->node, &occ[static_cast<size_t>(i + 1)]->node, nullptr});
        pairs.push_back({&occ[0]->node, &broken.node, nullptr});
        return pairs;
    };
    ListOfOccurrencePairs serial = pairsOf(), parallel = pairsOf();
    {
        WorldVerticesCache cache(&serial, 4096); // small: entries are evicted and built again
        IntersectPair::Run(cache, serial, false);
    }
    {
        WorldVerticesCache cache(&parallel, 4096);
        IntersectPair::Run(cache, parallel, true);
        cache.EvictAll();
        EXPECT_EQ(cache.BytesInUse(), 0u);
    }
    for (size_t i = 0; i < serial.size(); ++i)
    {
        EXPECT_EQ(serial[i].mResult != nullptr, i + 1 < serial.size()) << i;
        EXPECT_EQ(SegmentsOf(serial[i].mResult), SegmentsOf(parallel[i].mResult)) << i;
        for (IERenderNode* r : {serial[i].mResult, parallel[i].mResult})
            if (r)
                r->ReleaseRef();
    }
    for (auto& o : occ)
        EXPECT_EQ(o->data.mUseCount, 0);
}

namespace
{
// An occurrence whose box is that of its positions.
std::unique_ptr<Occ> OccOf(const std::vector<float>& p, const std::vector<uint32_t>& idx = {})
{
    vec3<double> lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
    for (size_t i = 0; i + 3 <= p.size(); i += 3)
        if (std::isfinite(p[i]) && std::isfinite(p[i + 1]) && std::isfinite(p[i + 2]))
        {
            lo = {std::min(lo.x, double(p[i])), std::min(lo.y, double(p[i + 1])), std::min(lo.z, double(p[i + 2]))};
            hi = {std::max(hi.x, double(p[i])), std::max(hi.y, double(p[i + 1])), std::max(hi.z, double(p[i + 2]))};
        }
    return std::make_unique<Occ>(MakeMesh(p, idx), lo, hi);
}

std::vector<float> Scaled(std::vector<float> p, float s)
{
    for (float& v : p)
        v *= s;
    return p;
}

// The segments of a pair, the result's reference dropped.
std::vector<float> SegmentsOfPair(Occ& a, Occ& b)
{
    Objects::AutoPtr<IERenderNode> node(Compute(a, b));
    if (node.Get())
        node->ReleaseRef();
    return SegmentsOf(node.Get());
}

// No segment comes out twice, in either direction.
void ExpectNoRepeats(const std::vector<float>& s)
{
    const std::vector<float> sorted = Sorted(s);
    for (size_t i = 6; i + 6 <= sorted.size(); i += 6)
        EXPECT_FALSE(std::equal(sorted.begin() + long(i - 6), sorted.begin() + long(i), sorted.begin() + long(i)))
            << "segment " << i / 6 << " repeated";
}
} // namespace

TEST(IntersectPair, PlaneSnapDoesNotDependOnTheModelsScale)
{
    const double turned = 16 * std::sqrt(2.0) - 8; // cube against the turned cube half a cube higher
    for (const float s : {1e-3f, 1e-2f, 0.1f, 1.0f, 10.0f, 100.0f, 1e3f})
    {
        // Two triangles crossing in a segment 0.2 s long.
        auto a = OccOf(Scaled({0, 0, 0, 1, 0, 0, 0, 1, 0}, s));
        auto b = OccOf(Scaled({0.1f, 0.1f, -0.5f, 0.1f, 0.1f, 0.5f, 0.5f, 0.1f, 0.5f}, s));
        EXPECT_NEAR(Length(SegmentsOfPair(*a, *b)) / s, 0.2, 1e-5) << s;
        // An edge 5e-4 s above the other's plane, parallel to it: no contact.
        auto above = OccOf(Scaled({0.1f, 0.1f, 5e-4f, 0.5f, 0.1f, 5e-4f, 0.3f, 0.1f, 0.5f}, s));
        EXPECT_TRUE(SegmentsOfPair(*a, *above).empty()) << s;

        Occ cube(MakeCube(0, 0, 0, s), {-s, -s, -s}, {s, s, s});
        Occ other(MakeTurnedCube(0, 0, s, s), {-1.5 * s, -1.5 * s, 0}, {1.5 * s, 1.5 * s, 2 * s});
        const std::vector<float> cut = SegmentsOfPair(cube, other);
        EXPECT_NEAR(Length(cut) / s, turned, 1e-5 * turned) << s;
        ExpectClosed(Scaled(cut, 1.0f / s));
    }
}

TEST(IntersectPair, SegmentsAlongEdgesInTheOtherMeshesPlaneComeOutOnce)
{
    // Boxes sharing a face: the shared square's outline, once; the same
    // for boxes cut into 4 x 4 squares a face, whose hierarchies (made for
    // this pair alone) hold only the triangles that reach the shared face.
    for (int n : {0, 4})
    {
        auto box = [n](float z) { return n == 0 ? MakeCube(0, 0, z, 1) : MakeGridCube(0, 0, z, 1, n); };
        Occ lower(box(0), {-1, -1, -1}, {1, 1, 1});
        Occ upper(box(2), {-1, -1, 1}, {1, 1, 3});
        const std::vector<float> shared = SegmentsOfPair(lower, upper);
        EXPECT_NEAR(Length(shared), 8.0, 1e-5) << n;
        ExpectNoRepeats(shared);
        ExpectClosed(shared);
    }

    // The same box twice at one place: each of its 12 edges once.
    Occ first(MakeCube(0, 0, 0, 1), {-1, -1, -1}, {1, 1, 1});
    Occ second(MakeCube(0, 0, 0, 1), {-1, -1, -1}, {1, 1, 1});
    const std::vector<float> twice = SegmentsOfPair(first, second);
    EXPECT_NEAR(Length(twice), 24.0, 1e-5);
    ExpectNoRepeats(twice);

    // The same sphere twice: its wireframe once, the edges between faces
    // that are not coplanar (each quad is flat: its diagonal is no edge).
    auto sphere = [] { return MakeSphere(0, 0, 0, 1, 16, 32); };
    Occ s1(sphere(), {-1, -1, -1}, {1, 1, 1});
    Occ s2(sphere(), {-1, -1, -1}, {1, 1, 1});
    const std::vector<float> wire = SegmentsOfPair(s1, s2);
    ExpectNoRepeats(wire);
    EXPECT_EQ(int(wire.size() / 6), 32 * 16 + 32 * 15) << "meridian pieces and ring edges";
}

TEST(IntersectPair, NonFiniteVerticesTakeOutOnlyTheirTrianglesWithOneWarning)
{
    std::vector<uint32_t> idx;
    const std::vector<float> clean = SpherePositions(0, 0, 0, 1, 32, 64, idx);
    const std::vector<float> slab = {-2, -2, 0.1f, 2, -2, 0.1f, 2, 2, 0.1f, -2, 2, 0.1f};
    const std::vector<uint32_t> slabIdx = {0, 1, 2, 0, 2, 3};
    auto plane = OccOf(slab, slabIdx);
    auto whole = OccOf(clean, idx);
    const double reference = Length(SegmentsOfPair(*whole, *plane));
    ASSERT_NEAR(reference, 2 * 3.14159265 * std::sqrt(1 - 0.01), 0.01);
    for (const float bad : {std::nanf(""), INFINITY, -INFINITY})
    {
        std::vector<float> broken = clean;
        // A vertex of the ring just below the cut, and one far from it.
        broken[3 * (1 + 14 * 64 + 5)] = bad;
        broken[3 * (1 + 2 * 64) + 2] = bad;
        auto sphere = OccOf(broken, idx);
        sphere->data.mRenderNode = Objects::MakeShared<Graphics::GeometryNode>();
        ScriptTests::Reports reports;
        const std::vector<float> cut = SegmentsOfPair(*sphere, *plane);
        const std::vector<float> again = SegmentsOfPair(*sphere, *plane);
        EXPECT_EQ(Sorted(cut), Sorted(again));
        EXPECT_GT(Length(cut), 0.9 * reference) << bad;
        EXPECT_LT(Length(cut), reference) << bad;
        EXPECT_EQ(std::count_if(reports.messages.begin(), reports.messages.end(),
                                [](const std::string& m) { return m.find("not finite") != std::string::npos; }),
                  1)
            << bad << ": " << reports.Joined();
        EXPECT_TRUE(reports.Has("GeometryNode")) << "names the occurrence: " << reports.Joined();
        for (float v : cut)
            EXPECT_TRUE(std::isfinite(v));
    }
}

namespace
{
// An open cylinder of `around` × `along` quads about an axis through
// `centre` along x (axis 0) or y (axis 1), indexed, appended to p and idx.
void AddCylinder(int axis, const double* centre, double r, double halfLength, int around, int along,
                 std::vector<float>& p, std::vector<uint32_t>& idx)
{
    const uint32_t base = static_cast<uint32_t>(p.size() / 3);
    for (int i = 0; i <= along; ++i)
        for (int j = 0; j < around; ++j)
        {
            const double t = -halfLength + 2 * halfLength * i / along, a = 2 * M_PI * (j + 0.5) / around;
            double q[3];
            q[axis] = centre[axis] + t;
            q[1 - axis] = centre[1 - axis] + r * std::cos(a);
            q[2] = centre[2] + r * std::sin(a);
            p.insert(p.end(), {float(q[0]), float(q[1]), float(q[2])});
        }
    auto at = [&](int i, int j) { return base + static_cast<uint32_t>(i * around + j % around); };
    for (int i = 0; i < along; ++i)
        for (int j = 0; j < around; ++j)
            idx.insert(idx.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)});
}
} // namespace

TEST(IntersectPair, FineClosedMeshesDoNotCutThemselves)
{
    // Near the poles of a fine sphere neighbouring triangles that share no
    // vertex lie in nearly one plane, closer to it than the plane snap: the
    // snap must not make them cross.
    for (const int n : {160, 317})
    {
        std::vector<uint32_t> idx;
        const std::vector<float> p = SpherePositions(0, 0, 0, 1, n, n, idx);
        auto sphere = OccOf(p, idx);
        EXPECT_TRUE(SegmentsOfPair(*sphere, *sphere).empty()) << n << " x " << n;
    }
    // Two crossing cylinders: each is clean on its own, and one mesh of both
    // cuts itself only where they meet, as the pair of them does.
    const double ca[3] = {0, 0, 0}, cb[3] = {0.05, 0, 0.1};
    std::vector<float> pa, pb, both;
    std::vector<uint32_t> ia, ib, ibOnly;
    AddCylinder(0, ca, 1.0, 2.0, 48, 48, pa, ia);
    AddCylinder(1, cb, 0.7, 2.0, 96, 96, pb, ibOnly);
    both = pa, ib = ia;
    AddCylinder(1, cb, 0.7, 2.0, 96, 96, both, ib);
    auto a = OccOf(pa, ia), b = OccOf(pb, ibOnly), ab = OccOf(both, ib);
    EXPECT_TRUE(SegmentsOfPair(*a, *a).empty());
    EXPECT_TRUE(SegmentsOfPair(*b, *b).empty());
    const std::vector<float> cut = SegmentsOfPair(*a, *b), self = SegmentsOfPair(*ab, *ab);
    EXPECT_FALSE(cut.empty());
    ExpectClosed(cut);
    EXPECT_EQ(self.size(), cut.size());
    EXPECT_NEAR(Length(self), Length(cut), 1e-5);
}

TEST(IntersectPair, PairFarFromTheOriginGivesThePiecesOfThePairAtTheOrigin)
{
    // Cubes whose corners are exact in floats at any of these offsets: the
    // same float geometry moved, by its vertices or by its item matrix,
    // crosses in the same pieces.
    auto pair = [](double offset, bool byMatrix)
    {
        const float at = byMatrix ? 0.0f : float(offset);
        Occ a(MakeCube(at, at, at, 1), {offset - 1, offset - 1, offset - 1}, {offset + 1, offset + 1, offset + 1});
        Occ b(MakeGridCube(at + 0.5f, at + 0.25f, at + 0.75f, 1, 4),
              {offset - 0.5, offset - 0.75, offset - 0.25}, {offset + 1.5, offset + 1.25, offset + 1.75});
        if (byMatrix)
            for (Occ* o : {&a, &b})
            {
                Objects::AutoPtr<Objects::SharedMatrix> m = Objects::MakeShared<Objects::SharedMatrix>();
                for (int k = 0; k < 3; ++k)
                    m->Matrix()(3, k) = float(offset);
                o->data.mMatrices[0] = m;
            }
        return SegmentsOfPair(a, b);
    };
    const std::vector<float> origin = pair(0, false);
    ASSERT_FALSE(origin.empty());
    for (const double offset : {1e5, 1e6})
        for (const bool byMatrix : {false, true})
        {
            const std::vector<float> far = pair(offset, byMatrix);
            EXPECT_EQ(far.size(), origin.size()) << offset << (byMatrix ? " by matrix" : " by vertices");
            EXPECT_NEAR(Length(far), Length(origin), 1e-3) << offset << (byMatrix ? " by matrix" : " by vertices");
        }
    // Two triangles at 1e5 crossing along 0.027.
    const float o = 1e5f;
    auto t1 = OccOf({o, o, o, o + 1, o, o, o, o + 1, o});
    auto t2 = OccOf({o + 0.25f, o + 0.25f, o - 0.5f, o + 0.25f, o + 0.25f, o + 0.5f, o + 0.28125f, o + 0.25f, o + 0.5f});
    EXPECT_NEAR(Length(SegmentsOfPair(*t1, *t2)), 0.015625, 1e-6);
}
