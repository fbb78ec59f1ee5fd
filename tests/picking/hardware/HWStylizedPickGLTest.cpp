#include <set>
#include <tuple>
#include <utility>

#include "core/style/StyleGraph.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "stylization/graphs/StyleGraphs.h"
#include "stylization/graphs/StyleRegistration.h"
#include "tests/picking/hardware/HWPickGLSupport.h"
#include "tests/stylization/edges/EdgeTestSupport.h"

// Picks of lines that stylization turned into new geometry: the hits name
// the source lines through the line mappings the style fragments made.
namespace HWPickTests
{
namespace
{
// Two source lines of one indexed line list: line 0 of vertices 2 and 3
// from pixel (300, 200) to (400, 200), line 1 of vertices 0 and 1 from (100,
// 100) to (200, 100). Stylized geometry numbers its segments and vertices
// its own way; only the mappings lead back to these.
IRenderGeom* TwoLines()
{
    return Mesh(Objects::EPRIMITIVE_LINELIST,
                {WorldX(100), WorldY(100), 0, WorldX(200), WorldY(100), 0, WorldX(300), WorldY(200), 0, WorldX(400),
                 WorldY(200), 0},
                {2, 3, 0, 1});
}

AutoPtr<Vyx::Graphics::StyleGraph> Predefined(Objects::UString* name)
{
    Vyx::Graphics::InitStyleGraphs();
    Objects::IClone* made = Objects::ObjModel::Factory()->Create(name);
    return AutoPtr<Vyx::Graphics::StyleGraph>(made ? dynamic_cast<Vyx::Graphics::StyleGraph*>(made) : nullptr);
}
} // namespace

class HWStylizedPickGLTest : public HWPickGLTest
{
protected:
    // The two lines drawn with the stock solid effect (a stylized item
    // regenerates its mesh only for an item with an effect).
    GeometryNode* Lines(PickScene& scene)
    {
        GeometryNode* node = scene.Add(TwoLines());
        ARenderEffect* effect = Sys::Caches()->Effects().Acquire(Objects::Intern(u"Stock_Solid"));
        AutoPtr<EffectInstance> instance(effect ? effect->NewInstance() : nullptr);
        EXPECT_TRUE(instance);
        node->RenderItem(new RenderItem(instance.Get(), node->RenderItem()->RenderGeometry()));
        return node;
    }
    // The hits (line index, smaller vertex, larger vertex) of a point pick.
    std::multiset<std::tuple<int, int, int>> PickAt(PickScene& scene, float x, float y, ESelectionLevel level)
    {
        hits.Clear();
        AutoPtr<PointRegion> point(new PointRegion());
        point->WindowSize({float(kWidth), float(kHeight)});
        point->WindowPoint({x, y});
        SelectionContext context;
        context.level = level;
        Pick(scene, *point, context);
        std::multiset<std::tuple<int, int, int>> out;
        for (EdgeIntersection* e : Hits<EdgeIntersection>())
            out.insert({e->Index(), e->EdgeVertex(0), e->EdgeVertex(1)});
        EXPECT_EQ(out.size(), size_t(hits.Count())) << "every hit is an edge of a source line";
        return out;
    }
};

// A ribbon of "StrokeGraph" is picked at face level, and its triangle tells
// the source line it was cut from.
TEST_F(HWStylizedPickGLTest, ARibbonIsPickedBackToItsSourceLine)
{
    PickScene scene;
    GeometryNode* node = Lines(scene);
    AutoPtr<Vyx::Graphics::StyleGraph> graph = Predefined(Vyx::Graphics::StyleGraphs::StrokeGraph());
    ASSERT_TRUE(graph);
    node->Style(graph.Get());
    using Hit = std::tuple<int, int, int>;
    // Inside the band of 16 pixels around each line, off the line itself.
    EXPECT_EQ(PickAt(scene, 150.5f, 104.5f, eLevelFace), std::multiset<Hit>{Hit(1, 0, 1)});
    EXPECT_EQ(PickAt(scene, 350.5f, 195.5f, eLevelFace), std::multiset<Hit>{Hit(0, 2, 3)});
    EXPECT_TRUE(PickAt(scene, 250.5f, 150.5f, eLevelFace).empty()) << "between the ribbons";
}

// A line taken to the screen and back: its segments carry the mappings of
// the stylized line buffer, and an edge pick names the source line.
TEST_F(HWStylizedPickGLTest, AStylizedLineIsPickedBackToItsSourceLine)
{
    PickScene scene;
    GeometryNode* node = Lines(scene);
    AutoPtr<Vyx::Graphics::StyleGraph> graph = Vyx::Graphics::Testing::ScreenRoundTripGraph();
    node->Style(graph.Get());
    using Hit = std::tuple<int, int, int>;
    EXPECT_EQ(PickAt(scene, 350.5f, 200.5f, eLevelEdge), std::multiset<Hit>{Hit(0, 2, 3)});
    EXPECT_EQ(PickAt(scene, 120.5f, 100.5f, eLevelEdge), std::multiset<Hit>{Hit(1, 0, 1)});
    // The line item the node drew is the stylized one, with its mapping.
    ASSERT_EQ(Hits<EdgeIntersection>().size(), 1u);
    IRenderGeom* drawn = Hits<EdgeIntersection>()[0]->HitGeom();
    ASSERT_TRUE(drawn);
    EXPECT_NE(drawn, node->RenderItem()->RenderGeometry());
    EXPECT_TRUE(drawn->LineIndexMapping());
}
} // namespace HWPickTests
