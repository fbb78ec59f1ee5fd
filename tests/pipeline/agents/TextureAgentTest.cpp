#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/devices/textures/LODTexture.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureFunction.h"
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
// The agent visits only an effect's texture parameters: one that joins the
// effect after other parameters, or after earlier visits, is realized on the
// next visit; one taken out is left alone; a copy of the effect realizes its
// own.
TEST(TextureAgent, TextureParametersAddedOrRemovedLaterAreFollowed)
{
    TextureRig rig;
    Devices::EffectInstance* effect = rig.state->RenderItems()[0]->EffectInst();
    Devices::AParameterSet& set = effect->Parameters();
    Devices::AParameter* held = set[0];
    held->AddRef();
    ASSERT_TRUE(set.RemoveAt(0));
    for (const char16_t* name : {u"gColor", u"gWidth"})
        set.Add(new Devices::AParameter(Objects::Intern(name), Devices::AParameter::eFloat4));
    rig.Visit(3);
    EXPECT_EQ(rig.texture->ClosestLODValue(3), 0) << "no texture parameter: nothing realized";
    set.Add(held);
    held->ReleaseRef();
    rig.Visit(3);
    EXPECT_EQ(rig.texture->ClosestLODValue(3), 3);
    ASSERT_TRUE(set.RemoveAt(2));
    rig.Visit(4);
    EXPECT_EQ(rig.texture->ClosestLODValue(4), 3) << "the removed parameter is not visited";

    // A copy's texture parameter is its own clone over the same texture.
    set.Add(held = new Devices::AParameter(Objects::Intern(u"gTexture"), Devices::AParameter::eTexture));
    held->AsTexture(new Devices::TextureInstance(rig.texture));
    Objects::AutoPtr<Devices::EffectInstance> copy(dynamic_cast<Devices::EffectInstance*>(effect->Clone()));
    ASSERT_NE(copy.Get(), nullptr);
    ASSERT_TRUE(set.RemoveAt(2));
    rig.state->RenderItems()[0]->EffectInst(copy.Get());
    rig.Visit(5);
    EXPECT_EQ(rig.texture->ClosestLODValue(5), 5);
}

namespace
{
// Red along u, green along v, opaque.
class Gradient : public Devices::ATextureFunction
{
public:
    vec4<float> Evaluate(const vec3<float>& at) const override { return {at.x, at.y, 0.0f, 1.0f}; }
};
} // namespace

// Without a file, a missing level is built from the instance's texture
// function, 2^lod texels a side (512 at a negative level), and the instance
// samples the LOD texture again; an instance without any texture gets the
// one its function builds. An empty LOD texture gets its first level too.
TEST(TextureAgent, ProceduralLevelsAreBuiltFromTheInstancesFunction)
{
    TextureRig rig;
    Objects::AutoPtr<Devices::LODTexture> procedural = Objects::MakeShared<Devices::LODTexture>();
    Devices::TextureInstance* ti = rig.state->RenderItems()[0]->EffectInst()->Parameters()[0]->AsTexture();
    ti->TheTexture(procedural);
    ti->TextureFunction(Objects::AutoPtr<Devices::ATextureFunction>(new Gradient()));
    struct Case
    {
        int lod;
        int side;
    } cases[] = {{3, 8}, {0, 1}, {-1, 512}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lod);
        rig.Visit(c.lod);
        EXPECT_EQ(ti->TheTexture(), procedural.Get()) << "the instance samples the LOD texture";
        Devices::ASimpleTexture* level = procedural->TextureForLOD(c.lod);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->Width(), c.side);
        EXPECT_EQ(level->Height(), c.side);
        // The last texel: red and green near 1 at the far corner's centre.
        const uint8_t* last = level->Texels() + (size_t(c.side) * size_t(c.side) - 1) * 4;
        const int expected = int(std::lround((float(c.side) - 0.5f) / float(c.side) * 255.0f));
        EXPECT_EQ(int(last[0]), expected);
        EXPECT_EQ(int(last[1]), expected);
        EXPECT_EQ(int(last[3]), 255);
    }
    EXPECT_EQ(procedural->LODCount(), 3);

    // No texture at all: the builder's own size.
    ti->TheTexture(nullptr);
    rig.Visit(2);
    Devices::ARenderTexture* built = ti->TheTexture();
    auto* simple = dynamic_cast<Devices::ASimpleTexture*>(built);
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->Width(), Devices::kProceduralDefaultSide);
    // Without a function nothing is built.
    ti->TheTexture(nullptr);
    ti->TextureFunction(nullptr);
    rig.Visit(2);
    EXPECT_EQ(ti->TheTexture(), nullptr);
    procedural = nullptr;
}
} // namespace PipelineTests

