/*
 * Checks how rendering settings are derived from device memory, and the defaults and class
 * identity of the scene renderer types. The memory tests replace the global query handler with one
 * that reports a chosen size, then compare the multisample setting or quality with a table of
 * borderline sizes. The fixture restores the earlier handler afterwards, because that pointer is
 * shared by the whole process.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/devices/system/MemoryQueryHandler.h"
#include "platform/devices/system/Sys.h"
#include "renderers/scene/ASceneRenderer.h"
#include "renderers/scene/GIParameters.h"

namespace GIParameterTests
{
using namespace Vyx;
using namespace Vyx::Graphics;

// Reports a chosen byte count for query 0, and that it was prepared first.
class ChosenMemory : public Devices::IMemoryQueryHandler
{
public:
    explicit ChosenMemory(uint64_t bytes) : mBytes(bytes) {}
    void Prepare(int argument) override
    {
        prepared = argument == 0;
    }
    // Answers 0 until Prepare(0) has been called, so code that skips the preparation sees no
    // memory and misses the expected setting.
    uint64_t Query(int query) const override { return prepared && query == 0 ? mBytes : 0; }
    bool prepared = false;

private:
    uint64_t mBytes;
};

class MemoryTest : public ::testing::Test
{
protected:
    void SetUp() override { mSaved = Devices::Sys::mMemoryQueryHandler; }
    void TearDown() override { Devices::Sys::mMemoryQueryHandler = mSaved; }
    // Stores a bare pointer. The tests pass a local of the loop body, so it is valid for that
    // iteration, until the next Install or TearDown replaces it.
    void Install(ChosenMemory& handler) { Devices::Sys::mMemoryQueryHandler = &handler; }

private:
    Devices::IMemoryQueryHandler* mSaved = nullptr;
};

constexpr uint64_t kMiB = uint64_t(1) << 20;

TEST_F(MemoryTest, MSAASettingFollowsTheMemoryLeftForTheImage)
{
    struct Case
    {
        int width, height;
        uint64_t mib;
        Devices::EMultiSampleType expected;
    };
    // The sizes sit on both sides of each step: n samples need 2560 + MiB * 20 * n. At 1920 x 1080
    // with 8 bytes a pixel the image is 15.8 MiB, counted as 15, so two samples start at 2560 + 15
    // * 20 * 2 = 3160, four at 3760 and eight at 4960. The 100 x 100 case has less than the 2560
    // base, where an unsigned subtraction would wrap.
    const Case cases[] = {
        {1920, 1080, 2560, Devices::eMultiSampleNone}, {1920, 1080, 3159, Devices::eMultiSampleNone},
        {1920, 1080, 3160, Devices::eMultiSample2},    {1920, 1080, 3759, Devices::eMultiSample2},
        {1920, 1080, 3760, Devices::eMultiSample4},    {1920, 1080, 4959, Devices::eMultiSample4},
        {1920, 1080, 4960, Devices::eMultiSample8},    {100, 100, 1000, Devices::eMultiSampleNone},
        // A tiny image counts as 1 MiB: 2560 + 2 * 20 MiB affords two samples.
        {10, 10, 2600, Devices::eMultiSample2},
        // 16384 x 16384 x 8 bytes is 2048 MiB, past 32 bits when multiplied.
        {16384, 16384, 2560 + 2048 * 20 * 4, Devices::eMultiSample4},
        {16384, 16384, 2560 + 2048 * 20 * 8, Devices::eMultiSample8},
        {65536, 65536, 2560 + 32768ull * 20 * 2, Devices::eMultiSample2},
    };
    for (const Case& c : cases)
    {
        ChosenMemory memory(c.mib * kMiB);
        Install(memory);
        EXPECT_EQ(GIParameters::GetMSAASetting(c.width, c.height), c.expected)
            << c.width << " x " << c.height << " with " << c.mib << " MiB";
        EXPECT_TRUE(memory.prepared);
    }
}

TEST_F(MemoryTest, RecommendedQualityComesFromTheDeviceMemory)
{
    struct Case
    {
        uint64_t mib;
        int before, after;
    };
    // At 512 and 1024 MiB the quality keeps its earlier value, which is why before differs between
    // those cases. 1536 gives 0, 3072 gives 1, and the step to 2 lies just above 4096.
    for (const Case& c : {Case{1024, 2, 2}, Case{512, 1, 1}, Case{1536, 2, 0}, Case{3072, 0, 1}, Case{8192, 0, 2},
                          Case{4096, 0, 1}, Case{4097, 0, 2}})
    {
        ChosenMemory memory(c.mib * kMiB);
        Install(memory);
        GIRecommendedParameters recommended;
        recommended.quality = c.before;
        recommended.FromDeviceMemory();
        EXPECT_EQ(recommended.quality, c.after) << c.mib << " MiB";
    }
}

TEST(GIParametersTest, DefaultsAndTheRecommendedQuality)
{
    const GIParameters d;
    EXPECT_TRUE(d.enableVoxelConeTracing && d.enableShadows && d.enableSMAA && d.enableBloom && d.enableSSAO &&
                d.enablePhysicalSky && d.enableToneMapping && d.automaticExposure);
    EXPECT_FALSE(d.keepGlobalIllumination);
    EXPECT_FLOAT_EQ(d.gamma, 2.2f);
    EXPECT_FLOAT_EQ(d.exposureValue, 14.0f);
    EXPECT_FLOAT_EQ(d.whitePoint, 6500.0f);
    EXPECT_FLOAT_EQ(d.cm2Factor, 1500.0f);
    EXPECT_EQ(d.finalTarget, nullptr);
    EXPECT_EQ(d.quality, 1);
    EXPECT_EQ(GIRecommendedParameters().quality, 1);

    struct Case
    {
        int asked, recommended, used;
        bool voxels;
    };
    // An asked quality of 3 takes the recommended value, while 0 and 2 stand even against a
    // different recommendation, so this is no minimum: asked 2 with recommended 0 stays 2. A
    // resulting quality of 0 switches voxel cone tracing off.
    for (const Case& c : {Case{3, 0, 0, false}, Case{3, 2, 2, true}, Case{0, 2, 0, false}, Case{2, 0, 2, true}})
    {
        GIParameters asked;
        asked.quality = c.asked;
        // Differs from the default 2.2, so the check below shows that the asked value is carried
        // over.
        asked.gamma = 1.8f;
        const GIParameters used = GIParameters::Resolve(asked, c.recommended);
        EXPECT_EQ(used.quality, c.used);
        EXPECT_EQ(used.enableVoxelConeTracing, c.voxels);
        EXPECT_FLOAT_EQ(used.gamma, 1.8f);
    }
}

TEST(ASceneRendererTest, AnswersItsClassIdAndTheFrameRenderers)
{
    // Stubs the virtual methods so that the base class can be instantiated; it leaves ClassName
    // alone, which therefore still answers for the base.
    struct Scene : ASceneRenderer
    {
        Scene() : ASceneRenderer(nullptr) {}
        Objects::IClone* Clone() override { return nullptr; }
        bool RenderFrame() override { return false; }
        Devices::AParameter* GetParameter(Objects::UString*) override { return nullptr; }
        bool Initialize() override { return true; }
        void RenderScene(VyxScene*) override {}
        void TiledRenderBegin(VyxScene*, TileRenderTask*) override {}
        void TiledRender(TileDescription*) override {}
        void TiledRenderEnd(TileRenderResult* result) override { result->done = true; }
    };
    Objects::AutoPtr<Scene> scene = new Scene();
    // Taken while the scene is alive and compared relatively, so other live renderers would not
    // upset the test.
    const int live = ASceneRenderer::NetObjectCount();
    EXPECT_GE(live, 1);
    EXPECT_EQ(scene->ClassName(), Objects::Intern(u"ASceneRenderer"));
    EXPECT_EQ(scene->GetInterface(Objects::Intern(u"ASceneRenderer")), static_cast<ASceneRenderer*>(scene.Get()));
    EXPECT_EQ(scene->GetInterface(Objects::Intern(u"AFrameRenderer")), static_cast<AFrameRenderer*>(scene.Get()));
    ASceneRenderer::TileDescription tile;
    EXPECT_GT(tile.region[0], tile.region[2]) << "an empty region";
    // Drops the reference held here; the count falling by one shows that the object was destroyed.
    scene = nullptr;
    EXPECT_EQ(ASceneRenderer::NetObjectCount(), live - 1);
}
} // namespace GIParameterTests
