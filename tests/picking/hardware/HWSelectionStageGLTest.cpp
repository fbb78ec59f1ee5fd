/*
 * Runs region queries through SelectionStage with hardwarePicking off and on and compares the
 * nodes the two roads hit. Query hands the stage its world, camera, hit list, region and context
 * as named arguments, runs it and gathers the nodes of the item hits into a set. A test uses one
 * stage for all its queries, so arguments set on it by hand carry over to the next query, while
 * the hit list is cleared each time. Each region is given its window size before it is queried.
 */
#include <set>

#include "picking/GFXItemIntersection.h"
#include "picking/software/SelectionStage.h"
#include "tests/picking/hardware/HWPickGLSupport.h"

namespace HWPickTests
{
using Vyx::Graphics::SelectionStage;

class HWSelectionStageGLTest : public HWPickGLTest
{
protected:
    void SetUp() override
    {
        HWPickGLTest::SetUp();
        selection = new SelectionStage(sDevice);
        ASSERT_TRUE(selection->Initialize(false));
    }
    void TearDown() override
    {
        // Drops the fixture's reference first, so the stage is let go before the base fixture
        // takes down its own objects.
        selection = nullptr;
        HWPickGLTest::TearDown();
    }
    AParameter* Arg(const wchar* name) { return selection->Arguments()[Objects::Intern(name)]; }
    // One query through the selection stage; the item hits' nodes.
    std::set<ARenderNode*> Query(PickScene& scene, ISelectionRegion* region, SelectionContext& context,
                                 bool* ran = nullptr)
    {
        // Kept in a fixture member because its address goes into the World argument; a member
        // outlives this call, a local would not.
        world = scene.World();
        hits.Clear();
        Arg(u"World")->AsWorld(&world);
        Arg(u"Camera")->AsCamera(camera.Get());
        Arg(u"Intersection List")->AsPointer(&hits);
        Arg(u"Selection Region")->AsPointer(region);
        Arg(u"Selection Context")->AsPointer(&context);
        // A caller that leaves out `ran` cannot tell a failed run from one without hits, as both
        // can come back as an empty set.
        const bool ok = selection->Run(0.0, nullptr);
        if (ran)
            *ran = ok;
        // A set, so a node hit several times counts once and the order of the hits plays no part.
        std::set<ARenderNode*> nodes;
        for (auto* h : Hits<Vyx::Graphics::GFXItemIntersection>())
            nodes.insert(h->HitRenderNode());
        return nodes;
    }
    AutoPtr<SelectionStage> selection;
};

// One scene, items apart on the screen, object level, crossing: both roads
// find the same items.
TEST_F(HWSelectionStageGLTest, TheHardwareRoadFindsTheSoftwareRoadsItems)
{
    PickScene scene;
    GeometryNode* a = scene.Quad(100, 100, 140, 140);
    GeometryNode* b = scene.Quad(300, 100, 340, 140);
    GeometryNode* c = scene.Quad(100, 300, 140, 340);
    scene.Quad(500, 400, 540, 440);
    // Spans 120 to 320 both ways: it cuts a corner of a (100 to 140), reaches 20 pixels into b and
    // into c, and ends well short of the fourth quad at (500, 400), which must not be reported.
    AutoPtr<RectangleRegion> rectangle(new RectangleRegion({120, 120}, {320, 320}));
    rectangle->WindowSize({float(kWidth), float(kHeight)});
    AutoPtr<RectangleRegion> onB(new RectangleRegion({310, 110}, {315, 115}));
    onB->WindowSize({float(kWidth), float(kHeight)});
    struct Case
    {
        ISelectionRegion* region;
        std::set<ARenderNode*> expected;
    } cases[] = {{rectangle.Get(), {a, b, c}}, {onB.Get(), {b}}};
    for (const Case& k : cases)
    {
        SelectionContext software;
        bool ran = false;
        const std::set<ARenderNode*> soft = Query(scene, k.region, software, &ran);
        EXPECT_TRUE(ran);
        SelectionContext hardware;
        hardware.hardwarePicking = true;
        const std::set<ARenderNode*> hard = Query(scene, k.region, hardware, &ran);
        EXPECT_TRUE(ran);
        EXPECT_EQ(soft, k.expected);
        EXPECT_EQ(hard, k.expected);
        // Checked after the hardware query, the last one run, so the stage must have put back both
        // the list's creator and the caller's region by the time Run returns.
        EXPECT_EQ(hits.Creator(), &creator) << "the caller's creator is back";
        EXPECT_EQ(Arg(u"Selection Region")->AsPointer(), k.region);
    }
}

// A rectangle that holds quads a and b wholly and reaches into c, object
// level: each selection mode gives the same hits on both roads; outline only
// gives what the outline crosses.
TEST_F(HWSelectionStageGLTest, BothRoadsAnswerEachModeAlike)
{
    PickScene scene;
    GeometryNode* a = scene.Quad(100, 100, 140, 140);
    GeometryNode* b = scene.Quad(200, 100, 240, 140);
    GeometryNode* c = scene.Quad(300, 100, 340, 140);
    // Quads a and b lie at least 20 pixels inside every side. The right side at x = 320 runs
    // through c, which spans 300 to 340, so c is the only one the outline meets.
    AutoPtr<RectangleRegion> region(new RectangleRegion({80, 80}, {320, 160}));
    region->WindowSize({float(kWidth), float(kHeight)});
    struct Case
    {
        int mode;
        std::set<ARenderNode*> expected;
    } cases[] = {{eSelectWindow, {a, b}}, {eSelectOutline, {c}},
                 {eSelectCrossing, {a, b, c}}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.mode);
        for (bool hardware : {false, true})
        {
            SelectionContext context;
            context.mode = static_cast<Vyx::Devices::ESelectionMode>(k.mode);
            context.hardwarePicking = hardware;
            EXPECT_EQ(Query(scene, region.Get(), context), k.expected) << (hardware ? "ID buffer" : "software");
        }
    }
}

// The hardware stage is made once and kept; an empty list of agent names
// leaves its agents as they were; the pick buffer is published.
TEST_F(HWSelectionStageGLTest, HardwareQueriesShareOneStageAndPublishThePickBuffer)
{
    PickScene scene;
    GeometryNode* a = scene.Quad(100, 100, 140, 140);
    AutoPtr<RectangleRegion> region(new RectangleRegion({110, 110}, {120, 120}));
    region->WindowSize({float(kWidth), float(kHeight)});
    SelectionContext context;
    context.hardwarePicking = true;
    context.keepPickBuffer = true;
    EXPECT_EQ(Query(scene, region.Get(), context), std::set<ARenderNode*>{a});
    auto* buffer = static_cast<HWPickBuffer*>(Arg(u"HW pick buffer")->AsPointer());
    ASSERT_NE(buffer, nullptr);
    // Columns 110 to 120 count at both ends: 120 - 110 + 1 = 11.
    EXPECT_EQ(buffer->PickBufferWidth(), 11);

    Arg(u"HW pick buffer Stage Agent Names")->AsUStringArray({});
    EXPECT_EQ(Query(scene, region.Get(), context), std::set<ARenderNode*>{a});
    // A list without the pick agent leaves the hardware stage unable to draw.
    Arg(u"HW pick buffer Stage Agent Names")->AsUStringArray({Objects::Intern(u"SwapAgent")});
    EXPECT_TRUE(Query(scene, region.Get(), context).empty());

    // Mode 2 reads the converted polygon's outline, and the caller's region
    // comes back.
    Arg(u"HW pick buffer Stage Agent Names")
        ->AsUStringArray({Objects::Intern(u"HWSelectionFilterAgent"), Objects::Intern(u"RealizeBoxAgent"),
                          Objects::Intern(u"SwapAgent"), Objects::Intern(u"HWPickAgent")});
    // Only the mode changes; the context still asks for hardware picking and for the buffer to be
    // kept.
    context.mode = Devices::eSelectOutline;
    // The outline runs 10 pixels outside the quad, which spans 100 to 140. The rectangle holds the
    // quad, yet no outline pixel carries its id.
    AutoPtr<RectangleRegion> across(new RectangleRegion({90, 90}, {150, 150}));
    across->WindowSize({float(kWidth), float(kHeight)});
    EXPECT_TRUE(Query(scene, across.Get(), context).empty()) << "the outline passes around the quad";
    EXPECT_EQ(Arg(u"Selection Region")->AsPointer(), across.Get());
    // Each side now lies 5 pixels within the quad, so the outline alone is enough to find it.
    AutoPtr<RectangleRegion> inside(new RectangleRegion({105, 105}, {135, 135}));
    inside->WindowSize({float(kWidth), float(kHeight)});
    EXPECT_EQ(Query(scene, inside.Get(), context), std::set<ARenderNode*>{a})
        << "the outline lies on the quad";
}
} // namespace HWPickTests
