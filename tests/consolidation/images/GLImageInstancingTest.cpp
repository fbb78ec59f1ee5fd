#include "tests/consolidation/images/ImageInstancingTestSupport.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/platform/devices/DeviceTestSupport.h"

#include "library/GFXToolkit.h"

namespace ImageInstancingTests
{
namespace
{
// Image nodes drawn on the OpenGL-core device one by one and as instanced
// quads, one per picture.
class GLImageInstancingTest : public DeviceTests::GLDeviceTest
{
protected:
    static void SetUpTestSuite()
    {
        DeviceTests::GLDeviceTest::SetUpTestSuite();
        GFXToolkit::Initialize();
    }
    static void TearDownTestSuite()
    {
        GFXToolkit::Shutdown();
        DeviceTests::GLDeviceTest::TearDownTestSuite();
    }
    void SetUp() override
    {
        DeviceTests::GLDeviceTest::SetUp();
        PipelineTests::RegisterStandardAgents();
    }
    void TearDown() override { APipeline::Terminate(); }

    std::vector<uint8_t> Draw(std::initializer_list<const wchar*> agents,
                              const std::vector<ARenderNode*>& nodes)
    {
        const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        Device().Clear(Devices::eClearAll, clear, 1.0f, 0);
        RunPass(&Device(), agents, nodes);
        Devices::ATarget* target = Device().RenderTarget(0);
        std::vector<uint8_t> pixels(static_cast<size_t>(target->Width()) * target->Height() * 4);
        EXPECT_TRUE(Device().ReadPixels(target, 0, 0, target->Width(), target->Height(), pixels.data(),
                                        static_cast<size_t>(target->Width()) * 4));
        return pixels;
    }
};

TEST_F(GLImageInstancingTest, ImagesSharingAPictureDrawAsOneInstancedQuadWithTheImageOfTheNodesOneByOne)
{
    DeviceTests::ReportCapture reports;
    // Two pictures of 2 x 2 texels: red, green / blue, white, and yellow,
    // magenta / cyan, grey.
    AutoPtr<Objects::ImageAttribute> first = Picture({0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu});
    AutoPtr<Objects::ImageAttribute> second = Picture({0xFF00FFFFu, 0xFFFF00FFu, 0xFFFFFF00u, 0xFF808080u});
    std::vector<AutoPtr<ImageNode2<double>>> images;
    // Three quads of the first picture on a row (one moved by its world
    // matrix), two of the second below, of several sizes.
    images.push_back(ImageOn<double>(first.Get(), {-0.9, 0.2, 0.0}, 0.5, 0.5));
    images.push_back(ImageOn<double>(first.Get(), {-0.3, 0.2, 0.0}, 0.5, 0.6));
    images.push_back(ImageOn<double>(first.Get(), {0.0, 0.0, 0.0}, 0.4, 0.5, {0.3f, 0.2f, 0.0f}));
    images.push_back(ImageOn<double>(second.Get(), {-0.8, -0.8, 0.0}, 0.7, 0.5));
    images.push_back(ImageOn<double>(second.Get(), {0.1, -0.7, 0.0}, 0.6, 0.6));
    std::vector<ARenderNode*> nodes;
    for (auto& n : images)
        nodes.push_back(n.Get());

    const std::vector<uint8_t> oneByOne = Draw({u"RealizeBoxAgent", u"SwapAgent", u"DrawAgent"}, nodes);
    const std::vector<uint8_t> instanced =
        Draw({u"RealizeBoxAgent", u"ImageInstanceAgent", u"SwapAgent", u"DrawAgent"}, nodes);
    ASSERT_EQ(oneByOne.size(), instanced.size());
    int coloured = 0, differing = 0, secondPicture = 0;
    for (size_t i = 0; i < oneByOne.size(); i += 4)
    {
        const bool drawn = oneByOne[i] | oneByOne[i + 1] | oneByOne[i + 2];
        coloured += drawn ? 1 : 0;
        // Cyan texels appear only in the second picture.
        secondPicture += (instanced[i] < 40 && instanced[i + 1] > 200 && instanced[i + 2] > 200) ? 1 : 0;
        for (int c = 0; c < 3; ++c)
            if (std::abs(int(oneByOne[i + c]) - int(instanced[i + c])) > 8)
            {
                ++differing;
                break;
            }
    }
    // The quads cover about a fifth of the 64 x 64 target; where the two
    // images differ it is along the quads' edges.
    EXPECT_GT(coloured, 600);
    EXPECT_GT(secondPicture, 40) << "the second group shows its own picture";
    EXPECT_LT(differing, coloured / 20) << differing << " of " << coloured << " pixels differ";
    EXPECT_TRUE(reports.reports.empty()) << reports.Joined();
}
} // namespace
} // namespace ImageInstancingTests
