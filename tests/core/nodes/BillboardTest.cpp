/*
 * Runs Billboard::ComputeBillboardMatrix against small hand-built views and compares rows, anchor
 * and scale of the result with values that can be worked out on paper. Options are set on the
 * billboard first, then the view fixture computes with its draw context and traversal state, and
 * the result is read back from the billboard. The last test comes from the other side: the
 * billboard is attached to a node and reached through RealizeWorldBox. The error test swaps the
 * report sink of Devices::Sys and has to put the previous one back.
 */
#include "tests/core/SceneFixtures.h"

#include "core/nodes/Billboard.h"
#include "core/states/TraversalState.h"
#include "platform/devices/system/Sys.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Fixtures;
using Objects::ADevMatrix;

namespace
{
// A view from the eye at (0, 0, -10) looking down +z, with an orthographic or
// a perspective projection, and a node placed by a matrix of its own.
struct View
{
    Devices::ADrawContext dc;
    Ref<TestNode> node;
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));

    explicit View(bool orthographic, vec3<float> eye = {0.0f, 0.0f, -10.0f})
    {
        dc.ViewMatrix(new Objects::SharedMatrix(ADevMatrix::ComputeViewMatrix(eye, {0, 0, 1}, {0, 1, 0})));
        ADevMatrix projection = orthographic
                                    ? ADevMatrix::ComputeOrthoProjection(2.0f, 2.0f, 0.1f, 100.0f, true)
                                    : ADevMatrix::ComputeFOVProjection(1.0f, 1.0f, 0.1f, 100.0f, true);
        dc.ProjMatrix(new Objects::SharedMatrix(projection));
        dc.ViewportSize(800, 600);
        // The billboard gets only the context and the state, so this is how it finds the node it
        // places. A test that wants a placement sets mMatrix on the node before calling Compute.
        state->SpatialNode(node.get());
    }
    ~View() { state->Delete(); }

    // Returns the matrix by value, so an earlier result stays as it was when the same billboard is
    // computed again.
    ADevMatrix Compute(Billboard& billboard)
    {
        billboard.ComputeBillboardMatrix(dc, *state);
        return billboard.WorldMatrix()->Matrix();
    }
};

void ExpectRow(const ADevMatrix& m, int row, vec3<float> expected)
{
    // Compares the three rotation columns and leaves out the fourth. Indexing from the address of
    // x relies on x, y and z lying one after the other as floats.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(m(row, c), (&expected.x)[c], 1e-6) << "row " << row << " column " << c;
}

int gErrors = 0;
void CountErrors(const Objects::ErrorReport& report, void*)
{
    // Warnings and errors with another text are passed over, so the count stands for this one
    // message.
    if (!report.isWarning && report.message == u"Invalid Alignment Type")
        ++gErrors;
}
} // namespace

TEST(Billboard, DefaultsAndTheRotationAxis)
{
    Objects::AutoPtr<Billboard> b(new Billboard());
    EXPECT_TRUE(b->LeftHanded());
    EXPECT_EQ(b->Alignment(), Billboard::NotAligned);
    EXPECT_EQ(b->RotationAxis().y, 1.0f);
    EXPECT_EQ(b->FixedScaleFactors().x, 0.0f);
    // A zero axis has no direction to normalise; it is stored as zero and not divided by its
    // length.
    b->RotationAxis({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(b->RotationAxis().x, 0.0f);
    EXPECT_EQ(b->RotationAxis().y, 0.0f);
    // Any other axis is stored at unit length: (3, 0, 4) has length 5, which gives (0.6, 0, 0.8).
    b->RotationAxis({3.0f, 0.0f, 4.0f});
    EXPECT_FLOAT_EQ(b->RotationAxis().x, 0.6f);
    EXPECT_FLOAT_EQ(b->RotationAxis().z, 0.8f);
}

TEST(Billboard, NotAlignedKeepsTheNodesScaleAndRotationAtTheAnchor)
{
    View view(true);
    ADevMatrix placement = ADevMatrix::Scaling(2.0f, 2.0f, 2.0f);
    // Points are row vectors here, so the translation sits in the fourth row and M41 is its x
    // part.
    placement.M41(5.0f);
    view.node->mMatrix = new Objects::SharedMatrix(placement);
    Objects::AutoPtr<Billboard> b(new Billboard());
    b->AnchorPosition({1.0f, 0.0f, 0.0f});
    ADevMatrix m = view.Compute(*b);
    // The anchor goes through the node's matrix: 1 * 2 + 5 = 7.
    EXPECT_FLOAT_EQ(b->WorldAnchor().x, 7.0f);
    // A point p maps to scale * (p - anchor), placed at the world anchor.
    vec3<float> p = m.TransformPoint(vec3<float>{1.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(p.x, 7.0f);
    p = m.TransformPoint(vec3<float>{2.0f, 1.0f, 0.0f});
    // x is 2 * (2 - 1) + 7 = 9 and y is 2 * 1 = 2: the node's scale is applied about the anchor,
    // not about the node's origin.
    EXPECT_FLOAT_EQ(p.x, 9.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
}

TEST(Billboard, ScreenAndViewerAlignment)
{
    View ortho(true);
    Objects::AutoPtr<Billboard> screen(new Billboard());
    screen->Alignment(Billboard::ScreenAligned);
    Objects::AutoPtr<Billboard> viewer(new Billboard());
    viewer->Alignment(Billboard::ViewerAligned);
    ADevMatrix s = ortho.Compute(*screen);
    ADevMatrix v = ortho.Compute(*viewer);
    ExpectRow(s, 0, ortho.dc.ViewRight());
    ExpectRow(s, 1, ortho.dc.ViewUp());
    ExpectRow(s, 2, {0.0f, 0.0f, -1.0f});
    // Under an orthographic projection viewer alignment is screen alignment.
    for (int r = 0; r < 3; ++r)
        ExpectRow(v, r, {s(r, 0), s(r, 1), s(r, 2)});

    // In perspective the node's z axis runs along the line from the eye.
    View perspective(false, {10.0f, 0.0f, 0.0f});
    Objects::AutoPtr<Billboard> facing(new Billboard());
    facing->Alignment(Billboard::ViewerAligned);
    ADevMatrix f = perspective.Compute(*facing);
    // From the eye at (10, 0, 0) to the node at the origin the way is (-10, 0, 0), at unit length
    // (-1, 0, 0).
    ExpectRow(f, 2, {-1.0f, 0.0f, 0.0f});
    ExpectRow(f, 1, {0.0f, 1.0f, 0.0f});
}

TEST(Billboard, AxisAlignmentTurnsAboutTheAxisOnly)
{
    // The eye is raised by 5 so that the line of sight, (-10, -5, 0), is not square to the default
    // axis (0, 1, 0). Without its y part it is (-10, 0, 0), at unit length (-1, 0, 0).
    View perspective(false, {10.0f, 5.0f, 0.0f});
    Objects::AutoPtr<Billboard> b(new Billboard());
    b->Alignment(Billboard::AxisAligned);
    ADevMatrix m = perspective.Compute(*b);
    ExpectRow(m, 1, {0.0f, 1.0f, 0.0f});
    // The third row is the line of sight with its part along the axis taken out.
    ExpectRow(m, 2, {-1.0f, 0.0f, 0.0f});
    // The first row is the cross product of the second and the third: (0, 1, 0) x (-1, 0, 0) = (0,
    // 0, 1).
    ExpectRow(m, 0, {0.0f, 0.0f, 1.0f});
}

TEST(Billboard, FixedSizeInPixels)
{
    View ortho(true);
    // Orthographic with M11 = M22 = 1.
    ortho.dc.ProjMatrix(
        new Objects::SharedMatrix(ADevMatrix::ComputeOrthoProjection(2.0f, 2.0f, 0.1f, 100.0f, true)));
    Objects::AutoPtr<Billboard> b(new Billboard());
    b->FixedScaleFactor(10.0f);
    ortho.Compute(*b);
    // The projection maps two units onto the full viewport, so one pixel is 2 / 800 wide and 2 /
    // 600 high. Ten pixels give 0.025 and about 0.0333; the depth is not scaled.
    EXPECT_FLOAT_EQ(b->WorldScale().x, 0.025f);
    EXPECT_FLOAT_EQ(b->WorldScale().y, 10.0f * (2.0f / 600.0f));
    EXPECT_EQ(b->WorldScale().z, 1.0f);
}

TEST(Billboard, RepeatedComputationsGiveTheSameMatrix)
{
    struct Case
    {
        bool leftHanded, reserve, fixedPosition;
        float factor;
        Billboard::EAlignment alignment;
    };
    const Case cases[] = {
        {false, false, false, 0.0f, Billboard::NotAligned},
        {false, true, false, 10.0f, Billboard::ScreenAligned},
        {true, true, true, 10.0f, Billboard::ScreenAligned},
        {false, true, true, 10.0f, Billboard::ViewerAligned},
        {true, false, true, 0.0f, Billboard::NotAligned},
    };
    for (const Case& c : cases)
    {
        // View and billboard are new for each case, so only the repeated computations within a
        // case can influence one another.
        View view(true);
        view.node->mMatrix = new Objects::SharedMatrix(ADevMatrix::Scaling(3.0f, 3.0f, 3.0f));
        Objects::AutoPtr<Billboard> b(new Billboard());
        b->LeftHanded(c.leftHanded);
        b->ReserveWorldScale(c.reserve);
        b->FixedPositionFlag(c.fixedPosition);
        b->FixedScaleFactor(c.factor);
        b->Alignment(c.alignment);
        b->ScreenPosition({400.0f, 300.0f, 0.5f});
        // The billboard keeps its world matrix and scale between calls. If a computation started
        // from the values the last one left, the scale or the mirroring would pile up, and the
        // second or third matrix would differ from the first.
        ADevMatrix first = view.Compute(*b);
        ADevMatrix second = view.Compute(*b);
        ADevMatrix third = view.Compute(*b);
        EXPECT_EQ(first, second) << "left " << c.leftHanded << " reserve " << c.reserve;
        EXPECT_EQ(second, third);
        // The scale never collapses to zero, whatever path the computation took.
        EXPECT_NE(first.M11(), 0.0f);
        // The mirrored billboard differs only in the sign of its first row.
        Objects::AutoPtr<Billboard> mirror(new Billboard(*b.Get()));
        mirror->LeftHanded(!c.leftHanded);
        ADevMatrix mirrored = view.Compute(*mirror);
        EXPECT_EQ(mirrored.M11(), -first.M11());
        EXPECT_EQ(mirrored.M22(), first.M22());
        EXPECT_GT(b->WorldScale().x, 0.0f); // the stored scale keeps its sign
    }
}

TEST(Billboard, AnUnknownAlignmentIsReportedEachTime)
{
    gErrors = 0;
    Devices::Sys::ReportSink previous = Devices::Sys::SetReportSink(&CountErrors, nullptr);
    View view(true);
    Objects::AutoPtr<Billboard> b(new Billboard());
    // The value 5 names no alignment, which takes the computation to its error branch.
    b->Alignment(static_cast<Billboard::EAlignment>(5));
    view.Compute(*b);
    view.Compute(*b);
    // Put back before the check and before the locals go, since the sink would otherwise stay in
    // place for the tests that follow.
    Devices::Sys::SetReportSink(previous, nullptr);
    EXPECT_EQ(gErrors, 2);
}

TEST(Billboard, ANodeWithABillboardIsPlacedByIt)
{
    View view(true);
    // The box is centred on x = 4, the same place the matrix below moves the node's origin to, so
    // box and matrix describe one placement.
    view.node->mBox = Box(3, -1, -1, 5, 1, 1); // in the parent's frame
    view.node->mMatrix = new Objects::SharedMatrix(ADevMatrix::Translation({4.0f, 0.0f, 0.0f}));
    Objects::AutoPtr<Billboard> b(new Billboard());
    b->Alignment(Billboard::ScreenAligned);
    // Attachment and flag go together: the flag sends the node to its billboard, and the
    // attachment is what it finds there.
    view.node->AddRefCountedAttachment(Billboard::InterfaceID(), b.Get());
    view.node->SetFlags(ItemFlag::Billboard, true);
    EXPECT_EQ(view.node->RealizeWorldBox(view.dc, *view.state), 0);
    // The state takes over the billboard's matrix object itself; the pointers are compared, not
    // the values.
    EXPECT_EQ(view.state->WorldMatrix(), b->WorldMatrix());
    // Screen alignment from this view flips z; the box stays around the anchor.
    Objects::SBox3 box = view.state->CurrentBox();
    // The box reaches 1 to either side of the anchor at x = 4, so it still runs from 3 to 5 after
    // the turn.
    EXPECT_NEAR(box.mMin.x, 3.0, 1e-6);
    EXPECT_NEAR(box.mMax.x, 5.0, 1e-6);

    // Without the attachment the flag gives status 1.
    Ref<TestNode> bare(Box(0, 0, 0, 1, 1, 1));
    bare->SetFlags(ItemFlag::Billboard, true);
    EXPECT_EQ(bare->RealizeWorldBox(view.dc, *view.state), 1);
}
