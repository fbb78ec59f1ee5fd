/*
 * Draws three surface nodes in one view and samples single pixels to show that each covers its own
 * silhouette and nothing beyond it. The world matrices are set first, then the nodes are drawn
 * together, then a table of points is compared with what was drawn.
 */
#include <cmath>

#include "tests/primitives/nodes/PrimitiveNodeGLTest.h"
#include "tests/primitives/surfaces/SurfaceTestSupport.h"

namespace SurfaceTests
{
namespace
{
class SurfaceNodeGLTest : public PrimitiveTests::PrimitiveNodeGLTest
{
};
} // namespace

TEST_F(SurfaceNodeGLTest, ASphereABoxAndANurbsSurfaceCoverThePixelsTheyProjectToAndNoOthers)
{
    // Constructed before the nodes, so that it is in place for everything up to the final check
    // that nothing was reported.
    DeviceTests::ReportCapture reports;
    Objects::AutoPtr<SphereNode<float>> sphere(
        new SphereNode<float>(new Objects::Sphere<float>({-5, 5, 0}, 2.5f)));
    sphere->WorldMatrix(Objects::SharedMatrix::Identity(), true);
    // A box turned 45 degrees about z: a diamond of half-diagonal 2.83.
    const float s = std::sqrt(0.5f);
    Objects::AutoPtr<BoxNode<double>> box(
        new BoxNode<double>(new Objects::Box<double>({5, 5, 0}, {s, s, 0}, {-s, s, 0}, {0, 0, 1}, 4, 4, 4)));
    box->WorldMatrix(Objects::SharedMatrix::Identity(), true);
    // A patch over [-2, 2] x [-2, 2], moved to (0, -5).
    std::vector<vec3<float>> points = Patch<float>(6);
    for (vec3<float>& p : points)
        p.y -= 5.0f;
    Objects::AutoPtr<NurbsSurfaceNode<float>> nurbs(new NurbsSurfaceNode<float>(
        new Objects::NurbsSurface<float>(3, 3, 6, 6, points, std::vector<float>(36, 1.0f))));
    nurbs->WorldMatrix(Objects::SharedMatrix::Identity(), true);
    DrawNodes({sphere.Get(), box.Get(), nurbs.Get()});

    struct Probe
    {
        const char* what;
        float x, y;
        bool drawn;
    };
    // Two of the misses lie inside a cruder shape than the real one. The point 2.2, 2.2 from the
    // sphere's centre is 3.11 away, beyond the radius 2.5 yet within its bounding square. The
    // point 1.9, 1.9 from the box's centre would hit an unturned box of half-side 2, but 1.9 + 1.9
    // = 3.8 exceeds the diamond's 2.83.
    const Probe probes[] = {
        {"sphere centre", -5, 5, true},
        {"sphere, inside its rim", -5 + 2.1f, 5, true},
        {"sphere, inside its rim above", -5, 5 + 2.1f, true},
        {"beside the sphere", -5 + 3.2f, 5, false},
        {"the sphere's box corner", -5 + 2.2f, 5 + 2.2f, false},
        {"box centre", 5, 5, true},
        {"box, towards a corner", 5 + 2.3f, 5, true},
        {"box, towards the top corner", 5, 5 + 2.3f, true},
        {"beside the box's side", 5 + 1.9f, 5 + 1.9f, false},
        {"beyond the box's corner", 5 + 3.4f, 5, false},
        {"patch centre", 0, -5, true},
        {"patch corner", -1.7f, -6.7f, true},
        {"patch corner", 1.7f, -3.3f, true},
        {"beside the patch", 2.6f, -5, false},
        {"above the patch", 0, -2.4f, false},
        {"between all three", 0, 2, false},
        {"the view's corner", -9.5f, -9.5f, false},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(Drawn(p.x, p.y), p.drawn) << p.what << " at (" << p.x << ", " << p.y << ")";
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}
} // namespace SurfaceTests
