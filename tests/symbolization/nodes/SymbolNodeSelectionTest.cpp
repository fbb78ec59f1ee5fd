/*
 * Runs a symbol node's select test against a stub region whose answer is fixed in advance, so the
 * outcome depends on the selection level and that answer alone. A table of cases shares one node,
 * one traversal state and one hit list; the region goes onto the draw context and the level onto
 * the state before SelectTest is called. The returned result is then compared with what landed in
 * the hit list.
 */
#include <gtest/gtest.h>

#include "core/states/CullState.h"
#include "picking/GFXIntersectionCreator.h"
#include "picking/SelectionState.h"
#include "platform/devices/selection/Intersection.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/selection/SelectionRegion.h"
#include "symbolization/nodes/SymbolNode.h"
#include "tests/primitives/curves/CurveNodeTestSupport.h"

namespace CurveTests
{
namespace
{
using Objects::AutoPtr;

// A region that answers every vertex test as told, at depth 0.25.
class AnsweringRegion : public Devices::ISelectionRegion
{
public:
    explicit AnsweringRegion(bool answer) : mAnswer(answer) {}
    int RegionType() const override { return Devices::eRegionPolygon; }
    bool TestVerticesIn(int, int, const float* xyz, const Objects::ADevMatrix&, const Objects::ALocale*,
                        const Devices::SelectionContext&, Devices::NodeState&, float& limit, int&) override
    {
        // Keeps the first vertex it is asked about, so the test can see which point the node
        // handed over.
        tested = {xyz[0], xyz[1], xyz[2]};
        // The limit is lowered just on a hit; a miss leaves the caller's value as it was.
        if (mAnswer)
            limit = 0.25f;
        return mAnswer;
    }
    vec3<float> tested{0, 0, 0};

private:
    bool mAnswer;
};

TEST(SymbolNodeSelection, LevelsDecideTheRecordAndTheRegionTheHit)
{
    CurveRig rig;
    Devices::IIntersectionList hits;
    Graphics::GFXIntersectionCreator creator;
    hits.Creator(&creator);
    Devices::SelectionContext sc;
    auto* prototype = new Graphics::SelectionState();
    rig.state->Attach(prototype);
    AutoPtr<Graphics::SymbolNode> node(new Graphics::SymbolNode(Devices::ASymbol(0, {1, 2, 3}, {1, 1, 1, 1})));
    rig.state->SpatialNode(node.Get());
    Reports reports;
    // Face and edge levels miss even when the region answers yes, because a symbol is a single
    // point. Level 64 is no known level: it misses too, and leaves an error in the reports.
    struct Case
    {
        int level;
        bool inside;
        Devices::ENodeSelectionResult result;
    } cases[] = {
        {Devices::eLevelObject, true, Devices::eSelectionHit},
        {Devices::eLevelVertex, true, Devices::eSelectionHit},
        {Devices::eLevelFace, true, Devices::eSelectionMiss},
        {Devices::eLevelEdge, true, Devices::eSelectionMiss},
        {Devices::eLevelObject, false, Devices::eSelectionMiss},
        {64, true, Devices::eSelectionMiss},
    };
    for (const Case& c : cases)
    {
        // Emptied per case, so the count below cannot include a hit from the case before.
        hits.Clear();
        AutoPtr<AnsweringRegion> region(new AnsweringRegion(c.inside));
        rig.dc->SelectionRegion(region.Get());
        rig.state->SelectionState()->SelectionLevel(static_cast<Vyx::Devices::ESelectionLevel>(c.level));
        EXPECT_EQ(node->SelectTest(*rig.dc, sc, *rig.state, &hits), c.result) << c.level;
        EXPECT_EQ(hits.Count(), c.result == Devices::eSelectionHit ? 1 : 0) << c.level;
        if (hits.Count() == 1)
        {
            EXPECT_EQ(hits[0]->Distance(), 0.25f);
            // The symbol lies at (1, 2, 3), so y = 2 shows the region was given the symbol's own
            // position.
            EXPECT_EQ(region->tested.y, 2.0f);
        }
    }
    EXPECT_FALSE(reports.errors.empty()); // the unknown level
    rig.dc->SelectionRegion(nullptr);
    hits.Clear();
    delete prototype;
}
} // namespace
} // namespace CurveTests
