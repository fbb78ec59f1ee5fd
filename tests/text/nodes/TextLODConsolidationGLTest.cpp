/*
 * Draws two text labels and a solid box through a LOD-consolidated world and checks both the
 * consolidation structure and the pixels. The fixture starts the text system on the test device
 * and sets blending and culling; Label builds positioned text nodes, and Count classifies the
 * pixels of an image. The test adds the nodes, inspects the root cell and its mappings, then draws
 * the same world unmerged and merged and compares the two images.
 */
#include "tests/consolidation/GLWorldTest.h"

#include <vector>

#include "consolidation/lod/cells/LODConsolidationCell.h"
#include "consolidation/lod/nodes/TextLODConsolidationNode.h"
#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "consolidation/mapping/ConsolidationMapping.h"
#include "core/nodes/GeometryNode.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/system/TextSystem.h"
#include "text/nodes/GenericTextNode.h"
#include "text/nodes/SingleTextNode.h"
#include "text/styles/TextStyle.h"

namespace
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::AutoPtr;

// Labels and a box in a LOD-consolidated world on the OpenGL-core device,
// which shows normalized device coordinates (no camera).
class TextLODConsolidationGLTest : public ConsolidationTests::GLWorldTest
{
protected:
    void SetUp() override
    {
        GLWorldTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the code below would go on to use a device that may not have been made.
        if (HasFatalFailure())
            return;
        Device().EditCaps().dualSourceBlending = true;
        ASSERT_TRUE(Text::TextSystem::Instance()->Initialize(&Device()));
        // Source-alpha blending over the background: a pixel of alpha 0.5 takes half the label's
        // colour and half of what is already there.
        Devices::ABlendState blend;
        blend.targets[0].enable = true;
        blend.targets[0].source = Devices::eBlendSrcAlpha;
        blend.targets[0].destination = Devices::eBlendInvSrcAlpha;
        Device().SetBlendState(blend);
        Devices::ARasterizerState raster;
        raster.cullMode = Devices::eCullNone;
        Device().SetRasterizerState(raster);
    }
    void TearDown() override
    {
        GLWorldTest::TearDown();
        Text::TextSystem::Release();
        Text::FontDeviceCache::Release();
    }
    template <class Node> AutoPtr<Node> Label(const char16_t* text, const vec4<float>& colour, float x, float y)
    {
        AutoPtr<Node> node(new Node());
        Text::TextStyle style;
        style.Typeface = u"DejaVu Sans";
        style.Height = 0.4f;
        style.Color = colour;
        node->DefaultTextStyle(style);
        node->TextData(text);
        // An identity with the translation in row 3, the layout for row vectors.
        mat4<double> m = {};
        for (int i = 0; i < 4; ++i)
            m.at(i, i) = 1.0;
        m.at(3, 0) = x;
        m.at(3, 1) = y;
        m.at(3, 2) = 0.5;
        node->WorldMatrix(m, nullptr);
        return node;
    }
    // Pixels of the image near a colour (each channel on or off); the
    // target holds R, G, B, A bytes or B, G, R, A bytes by its format.
    int Count(const std::vector<uint8_t>& image, int r, int g, int b)
    {
        const bool rgba = Device().RenderTarget(0)->Format() == Objects::EFORMAT_R8G8B8A8_UNORM;
        const size_t ri = rgba ? 0 : 2, bi = rgba ? 2 : 0;
        // Channel values from 80 to 150 count as neither on nor off, so an edge pixel with a
        // channel at 128 is left out whatever colour is asked for.
        int n = 0;
        for (size_t i = 0; i + 3 < image.size(); i += 4)
            n += (r ? image[i + ri] > 150 : image[i + ri] < 80) && (g ? image[i + 1] > 150 : image[i + 1] < 80) &&
                 (b ? image[i + bi] > 150 : image[i + bi] < 80);
        return n;
    }
};

// The cell takes the labels into its text range and gives them one text
// consolidation node, which answers the text nodes' level-of-detail schema;
// drawn merged, the world shows each label in its colour as drawn unmerged.
TEST_F(TextLODConsolidationGLTest, TextMembersAreDrawnThroughTheCellsTextNode)
{
    AutoPtr<LODConsolidatedWorld> world = new LODConsolidatedWorld();
    AutoPtr<Text::SingleTextNode> red = Label<Text::SingleTextNode>(u"Red", {1, 0, 0, 1}, -0.9f, 0.3f);
    AutoPtr<Text::GenericTextNode> green = Label<Text::GenericTextNode>(u"Gr", {0, 1, 0, 1}, -0.9f, -0.6f);
    AutoPtr<GeometryNode> box = Objects::MakeShared<GeometryNode>();
    box->RenderItem(new Devices::RenderItem(DeviceTests::Solid(Device(), 0, 0, 1),
                                            DeviceTests::BoxMesh({0.4f, -0.2f, 0.1f}, {0.8f, 0.2f, 0.5f})));
    ASSERT_TRUE(world->Add(red.Get()));
    // The box goes in between the labels, so the cell has to tell members apart by kind: three
    // nodes are added, but two are counted as text below.
    ASSERT_TRUE(world->Add(box.Get()));
    ASSERT_TRUE(world->Add(green.Get()));

    LODConsolidationCell* root = world->RootCell();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->TextNodeCount(), 2);
    LODConsolidationNode* text = root->FindNode(TextLODConsolidationNode::InterfaceID());
    ASSERT_NE(text, nullptr);
    for (ARenderNode* label : {static_cast<ARenderNode*>(red.Get()), static_cast<ARenderNode*>(green.Get())})
    {
        // The mapping is looked up by the world's id, and both labels must lead to the one text
        // node found above.
        ConsolidationMapping* m = ConsolidationMapping::GetFromNode(label, ConsolidationMapping::IdOf(world.Get()));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->ConsolidationNode(), text);
    }
    EXPECT_EQ(text->LODMapSchema(), static_cast<ILODMapSchema*>(Text::TextSystem::LODMapSchema()));
    EXPECT_NE(text->LODBox(), nullptr);

    const std::vector<uint8_t> asAdded = DrawWorld(*world, false);
    const std::vector<uint8_t> merged = DrawWorld(*world, true);
    // Each colour needs a minimum of pixels first, since two blank images would pass the
    // comparison at the end.
    EXPECT_GT(Count(asAdded, 1, 0, 0), 20);
    EXPECT_GT(Count(asAdded, 0, 1, 0), 10);
    EXPECT_GT(Count(merged, 1, 0, 0), 20) << "the red label drawn merged";
    EXPECT_GT(Count(merged, 0, 1, 0), 10) << "the green paragraph drawn merged";
    EXPECT_GT(Count(merged, 0, 0, 1), 50) << "the box drawn merged";
    // The loop below indexes both images by the size of the first, so unequal sizes must stop the
    // test here.
    ASSERT_EQ(asAdded.size(), merged.size());
    int differing = 0;
    // A pixel counts once, at its first channel that is off by more than 8: 200 against 208
    // passes, 200 against 209 counts. Alpha is not compared.
    for (size_t i = 0; i < asAdded.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(asAdded[i + c]) - int(merged[i + c])) > 8)
            {
                ++differing;
                break;
            }
    EXPECT_LE(differing, 20) << differing << " pixels differ";
}
} // namespace
