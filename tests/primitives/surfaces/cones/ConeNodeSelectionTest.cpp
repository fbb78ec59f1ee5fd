/*
 * Tests cone and cylinder nodes against pick rays and world-space volumes, then solids whose
 * height or radius is zero. Each test builds nodes around models, hands them to the rig with a
 * region and sometimes a world matrix, and compares the answer. Hits gather in the rig's list, and
 * the last test also realizes its nodes to show that nothing is drawn.
 */
#include "tests/primitives/surfaces/SurfaceTestSupport.h"

namespace SurfaceTests
{
namespace
{
// The base is at the origin and the axis along +y, so the solid fills y from 0 to `height`.
template <class Node, class Model> Node* Upright(float height, float radius)
{
    return new Node(new Model({0, 0, 0}, {0, 1, 0}, height, radius));
}
} // namespace

TEST(ConeNodeSelection, PickRaysMeetTheSolidInFrontOfTheEye)
{
    PickRig rig;
    Objects::AutoPtr<CylinderNode<float>> cylinder(
        Upright<CylinderNode<float>, Objects::Cylinder<float>>(4, 1));
    ASSERT_EQ(rig.Test(cylinder.Get(), rig.PointOver({0, 2, 0})), Devices::eSelectionHit);
    vec4<float> q;
    // The side of the radius 1 cylinder facing the eye is at z = -1, so the reported distance must
    // be that point's projected depth, not a length along the ray.
    TransformProject4f(rig.dc->ViewProjMatrix(), q, vec4<float>{0, 2, -1, 1});
    EXPECT_NEAR(rig.hits[0]->Distance(), q.z, 1e-5f);
    EXPECT_EQ(rig.Test(cylinder.Get(), rig.PointOver({0, 5, 0})), Devices::eSelectionMiss) << "above its top";
    Objects::AutoPtr<ConeNode<double>> cone(Upright<ConeNode<double>, Objects::Cone<double>>(4, 2));
    EXPECT_EQ(rig.Test(cone.Get(), rig.PointOver({0, 1, 0})), Devices::eSelectionHit);
    // At height 3.5 the point is within the full radius of 2 but past the narrowed side, so a test
    // against a plain cylinder would hit.
    EXPECT_EQ(rig.Test(cone.Get(), rig.PointOver({1.8f, 3.5f, 0})), Devices::eSelectionMiss)
        << "outside the taper";
    Objects::AutoPtr<Objects::SharedMatrix> shear(Sheared());
    EXPECT_NE(rig.Test(cone.Get(), rig.PointOver({0, 1, 0}), shear.Get()), Devices::eSelectionNotHandled)
        << "the pick ray inverts the whole matrix";
}

TEST(ConeNodeSelection, SphereRegionsCarryTheSolidToWorldSpace)
{
    PickRig rig;
    Objects::AutoPtr<ConeNode<float>> cone(Upright<ConeNode<float>, Objects::Cone<float>>(2, 1));
    Objects::AutoPtr<CylinderNode<double>> cylinder(
        Upright<CylinderNode<double>, Objects::Cylinder<double>>(2, 1));
    // Turned a quarter about z (the axis now runs along -x) and moved by 10.
    Objects::AutoPtr<Objects::SharedMatrix> turned(TurnedAndMoved(10, 0, 0));
    Objects::AutoPtr<Objects::SharedMatrix> doubled(Scaled(2, 2, 2));
    struct Case
    {
        const char* what;
        APrimitiveNode* node;
        Objects::SharedMatrix* matrix;
        int mode;
        Devices::ISelectionRegion* region;
        Devices::ENodeSelectionResult expected;
    };
    // The turn takes local (0, 2, 0) to (-2, 0, 0) and the move puts it at (8, 0, 0), the cone's
    // far end. Mode 1 wants the whole solid inside: from (9, 0, 0) the base rim is about 1.41
    // away, within radius 2. Doubled, the cylinder is 4 high with radius 2, so a sphere at y = 3.9
    // meets it. The entries borrow nodes and matrices owned above.
    const std::vector<Case> cases = {
        {"cone tip, mode 3", cone.Get(), turned.Get(), 3, SphereAt(8, 0, 0, 0.2f), Devices::eSelectionHit},
        {"where the axis was", cone.Get(), turned.Get(), 3, SphereAt(10, 2, 0, 0.2f),
         Devices::eSelectionMiss},
        {"holding the cone, mode 1", cone.Get(), turned.Get(), 1, SphereAt(9, 0, 0, 2),
         Devices::eSelectionHit},
        {"crossing it, mode 1", cone.Get(), turned.Get(), 1, SphereAt(8, 0, 0, 0.5f),
         Devices::eSelectionMiss},
        {"holding it, mode 2", cone.Get(), turned.Get(), 2, SphereAt(9, 0, 0, 2), Devices::eSelectionMiss},
        {"doubled height reaches", cylinder.Get(), doubled.Get(), 3, SphereAt(0, 3.9f, 0, 0.2f),
         Devices::eSelectionHit},
        {"doubled radius reaches", cylinder.Get(), doubled.Get(), 3, SphereAt(1.9f, 1, 0, 0.2f),
         Devices::eSelectionHit},
        {"beyond the doubled top", cylinder.Get(), doubled.Get(), 3, SphereAt(0, 4.5f, 0, 0.2f),
         Devices::eSelectionMiss},
        {"cube: not answered", cone.Get(), turned.Get(), 3, CubeFrom({-50, -50, -50}, {50, 50, 50}),
         Devices::eSelectionNotHandled},
        {"cylinder: not answered", cylinder.Get(), doubled.Get(), 3, CylinderOf(50, 50),
         Devices::eSelectionNotHandled},
    };
    for (const Case& c : cases)
    {
        rig.sc.mode = static_cast<Vyx::Devices::ESelectionMode>(c.mode);
        EXPECT_EQ(rig.Test(c.node, c.region, c.matrix), c.expected) << c.what;
    }
    rig.sc.mode = Vyx::Devices::eSelectCrossing;
    Objects::AutoPtr<Objects::SharedMatrix> shear(Sheared());
    // Shear stretches directions unequally, so no single scaled radius fits, and even a sphere of
    // radius 50 gets no answer.
    EXPECT_EQ(rig.Test(cone.Get(), SphereAt(0, 0, 0, 50), shear.Get()), Devices::eSelectionNotHandled);
}

TEST(ConeNodeSelection, DegenerateSolidsAreNeverMetAndRealizeNothing)
{
    PickRig rig;
    CurveRig realize;
    Objects::AutoPtr<ConeNode<float>> flat(Upright<ConeNode<float>, Objects::Cone<float>>(0, 1));
    Objects::AutoPtr<CylinderNode<double>> thin(
        Upright<CylinderNode<double>, Objects::Cylinder<double>>(2, 0));
    Objects::AutoPtr<SphereNode<float>> point(
        new SphereNode<float>(new Objects::Sphere<float>({0, 0, 0}, 0)));
    // The casts give the list one element type, which cannot be deduced from three different
    // pointer types.
    for (APrimitiveNode* node :
         {static_cast<APrimitiveNode*>(flat.Get()), static_cast<APrimitiveNode*>(thin.Get()),
          static_cast<APrimitiveNode*>(point.Get())})
    {
        EXPECT_EQ(rig.Test(node, rig.PointOver({0, 0.5f, 0})), Devices::eSelectionMiss);
        EXPECT_EQ(rig.Test(node, SphereAt(0, 0, 0, 5)), Devices::eSelectionMiss);
        realize.Visit(node);
        int vertices = 0;
        for (Devices::IRenderItem* item : CachedItems(node, 15))
            vertices += MeshOf(item) ? MeshOf(item)->VertexCount() : 0;
        EXPECT_EQ(vertices, 0);
    }
    EXPECT_EQ(rig.hits.Count(), 0);
}
} // namespace SurfaceTests
