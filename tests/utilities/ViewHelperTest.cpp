/*
 * Exercises the ViewHelper functions that gather world boxes, fit cameras and build pixel
 * matrices, using small stub nodes and cameras built in memory. The box tests feed the stubs
 * through a ListWorld or through Walk, which runs GetBoxFromIterator and hands back the merged box
 * and status. The camera tests let a call change a camera, then read its clip distances, position
 * and projection entries back. Several of them reuse one camera, so a check can start from the
 * state left by the previous call, and the order of the steps matters.
 */
#include "utilities/ViewHelper.h"

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "core/states/TraversalStatePool.h"
#include "core/worlds/ListWorld.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/recording/RecordingDevice.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::ADevMatrix;
using Objects::SBox3;
using Utilities::ViewHelper;

namespace
{
SBox3 Box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    return SBox3(vec3<double>{x0, y0, z0}, vec3<double>{x1, y1, z1});
}

// A node whose box is fixed at construction and whose flags can be set for mask tests. The using
// declarations bring back the base class overloads of WorldBox and WorldMatrix, which the
// overrides would otherwise hide.
class Leaf : public ARenderNode
{
public:
    explicit Leaf(const SBox3& box, unsigned int flags = 0) : mBox(box) { ItemFlags(flags); }
    SBox3 WorldBox() override { return mBox; }
    using ARenderNode::WorldBox;
    Objects::SharedMatrix* WorldMatrix() override { return nullptr; }
    using ARenderNode::WorldMatrix;
    void RealizeNode(Devices::ADrawContext&, TraversalState&, Objects::IWorldIterator**) override {}
    SBox3 mBox;
};

// Iterates over borrowed node pointers, so the nodes must outlive it. At the end, and for an empty
// list, MoveNext returns null and keeps doing so until MoveFirst rewinds.
class Items : public Objects::IWorldIterator
{
public:
    explicit Items(std::vector<Objects::ISpatialNode*> items) : mItems(std::move(items)) {}
    void MoveFirst(vec3<float>) override { mNext = 0; }
    Objects::ISpatialNode* MoveNext() override { return mNext < mItems.size() ? mItems[mNext++] : nullptr; }

private:
    std::vector<Objects::ISpatialNode*> mItems;
    size_t mNext = 0;
};

// Not a scene node: a container with a box of its own and children.
class Cell : public Objects::ISpatialNode
{
public:
    Cell(const SBox3& box, std::vector<Objects::ISpatialNode*> children)
        : mBox(box), mChildren(std::move(children))
    {
    }
    bool IsCell() override { return true; }
    SBox3 WorldBox() override { return mBox; }
    // Ignores the filter and hands out every child, so any selection by flags that a test observes
    // is made by the code walking the cell.
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter) override { return new Items(mChildren); }
    using Objects::ISpatialNode::GetIterator;
    bool HasChildren() override { return true; }
    bool IsOriginal() override { return false; }
    SBox3 mBox;
    std::vector<Objects::ISpatialNode*> mChildren;
};

// Takes one reference when it creates the object and gives it back at scope end. The conversion to
// T* lets a holder be placed directly in the node arrays and lists.
template <class T> struct Held
{
    T* p;
    template <class... A> explicit Held(A&&... args) : p(new T(std::forward<A>(args)...)) { p->AddRef(); }
    ~Held() { p->ReleaseRef(); }
    operator T*() const { return p; }
    T* operator->() const { return p; }
};

// Runs one walk with a fresh draw context and root state, so calls don't influence each other. The
// box starts as a default SBox3, and the helper's return value is stored when the caller passes a
// status pointer.
SBox3 Walk(std::vector<Objects::ISpatialNode*> items, unsigned int mask, bool select, int* status = nullptr)
{
    Devices::ADrawContext dc;
    TraversalState* root =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    Items it(std::move(items));
    SBox3 box;
    int s = ViewHelper::GetBoxFromIterator(&it, &dc, root, &box, mask, select);
    if (status)
        *status = s;
    root->Delete();
    return box;
}

// Returns a camera carrying one reference that the caller must release. The perspective form has a
// field of view of 1 radian, aspect 1 and range 1 to 1000; the orthographic form is 20 wide and 10
// high with range 0 to 10. The expected values below depend on these numbers.
Devices::ARenderCamera* Camera(bool perspective, vec3<float> eye, vec3<float> direction)
{
    ADevMatrix view = ADevMatrix::ComputeViewMatrix(eye, direction, {0.0f, 1.0f, 0.0f});
    ADevMatrix projection = perspective ? ADevMatrix::ComputeFOVProjection(1.0f, 1.0f, 1.0f, 1000.0f, true)
                                        : ADevMatrix::ComputeOrthoProjection(20.0f, 10.0f, 0.0f, 10.0f, true);
    Devices::ARenderCamera* camera =
        new Devices::ARenderCamera(new Objects::SharedMatrix(view), new Objects::SharedMatrix(projection));
    camera->AddRef();
    return camera;
}

struct CameraHolder
{
    Devices::ARenderCamera* c;
    CameraHolder(bool perspective, vec3<float> eye = {0, 0, 0}, vec3<float> direction = {0, 0, -1})
        : c(Camera(perspective, eye, direction))
    {
    }
    ~CameraHolder() { c->ReleaseRef(); }
    // Returns the matrix by value, so a result stored before a call remains a snapshot while the
    // camera changes.
    ADevMatrix P() const { return c->ProjectionMatrix()->Matrix(); }
};
} // namespace

TEST(ViewHelper, WorldBoxesOfEmptyAndBillboardWorlds)
{
    EXPECT_TRUE(ViewHelper::GetWorldBox(0.0, 0, nullptr, false).IsEmpty());
    // The leaf has a proper unit box, so an empty result shows that the billboard flag keeps it
    // out.
    Held<Leaf> billboard(Box(0, 0, 0, 1, 1, 1), ItemFlag::Billboard);
    ARenderNode* nodes[] = {billboard};
    ListWorld world(nodes, 0, 1);
    EXPECT_TRUE(ViewHelper::GetWorldBox(0.0, 0, &world, false).IsEmpty());
}

// A leaf that notes the run value its box realization sees.
class RunValueLeaf : public Leaf
{
public:
    using Leaf::Leaf;
    Devices::EWorldBoxStatus RealizeWorldBox(Devices::ADrawContext& dc, TraversalState& state) override
    {
        mSeen = dc.FrameTime();
        return Leaf::RealizeWorldBox(dc, state);
    }
    // Starts at a value the test never passes, so seeing 2.5 proves that box realization ran.
    double mSeen = -1.0;
};

TEST(ViewHelper, WorldBoxHandsTheRunValueToBoxRealization)
{
    Held<RunValueLeaf> a(Box(0, 0, 0, 1, 1, 1));
    Held<Leaf> b(Box(-2, 3, 0, -1, 4, 9));
    ARenderNode* nodes[] = {a, b};
    ListWorld world(nodes, 0, 2);
    // The union takes the lower minimum and higher maximum per axis: x from -2 to 1, y from 0 to
    // 4, z from 0 to 9.
    EXPECT_EQ(ViewHelper::GetWorldBox(2.5, 0, &world, false), Box(-2, 0, 0, 1, 4, 9));
    EXPECT_EQ(a->mSeen, 2.5);
}

TEST(ViewHelper, MaskZeroTakesCellsWholeAndAMaskDescendsToFilteredLeaves)
{
    Held<Leaf> plain(Box(0, 0, 0, 1, 1, 1));
    Held<Leaf> marked(Box(4, 4, 4, 5, 5, 5), 0x10);
    Cell cell(Box(-10, -10, -10, 10, 10, 10), {plain, marked});
    EXPECT_EQ(Walk({&cell}, 0, false), Box(-10, -10, -10, 10, 10, 10));
    // The cell's own box no longer counts once a mask is given. With select true the leaf carrying
    // 0x10 is taken; with false, the one lacking it.
    EXPECT_EQ(Walk({&cell}, 0x10, true), Box(4, 4, 4, 5, 5, 5));
    EXPECT_EQ(Walk({&cell}, 0x10, false), Box(0, 0, 0, 1, 1, 1));
}

TEST(ViewHelper, NodesWithoutABoxAddNothingAndReportTheirStatus)
{
    // Braces are needed here: with parentheses, this line would declare a function instead of an
    // object.
    Held<Leaf> unbounded{SBox3()};
    Held<Leaf> boxed(Box(1, 1, 1, 2, 2, 2));
    int status = -1;
    EXPECT_EQ(Walk({unbounded, boxed}, 0, false, &status), Box(1, 1, 1, 2, 2, 2));
    EXPECT_EQ(status, 1);
}

TEST(ViewHelper, BoxNearAndFarPlanes)
{
    CameraHolder camera(true);
    ASSERT_TRUE(
        ViewHelper::AdjustBoxNearAndFarClippingPlanes(*camera.c, {-1, -1, -20}, {1, 1, -10}, 1.01f, 1000.0f));
    // The camera looks down -z, so the box lies at depths 10 to 20. Its half depth of 5 around the
    // centre 15 grows by 1.01 to 5.05, giving 9.95 and 20.05.
    float farD = 20.05f, nearD = 9.95f, i = 1.0f / (farD - nearD);
    EXPECT_FLOAT_EQ(camera.P().M33(), i * farD);
    EXPECT_FLOAT_EQ(camera.P().M43(), -farD * nearD * i);
    EXPECT_EQ(camera.P().M34(), 1.0f);
    EXPECT_EQ(camera.P().M44(), 0.0f);
    EXPECT_NEAR(camera.c->NearClip(), 9.95f, 1e-3);
    EXPECT_NEAR(camera.c->FarClip(), 20.05f, 1e-3);

    // A box reaching behind the eye, or too deep, gets its near plane from the limit.
    ASSERT_TRUE(
        ViewHelper::AdjustBoxNearAndFarClippingPlanes(*camera.c, {-1, -1, -20}, {1, 1, 5}, 1.0f, 1000.0f));
    // The depths run from -5 to 20, so the near plane can't come from the box and becomes far
    // divided by the limit, 0.02.
    EXPECT_NEAR(camera.c->NearClip(), 20.0f / 1000.0f, 1e-5);
    ASSERT_TRUE(
        ViewHelper::AdjustBoxNearAndFarClippingPlanes(*camera.c, {-1, -1, -5000}, {1, 1, -1}, 1.0f, 1000.0f));
    // The box starts at depth 1, but 5000 / 1000 = 5 is larger and wins.
    EXPECT_NEAR(camera.c->NearClip(), 5.0f, 1e-3);

    // A depth factor of 1 keeps the range the box gives.
    ASSERT_TRUE(
        ViewHelper::AdjustBoxNearAndFarClippingPlanes(*camera.c, {-1, -1, -20}, {1, 1, -10}, 1.0f, 1000.0f));
    EXPECT_NEAR(camera.c->NearClip(), 10.0f, 1e-3);
    EXPECT_NEAR(camera.c->FarClip(), 20.0f, 1e-3);

    // A flat box is widened by a tenth of the camera's target distance on each
    // side before the depth factor applies; without a target distance by a
    // tenth of the box's depth from the eye.
    struct Flat
    {
        // The box lies at depth 10. A target distance of 20 widens it by 2 to 8 and 12; with 0, a
        // tenth of the depth widens it by 1 to 9 and 11.
        float targetDistance, nearClip, farClip;
    } flats[] = {{20.0f, 8.0f, 12.0f}, {0.0f, 9.0f, 11.0f}};
    for (const Flat& f : flats)
    {
        camera.c->TargetDistance(f.targetDistance);
        ASSERT_TRUE(ViewHelper::AdjustBoxNearAndFarClippingPlanes(*camera.c, {-1, -1, -10}, {1, 1, -10}, 1.0f,
                                                                  1000.0f));
        EXPECT_NEAR(camera.c->NearClip(), f.nearClip, 1e-3) << f.targetDistance;
        EXPECT_NEAR(camera.c->FarClip(), f.farClip, 1e-3) << f.targetDistance;
    }

    // Refusals leave the camera alone.
    ADevMatrix before = camera.P();
    EXPECT_FALSE(
        ViewHelper::AdjustBoxNearAndFarClippingPlanes(*camera.c, {-1, -1, -20}, {1, 1, -10}, 0.0f, 1000.0f));
    // The corners are swapped, so the minimum exceeds the maximum on each axis.
    EXPECT_FALSE(
        ViewHelper::AdjustBoxNearAndFarClippingPlanes(*camera.c, {1, 1, -10}, {-1, -1, -20}, 1.0f, 1000.0f));
    EXPECT_EQ(camera.P(), before);
    // A box wholly behind the eye changes nothing and still succeeds.
    EXPECT_TRUE(
        ViewHelper::AdjustBoxNearAndFarClippingPlanes(*camera.c, {-1, -1, 5}, {1, 1, 10}, 1.0f, 1000.0f));
    EXPECT_EQ(camera.P(), before);
}

TEST(ViewHelper, RangesAndFits)
{
    CameraHolder ortho(false);
    CameraHolder perspective(true);
    EXPECT_TRUE(ViewHelper::SetRange(*ortho.c, {0.0f, 100.0f}));
    EXPECT_FALSE(ViewHelper::SetRange(*perspective.c, {0.0f, 100.0f}));
    // A range of zero length is refused even for an orthographic camera.
    EXPECT_FALSE(ViewHelper::SetRange(*ortho.c, {5.0f, 5.0f}));

    // An orthographic camera of aspect 2 fitted to a 10 x 10 x 4 box.
    ASSERT_TRUE(ViewHelper::FitToBox(*ortho.c, Box(0, 0, 0, 10, 10, 4), true));
    // Keeping aspect 2, a height of 10 needs a width of 20. The scale entries are 2 / width and 2
    // / height.
    EXPECT_FLOAT_EQ(ortho.P().M11(), 2.0f / 20.0f);
    EXPECT_FLOAT_EQ(ortho.P().M22(), 2.0f / 10.0f);
    EXPECT_NEAR(ortho.c->NearClip(), 0.0f, 1e-5);
    EXPECT_NEAR(ortho.c->FarClip(), 4.0f, 1e-5);
    // The eye moves to the centre of the box's near face, given in view space.
    CameraHolder moved(false, {1, 2, 3}, {0, 0, 1});
    ASSERT_TRUE(ViewHelper::FitToBox(*moved.c, Box(0, 0, 0, 10, 10, 4), false));
    // The near face's centre is (5, 5, 0) in view space; added to the eye at (1, 2, 3) it gives
    // (6, 7, 3).
    EXPECT_NEAR(moved.c->Position().x, 6.0f, 1e-5);
    EXPECT_NEAR(moved.c->Position().y, 7.0f, 1e-5);
    EXPECT_NEAR(moved.c->Position().z, 3.0f, 1e-5);
    EXPECT_FLOAT_EQ(moved.P().M11(), 2.0f / 10.0f) << "without keeping the aspect the box's width is taken";
    EXPECT_FALSE(ViewHelper::FitToBox(*perspective.c, Box(0, 0, 0, 1, 1, 1), true));
    EXPECT_FALSE(ViewHelper::FitToBox(*ortho.c, SBox3(), true));

    // Near and far from a view-space box; the perspective near plane never comes closer.
    ASSERT_TRUE(ViewHelper::FitNearFarToBox(*perspective.c, Box(0, 0, 0.5, 1, 1, 50), true));
    EXPECT_NEAR(perspective.c->NearClip(), 1.0f, 1e-4);
    // With the flag true the far plane stays at 1000 although the box ends at 50. With false, as
    // below, the box's 10 and 50 replace both planes.
    EXPECT_NEAR(perspective.c->FarClip(), 1000.0f, 0.5);
    ASSERT_TRUE(ViewHelper::FitNearFarToBox(*perspective.c, Box(0, 0, 10, 1, 1, 50), false));
    EXPECT_NEAR(perspective.c->NearClip(), 10.0f, 1e-3);
    EXPECT_NEAR(perspective.c->FarClip(), 50.0f, 1e-2);
    EXPECT_FALSE(ViewHelper::FitNearFarToBox(*perspective.c, SBox3(), false));
    EXPECT_EQ(ViewHelper::FloatStep(1.0f), std::ldexp(1.0f, -23));
    // The step at 1 is the gap to the next larger float; zero still yields a nonzero step, half as
    // large.
    EXPECT_EQ(ViewHelper::FloatStep(0.0f), std::ldexp(1.0f, -24));
}

TEST(ViewHelper, CamerasMoveToSeeSpheres)
{
    CameraHolder camera(true, {0, 0, 0}, {0, 0, 1});
    EXPECT_FALSE(ViewHelper::AdjustLocationToSeeSphere(*camera.c, {0, 0, 50}, -1.0f, 1.0f, 1.0f, 1000.0f));
    ASSERT_TRUE(ViewHelper::AdjustLocationToSeeSphere(*camera.c, {0, 0, 50}, 5.0f, 1.0f, 1.0f, 1000.0f));
    // The edge of the view touches the sphere as a tangent, hence the sine of half the 1 radian
    // field of view: 5 / 0.479 is about 10.43, which puts the eye near z = 39.57.
    float t = 5.0f / std::sin(0.5f);
    EXPECT_NEAR(camera.c->TargetDistance(), t, 1e-4);
    EXPECT_NEAR(camera.c->Position().z, 50.0f - t, 1e-3);
    // The near and far planes enclose the sphere.
    EXPECT_NEAR(camera.c->NearClip(), t - 5.0f, 1e-2);
    EXPECT_NEAR(camera.c->FarClip(), t + 5.0f, 1e-2);

    // A radius of 0 is a tenth of the target distance, else a tenth of the
    // distance to the centre, else 0.1.
    struct ZeroRadius
    {
        float targetDistance;
        vec3<float> eye;
        // The rows give 50 / 10 = 5, then (50 - 20) / 10 = 3, then 0.1 because the eye sits on the
        // centre.
        float radius;
    } zeros[] = {{50.0f, {0, 0, 20}, 5.0f}, {0.0f, {0, 0, 20}, 3.0f}, {0.0f, {0, 0, 50}, 0.1f}};
    for (const ZeroRadius& z : zeros)
    {
        CameraHolder c(true, z.eye, {0, 0, 1});
        // Must be set before the call, which reads it to choose the radius and then overwrites it
        // with the fitted distance.
        c.c->TargetDistance(z.targetDistance);
        ASSERT_TRUE(ViewHelper::AdjustLocationToSeeSphere(*c.c, {0, 0, 50}, 0.0f, 2.0f, 1.0f, 1000.0f));
        // The factor 2 doubles the distance but not the depth range, so the far plane is still one
        // radius beyond the centre.
        const float fitted = 2.0f * z.radius / std::sin(0.5f);
        EXPECT_NEAR(c.c->TargetDistance(), fitted, 1e-4) << z.targetDistance;
        EXPECT_NEAR(c.c->Position().z, 50.0f - fitted, 1e-3) << z.targetDistance;
        EXPECT_NEAR(c.c->FarClip(), fitted + z.radius, 1e-2) << z.targetDistance;
    }

    CameraHolder ortho(false, {0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(ViewHelper::AdjustLocationToSeeEnclosingSphere(*ortho.c, {-1, -1, -1}, {1, 1, 1}, 1.0f, 2.0f,
                                                               1000.0f));
    // Half the diagonal of the 2 x 2 x 2 box, about 1.73. The depth factor 2 puts the eye 2r
    // before the centre and the far plane 2r behind it.
    float r = std::sqrt(3.0f);
    EXPECT_NEAR(ortho.c->TargetDistance(), 2.0f * r, 1e-5);
    EXPECT_NEAR(ortho.c->Position().z, -2.0f * r, 1e-4);
    EXPECT_NEAR(ortho.c->NearClip(), 0.0f, 1e-5);
    EXPECT_NEAR(ortho.c->FarClip(), 4.0f * r, 1e-4);
    // The smaller extent spans twice the depth factor times the radius; proportions are kept.
    EXPECT_NEAR(2.0f / ortho.P().M22(), 4.0f * r, 1e-4);
    // The camera began 20 wide and 10 high, so a height of 4r comes with a width of 8r.
    EXPECT_NEAR(2.0f / ortho.P().M11(), 8.0f * r, 1e-4);
}

TEST(ViewHelper, FlipAndPixelMatrices)
{
    CameraHolder camera(true);
    ADevMatrix before = camera.P();
    ViewHelper::FlipHandedness(*camera.c);
    EXPECT_EQ(camera.P().M11(), -before.M11());
    ViewHelper::FlipHandedness(*camera.c);
    // Exact equality holds because changing a sign twice loses no precision.
    EXPECT_EQ(camera.P(), before);

    mat4<float> first, second;
    Objects::AutoPtr<Devices::RecordingDevice> device(new Devices::RecordingDevice());
    ViewHelper::RetrieveUnitPerPixelMatrices(first, second, 800.0f, 600.0f, *device.Get());
    vec4<float> a = first * vec4<float>{0.0f, 0.0f, 0.0f, 1.0f};
    vec4<float> b = first * vec4<float>{800.0f, 600.0f, 1.0f, 1.0f};
    // Pixel (0, 0) is the top left corner, so x runs from -1 to 1 while y runs down from 1 to -1.
    // Depth 0 lands at 0.5 and depth 1 at 1.
    EXPECT_FLOAT_EQ(a.x, -1.0f);
    EXPECT_FLOAT_EQ(a.y, 1.0f);
    EXPECT_FLOAT_EQ(a.z, 0.5f);
    EXPECT_FLOAT_EQ(b.x, 1.0f);
    EXPECT_FLOAT_EQ(b.y, -1.0f);
    EXPECT_FLOAT_EQ(b.z, 1.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(second.flat(i), identity().flat(i));
}
