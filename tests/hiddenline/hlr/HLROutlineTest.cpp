// Outlines (the exact-silhouette pass at the default settings) on small
// hand-made scenes: hidden by a surface just in front of them, handed to the
// host on the surface, and drawn beside items with vertices at infinity.
#include <cmath>

#include "tests/hiddenline/HLRTestSupport.h"
#include "tests/hiddenline/hlr/BoxScene.h"

namespace HLRTests
{
namespace
{
// A unit sphere about the origin (80 x 160 quads) seen by the rig's camera
// from (0, 0, -10), and a square facing the viewer `delta` in front of the
// plane of the sphere's outline, over x in [0, 1.5]: it covers the half of
// the outline with x > 0.
struct SphereAndSquare
{
    bool orthographic;
    double delta;
    // The outline's plane and the outline circle's radius: z = 0 and 1
    // orthographic; seen from 10 away, z = -1 / 10 and sqrt(1 - 1 / 100).
    double Plane() const { return orthographic ? 0.0 : -0.1; }
    double Radius() const { return orthographic ? 1.0 : std::sqrt(0.99); }

    // The world length of the outline pieces received beside the square
    // (x < -0.02) and behind it (x > 0.02), and the largest distance of a
    // piece's end from the outline's plane.
    void Run(double& beside, double& behind, double& off)
    {
        HLRRig rig(orthographic, 2048);
        rig.settings = Objects::MakeShared<HLRControlParameter>();
        rig.AddSphere(1.0f, 80, 160, 1);
        rig.AddQuad(0.0f, -1.5f, 1.5f, 1.5f, float(Plane() - delta), 2);
        ASSERT_TRUE(rig.Run());
        beside = behind = off = 0.0;
        for (const Received& r : rig.output->items)
            for (size_t i = 0; i + 1 < r.points.size(); i += 2)
            {
                const vec3<float> a = HLRRig::ToWorld(r, r.points[i]),
                                  b = HLRRig::ToWorld(r, r.points[i + 1]);
                const double length =
                    std::sqrt(double(b.x - a.x) * (b.x - a.x) + double(b.y - a.y) * (b.y - a.y) +
                              double(b.z - a.z) * (b.z - a.z));
                const double x = 0.5 * (double(a.x) + b.x);
                if (x < -0.02)
                    beside += length;
                else if (x > 0.02)
                    behind += length;
                off = std::max({off, std::fabs(a.z - Plane()), std::fabs(b.z - Plane())});
            }
    }
};
} // namespace

// The outline behind a square that lies just in front of it is hidden,
// however close the square; the half beside it comes whole, and every piece
// lies on the outline (no pull towards the viewer is left in the points).
TEST(HLROutline, AnOutlineJustBehindASurfaceIsHiddenAndComesBackOnTheSurface)
{
    for (const bool orthographic : {true, false})
        for (const double delta : {0.005, 0.02, 0.05})
        {
            SCOPED_TRACE(testing::Message()
                         << (orthographic ? "orthographic" : "perspective") << ", delta " << delta);
            SphereAndSquare scene{orthographic, delta};
            double beside = 0.0, behind = 0.0, off = 0.0;
            scene.Run(beside, behind, off);
            const double half = M_PI * scene.Radius();
            EXPECT_NEAR(beside, half, 0.02 * half);
            EXPECT_LT(behind, 0.002 * half);
            // The polygonal sphere's outline runs within its facets' sag of
            // the smooth one's plane.
            EXPECT_LT(off, 2e-3);
        }
}
} // namespace HLRTests

namespace HLRTests
{
// A vertex at plus or minus infinity is left out of the near and far planes
// with one warning naming its item, as a NaN one is, and the rest of the
// drawing stands, with no piece that is not finite: a sphere's outline beside
// a triangle or a segment with such a vertex, a box with every vertex there,
// and a sphere with its pole and a vertex of its outline there.
TEST(HLROutline, AVertexAtInfinityIsLeftOutOfTheFitWithOneWarning)
{
    const float inf = INFINITY;
    for (const bool orthographic : {true, false})
        for (int kind = 0; kind < 5; ++kind)
        {
            SCOPED_TRACE(testing::Message() << kind << (orthographic ? " orthographic" : " perspective"));
            HLRRig rig(orthographic, 2048);
            rig.settings = Objects::MakeShared<HLRControlParameter>();
            GeometryNode* sphere = rig.AddSphere(1.0f, 48, 96, kind == 3 ? 7 : 1);
            if (kind < 2)
            {
                const float far = kind == 0 ? inf : -inf;
                rig.AddMesh(Objects::EPRIMITIVE_TRIANGLELIST, {3, 3, 0, 3.1f, 3, 0, far, 3, 0}, 7);
            }
            else if (kind == 4)
                rig.AddSegment({3, 3, 0}, {inf, 3, 0}, 7);
            else if (kind == 2)
            {
                std::vector<float> corners(24, inf);
                rig.AddMesh(Objects::EPRIMITIVE_TRIANGLELIST, corners, 7,
                            {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                             2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5});
            }
            else
            {
                auto* mesh = static_cast<Devices::SimpleMesh*>(sphere->RenderItem()->RenderGeometry());
                auto* xyz = static_cast<float*>(mesh->VertexBuffer()->Map(0, Devices::eMapWrite));
                ASSERT_NE(xyz, nullptr);
                // The +z pole, away from the outline, and a vertex on it (row 24
                // of 48 is the outline), whose two facets' pieces are lost.
                for (int c = 0; c < 3; ++c)
                    xyz[c] = xyz[3 * (24 * 97 + 10) + c] = inf;
                mesh->VertexBuffer()->UnMap(0);
            }
            WarningLog log;
            ASSERT_TRUE(rig.Run());
            EXPECT_TRUE(log.Mentions(u"object id 7"));
            EXPECT_EQ(log.texts.size(), 1u);
            // Lengths in the map (10 units to its half width, as the outline's
            // circle is seen in either projection within 1 %).
            double length = 0.0;
            for (const Received& r : rig.output->items)
                for (size_t i = 0; i + 1 < r.points.size(); i += 2)
                    length += 10.0 * std::hypot(double(r.points[i + 1].x - r.points[i].x),
                                                double(r.points[i + 1].y - r.points[i].y));
            EXPECT_LT(length, 1.02 * 2.0 * M_PI);
            EXPECT_GT(length, (kind == 3 ? 0.95 : 0.98) * 2.0 * M_PI);
        }
}
} // namespace HLRTests

namespace HLRTests
{
// Boxes with their edges as line items, at the default settings: the outline
// pass adds nothing along their creases, so each visible edge is drawn once
// and the drawing is the exact one, in both projections.
TEST(HLROutline, TheOutlinePassDoesNotDrawCreasesAgain)
{
    for (const double distance : {0.0, 30.0})
    {
        SCOPED_TRACE(distance);
        BoxScene scene({-1.0, -1.3, -0.9}, 6.0);
        scene.distance = distance;
        scene.Add({0, 0, 0}, 1.0f, 1);
        scene.Add({1.6f, 0, 0}, 1.0f, 2);
        HLRRig rig(distance == 0.0, 2048);
        rig.settings = Objects::MakeShared<HLRControlParameter>();
        rig.camera = scene.Camera();
        scene.AddTo(rig, true);
        ASSERT_TRUE(rig.Run());
        EXPECT_EQ(rig.stage->LinePasses(), 2);
        const double exact = scene.VisibleLength(-1, true);
        EXPECT_NEAR(scene.ReceivedLengthInSpace(*rig.output), exact, 0.02 * exact);
    }
}
} // namespace HLRTests

namespace HLRTests
{
// A capped cylinder (radius 1, height 2, 24 sides) seen from above its top:
// its outline, the two generatrices across the view, comes back whole up to
// the cap, whose polygon would cover the top of a contour drawn on the
// facets' chords, just inside the smooth surface.
TEST(HLROutline, ACappedCylindersOutlineReachesItsCap)
{
    for (const bool orthographic : {true, false})
    {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        const vec3<double> a{0.0, std::cos(0.7), -std::sin(0.7)}, u{1.0, 0.0, 0.0};
        const vec3<double> w{a.y * u.z - a.z * u.y, a.z * u.x - a.x * u.z, a.x * u.y - a.y * u.x};
        const int sides = 24;
        std::vector<float> v;
        std::vector<uint32_t> f;
        auto add = [&](double h, double theta, double radius)
        {
            for (int k = 0; k < 3; ++k)
            {
                const double A[3] = {a.x, a.y, a.z}, U[3] = {u.x, u.y, u.z}, W[3] = {w.x, w.y, w.z};
                v.push_back(float(h * A[k] + radius * (std::cos(theta) * U[k] + std::sin(theta) * W[k])));
            }
            return uint32_t(v.size() / 3 - 1);
        };
        // The side's rings, shared around; each cap with a ring of its own.
        const uint32_t top = add(2.0, 0.0, 0.0), bottom = add(0.0, 0.0, 0.0);
        std::vector<uint32_t> ring[4];
        for (int i = 0; i < sides; ++i)
            for (int r = 0; r < 4; ++r)
                ring[r].push_back(add(r % 2 == 0 ? 0.0 : 2.0, 2.0 * M_PI * i / sides, 1.0));
        for (int i = 0; i < sides; ++i)
        {
            const int j = (i + 1) % sides;
            f.insert(f.end(), {ring[0][i], ring[0][j], ring[1][j], ring[0][i], ring[1][j], ring[1][i]});
            f.insert(f.end(), {top, ring[3][i], ring[3][j], bottom, ring[2][j], ring[2][i]});
        }
        HLRRig rig(orthographic, 2048);
        rig.settings = Objects::MakeShared<HLRControlParameter>();
        rig.AddMesh(Objects::EPRIMITIVE_TRIANGLELIST, v, 1, f);
        ASSERT_TRUE(rig.Run());
        const double length = LengthInSpace(*rig.output);
        // Orthographic, the generatrices at x = +-1; in perspective those
        // the eye's tangents touch, as long.
        EXPECT_NEAR(length, 4.0, 0.01 * 4.0);
    }
}
} // namespace HLRTests

namespace HLRTests
{
namespace
{
// A plate (8 x 8, 3 thick) with a round through hole (radius 1.5, 48 sides)
// about the z axis, its top face at z = 0, turned about that axis by `turn`
// and moved by `shift` along x. Each face has vertices of its own (so the
// rims are creases): the top and bottom faces as strips from the hole's
// circle out to the square, the wall as a strip between the two circles.
void AddHoledPlate(HLRRig& rig, double turn, double shift)
{
    const int sides = 48;
    const double radius = 1.5, half = 4.0, thick = 3.0;
    std::vector<float> v;
    std::vector<uint32_t> f;
    auto add = [&](double x, double y, double z)
    {
        v.insert(v.end(), {float(shift + std::cos(turn) * x - std::sin(turn) * y),
                           float(std::sin(turn) * x + std::cos(turn) * y), float(z)});
        return uint32_t(v.size() / 3 - 1);
    };
    std::vector<uint32_t> ring[4], edge[2];
    for (int i = 0; i < sides; ++i)
    {
        const double a = 2.0 * M_PI * i / sides, c = std::cos(a), s = std::sin(a);
        const double out = half / std::max(std::fabs(c), std::fabs(s));
        for (int k = 0; k < 2; ++k)
        {
            const double z = k == 0 ? 0.0 : -thick;
            ring[k].push_back(add(radius * c, radius * s, z));     // a face's inner edge
            edge[k].push_back(add(out * c, out * s, z));           // its outer edge
            ring[2 + k].push_back(add(radius * c, radius * s, z)); // the wall's rim
        }
    }
    for (int i = 0; i < sides; ++i)
    {
        const int j = (i + 1) % sides;
        f.insert(f.end(),
                 {ring[0][i], edge[0][i], edge[0][j], ring[0][i], edge[0][j], ring[0][j]}); // top, +z
        f.insert(f.end(), {ring[1][i], edge[1][j], edge[1][i], ring[1][i], ring[1][j], edge[1][j]}); // bottom
        f.insert(f.end(),
                 {ring[2][i], ring[2][j], ring[3][j], ring[2][i], ring[3][j], ring[3][i]}); // wall, inwards
    }
    rig.AddMesh(Objects::EPRIMITIVE_TRIANGLELIST, v, 1, f);
}

// A camera above the plate's top, 50 degrees off its normal, 12 units wide
// at the plate's centre.
Objects::AutoPtr<Devices::ARenderCamera> PlateCamera(bool orthographic)
{
    const vec3<float> eye{0.0f, float(-20.0 * std::sin(0.87)), float(20.0 * std::cos(0.87))};
    return Objects::MakeShared<Devices::ARenderCamera>(
        new Objects::SharedMatrix(Objects::ADevMatrix::LookAtMatrix(eye, {0, 0, 0}, {0.0f, 0.0f, 1.0f})),
        new Objects::SharedMatrix(
            orthographic ? Objects::ADevMatrix::ComputeOrthoProjection(12.0f, 12.0f, 1.0f, 50.0f, true)
                         : Objects::ADevMatrix::ComputeFOVProjection(0.6f, 1.0f, 1.0f, 50.0f, true)));
}
} // namespace

// The plate seen from above and aside, in both projections: the wall's
// contours run below the rim, under the top face (the same object, flat,
// just in front of them near the rim), and only what the map's resolution
// cannot tell from the rim may show of them.
TEST(HLROutline, AHolesContourStopsAtItsRim)
{
    for (const bool orthographic : {true, false})
    {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        HLRRig rig(orthographic, 2048);
        rig.settings = Objects::MakeShared<HLRControlParameter>();
        AddHoledPlate(rig, 0.0, 0.0);
        rig.camera = PlateCamera(orthographic);
        ASSERT_TRUE(rig.Run());
        const double length = LengthInSpace(*rig.output);
        // What the map's resolution leaves: a few samples below the rim.
        EXPECT_LT(length, 0.1);
    }
}

// The plate at a few placements against the map's samples, its hole some
// thirty samples across (a machined part's holes in a drawing of many parts
// are about half as many): the wall's contours, which run within a sample of
// the rim's image for their first sample or two below it, leave no stub
// there.
TEST(HLROutline, AHolesContourLeavesNoStubAtItsRim)
{
    struct Placement
    {
        bool orthographic;
        double turn, shift;
    };
    // In perspective and orthographic; in the second and third orthographic
    // placements the stub fills the short end segment of the wall's contour.
    const Placement placements[] = {{false, 0.3, 0.011}, {false, 0.77, 0.023}, {false, 1.3, 0.037},
                                    {false, 2.2, 0.049}, {false, 4.0, 0.071},  {true, 0.77, 0.023},
                                    {true, 1.3, 0.037},  {true, 2.2, 0.049}};
    for (const Placement& p : placements)
    {
        SCOPED_TRACE(testing::Message() << (p.orthographic ? "orthographic" : "perspective") << ", turn " << p.turn
                                        << ", shift " << p.shift);
        HLRRig rig(p.orthographic, 128);
        rig.settings = Objects::MakeShared<HLRControlParameter>();
        rig.settings->DepthMapsize(128);
        AddHoledPlate(rig, p.turn, p.shift);
        rig.camera = PlateCamera(p.orthographic);
        ASSERT_TRUE(rig.Run());
        EXPECT_EQ(LengthInSpace(*rig.output), 0.0);
    }
}
} // namespace HLRTests
