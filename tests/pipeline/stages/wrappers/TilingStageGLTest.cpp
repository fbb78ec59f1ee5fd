/*
 * Renders a scene once into a full-size target and once tile by tile into an image, then compares
 * the two byte by byte. SetUp derives the image size from the device's tile size and places quads
 * relative to it. Feed hands the same camera and world to both stages, so that a difference points
 * to the tiling. A second test covers a missing image or camera, with a LeafStage as the child.
 */
#include <cstring>
#include <set>

#include "pipeline/stages/draw/BaseStage.h"
#include "pipeline/stages/wrappers/TilingStage.h"
#include "platform/devices/drawing/TileIterator.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/Image.h"
#include "platform/devices/textures/ImageHandler.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/DrawTestSupport.h"
#include "tests/pipeline/stages/StageTestSupport.h"

namespace StageTests
{
// A tiling stage over a base stage on the OpenGL-core device. The image is a
// little larger than one recommended tile each way, so that the last column
// and row of tiles are thin. The camera is orthographic with one unit a pixel,
// and every quad edge lies on a pixel boundary, so that each pixel is covered
// or not whatever tile it is drawn in.
class TilingStageGLTest : public DeviceTests::GLDeviceTest
{
protected:
    void SetUp() override
    {
        DeviceTests::GLDeviceTest::SetUp();
        PipelineTests::RegisterStandardAgents();
        const vec2<int> tile = Devices::TileIterator::RecommendedTileSize(Device());
        // With a tile 1024 wide, for example, the image is 1100 wide and the second column,
        // without a margin, gets 76 pixels.
        width = tile.x + 76;
        height = tile.y + 6;
        auto* view = new Objects::SharedMatrix(
            Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
        auto* projection = new Objects::SharedMatrix(
            Objects::ADevMatrix::ComputeOrthoProjection(float(width), float(height), 1.0f, 50.0f, true));
        camera = Objects::MakeShared<Devices::ARenderCamera>(view, projection);
        // Half the image each way from the centre, in whole pixels.
        const float hx = float(width / 2), hy = float(height / 2);
        // World x is pixel x minus hx. With width 1100 the corner quad below runs from 1024 - 550
        // - 37 = 437 to 515, which is pixels 987 to 1065, on both sides of the tile edge at 1024.
        // The camera looks from z = -10 towards 0, so blue at -1 is nearest and red at 2 farthest.
        scene.Add(-hx + 50, -hy + 100, hx - 250, hy - 64, 2, PipelineTests::SolidOn(Device(), 1, 0, 0));
        scene.Add(100, -300, hx - 10, hy - 15, 0, PipelineTests::SolidOn(Device(), 0, 1, 0));
        // Across the corner where four tiles meet.
        scene.Add(float(tile.x) - hx - 37, float(tile.y) - hy - 29, float(tile.x) - hx + 41,
                  float(tile.y) - hy + 3, -1, PipelineTests::SolidOn(Device(), 0, 0, 1));
        world = scene.World();
    }
    void TearDown() override { APipeline::Terminate(); }

    // The scene drawn at once into one full-size target, read back.
    Objects::AutoPtr<Devices::IImage> AtOnce()
    {
        Devices::ATarget* colour =
            Device().Caches().Targets().AcquireTarget(width, height, Objects::EFORMAT_R8G8B8A8_UNORM);
        Devices::ATarget* depth =
            Device().Caches().Targets().AcquireTarget(width, height, Objects::EFORMAT_D24_UNORM_S8_UINT);
        Objects::AutoPtr<BaseStage> stage(new BaseStage(&Device()));
        stage->Initialize(true);
        Feed(*stage);
        stage->Arguments()[StageNames::Target()]->AsTarget(colour);
        stage->Arguments()[StageNames::DepthStencil()]->AsTarget(depth);
        EXPECT_TRUE(stage->Run(0.0, nullptr));
        // Read back before the targets are released, since the cache may then hand them out again.
        Objects::AutoPtr<Devices::IImage> image =
            Devices::Sys::ImageHandler()->ReadTargetImage(Device(), colour);
        colour->Release();
        depth->Release();
        return image;
    }
    void Feed(IStage& stage)
    {
        stage.Arguments()[StageNames::Camera()]->AsCamera(camera.Get());
        stage.Arguments()[StageNames::World()]->AsWorld(&world);
    }

    int width = 0, height = 0;
    Objects::AutoPtr<Devices::ARenderCamera> camera;
    PipelineTests::QuadScene scene;
    ListWorld world{nullptr, 0, 0};
};

TEST_F(TilingStageGLTest, TheAssembledImageEqualsTheSceneRenderedAtOnce)
{
    DeviceTests::ReportCapture reports;
    Objects::AutoPtr<Devices::IImage> reference = AtOnce();
    ASSERT_TRUE(reference);
    // The reference holds every quad and the background.
    std::set<uint32_t> colours;
    // Two blank images would also be equal, so the reference must hold exactly four pixel values:
    // red, green, blue and the background. A blended edge would add a fifth.
    for (int i = 0; i < width * height; ++i)
    {
        uint32_t c;
        std::memcpy(&c, reference->Pixels() + 4 * i, 4);
        colours.insert(c);
    }
    EXPECT_EQ(colours.size(), 4u);
    // The margin may change how tiles are cut but not the picture, so both values are held to the
    // same reference.
    for (int margin : {0, 4})
    {
        Objects::AutoPtr<BaseStage> child(new BaseStage(&Device()));
        child->Initialize(false);
        Objects::AutoPtr<TilingStage> stage(new TilingStage(child.Get(), &Device()));
        ASSERT_TRUE(stage->Initialize(true));
        EXPECT_FALSE(stage->Arguments().Contains(StageNames::Target())) << "the child keeps its targets";
        EXPECT_FALSE(stage->Arguments().Contains(StageNames::DepthStencil()));
        Feed(*stage);
        Objects::AutoPtr<Devices::IImage> image =
            Devices::Sys::ImageHandler()->CreateImage(width, height, Objects::EFORMAT_R8G8B8A8_UNORM);
        ASSERT_TRUE(image);
        stage->Arguments()[N(u"Target Image")]->AsCountedObject(image.Get());
        stage->Arguments()[N(u"Tile Margin")]->AsInt(margin);
        // Twice: the second run tiles the host's camera again.
        for (int run = 0; run < 2; ++run)
        {
            // Cleared each time, or the second run could pass on pixels left by the first.
            std::memset(image->Pixels(), 0, size_t(width) * size_t(height) * 4);
            EXPECT_TRUE(stage->Run(0.0, nullptr));
            // Were a tile's camera left in the argument, the second run would tile only a part of
            // the view.
            EXPECT_EQ(stage->Arguments()[StageNames::Camera()]->AsCamera(), camera.Get());
            int differing = 0, first = -1;
            const uint8_t* a = image->Pixels();
            const uint8_t* b = reference->Pixels();
            // The count goes up only for a differing pixel, because && stops before it otherwise,
            // and first keeps the index of the earliest one. With width 1100, index 2205 is
            // reported as 5, 2.
            for (int i = 0; i < width * height; ++i)
                if (std::memcmp(a + 4 * i, b + 4 * i, 4) != 0 && differing++ == 0)
                    first = i;
            EXPECT_EQ(differing, 0) << "margin " << margin << ", run " << run << ": first at "
                                    << (first % width) << ", " << (first / width);
        }
    }
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}

TEST_F(TilingStageGLTest, WithoutATargetImageOrACameraNothingIsDrawn)
{
    Objects::AutoPtr<LeafStage> child(new LeafStage({u"Camera", u"Target", u"DepthStencil"}));
    child->Initialize(false);
    Objects::AutoPtr<TilingStage> stage(new TilingStage(child.Get(), &Device()));
    ASSERT_TRUE(stage->Initialize(true));
    {
        DeviceTests::ReportCapture reports;
        EXPECT_FALSE(stage->Run(0.0, nullptr));
        EXPECT_EQ(reports.reports.size(), 1u);
    }
    Objects::AutoPtr<Devices::IImage> image =
        Devices::Sys::ImageHandler()->CreateImage(8, 8, Objects::EFORMAT_R8G8B8A8_UNORM);
    stage->Arguments()[N(u"Target Image")]->AsCountedObject(image.Get());
    // Unlike the missing image, which fails with one report, a camera that was never set counts as
    // success. The child's count of 0 below covers both runs.
    EXPECT_TRUE(stage->Run(0.0, nullptr)) << "no camera: nothing to tile";
    EXPECT_EQ(child->runs, 0);
}
} // namespace StageTests
