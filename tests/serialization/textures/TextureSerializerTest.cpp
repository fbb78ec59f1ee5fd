#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/data/Asset.h"
#include "platform/data/Part.h"
#include "platform/devices/system/FileHandler.h"
#include "platform/devices/textures/LODTexture.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureCache.h"
#include "platform/devices/textures/TextureInstance.h"
#include "tests/serialization/LooksTestSupport.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace SerializationTests
{
namespace fs = std::filesystem;
using Devices::ASimpleTexture;
using Devices::LODTexture;
using Devices::TextureInstance;

class TextureSerializers : public PackageFixture
{
protected:
    void SetUp() override
    {
        PackageFixture::SetUp();
        root = fs::path(OutputPath("textures"));
        fs::remove_all(root);
        fs::create_directories(root / "source");
        extract = root / "extract";
        Devices::Sys::FileHandler()->ExtractionFolder(Wide((extract / "").string()).c_str());
    }
    void TearDown() override
    {
        Devices::Sys::FileHandler()->ExtractionFolder(nullptr);
        PackageFixture::TearDown();
    }

    // A PNG file of width x height RGBA texels that all differ.
    std::string WritePng(const std::string& name, int width, int height)
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(width * height * 4));
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = static_cast<uint8_t>(i * 7 + 3);
        const std::string path = (root / "source" / name).string();
        EXPECT_NE(stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4), 0);
        return path;
    }

    static std::string Texels(const ASimpleTexture& t)
    {
        const size_t n =
            static_cast<size_t>(t.Width() * t.Height() * Devices::ATarget::BytesPerPixel(t.Format()));
        return Hex(t.Texels(), n);
    }

    static void ExpectSameTexture(const ASimpleTexture* loaded, const ASimpleTexture& saved)
    {
        ASSERT_NE(loaded, nullptr);
        EXPECT_NE(loaded, &saved);
        EXPECT_EQ(loaded->Width(), saved.Width());
        EXPECT_EQ(loaded->Height(), saved.Height());
        EXPECT_EQ(loaded->Format(), saved.Format());
        EXPECT_EQ(Texels(*loaded), Texels(saved));
    }

    size_t ScenePartsHolding(const std::string& bytes)
    {
        size_t n = 0;
        auto scene = package->Package()->findAsset(u"Vyx")->findAsset(u"DefaultScene");
        for (const auto& p : scene->parts())
            n += std::string(p->bytes()->begin(), p->bytes()->end()) == bytes ? 1 : 0;
        return n;
    }

    fs::path root, extract;
};

TEST_F(TextureSerializers, ATextureFromAPngTravelsAsTheFilesBytesAndLoadsTheSame)
{
    const std::string png = WritePng("brick.png", 5, 3);
    ASimpleTexture* texture = device->Caches().Textures().Acquire(Objects::Intern(Wide(png)));
    ASSERT_NE(texture, nullptr);
    Devices::ASamplerState* sampler =
        device->Caches().SamplerStates().Acquire(Devices::eFilterPoint, Devices::eAddressWrap);
    AutoPtr<TextureInstance> instance(new TextureInstance(texture, sampler));
    instance->ArrayIndex(2);
    instance->ShaderType(1);
    instance->Matrix(Objects::ADevMatrix::Translation({0.5f, 0.25f, 0}));
    ASSERT_TRUE(Save({instance.Get()}));

    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(ScenePartsHolding(bytes), 1u);

    auto* loaded = As<TextureInstance>(Load(TextureInstance::InterfaceID()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->ArrayIndex(), 2);
    EXPECT_EQ(loaded->ShaderType(), 1);
    EXPECT_TRUE(loaded->Matrix() == instance->Matrix());
    EXPECT_TRUE(loaded->UseMatrix());
    ASSERT_NE(loaded->SamplerState(), nullptr);
    EXPECT_EQ(loaded->SamplerState()->Filter(), Devices::eFilterPoint);
    auto* back = As<ASimpleTexture>(loaded->TheTexture());
    ExpectSameTexture(back, *texture);
    // Written back under "Texture/" only.
    ASSERT_NE(back->ImageFile(), nullptr);
    EXPECT_EQ(fs::path(OS::Utf16ToUtf8(back->ImageFile()->Text())).parent_path(),
              fs::weakly_canonical(extract / "Texture"));
}

TEST_F(TextureSerializers, ATextureWithoutAnImageFileKeepsItsFormatAndTexels)
{
    const float texels[6] = {0.5f, -1.25f, 3.0f, 1e-3f, 7.75f, -0.0f};
    AutoPtr<ASimpleTexture> texture(new ASimpleTexture(3, 2, Objects::EFORMAT_R32_FLOAT, texels));
    texture->LODNumber(3);
    AutoPtr<TextureInstance> instance(new TextureInstance(texture));
    ASSERT_TRUE(Save({instance.Get()}));
    auto* loaded = As<TextureInstance>(Load(TextureInstance::InterfaceID()));
    ASSERT_NE(loaded, nullptr);
    auto* back = As<ASimpleTexture>(loaded->TheTexture());
    ExpectSameTexture(back, *texture);
    EXPECT_EQ(back->LODNumber(), 3);
}

TEST_F(TextureSerializers, ATextureSharedByTwoInstancesIsWrittenOnce)
{
    const std::string png = WritePng("shared.png", 4, 4);
    ASimpleTexture* texture = device->Caches().Textures().Acquire(Objects::Intern(Wide(png)));
    ASSERT_NE(texture, nullptr);
    AutoPtr<TextureInstance> a(new TextureInstance(texture)), b(new TextureInstance(texture));
    b->ArrayIndex(1);
    ASSERT_TRUE(Save({a.Get(), b.Get()}));
    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(ScenePartsHolding(bytes), 1u);

    load = new DataDriver(eSerializerLoad, package.Get(), manager.get(), manager->DrawContext(), nullptr,
                          u"DefaultScene");
    Serializer* s = load->GetSerializerCache()->GetSerializer(TextureInstance::InterfaceID());
    SerializationContext& ctx = load->GetSerializationContext();
    SharedPtr<IContainer> top = ctx.mTopContainer;
    ASSERT_TRUE(top && top->childCount() == 2);
    std::vector<AutoPtr<TextureInstance>> loaded;
    for (size_t i = 0; i < 2; ++i)
    {
        SharedPtr<IContainer> record = top->child(i);
        s = load->GetSerializerCache()->GetSerializer(TextureInstance::InterfaceID());
        ASSERT_EQ(s->DeSerialize(record, ctx), eSerializerSuccess);
        loaded.emplace_back(As<TextureInstance>(ctx.mObject));
    }
    ASSERT_TRUE(loaded[0] && loaded[1]);
    EXPECT_NE(loaded[0]->TheTexture(), nullptr);
    EXPECT_EQ(loaded[0]->TheTexture(), loaded[1]->TheTexture());
    EXPECT_EQ(loaded[1]->ArrayIndex(), 1);
}

TEST_F(TextureSerializers, LodTexturesKeepTheirLevels)
{
    AutoPtr<LODTexture> lod(new LODTexture());
    const uint8_t small[4] = {1, 2, 3, 4};
    std::vector<uint8_t> large(4 * 4 * 4);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<uint8_t>(i);
    AutoPtr<ASimpleTexture> level0(new ASimpleTexture(1, 1, Objects::EFORMAT_R8G8B8A8_UNORM, small));
    AutoPtr<ASimpleTexture> level2(new ASimpleTexture(4, 4, Objects::EFORMAT_R8G8B8A8_UNORM, large.data()));
    level2->LODNumber(2);
    ASSERT_TRUE(lod->AddLOD(level0));
    ASSERT_TRUE(lod->AddLOD(level2));
    AutoPtr<TextureInstance> instance(new TextureInstance(lod));
    ASSERT_TRUE(Save({instance.Get()}));
    auto* loaded = As<TextureInstance>(Load(TextureInstance::InterfaceID()));
    ASSERT_NE(loaded, nullptr);
    auto* back = As<LODTexture>(loaded->TheTexture());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->LODCount(), 2);
    ExpectSameTexture(back->TextureForLOD(0), *level0);
    ExpectSameTexture(back->TextureForLOD(2), *level2);
}

TEST_F(TextureSerializers, AnImageFileThatCannotBeReadFailsTheSave)
{
    const std::string png = WritePng("gone.png", 2, 2);
    ASimpleTexture* texture = device->Caches().Textures().Acquire(Objects::Intern(Wide(png)));
    ASSERT_NE(texture, nullptr);
    fs::remove(png);
    AutoPtr<TextureInstance> instance(new TextureInstance(texture));
    ErrorCapture errors;
    EXPECT_FALSE(Save({instance.Get()}));
    EXPECT_FALSE(errors.messages.empty());
}

} // namespace SerializationTests
