/*
 * Checks callbacks that work on render lists, transparency modes and the textures belonging to
 * them. Most of what they do is visible in script variables, the graphic scheme or the draw
 * context, so these tests use the recording device and read no pixels. Each test declares
 * variables, runs a callback by their names and compares the state it leaves, including the state
 * after a refused call. Failing calls are recognised by a false result and, for some callbacks, by
 * the reported message.
 */
#include <cstdint>
#include <vector>

#include "core/states/TraversalState.h"
#include "pipeline/lists/TraversalStateList.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureInstance.h"
#include "renderers/effects/lists/ComputeTransparencyCoverage.h"
#include "renderers/effects/lists/LinkedListOITFragmentCount.h"
#include "renderers/effects/lists/OITCallback.h"
#include "renderers/effects/lists/SortRenderListByMaterial.h"
#include "renderers/effects/lists/TranslucencyCallback.h"
#include "renderers/effects/lists/TraversalStateListCallback.h"
#include "tests/renderers/effects/CallbackTestSupport.h"

namespace RendererTests
{
namespace
{
class ListCallbacksTest : public CallbackTest
{
protected:
    // A list variable "list" holding states with the given boxes.
    TraversalStateList* List(const std::vector<Objects::SBox3>& boxes)
    {
        // Some tests call this more than once, so declaring "list" again must still give a
        // parameter that the callback finds.
        AParameter* p = Local(u"list", AParameter::eCountedObject);
        Objects::AutoPtr<TraversalStateList> list = Objects::MakeShared<TraversalStateList>();
        for (const Objects::SBox3& b : boxes)
        {
            // The cast gives the null pointer a type, so that the call names the variant taking a
            // list of strings.
            TraversalState* s = TraversalState::NewTraversalState(
                static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
            s->CurrentBox(b);
            list->Add(s);
        }
        p->AsCountedObject(list.Get());
        // The local smart pointer ends here, so the returned pointer is good only while the
        // variable holds the list.
        return list.Get();
    }
};
} // namespace

TEST_F(ListCallbacksTest, SortByMaterialSetsModeOneWithTheParallelFlag)
{
    TraversalStateList* list = List({Objects::SBox3({0, 0, 0}, {1, 1, 1})});
    // Starts from another mode, so that the material mode found later must come from the callback.
    list->SortType(eSortDepth);
    SortRenderListByMaterial callback;
    EXPECT_EQ(callback.Name(), U(u"SortRenderListByMaterial"));
    EXPECT_TRUE(Run(callback, u"list"));
    EXPECT_EQ(list->SortType(), unsigned(eSortMaterial));
    EXPECT_TRUE(list->IsParallelSort());
    EXPECT_FALSE(Run(callback, u"missing"));
}

// Projects the boxes of a list to the screen and expects left, top, right and bottom in pixels,
// with y counted downwards.
TEST_F(ListCallbacksTest, CoverageIsTheProjectedBoxInPixels)
{
    struct Case
    {
        const char* name;
        Objects::SBox3 box;
        vec4<float> expected;
    };
    // Identity view and projection: boxes are in normalized device coordinates.
    context->ViewportSize(1000, 500);
    // For the first box, x 0.2 gives 1.2 / 2 * 1000 = 600 and y 0.1 gives 0.9 / 2 * 500 = 225. In
    // the second, x 2 and 3 would give 1500 and 2000; both are held at the view's edge, leaving a
    // rectangle of no width.
    for (const Case& c : {Case{"inside", Objects::SBox3({0.2, -0.4, 0.5}, {0.6, 0.1, 0.5}), {600, 225, 800, 350}},
                          Case{"right of the view", Objects::SBox3({2, -0.5, 0.5}, {3, 0.5, 0.5}),
                               {1000, 125, 1000, 375}}})
    {
        SCOPED_TRACE(c.name);
        List({c.box});
        AParameter* rectangle = Local(u"rect", AParameter::eFloat4);
        AParameter* empty = Local(u"isEmpty", AParameter::eBool);
        // Set to the opposite first, so the false below must have been written by the callback. It
        // holds for the box outside the view too: the answer is about the list, not the visible
        // area.
        empty->AsBool(true);
        ComputeTransparencyCoverage callback;
        ASSERT_TRUE(Run(callback, u"list", u"rect", u"isEmpty"));
        EXPECT_FALSE(empty->AsBool());
        const vec4<float> r = rectangle->AsFloat4();
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.z, c.expected.z);
        EXPECT_FLOAT_EQ(r.w, c.expected.w);
    }
}

TEST_F(ListCallbacksTest, AnEmptyListLeavesTheRectangleAndAnswersEmpty)
{
    List({});
    AParameter* rectangle = Local(u"rect", AParameter::eFloat4);
    // Recognisable values that an empty list must leave alone.
    rectangle->AsFloat4(1, 2, 3, 4);
    AParameter* empty = Local(u"isEmpty", AParameter::eBool);
    ComputeTransparencyCoverage callback;
    EXPECT_TRUE(Run(callback, u"list", u"rect", u"isEmpty"));
    EXPECT_TRUE(empty->AsBool());
    EXPECT_EQ(rectangle->AsFloat4().z, 3.0f);
    EXPECT_FALSE(Run(callback, u"list", u"rect", u"noBool"));

    // Answers the opposite question: true when the list has states. Starting from true makes the
    // change to false visible.
    TraversalStateListCallback has;
    AParameter* any = Local(u"any", AParameter::eBool);
    any->AsBool(true);
    EXPECT_TRUE(Run(has, u"list", u"any"));
    EXPECT_FALSE(any->AsBool());
    List({Objects::SBox3({0, 0, 0}, {1, 1, 1})});
    EXPECT_TRUE(Run(has, u"list", u"any"));
    EXPECT_TRUE(any->AsBool());
}

TEST_F(ListCallbacksTest, OITModesAndTheDepthTextureOfDepthPeeling)
{
    SysReports reports;
    OITCallback callback;
    EXPECT_TRUE(Run(callback, u"2"));
    EXPECT_EQ(scheme->OITMode(), 2);
    // The variable exists but holds no target, which is a different failure from a name that is
    // not found, and has its own message.
    Local(u"depthTarget", AParameter::eTarget);
    EXPECT_FALSE(Run(callback, u"4", u"depthTarget"));
    EXPECT_TRUE(reports.Has("OIT: Empty Depth Target"));
    EXPECT_EQ(scheme->OITMode(), 2) << "a refused mode changes nothing";
    EXPECT_FALSE(Run(callback, u"5", u"noSuchTarget"));
    EXPECT_TRUE(reports.Has("OIT: Missing Depth Target Parameter for depth peeling."));
    EXPECT_FALSE(Run(callback, u"deep"));
    EXPECT_TRUE(reports.Has("OIT: Bad OIT mode parameter of OITCallback"));

    Objects::AutoPtr<Devices::ATarget> depth =
        Objects::MakeShared<Devices::ATarget>(device, 16, 16, Objects::EFORMAT_D24_UNORM_S8_UINT);
    interpreter->FindParam(U(u"depthTarget"))->AsTarget(depth.Get());
    AParameter* mode = Local(u"mode", AParameter::eInt);
    // The mode may also be the name of an integer variable; the runs before gave it as a literal.
    mode->AsInt(5);
    EXPECT_TRUE(Run(callback, u"mode", u"depthTarget"));
    EXPECT_EQ(scheme->OITMode(), 5);
    ASSERT_NE(context->DepthTexture(), nullptr);
    EXPECT_EQ(context->DepthTexture()->Target(), depth.Get());
    // A mode of 9 is accepted but stored as 0, and the depth texture from the peeling mode is
    // dropped.
    EXPECT_TRUE(Run(callback, u"9"));
    EXPECT_EQ(scheme->OITMode(), 0);
    EXPECT_EQ(context->DepthTexture(), nullptr);
}

TEST_F(ListCallbacksTest, TheThicknessMapIsSetFromATargetAndClearedByAnEmptyOperand)
{
    SysReports reports;
    TranslucencyCallback callback;
    Local(u"thickness", AParameter::eTarget);
    EXPECT_FALSE(Run(callback, u"thickness"));
    EXPECT_TRUE(reports.Has("Translucency: Missing the thickness map."));
    Objects::AutoPtr<Devices::ATarget> map =
        Objects::MakeShared<Devices::ATarget>(device, 8, 8, Objects::EFORMAT_R8G8B8A8_UNORM);
    interpreter->FindParam(U(u"thickness"))->AsTarget(map.Get());
    EXPECT_TRUE(Run(callback, u"thickness"));
    ASSERT_NE(context->ThicknessMap(), nullptr);
    EXPECT_EQ(context->ThicknessMap()->Target(), map.Get());
    EXPECT_NE(context->ThicknessMap()->SamplerState(), nullptr);
    // An empty name is a request to clear the map, whereas a variable without a target is refused
    // above.
    EXPECT_TRUE(Run(callback, u""));
    EXPECT_EQ(context->ThicknessMap(), nullptr);
}

// With no pixels to scan the callback still succeeds and answers -1. The target's contents are
// never set, so the result must come from the viewport alone.
TEST_F(ListCallbacksTest, AViewportOfNoPixelsCountsNoFragments)
{
    AParameter* count = Local(u"maxCount", AParameter::eInt);
    Objects::AutoPtr<Devices::ATarget> counts =
        Objects::MakeShared<Devices::ATarget>(device, 8, 8, Objects::EFORMAT_R32_UINT);
    Local(u"counts", AParameter::eTarget)->AsTarget(counts.Get());
    context->ViewportSize(0, 0);
    LinkedListOITFragmentCount callback;
    EXPECT_TRUE(Run(callback, u"maxCount", u"counts"));
    EXPECT_EQ(count->AsInt(), -1);
    EXPECT_FALSE(Run(callback, u"maxCount", u"noTarget"));
}
} // namespace RendererTests
