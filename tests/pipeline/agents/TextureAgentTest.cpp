#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/devices/textures/LODTexture.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/PipelineTestSupport.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace PipelineTests
{
namespace
{
// A 16 x 16 image file, a file-backed level-of-detail texture over it that
// holds a 1 x 1 level 0, and a state with one item whose effect samples it.
struct TextureRig
{
    ADrawContext dc;
    TextureAgent* agent = new TextureAgent();
    TestNode* node = new TestNode(0);
    TraversalState* state = NewRootState();
    Devices::LODTexture* texture;

    TextureRig()
    {
        Devices::Sys::Initialize();
        // One file per test: tests run as processes side by side, and one
        // must never read the file while another writes it.
        const std::string file = std::string(VYX_TEST_OUTPUT_DIR) + "/texture_agent_16_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
        std::vector<uint8_t> rgba(16 * 16 * 4, 200);
        stbi_write_png(file.c_str(), 16, 16, 4, rgba.data(), 16 * 4);
        const std::u16string wide(file.begin(), file.end());
        texture = Objects::MakeShared<Devices::LODTexture>(wide.c_str()).Detach();
        const uint8_t one[4] = {1, 2, 3, 4};
        texture->AddLOD(new Devices::ASimpleTexture(1, 1, Objects::EFORMAT_R8G8B8A8_UNORM, one));
        auto* effect = new Devices::EffectInstance(nullptr);
        auto* p = new Devices::AParameter(Objects::Intern(u"gTexture"), Devices::AParameter::eTexture);
        p->AsTexture(new Devices::TextureInstance(texture));
        effect->Parameters().Add(p);
        node->AddRef();
        state->SpatialNode(node);
        state->AddItem(new Devices::RenderItem(effect, nullptr));
    }
    ~TextureRig()
    {
        state->Delete();
        agent->Delete();
        node->ReleaseRef();
        texture->ReleaseRef();
        Devices::Sys::Shutdown();
    }
    void Visit(int lod)
    {
        state->TextureLOD(lod);
        EXPECT_EQ(agent->Visit(dc, state, nullptr), eContinue);
    }
};
} // namespace

TEST(TextureAgent, MissingFileLevelIsLoadedAtItsSizeAndStamped)
{
    TextureRig rig;
    EXPECT_FALSE(rig.agent->BeginPass(rig.dc, nullptr, false));
    Devices::Sys::NextFrameStamp();
    ASSERT_NE(Devices::Sys::FrameStamp(), 0);
    rig.Visit(3);
    ASSERT_EQ(rig.texture->ClosestLODValue(3), 3);
    Devices::ASimpleTexture* level = rig.texture->TextureForLOD(3);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->Width(), 8);
    EXPECT_EQ(level->Height(), 8);
    EXPECT_EQ(level->Texels()[0], 200);
    EXPECT_EQ(rig.texture->LODStamp(3), Devices::Sys::FrameStamp());
    // Above the image's size the level keeps the image's texels.
    rig.Visit(6);
    ASSERT_NE(rig.texture->TextureForLOD(6), nullptr);
    EXPECT_EQ(rig.texture->TextureForLOD(6)->Width(), 16);
    // A level that exists is only stamped.
    Devices::ASimpleTexture* held = rig.texture->TextureForLOD(3);
    Devices::Sys::NextFrameStamp();
    rig.Visit(3);
    EXPECT_EQ(rig.texture->TextureForLOD(3), held);
    EXPECT_EQ(rig.texture->LODStamp(3), Devices::Sys::FrameStamp());
    EXPECT_EQ(rig.texture->LODCount(), 3);
}

TEST(TextureAgent, LevelZeroOfAFileIsNeverLoaded)
{
    TextureRig rig;
    Objects::AutoPtr<Devices::LODTexture> other =
        Objects::MakeShared<Devices::LODTexture>(rig.texture->GetFileName());
    other->AddLOD(
        []
        {
            auto* t = new Devices::ASimpleTexture(1, 1, Objects::EFORMAT_R8G8B8A8_UNORM, nullptr);
            t->LODNumber(2);
            return t;
        }());
    auto* effect = rig.state->RenderItems()[0]->EffectInst();
    effect->Parameters()[0]->AsTexture()->TheTexture(other);
    rig.Visit(0);
    EXPECT_EQ(other->LODCount(), 1);
    EXPECT_EQ(other->ClosestLODValue(0), 2);
    other = nullptr;
}
} // namespace PipelineTests
