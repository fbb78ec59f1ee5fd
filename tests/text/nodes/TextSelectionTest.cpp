/*
 * Selects text by screen regions and checks which nodes land in the hit list. The fixture starts
 * the text system, adds one label to the world and keeps a copy of its box, from which most
 * regions are built. Most checks go through Query, which reads the mode and level from the shared
 * context and fills the shared hit list, so both must be put in order before another query. The
 * last check calls the label's own SelectTest with a draw context and traversal state built by
 * hand, while a report sink collects the errors.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/picking/software/SelectionTestSupport.h"

#include "picking/GFXFacetIntersection.h"
#include "picking/GFXIntersectionCreator.h"
#include "picking/GFXItemIntersection.h"
#include "core/states/TraversalState.h"
#include "picking/SelectionState.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/system/TextSystem.h"
#include "text/nodes/GenericTextNode.h"
#include "text/nodes/SingleTextNode.h"
#include "text/styles/TextStyle.h"

using namespace SelectionTests;
using Vyx::Objects::AutoPtr;

namespace
{
// A label "Hi" (DejaVu Sans, height 4) at world (-10, 0) in the selection
// fixture's world, the text system started on the fixture's device.
class TextSelectionTest : public SelectionFixture
{
protected:
    void SetUp() override
    {
        // Runs first because the lines below use the fixture's device and world. A fatal failure
        // in here makes the framework skip the test body but still run TearDown.
        SelectionFixture::SetUp();
        ASSERT_TRUE(Text::TextSystem::Instance()->Initialize(device.Get()));
        label = Label<Text::SingleTextNode>(u"Hi", -10.0f, 0.0f);
        ASSERT_TRUE(world->Add(label.Get()));
        box = label->WorldBox();
        ASSERT_FALSE(box.IsEmpty());
        // Passed by address. The creator is a fixture member, so it lives through all queries of a
        // test.
        hits.Creator(&creator);
    }
    void TearDown() override
    {
        // The label's reference goes before the world's fixture, and the text system and font
        // cache go last, the reverse of SetUp.
        label = nullptr;
        SelectionFixture::TearDown();
        Text::TextSystem::Release();
        Text::FontDeviceCache::Release();
    }
    // Builds a node with the default style, text and place set, and leaves adding it to a world to
    // the caller. The matrix starts as zeros, gets a unit diagonal and then the offset at first
    // index 3: (-10, 0) sets at(3, 0) to -10 and at(3, 1) to 0.
    template <class Node> static AutoPtr<Node> Label(const char16_t* text, float x, float y)
    {
        AutoPtr<Node> node(new Node());
        Text::TextStyle style;
        style.Typeface = u"DejaVu Sans";
        style.Height = 4.0f;
        node->DefaultTextStyle(style);
        node->TextData(text);
        mat4<double> m = {};
        for (int i = 0; i < 4; ++i)
            m.at(i, i) = 1.0;
        m.at(3, 0) = x;
        m.at(3, 1) = y;
        node->WorldMatrix(m, nullptr);
        return node;
    }
    float X0() const { return float(box.mMin.x); }
    float X1() const { return float(box.mMax.x); }
    float Y0() const { return float(box.mMin.y); }
    float Y1() const { return float(box.mMax.y); }
    float XMid() const { return 0.5f * (X0() + X1()); }
    float YMid() const { return 0.5f * (Y0() + Y1()); }

    GFXIntersectionCreator creator;
    AutoPtr<Text::SingleTextNode> label;
    // Copied once in SetUp. The edge and middle helpers read this copy, so it would not follow a
    // label that is moved later.
    Objects::SBox3 box;
};
} // namespace

// The label is hit on the quad of its extent: window mode wants the quad
// wholly in the region (a non-convex region holding its four corners but
// cutting into it does not), outline and crossing modes want the region to
// meet it, also a pick in its middle with no corner near.
TEST_F(TextSelectionTest, ModesJudgeTheQuadOfTheExtent)
{
    struct Case
    {
        const char* what;
        int mode;
        // A function rather than a region, so each case builds its own region when the loop
        // reaches it.
        std::function<AutoPtr<Devices::ISelectionRegion>()> region;
        bool hit;
    };
    // A window polygon around the quad, with a notch reaching its middle
    // from the top when `notch` is set.
    auto around = [this](bool notch)
    {
        // Pixel y grows downwards, so the world's top edge Y1 gives the smaller pixel y: lo is the
        // upper left corner and hi the lower right one.
        const vec2<float> lo = Pixel(X0(), Y1()), hi = Pixel(X1(), Y0());
        std::vector<vec2<float>> points{{lo.x - 3, lo.y - 3}};
        if (notch)
        {
            // With lo (100, 50) and hi (140, 70) the top edge runs from (97, 47) to (119, 47),
            // dips to (120, 60) and returns to (121, 47). The four corners of the quad stay inside
            // while the notch cuts into it.
            const float mx = 0.5f * (lo.x + hi.x), my = 0.5f * (lo.y + hi.y);
            points.insert(points.end(), {{mx - 1, lo.y - 3}, {mx, my}, {mx + 1, lo.y - 3}});
        }
        points.insert(points.end(), {{hi.x + 3, lo.y - 3}, {hi.x + 3, hi.y + 3}, {lo.x - 3, hi.y + 3}});
        return AutoPtr<Devices::ISelectionRegion>(Polygon(points));
    };
    // The same left-half rectangle appears under window, crossing and outline, so only the mode
    // can explain the different results.
    const Case cases[] = {
        {"window: a rectangle around it", Devices::eSelectWindow,
         [this] { return AutoPtr<Devices::ISelectionRegion>(Around(X0(), Y0(), X1(), Y1())); }, true},
        {"window: a rectangle over its left half", Devices::eSelectWindow,
         [this] { return AutoPtr<Devices::ISelectionRegion>(Around(X0(), Y0(), XMid(), Y1())); }, false},
        {"window: a convex polygon around it", Devices::eSelectWindow, [&] { return around(false); }, true},
        {"window: a notched polygon holding its corners", Devices::eSelectWindow, [&] { return around(true); },
         false},
        {"crossing: a rectangle over its left half", Devices::eSelectCrossing,
         [this] { return AutoPtr<Devices::ISelectionRegion>(Around(X0(), Y0(), XMid(), Y1())); }, true},
        {"outline: a rectangle over its left half", Devices::eSelectOutline,
         [this] { return AutoPtr<Devices::ISelectionRegion>(Around(X0(), Y0(), XMid(), Y1())); }, true},
        {"crossing: a pick in its middle", Devices::eSelectCrossing,
         [this] { return AutoPtr<Devices::ISelectionRegion>(PickAt(XMid(), YMid())); }, true},
        {"crossing: a pick beside it", Devices::eSelectCrossing,
         [this] { return AutoPtr<Devices::ISelectionRegion>(PickAt(X1() + 3.0f, YMid())); }, false},
        {"crossing: a rectangle away from it", Devices::eSelectCrossing,
         [] { return AutoPtr<Devices::ISelectionRegion>(Around(5, 5, 8, 8)); }, false},
    };
    for (const Case& c : cases)
    {
        hits.Clear();
        context.mode = static_cast<Vyx::Devices::ESelectionMode>(c.mode);
        AutoPtr<Devices::ISelectionRegion> region = c.region();
        // Query succeeds for a miss too. Whether the label was hit is read from the number of
        // records.
        ASSERT_TRUE(Query(region.Get())) << c.what;
        ASSERT_EQ(hits.Count(), c.hit ? 1 : 0) << c.what;
        if (!c.hit)
            continue;
        auto* item = static_cast<GFXItemIntersection*>(hits[0]->GetInterface(GFXItemIntersection::InterfaceID()));
        ASSERT_NE(item, nullptr) << c.what;
        EXPECT_EQ(item->HitRenderNode(), label.Get()) << c.what;
    }
}

// Text is hit as a whole: a face-level query finds the facets of a box
// beside the label but not the label; text that cannot be laid out is
// missed; a mode other than window, outline or crossing is reported.
TEST_F(TextSelectionTest, OnlyObjectLevelHitsLaidOutText)
{
    // The cube's origin lies 1 unit right of the label and the region reaches 2 units past the
    // label, so both nodes are candidates.
    AutoPtr<GeometryNode> cube = Geometry(UnitBoxMesh(), {X1() + 1.0f, Y0() + 0.5f, 0.0f});
    ASSERT_TRUE(world->Add(cube.Get()));
    context.level = Devices::eLevelFace;
    AutoPtr<Devices::RectangleRegion> both = Around(X0(), Y0(), X1() + 2.0f, Y1());
    ASSERT_TRUE(Query(both.Get()));
    // Without a record the loop below would pass with nothing checked.
    ASSERT_GT(hits.Count(), 0);
    for (int i = 0; i < hits.Count(); ++i)
        EXPECT_EQ(hits[i]->HitNode(), AsHit(cube.Get())) << "record " << i;

    hits.Clear();
    // Back to object level, at which a label can be hit, so the level cannot be the cause of the
    // miss below.
    context.level = Devices::eLevelObject;
    AutoPtr<Text::GenericTextNode> broken = Label<Text::GenericTextNode>(u"abc}", X0(), -15.0f);
    ASSERT_TRUE(world->Add(broken.Get()));
    AutoPtr<Devices::RectangleRegion> under = Around(X0() - 2.0f, -18.0f, X1() + 2.0f, -10.0f);
    ASSERT_TRUE(Query(under.Get()));
    EXPECT_EQ(hits.Count(), 0);

    // The label's own test of a mode other than window, outline or crossing
    // reports it and misses.
    hits.Clear();
    std::vector<std::string> errors;
    struct Sink
    {
        // The context parameter is the pointer given to SetReportSink, here the errors vector, and
        // hides the fixture's member of that name. Cutting each character to char is enough for
        // the ASCII message compared below.
        static void Report(const Objects::ErrorReport& report, void* context)
        {
            std::string text;
            for (char16_t ch : report.message)
                text.push_back(char(ch));
            static_cast<std::vector<std::string>*>(context)->push_back(text);
        }
    };
    AutoPtr<Devices::RectangleRegion> around = Around(X0(), Y0(), X1(), Y1());
    Devices::ADrawContext* dc = Objects::MakeShared<Devices::ADrawContext>(device.Get()).Detach();
    // Camera and viewport are set on the draw context before the region is initialized from it.
    camera->Activate(*dc);
    dc->ViewportSize(kWidth, kHeight);
    around->Initialize(*dc, context);
    dc->SelectionRegion(around.Get());
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    SelectionState* prototype = new SelectionState();
    state->Attach(prototype);
    // No traversal runs here, so the node, its matrix and the level are put into the state by
    // hand.
    state->SpatialNode(label.Get());
    state->WorldMatrix(label->WorldMatrix());
    state->SelectionState()->SelectionLevel(Devices::eLevelObject);
    Devices::SelectionContext odd;
    odd.mode = static_cast<Vyx::Devices::ESelectionMode>(7);
    Devices::Sys::SetReportSink(&Sink::Report, &errors);
    const int odd7 = label->SelectTest(*dc, odd, *state, &hits);
    odd.mode = Devices::eSelectWindow;
    const int window = label->SelectTest(*dc, odd, *state, &hits);
    // The sink holds the address of a local vector, so it is removed before the test ends. The
    // checks wait until after the clean-up, so none of them can leave early with the sink in
    // place.
    Devices::Sys::SetReportSink(nullptr, nullptr);
    dc->SelectionRegion(nullptr);
    // The state goes before the prototype attached to it.
    state->Delete();
    delete prototype;
    dc->ReleaseRef();
    EXPECT_EQ(odd7, Devices::eSelectionMiss);
    EXPECT_EQ(window, Devices::eSelectionHit) << "the same test in window mode hits";
    // Both calls share the hit list and the sink, so one record and one report show that the odd
    // mode adds no hit and the window mode no such error.
    EXPECT_EQ(hits.Count(), 1);
    EXPECT_EQ(std::count(errors.begin(), errors.end(), std::string("Invalid Selection Type")), 1);
}
