/*
 * Draws a square of red lines with OpenGL, reads the frame back as a 64 by 64 map of covered
 * pixels, and repeats this with two style graphs set on the node in turn. The first graph only
 * converts the lines to their stylized form and must cover exactly the same pixels; the second
 * goes to screen space and back and may be off by one pixel. Counting subclasses show how often a
 * step really ran and so whether its result was reused. Each graph is connected, given its result
 * output and passed to BuildCacheDependency before the node gets it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "core/style/StyleGraph.h"
#include "core/worlds/ListWorld.h"
#include "pipeline/agents/DrawAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/agents/SwapAgent.h"
#include "pipeline/culling/RealizeBoxAgent.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "stylization/fragments/ModelToScreenLineFragment.h"
#include "stylization/fragments/ScreenToModelLineFragment.h"
#include "stylization/fragments/ToStylizationDataTypeFragment.h"
#include "tests/platform/devices/DeviceTestSupport.h"
#include "tests/pipeline/OrthoNodeFrame.h"
#include "tests/stylization/lines/LineTestSupport.h"

namespace Vyx::Graphics
{
namespace
{
// The ID asked for and the type cast to must stay the same, since static_cast checks nothing. The
// fragment must have a cache output, as the lookup's result is used directly.
Devices::OutParameter* CacheOut(StyleFragment& f)
{
    return static_cast<Devices::OutParameter*>(
        f.Output(StyleFragment::OutputCacheID())->GetInterface(Devices::OutParameter::InterfaceID()));
}

// Data flows from the first argument to the second.
void Connect(StyleFragment& from, StyleFragment& to)
{
    Devices::FragmentGraph::Connect(CacheOut(from), static_cast<Devices::InParameter*>(
                                                        to.Input(StyleFragment::InputCacheID())
                                                            ->GetInterface(Devices::InParameter::InterfaceID())));
}

class CountingTo : public ToStylizationDataTypeFragment
{
public:
    VYX_CLONE_COPY(CountingTo)
    int calls = 0;

protected:
    // The count goes up before the base class does the work, so a conversion that fails is counted
    // too.
    bool ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* item, CacheContainer& output) override
    {
        ++calls;
        return ToStylizationDataTypeFragment::ProcessAttribute(context, item, output);
    }
};

class CountingM2S : public ModelToScreenLineFragment
{
public:
    VYX_CLONE_COPY(CountingM2S)
    int calls = 0;

protected:
    bool ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* item, CacheContainer& output) override
    {
        ++calls;
        return ModelToScreenLineFragment::ProcessAttribute(context, item, output);
    }
};

// A square of lines (a line list, indexed) drawn in red through a pipeline
// on the OpenGL-core device, seen by an orthographic camera 20 units wide.
class StyleGraphGLTest : public DeviceTests::GLDeviceTest
{
protected:
    void SetUp() override
    {
        GLDeviceTest::SetUp();
        // Detach hands over a counted reference and the assignment takes another, so one is
        // released and the smart pointer is left as the only owner.
        node = Objects::MakeShared<GeometryNode>().Detach();
        node->ReleaseRef();
        // The side is 12 units long. With 20 units across 64 pixels that is 3.2 pixels per unit,
        // or about 38 pixels a side.
        const std::vector<float> square = {-6, -6, 0, 6, -6, 0, 6, 6, 0, -6, 6, 0};
        auto mesh = Testing::LineMesh(square, {0, 1, 1, 2, 2, 3, 3, 0});
        node->RenderItem(new Devices::RenderItem(DeviceTests::Solid(Device(), 1, 0, 0, 1), mesh.Get()));
    }
    void TearDown() override
    {
        node = nullptr;
        APipeline::Terminate();
    }
    std::vector<bool> Frame()
    {
        // The background is blue and the lines are red. A pixel counts as drawn when it is not
        // blue within a tolerance of 8.
        const float clear[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        Device().Clear(Devices::eClearAll, clear, 1.0f, 0);
        Testing::DrawNodeOrtho(Device(), *node.Get(), 20.0f);
        // Stored row by row: pixel x = 3, y = 2 is at 2 * 64 + 3 = 131. WithinAPixel uses the same
        // layout.
        std::vector<bool> drawn(64 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                drawn[size_t(y * 64 + x)] = !DeviceTests::IsColour(At(x, y), 0, 0, 255, 8);
        return drawn;
    }
    // Whether every drawn pixel of one image has a drawn pixel within one of it in the other.
    static bool WithinAPixel(const std::vector<bool>& a, const std::vector<bool>& b)
    {
        // Works in one direction only: extra pixels in b go unnoticed and an empty a passes, so
        // callers check both ways round.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                if (!a[size_t(y * 64 + x)])
                    continue;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                    {
                        const int u = x + dx, v = y + dy;
                        // The bounds come first and short-circuit, so at x = 0 the neighbour u =
                        // -1 never becomes an index.
                        near = u >= 0 && v >= 0 && u < 64 && v < 64 && b[size_t(v * 64 + u)];
                    }
                if (!near)
                    return false;
            }
        return true;
    }
    static int Count(const std::vector<bool>& image)
    {
        int n = 0;
        for (bool b : image)
            n += b ? 1 : 0;
        return n;
    }

    Objects::AutoPtr<GeometryNode> node;
};

TEST_F(StyleGraphGLTest, StylizedLinesCoverThePixelsOfThePlainLines)
{
    const std::vector<bool> plain = Frame();
    // Two blank frames would compare equal, so this makes sure that the lines are visible at all.
    ASSERT_GT(Count(plain), 40);

    Objects::AutoPtr<StyleGraph> one(new StyleGraph());
    auto* to = new CountingTo();
    one->AddGraph(CacheOut(*to), false);
    ASSERT_TRUE(StyleFragment::BuildCacheDependency(one.Get()));
    node->Style(one.Get());
    EXPECT_EQ(Frame(), plain);
    EXPECT_EQ(to->calls, 1);
    EXPECT_EQ(Frame(), plain);
    EXPECT_EQ(to->calls, 1) << "the second frame reuses the cached stylized item";

    Objects::AutoPtr<StyleGraph> round(new StyleGraph());
    auto* first = new ToStylizationDataTypeFragment();
    auto* m2s = new CountingM2S();
    auto* s2m = new ScreenToModelLineFragment();
    Connect(*first, *m2s);
    Connect(*m2s, *s2m);
    round->AddGraph(CacheOut(*s2m), false);
    ASSERT_TRUE(StyleFragment::BuildCacheDependency(round.Get()));
    node->Style(round.Get());
    const std::vector<bool> trip = Frame();
    // Projecting to the screen and back may round a line onto a neighbouring pixel, hence the
    // tolerance here and the exact comparison for the first graph.
    EXPECT_TRUE(WithinAPixel(plain, trip));
    EXPECT_TRUE(WithinAPixel(trip, plain));
    EXPECT_EQ(m2s->calls, 1);
    const std::vector<bool> again = Frame();
    EXPECT_EQ(m2s->calls, 2) << "the round trip's items are made again each frame";
    // Remade items must give the very same pixels as the frame before, with no tolerance.
    EXPECT_EQ(again, trip);
}
} // namespace
} // namespace Vyx::Graphics
