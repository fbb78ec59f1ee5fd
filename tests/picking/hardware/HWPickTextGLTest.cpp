#include <filesystem>
#include <string>

#include "picking/GFXFacetIntersection.h"
#include "picking/GFXItemIntersection.h"
#include "tests/picking/hardware/HWPickGLSupport.h"
#include "tests/text/ShapeFontTestFiles.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/system/TextSystem.h"
#include "text/nodes/SingleTextNode.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextStyle.h"

namespace HWPickTests
{
namespace
{
// Text nodes in the hardware pick: the text system on the pick device, with
// the shape font "hi" in a temporary directory.
class HWPickTextGLTest : public HWPickGLTest
{
protected:
    void SetUp() override
    {
        HWPickGLTest::SetUp();
        if (HasFatalFailure())
            return;
        dir = VyxTest::ScratchDir(std::string("hwtext_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        ASSERT_TRUE(VyxTextTest::WriteFile(dir / "hi.shx", VyxTextTest::ShapesFileBytes(VyxTextTest::HiShapes())));
        Vyx::Text::TextStringList& dirs = Vyx::Text::TextGlobalSetting::SHFontDirectories();
        dirs.Clear();
        const std::string d = dir.string();
        const std::u16string wide(d.begin(), d.end());
        dirs.Add(Vyx::Text::TextString(wide.c_str()));
        ASSERT_TRUE(Vyx::Text::TextSystem::Instance()->Initialize(sDevice));
    }
    void TearDown() override
    {
        nodes.clear();
        Vyx::Text::TextGlobalSetting::SHFontDirectories().Clear();
        Vyx::Text::TextSystem::Release();
        Vyx::Text::FontDeviceCache::Release();
        HWPickGLTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    // "Hi" in the shape font, 40 units high, its origin at window pixel
    // (px, py); the H has strokes at its sides and across its middle only.
    Vyx::Text::SingleTextNode* ShapeLabel(PickScene& scene, float px, float py)
    {
        AutoPtr<Vyx::Text::SingleTextNode> node(new Vyx::Text::SingleTextNode());
        Vyx::Text::TextStyle style;
        style.IsSHX = true;
        style.Typeface = u"hi";
        style.Height = 40.0f;
        node->DefaultTextStyle(style);
        node->TextData(u"Hi");
        mat4<double> m = {};
        for (int i = 0; i < 4; ++i)
            m.at(i, i) = 1.0;
        m.at(3, 0) = WorldX(px);
        m.at(3, 1) = WorldY(py);
        node->WorldMatrix(m, nullptr);
        nodes.push_back(node);
        node->AddRef();
        scene.nodes.push_back(node.Get());
        return node.Get();
    }

    std::filesystem::path dir;
    std::vector<AutoPtr<Vyx::Text::SingleTextNode>> nodes;
};
} // namespace

// Shape-font text is picked on the box of its extent: a small rectangle in
// the open middle of the H, away from every stroke, hits the label; at face
// level the label is left out while a quad under the same rectangle gives
// its facet.
TEST_F(HWPickTextGLTest, ShapeFontTextIsHitOnItsBoxAndOnlyAsAWhole)
{
    PickScene scene;
    Vyx::Text::SingleTextNode* label = ShapeLabel(scene, 100.0f, 200.0f);
    const Objects::_Box2 extent = label->Extent();
    ASSERT_FALSE(extent.IsEmpty());
    ASSERT_GT(extent.mMax.y - extent.mMin.y, 30.0f);
    // The shape font's cell is 10 units high (8 above the baseline, 2
    // below): the upper open part of the H lies 2 units right of its left
    // stroke and 2 below its top, away from every stroke.
    const float u = (extent.mMax.y - extent.mMin.y) / 10.0f;
    const float hx = 100.0f + extent.mMin.x + 2.0f * u, hy = 200.0f - (extent.mMin.y + 8.0f * u);
    AutoPtr<RectangleRegion> hole(new RectangleRegion({hx - 2.0f, hy - 2.0f}, {hx + 2.0f, hy + 2.0f}));
    SelectionContext context;
    Pick(scene, *hole, context);
    auto items = Hits<Vyx::Graphics::GFXItemIntersection>();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->HitRenderNode(), label);

    // Beside the text nothing is hit.
    hits.Clear();
    AutoPtr<RectangleRegion> beside(new RectangleRegion({20.0f, hy - 2.0f}, {24.0f, hy + 2.0f}));
    Pick(scene, *beside, context);
    EXPECT_EQ(hits.Count(), 0);

    // Face level over the label's middle and a quad beside it: the quad
    // gives facets, the label nothing.
    const float right = 100.0f + extent.mMax.x;
    GeometryNode* quad = scene.Quad(right + 10.0f, hy - 20.0f, right + 40.0f, hy + 20.0f);
    AutoPtr<RectangleRegion> both(new RectangleRegion({hx - 2.0f, hy - 2.0f}, {right + 20.0f, hy + 2.0f}));
    hits.Clear();
    Pick(scene, *both, context);
    EXPECT_EQ(Hits<Vyx::Graphics::GFXItemIntersection>().size(), 2u) << "both at object level";
    hits.Clear();
    context.level = eLevelFace;
    Pick(scene, *both, context);
    ASSERT_FALSE(Hits<Vyx::Graphics::GFXFacetIntersection>().empty());
    for (int i = 0; i < hits.Count(); ++i)
        EXPECT_EQ(hits[i]->HitNode(), static_cast<Objects::ARefCounted*>(quad)) << "record " << i;
}
} // namespace HWPickTests
