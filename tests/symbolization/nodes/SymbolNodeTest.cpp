/*
 * Checks the quad a symbol node builds, first as data and then as pixels read back from the
 * device. The node makes its geometry when RenderGeometry is called, with a vertex layout that
 * depends on the effect, and drops it when the symbol changes. Further tests take such nodes
 * through the occlusion agent's cycle of visit, draw and deferred return, and check per-viewport
 * visibility, copying and the merging of change packets.
 */
#include <gtest/gtest.h>

#include "core/states/TraversalState.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/effects/SymbolSetEffectInstance.h"
#include "platform/devices/states/RenderStates.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/devices/textures/UniformAtlas.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/ObjModel.h"
#include "core/states/CullState.h"
#include "pipeline/occlusion/SymbolOcclusionAgent.h"
#include "symbolization/nodes/SymbolChangePacket.h"
#include "symbolization/nodes/SymbolNode.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace Vyx::Graphics
{
namespace
{
// The colour is fixed, since the tests that use this helper look at positions and geometry;
// `atlas` is the cell index and stays 0 unless given.
Devices::ASymbol SymbolAt(float x, float y, float z, int atlas = 0)
{
    return Devices::ASymbol(atlas, {x, y, z}, {1.0f, 0.5f, 0.0f, 1.0f});
}

class SymbolNodeTest : public DeviceTests::GLDeviceTest
{
};

TEST_F(SymbolNodeTest, OneQuadAtTheSymbolWithSharedIndices)
{
    Objects::AutoPtr<SymbolNode> node(new SymbolNode(SymbolAt(1, 2, 3)));
    EXPECT_TRUE(node->Test(ItemFlag::AlreadyConsolidated));
    Devices::ADrawContext dc(&Device());
    auto* mesh = static_cast<Devices::SimpleMesh*>(
        node->RenderGeometry(dc)->GetInterface(Devices::SimpleMesh::InterfaceID()));
    ASSERT_NE(mesh, nullptr);
    // The four vertices coincide on the symbol's position, so the positions alone give the quad no
    // extent.
    EXPECT_EQ(mesh->VertexCount(), 4);
    for (const vec3<float>& p : mesh->Positions())
        EXPECT_TRUE(p.x == 1 && p.y == 2 && p.z == 3);
    // The expected order follows the global winding flag. Swapping the last two indices of
    // triangles 0 1 2 and 0 2 3 gives 0 2 1 and 0 3 2, the same quad facing the other way.
    const bool frontCCW = Objects::ObjModel::mFrontIsCCW;
    EXPECT_EQ(mesh->DrawIndices(), frontCCW ? (std::vector<uint32_t>{0, 2, 1, 0, 3, 2})
                                            : (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    // The index buffer is found in the device's cache under a name that depends on the winding. A
    // second node at another position must come back with this very object, not an equal copy.
    Objects::ARefCounted* shared = Device().Caches().Buffers().Acquire(SymbolNode::IndexBufferName(frontCCW));
    ASSERT_NE(shared, nullptr);
    Objects::AutoPtr<SymbolNode> other(new SymbolNode(SymbolAt(5, 5, 5)));
    auto* second = static_cast<Devices::SimpleMesh*>(
        other->RenderGeometry(dc)->GetInterface(Devices::SimpleMesh::InterfaceID()));
    EXPECT_EQ(static_cast<Objects::ARefCounted*>(second->IndexBuffer()), shared);
    EXPECT_EQ(node->VertexCountOfLOD(3), 4);

    // A new symbol remakes the geometry; the box follows it.
    node->Symbol(SymbolAt(7, 8, 9));
    // Changing the symbol clears the realized flag, so the old vertices are not taken for current
    // ones. The box is already right before any geometry is rebuilt: x starts at 7 and z ends at
    // 9.
    EXPECT_FALSE(node->Test(ItemFlag::GeometryRealized));
    const Objects::SBox3 box = node->WorldBox();
    EXPECT_EQ(box.mMin.x, 7.0);
    EXPECT_EQ(box.mMax.z, 9.0);
}

// Texture coordinate set `set` of vertex i of a vertex buffer.
vec2<float> TexCoord(Devices::AVertexBuffer& vb, int set, int i)
{
    // A negative index means the format lacks that coordinate set. EXPECT_GE records the failure
    // but does not stop the function, so the early return keeps the negative index from being
    // used; -9 matches none of the expected coordinates.
    const int field = vb.VertexFormat()->IndexOf(Devices::eUsageTexCoord, set);
    EXPECT_GE(field, 0);
    if (field < 0)
        return {-9.0f, -9.0f};
    const Devices::VertexField& f = vb.VertexFormat()->Field(field);
    // The stream is read through a float pointer, so stride and offset are counted here in floats,
    // not bytes. Vertex i starts i strides into the stream that holds the field.
    const auto* data = reinterpret_cast<const float*>(vb.StreamData(f.stream));
    const float* uv = data + size_t(i) * size_t(vb.Stride(f.stream)) + f.offset;
    return {uv[0], uv[1]};
}

// A symbol drawn with a symbol-set instance whose texture has an atlas takes
// its chart's rectangle: the quad is the chart's image, SymbolSize pixels a
// side around the symbol; with another effect the quad is plain.
TEST_F(SymbolNodeTest, ASymbolFromAnAtlasShowsItsChart)
{
    // Two 8 x 8 cells: red, then green.
    std::vector<uint8_t> texels(16 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // Four bytes a texel, 16 texels a row: the first green texel, x = 8 in row 0, starts
            // at byte 32.
            uint8_t* t = &texels[size_t(y * 16 + x) * 4];
            t[0] = x < 8 ? 255 : 0, t[1] = x < 8 ? 0 : 255, t[2] = 0, t[3] = 255;
        }
    Objects::AutoPtr<Devices::ASimpleTexture> texture(
        new Devices::ASimpleTexture(16, 8, Objects::EFORMAT_R8G8B8A8_UNORM, texels.data()));
    Objects::AutoPtr<Devices::UniformAtlas> atlas(new Devices::UniformAtlas(texture.Get(), {8, 8}, 0));
    // The returned index is what a symbol later names as its cell, so the test stops here if green
    // is not cell 1.
    ASSERT_EQ(atlas->Add(Objects::Intern(u"red"), nullptr, 0), 0);
    ASSERT_EQ(atlas->Add(Objects::Intern(u"green"), nullptr, 1), 1);
    texture->Atlas(atlas.Get());
    EXPECT_EQ(texture->Atlas(), atlas.Get());
    // The texture holds its atlas, which no longer holds the texture.
    EXPECT_EQ(atlas->BaseRaster(), nullptr);
    // The size must outlast the link to the raster, since chart rectangles are fractions of it.
    EXPECT_EQ(atlas->Size().x, 16);
    EXPECT_EQ(atlas->Size().y, 8);
    Objects::AutoPtr<Devices::TextureInstance> sampled(new Devices::TextureInstance(texture.Get()));
    Objects::AutoPtr<Devices::SymbolSetEffectInstance> effect(Devices::SymbolSetEffectInstance::Acquire(Device()));
    ASSERT_TRUE(effect);
    effect->Texture(sampled.Get());
    effect->SymbolSize(16.0f);

    Objects::AutoPtr<SymbolNode> node(new SymbolNode(Devices::ASymbol(1, {0, 0, 0}, {1, 1, 1, 1})));
    // The effect is set before RenderGeometry is called, because it decides whether the quad gets
    // texture coordinates.
    node->EffectInst(effect.Get());
    Devices::ADrawContext dc(&Device());
    auto* mesh = static_cast<Devices::SimpleMesh*>(
        node->RenderGeometry(dc)->GetInterface(Devices::SimpleMesh::InterfaceID()));
    ASSERT_NE(mesh, nullptr);
    Devices::AVertexBuffer* vb = mesh->VertexBuffer();
    // Formats come from a cache, so equal layouts can be compared by pointer.
    EXPECT_EQ(vb->VertexFormat(), Devices::FormatCache::Acquire(SymbolNode::kTexturedFormat));
    // Corners and the chart of cell 1: u from 0.5 to 1, v from 0 to 1.
    const vec2<float> corners[4] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
    // Same corner order as above, from the upper left round to the lower left. v runs against y:
    // the corners at y = 0.5 take v = 0. Cell 1 covers texels 8 to 16 of 16, hence u from 8/16 =
    // 0.5 to 16/16 = 1.
    const vec2<float> chart[4] = {{0.5f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 1.0f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(TexCoord(*vb, 0, i).x, corners[i].x) << i;
        EXPECT_EQ(TexCoord(*vb, 0, i).y, corners[i].y) << i;
        EXPECT_FLOAT_EQ(TexCoord(*vb, 1, i).x, chart[i].x) << i;
        EXPECT_FLOAT_EQ(TexCoord(*vb, 1, i).y, chart[i].y) << i;
    }

    // With source-alpha blending the texels' alpha of 255 replaces the background completely, so
    // the green can be compared almost exactly.
    Devices::ABlendState blend;
    blend.targets[0].enable = true;
    blend.targets[0].source = Devices::eBlendSrcAlpha;
    blend.targets[0].destination = Devices::eBlendInvSrcAlpha;
    Device().SetBlendState(blend);
    Devices::ARasterizerState raster;
    // Without culling, the pixels do not depend on which winding the index buffer was built for.
    raster.cullMode = Devices::eCullNone;
    Device().SetRasterizerState(raster);
    dc.ViewportSize(64, 64);
    // The centre of the 64-pixel viewport is 32, so the quad spans 24 to 40. Samples at 26 and 37
    // fall inside it, those at 21 and 43 three pixels beyond its edges.
    node->Item()->Draw(dc);
    // A 16-pixel square around the centre, green; blue (the clear colour) around it.
    for (int y : {26, 32, 37})
        for (int x : {26, 32, 37})
            EXPECT_TRUE(DeviceTests::IsColour(At(x, y), 0, 255, 0, 2)) << x << ", " << y;
    for (int d : {21, 43})
    {
        EXPECT_TRUE(DeviceTests::IsColour(At(d, 32), 0, 0, 255, 2)) << d;
        EXPECT_TRUE(DeviceTests::IsColour(At(32, d), 0, 0, 255, 2)) << d;
    }

    // With a solid effect the same symbol is a plain quad.
    Objects::AutoPtr<Devices::SolidEffectInstance> solid(DeviceTests::Solid(Device(), 1, 0, 0));
    // Still names cell 1, yet the expected format holds just position and colour: the effect, not
    // the symbol's index, calls for the chart.
    Objects::AutoPtr<SymbolNode> plain(new SymbolNode(Devices::ASymbol(1, {0, 0, 0}, {1, 1, 1, 1})));
    plain->EffectInst(solid.Get());
    Devices::IRenderGeom* geometry = plain->RenderGeometry(dc);
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->VertexFormat(), Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFColor));
}

// The occlusion agent measures each symbol's own quad: a symbol in the open
// comes back to be drawn late and is marked visible in the agent's
// viewport, one behind a nearer surface is marked hidden and dropped.
TEST_F(SymbolNodeTest, TheOcclusionAgentDrawsSeenSymbolsLateAndHidesCoveredOnes)
{
    std::vector<uint8_t> white(8 * 8 * 4, 255);
    Objects::AutoPtr<Devices::ASimpleTexture> texture(
        new Devices::ASimpleTexture(8, 8, Objects::EFORMAT_R8G8B8A8_UNORM, white.data()));
    // This atlas is made without a raster, so its size has to be set by hand; 8 x 8 holds exactly
    // one cell.
    Objects::AutoPtr<Devices::UniformAtlas> atlas(new Devices::UniformAtlas({8, 8}, 0));
    atlas->Size({8, 8});
    ASSERT_EQ(atlas->Add(nullptr, nullptr, 0), 0);
    texture->Atlas(atlas.Get());
    Objects::AutoPtr<Devices::TextureInstance> sampled(new Devices::TextureInstance(texture.Get()));
    Objects::AutoPtr<Devices::SymbolSetEffectInstance> effect(Devices::SymbolSetEffectInstance::Acquire(Device()));
    ASSERT_TRUE(effect);
    effect->Texture(sampled.Get());
    effect->SymbolSize(12.0f);
    Objects::AutoPtr<SymbolNode> open(new SymbolNode(Devices::ASymbol(0, {-0.5f, 0, 0.6f}, {1, 1, 1, 1})));
    Objects::AutoPtr<SymbolNode> covered(new SymbolNode(Devices::ASymbol(0, {0.5f, 0, 0.6f}, {1, 1, 1, 1})));
    for (SymbolNode* n : {open.Get(), covered.Get()})
        n->EffectInst(effect.Get());
    // Starts hidden in viewport 2, so finding it visible there at the end proves that the agent
    // wrote the flag.
    open->IsVisible(false, 2);

    // A nearer surface (depth 0.2 against the symbols' 0.6) over the right half.
    Objects::AutoPtr<Devices::IRenderGeom> wall(DeviceTests::MakeMesh(
        Objects::EPRIMITIVE_TRIANGLELIST, {0.2f, -1, 0.2f, 1, -1, 0.2f, 1, 1, 0.2f, 0.2f, 1, 0.2f},
        {0, 1, 2, 0, 2, 3}));
    Objects::AutoPtr<Devices::SolidEffectInstance> grey(DeviceTests::Solid(Device(), 0.5f, 0.5f, 0.5f));
    Devices::ARasterizerState raster;
    raster.cullMode = Devices::eCullNone;
    Device().SetRasterizerState(raster);
    // The wall is drawn before the symbols are measured, so its depth is there to be tested
    // against. It runs from x = 0.2 to 1, about pixel 38 to 64, while the covered symbol spans 42
    // to 54 and the open one 10 to 22.
    Draw(wall.Get(), grey.Get());

    Devices::ADrawContext dc(&Device());
    dc.ViewportSize(64, 64);
    Objects::AutoPtr<SymbolOcclusionAgent> agent(new SymbolOcclusionAgent());
    // The viewport index is an agent input, set before BeginPass; the visibility results below are
    // expected under this index.
    agent->Inputs()[Objects::Intern(u"ViewportIndex")]->AsInt(2);
    agent->BeginPass(dc, nullptr, false);
    ASSERT_TRUE(agent->Enabled());
    std::vector<TraversalState*> states;
    for (SymbolNode* n : {open.Get(), covered.Get()})
    {
        TraversalState* state =
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
        state->SpatialNode(n);
        EXPECT_EQ(agent->Visit(dc, state, nullptr), eContinue);
        // Both symbols are held back at first, the open one too: nothing is known until their
        // quads have been drawn.
        EXPECT_TRUE(state->CullingState() & CullState::Occluded) << "held back";
        ASSERT_EQ(state->RenderItems().Count(), 1);
        // Drawing the item left in the state performs the measurement; GetDeferred afterwards goes
        // by its result.
        state->RenderItems()[0]->Draw(dc);
        states.push_back(state);
    }
    // Deferred states are handed out one per call, then null. Just the open symbol returns, with
    // its occluded mark cleared so that it can be drawn. The returned state is deleted here, apart
    // from the visited ones deleted at the end.
    TraversalState* late = agent->GetDeferred(dc);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->SpatialNode(), static_cast<Objects::ISpatialNode*>(open.Get()));
    EXPECT_FALSE(late->CullingState() & CullState::Occluded);
    late->Delete();
    EXPECT_EQ(agent->GetDeferred(dc), nullptr);
    EXPECT_TRUE(open->IsVisible(2));
    EXPECT_FALSE(covered->IsVisible(2));
    EXPECT_TRUE(covered->IsVisible(1)) << "other viewports are left alone";
    for (TraversalState* s : states)
        s->Delete();
}

TEST_F(SymbolNodeTest, VisibilityCopiesAndPackets)
{
    Objects::AutoPtr<SymbolNode> node(new SymbolNode(SymbolAt(0, 0, 0)));
    // Indices at and beyond the ends come first: writing to 32 or -1 leaves viewport 31 visible,
    // and asking about 40 answers false.
    node->IsVisible(true, 32);
    node->IsVisible(false, -1);
    EXPECT_TRUE(node->IsVisible(31));
    EXPECT_FALSE(node->IsVisible(40));
    node->IsVisible(false, 3);
    EXPECT_FALSE(node->IsVisible(3));
    EXPECT_TRUE(node->IsVisible(4));

    // A copy has its own item: moving it leaves the original where it was.
    Objects::AutoPtr<SymbolNode> copy(new SymbolNode(*node));
    EXPECT_NE(copy->Item(), node->Item());
    Objects::AutoPtr<Objects::SharedMatrix> moved(new Objects::SharedMatrix());
    // M41 is the translation in x, so the copy's box moves from 0 to 10 while the original's stays
    // at 0.
    moved->M41(10.0f);
    copy->WorldMatrix(moved.Get(), false);
    EXPECT_NE(node->WorldMatrix(), moved.Get());
    EXPECT_EQ(copy->WorldBox().mMin.x, 10.0);
    EXPECT_EQ(node->WorldBox().mMin.x, 0.0);

    Objects::AutoPtr<Devices::SolidEffectInstance> effect(DeviceTests::Solid(Device(), 1, 0, 0));
    Objects::AutoPtr<SymbolChangePacket> first(static_cast<SymbolChangePacket*>(node->NewChangePacket()));
    first->NewEffectInst(effect.Get());
    // The change type is a mask telling which of the packet's values count.
    first->ChangeType(SymbolChangePacket::kNewEffect);
    Objects::AutoPtr<SymbolChangePacket> later(static_cast<SymbolChangePacket*>(node->NewChangePacket()));
    // Null is a real value here: with kNewEffect set it means that the effect is taken away, not
    // that it is unchanged.
    later->NewEffectInst(nullptr);
    later->NewSymbol(SymbolAt(4, 4, 4));
    later->ChangeType(SymbolChangePacket::kNewEffect | SymbolChangePacket::kNewSymbol);
    // The later packet wins where both carry a value, so null replaces the first one's effect, and
    // the symbol that `first` lacked is added.
    first->MergeChanges(*later);
    EXPECT_EQ(first->NewEffectInst(), nullptr);
    EXPECT_EQ(first->NewSymbol().Position().x, 4.0f);
    node->EffectInst(effect.Get());
    Devices::ADrawContext dc(&Device());
    // Realizes the geometry first; otherwise the cleared flag checked at the end would prove
    // nothing about the update.
    node->RenderGeometry(dc);
    // The packet came from this node and needs no target passed in. Applying the merged symbol
    // moves the node to (4, 4, 4) and invalidates the quad just built.
    first->UpdateNode();
    EXPECT_EQ(node->Symbol().Position().y, 4.0f);
    EXPECT_FALSE(node->Test(ItemFlag::GeometryRealized));
}
} // namespace
} // namespace Vyx::Graphics
