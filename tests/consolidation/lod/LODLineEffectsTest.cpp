/*
 * Checks how line geometry is consolidated, at two levels. The first test hands single line meshes
 * straight to the world's AddToConsolidationMesh and compares the appended vertices, float by
 * float, with values worked out by hand. The second puts whole nodes into a world, runs a pipeline
 * on a recording device and counts the draws that reach it. The fixture looks up effects by name
 * on its device and keeps the traversal states it hands out until teardown.
 */
#include "tests/consolidation/lod/LODWorldTestSupport.h"
#include "tests/consolidation/lod/LineMeshSupport.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "core/states/TraversalState.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/lines/PatternedLineSegmentEffectInstance.h"
#include "platform/devices/effects/lines/PatternedPolylineEffectInstance.h"
#include "platform/devices/effects/lines/SolidLineSegmentEffectInstance.h"
#include "platform/devices/effects/lines/SolidPolylineEffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/BufferCache.h"

namespace LODWorldTests
{
using Devices::VertexField;

class LODLineEffectsTest : public LODWorldTest
{
protected:
    // StateWith hands out raw pointers that the tests do not delete, so the states are deleted
    // here, before the base fixture takes down what it holds.
    void TearDown() override
    {
        for (TraversalState* s : states)
            s->Delete();
        states.clear();
        LODWorldTest::TearDown();
    }
    // Returns null when the effect cache has nothing under the name, which the caller must check.
    // The instance is new on each call, and the caller holds it.
    Devices::EffectInstance* Effect(const char16_t* name)
    {
        Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(Objects::Intern(name));
        return effect ? effect->NewInstance() : nullptr;
    }
    // A state whose first render item draws with the effect.
    TraversalState* StateWith(Devices::RenderItem* item)
    {
        // The cast gives the null argument a type, so that it selects the overload taking a list
        // of names.
        TraversalState* s =
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
        s->AddItem(item);
        states.push_back(s);
        return s;
    }
    std::vector<TraversalState*> states;
};

// Every point of a line vertex moves with the matrix; the corner codes stay;
// a patterned polyline drawn by the standard draw gets the distances along
// it in world units. Any other effect moves the position field alone.
TEST_F(LODLineEffectsTest, LineVerticesMoveEveryPointAndPatternedPolylinesTakeTheirDistances)
{
    struct Case
    {
        const char* name;
        const char16_t* effect;
        // Selects the vertex layout and with it how many points each vertex carries.
        ELine kind;
        bool standardDraw;
        // False means that only the first three floats, the position field, are expected to move
        // and the other points keep their source values.
        bool allPoints;
        // False means that the placeholder distances 100 and 200 are expected to come through
        // unchanged.
        bool distances;
    };
    // The two patterned polyline rows differ only in the draw method, so they pin the distance
    // rewrite to the standard draw. The last row puts a segment layout under an effect that is not
    // a line effect: there the second point is just a texture coordinate and must stay.
    const Case cases[] = {
        {"solid segments", u"Stock_SolidLineSegment", ELine::eSegment, false, true, false},
        {"patterned segments", u"Stock_PatternedLineSegment", ELine::eSegment, false, true, false},
        {"solid polyline", u"Stock_SolidPolyline", ELine::eSolidPolyline, false, true, false},
        {"patterned polyline", u"Stock_PatternedPolyline", ELine::ePatternedPolyline, true, true, true},
        {"patterned polyline, own draw", u"Stock_PatternedPolyline", ELine::ePatternedPolyline, false, true, false},
        {"another effect", u"Stock_Solid", ELine::eSegment, false, false, false},
    };
    // The segments are 5 long (3, 4, 0) and 12 long (along z), so the scale of 2 makes them 10 and
    // 24 in world units.
    const std::vector<vec3<float>> points = {{0, 0, 0}, {3, 4, 0}, {3, 4, 12}};
    // p' = p * 2 + (1, -1, 5)
    const Objects::ADevMatrix matrix =
        Objects::ADevMatrix::Multiply(Objects::ADevMatrix::Scaling(2, 2, 2), Objects::ADevMatrix::Translation({1, -1, 5}));
    // Works out the expected point without the matrix code, so that an error there cannot hide
    // itself: (3, 4, 12) becomes (7, 7, 29).
    auto moved = [](const float* p) { return vec3<float>{p[0] * 2 + 1, p[1] * 2 - 1, p[2] * 2 + 5}; };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AutoPtr<Devices::EffectInstance> effect(Effect(c.effect));
        ASSERT_NE(effect.Get(), nullptr);
        AutoPtr<Devices::SimpleMesh> mesh(LineMesh(c.kind, points));
        AutoPtr<Devices::RenderItem> item(new Devices::RenderItem(effect.Get(), mesh.Get()));
        if (c.standardDraw)
            item->DrawMethodCB(&Devices::DrawManager::StdDraw);
        AutoPtr<LODConsolidatedWorld> world = NewWorld();
        Devices::VertexBufferBuilder vb(LineFormat(c.kind));
        Devices::IndexBufferBuilder ib(64, false);
        // One vertex there before: the appended ones start after it.
        const std::vector<float> first(static_cast<size_t>(vb.VertexFormat()->Stride(0)), 7.0f);
        ASSERT_GE(vb.AppendVertexBuffer(AutoPtr<Devices::AVertexBuffer>(Devices::BufferCache::CreateVertexBuffer(
                                            LineFormat(c.kind), 1, first.data()))
                                            .Get()),
                  0);
        // The call takes a pointer to a matrix it could write to, so each case passes its own
        // copy.
        Objects::ADevMatrix m = matrix;
        ASSERT_TRUE(world->AddToConsolidationMesh(mesh.Get(), StateWith(item.Get()), &m, ib, vb, false));
        // One vertex from before plus four for each of the two segments; the indices are six for
        // each segment, and the earlier vertex adds none.
        ASSERT_EQ(vb.VertexCount(), 9);
        EXPECT_EQ(ib.Count(), 12);
        const int stride = vb.Stride(0);
        const float* out = vb.Stream(0);
        EXPECT_EQ(out[0], 7.0f) << "the vertex there before is left alone";
        const auto* in = reinterpret_cast<const float*>(mesh->VertexBuffer()->StreamData(0));
        // Segment vertices hold start and end; polyline vertices hold the point before, the start,
        // the end and the point after.
        const int pointsPerVertex = c.kind == ELine::eSegment ? 2 : 4;
        float distance = 0.0f;
        for (int v = 0; v < 8; ++v)
        {
            const float* src = in + v * stride;
            // Source vertex v lands one place later because of the vertex that was there first.
            const float* dst = out + (v + 1) * stride;
            for (int p = 0; p < pointsPerVertex; ++p)
            {
                // Point 0 is the position field, which moves under each effect. In the last row,
                // vertex 0 has (3, 4, 0) as its second point and must still have it, where a line
                // effect would give (7, 7, 5).
                const vec3<float> want = (p == 0 || c.allPoints) ? moved(src + 3 * p)
                                                                 : vec3<float>{src[3 * p], src[3 * p + 1], src[3 * p + 2]};
                EXPECT_FLOAT_EQ(dst[3 * p], want.x) << v << " " << p;
                EXPECT_FLOAT_EQ(dst[3 * p + 1], want.y) << v << " " << p;
                EXPECT_FLOAT_EQ(dst[3 * p + 2], want.z) << v << " " << p;
            }
            // The corner code is the last float in all three layouts, at index 6, 12 or 14.
            EXPECT_EQ(dst[stride - 1], src[stride - 1]) << "corner code";
            if (c.kind == ELine::ePatternedPolyline)
            {
                // Segments of world length 10 and 24.
                const float length = v < 4 ? 10.0f : 24.0f;
                // The second segment starts where the first ended. Vertices 0 to 3 therefore
                // expect the distances 0 and 10, and vertices 4 to 7 expect 10 and 34.
                if (v == 4)
                    distance = 10.0f;
                EXPECT_FLOAT_EQ(dst[12], c.distances ? distance : 100.0f) << v;
                EXPECT_FLOAT_EQ(dst[13], c.distances ? distance + length : 200.0f) << v;
            }
        }
    }
}

// Line items of one line effect in a LOD-consolidated world are drawn, once
// merged, by one draw.
TEST_F(LODLineEffectsTest, LineItemsOfOneLineEffectMergeIntoOneDraw)
{
    AutoPtr<Devices::RecordingDevice> recording(new Devices::RecordingDevice(u"RecordingDevice", true, 64, 64));
    Devices::ARenderEffect* effect =
        recording->Caches().Effects().Acquire(Objects::Intern(u"Stock_SolidLineSegment"));
    ASSERT_NE(effect, nullptr);
    AutoPtr<Devices::EffectInstance> lines(effect->NewInstance());
    // Makes sure that the instance really is the line segment kind; otherwise the draw count would
    // say nothing about line effects.
    ASSERT_NE(lines->GetInterface(Devices::SolidLineSegmentEffectInstance::InterfaceID()), nullptr);
    AutoPtr<LODConsolidatedWorld> world = NewWorld();
    // The six nodes share one effect instance and stand 3 apart, while each mesh is only 2 wide,
    // so they lie side by side and differ in their matrices alone.
    for (int i = 0; i < 6; ++i)
        world->Add(Node(LineMesh(ELine::eSegment, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}), lines.Get(),
                        {float(i) * 3.0f, 0.0f, 0.0f}));
    auto pipeline = std::make_unique<APipeline>();
    auto* list = new ListOfAgents();
    for (const char16_t* name : {u"DrawFilterAgent", u"RealizeBoxAgent", u"SwapAgent", u"DrawAgent"})
        list->AddAgent(Objects::Intern(name));
    pipeline->Agents(list);
    AutoPtr<Devices::ADrawContext> dc(new Devices::ADrawContext(recording.Get()));
    size_t draws = 0;
    // The log is cleared and the count overwritten in each frame, so only the second frame is
    // judged. The first gives the world the chance to merge its items.
    for (int frame = 0; frame < 2; ++frame)
    {
        recording->ClearLog();
        // Each run gets a stamp of its own, so the second counts as a new frame and not as a
        // repeat of the first.
        Devices::Sys::NextFrameStamp();
        pipeline->Run(*dc,
                      TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
                      world.Get());
        draws = recording->Draws().size();
    }
    APipeline::Terminate();
    EXPECT_EQ(draws, 1u);
}
} // namespace LODWorldTests
