#include "picking/GFXItemIntersection.h"
#include "tests/picking/hardware/HWPickGLSupport.h"

namespace HWPickTests
{
TEST_F(HWPickGLTest, ARectangleInTheWindowReadsItsPixelBoxAndHitsTheItemsUnderIt)
{
    PickScene scene;
    GeometryNode* under = scene.Quad(25, 35, 60, 70);
    scene.Quad(200, 200, 240, 240);
    RectangleRegion region({10.7f, 20.2f}, {30.9f, 40.5f});
    SelectionContext context;
    Pick(scene, region, context);

    const HWPickBufferStage::Box box = stage->RegionBox();
    EXPECT_EQ(box.x0, 10);
    EXPECT_EQ(box.y0, 20);
    EXPECT_EQ(box.x1 - box.x0, 21);
    EXPECT_EQ(box.y1 - box.y0, 21);
    // The camera is the caller's; the caller's rectangle is as it was.
    EXPECT_EQ(stage->Arguments()[Vyx::Graphics::StageNames::Camera()]->AsCamera(), camera.Get());
    EXPECT_EQ(region.Min().x, 10.7f);
    EXPECT_EQ(region.Max().y, 40.5f);
    ASSERT_NE(stage->PickTarget(), nullptr);
    EXPECT_EQ(stage->PickTarget()->Width(), kWidth);
    EXPECT_EQ(stage->PickTarget()->Height(), kHeight);
    EXPECT_EQ(stage->PickTarget()->Format(), Objects::EFORMAT_B8G8R8A8_UNORM);

    auto items = Hits<Vyx::Graphics::GFXItemIntersection>();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->HitRenderNode(), under);
    EXPECT_EQ(items[0]->HitItem(), under->RenderItem());
    EXPECT_EQ(stage->PickBuffer(), nullptr) << "kept only when asked for";
}
} // namespace HWPickTests
