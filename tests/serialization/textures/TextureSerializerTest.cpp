/*
 * Checks that textures, and the instances that hold them, come back from storage unchanged. The
 * fixture rebuilds an output folder and sets the extraction folder, and its helpers write a PNG,
 * compare two textures and count the package parts equal to given bytes. A texture read from an
 * image file travels as that file's bytes, while one made in memory travels as its format and
 * texels. The parameterized tests run over a package and over a host stream. The last tests edit
 * the stored record, to see bad values refused and absent keys replaced by defaults.
 */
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
#include "platform/devices/textures/UniformAtlas.h"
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

// Base for the texture tests, with helpers that the parameterized class below shares.
class TextureSerializers : public PackageFixture
{
protected:
    void SetUp() override
    {
        PackageFixture::SetUp();
        root = fs::path(OutputPath("textures"));
        // Files left by an earlier run are cleared first, so an image found later under the
        // extraction folder was written by this test.
        fs::remove_all(root);
        fs::create_directories(root / "source");
        extract = root / "extract";
        // Joining an empty name to the path gives it a trailing separator, as in ".../extract/".
        Devices::Sys::FileHandler()->ExtractionFolder(Wide((extract / "").string()).c_str());
    }
    void TearDown() override
    {
        // The file handler outlives the test, so this test's folder is taken out of it again.
        Devices::Sys::FileHandler()->ExtractionFolder(nullptr);
        PackageFixture::TearDown();
    }

    // A PNG file of width x height RGBA texels that all differ.
    std::string WritePng(const std::string& name, int width, int height)
    {
        std::vector<uint8_t> rgba(static_cast<size_t>(width * height * 4));
        // Byte i is i * 7 + 3 modulo 256: 3, 10, 17 and so on. As 7 and 256 share no factor, no
        // value repeats within 256 bytes, and the largest image written here has 8 * 4 * 4 = 128.
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = static_cast<uint8_t>(i * 7 + 3);
        const std::string path = (root / "source" / name).string();
        // A fatal assertion needs a function that returns void, so this one only records the
        // failure. The last argument is the length of a row in bytes.
        EXPECT_NE(stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4), 0);
        return path;
    }

    // Gives width * height * bytes per texel as hexadecimal text, so a mismatch prints readable
    // values. Only the first level is covered; AllLevels below takes in the others.
    static std::string Texels(const ASimpleTexture& t)
    {
        const size_t n =
            static_cast<size_t>(t.Width() * t.Height() * Devices::ATarget::BytesPerPixel(t.Format()));
        return Hex(t.Texels(), n);
    }

    static void ExpectSameTexture(const ASimpleTexture* loaded, const ASimpleTexture& saved)
    {
        ASSERT_NE(loaded, nullptr);
        // Without this check a load that handed back the saved texture itself would pass all the
        // comparisons below.
        EXPECT_NE(loaded, &saved);
        EXPECT_EQ(loaded->Width(), saved.Width());
        EXPECT_EQ(loaded->Height(), saved.Height());
        EXPECT_EQ(loaded->Format(), saved.Format());
        EXPECT_EQ(Texels(*loaded), Texels(saved));
    }

    // Counts the parts directly in the default scene whose whole content equals the given bytes,
    // whatever their names. A result of 1 means the file was stored as it is and once; a copy
    // encoded anew would give 0. It reads the package, so it has a meaning only after a save to
    // the package.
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
    // Acquired from the device's cache by path, which ties the texture to its PNG file.
    ASimpleTexture* texture = device->Caches().Textures().Acquire(Objects::Intern(Wide(png)));
    ASSERT_NE(texture, nullptr);
    Devices::ASamplerState* sampler =
        device->Caches().SamplerStates().Acquire(Devices::eFilterPoint, Devices::eAddressWrap);
    AutoPtr<TextureInstance> instance(new TextureInstance(texture, sampler));
    instance->ArrayIndex(2);
    instance->ShaderType(1);
    // A translation that is not the identity, so that the loaded instance has to report both the
    // matrix and that it uses one.
    instance->Matrix(Objects::ADevMatrix::Translation({0.5f, 0.25f, 0}));
    ASSERT_TRUE(Save({instance.Get()}));

    // Reads the encoded file, not the texels, because the part in the package is expected to be
    // the PNG itself.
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
    // Both sides are compared as folders, and the expected one is brought to its normal form, so
    // that links or relative steps in the output path do not matter.
    EXPECT_EQ(fs::path(OS::Utf16ToUtf8(back->ImageFile()->Text())).parent_path(),
              fs::weakly_canonical(extract / "Texture"));
}

TEST_F(TextureSerializers, ATextureWithoutAnImageFileKeepsItsFormatAndTexels)
{
    // Values chosen to show any conversion: a negative one, a small one with no exact binary form,
    // and a negative zero. The texels are compared as hexadecimal, where -0.0 and 0.0 differ
    // although they are equal as floats.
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
    // Tells the second instance from the first after the load.
    b->ArrayIndex(1);
    ASSERT_TRUE(Save({a.Get(), b.Get()}));
    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(ScenePartsHolding(bytes), 1u);

    // Both records are read through one driver and one context, since a shared texture can show
    // only between objects that are loaded together.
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
        // The context's object is replaced by the next record's, so each instance is taken into a
        // pointer of its own before the loop goes on.
        loaded.emplace_back(As<TextureInstance>(ctx.mObject));
    }
    ASSERT_TRUE(loaded[0] && loaded[1]);
    EXPECT_NE(loaded[0]->TheTexture(), nullptr);
    // One stored texture has to become one object in memory: equal contents in two textures would
    // not be enough.
    EXPECT_EQ(loaded[0]->TheTexture(), loaded[1]->TheTexture());
    EXPECT_EQ(loaded[1]->ArrayIndex(), 1);
}

TEST_F(TextureSerializers, LodTexturesKeepTheirLevels)
{
    AutoPtr<LODTexture> lod(new LODTexture());
    const uint8_t small[4] = {1, 2, 3, 4};
    // 4 x 4 texels of 4 bytes, 64 bytes in all, so each byte can hold its own index.
    std::vector<uint8_t> large(4 * 4 * 4);
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<uint8_t>(i);
    AutoPtr<ASimpleTexture> level0(new ASimpleTexture(1, 1, Objects::EFORMAT_R8G8B8A8_UNORM, small));
    AutoPtr<ASimpleTexture> level2(new ASimpleTexture(4, 4, Objects::EFORMAT_R8G8B8A8_UNORM, large.data()));
    // Level 1 is left out. Textures are looked up by their LOD number and not by position, so the
    // load has to give two levels that still answer to 0 and 2.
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
    // The texels are already in memory, but the save goes back to the image file for its bytes.
    // With the file gone it has to fail and report an error, not store the texture some other way.
    fs::remove(png);
    AutoPtr<TextureInstance> instance(new TextureInstance(texture));
    ErrorCapture errors;
    EXPECT_FALSE(Save({instance.Get()}));
    EXPECT_FALSE(errors.messages.empty());
}

// Textures with every key set to a value other than its default, on both
// channels: the keys come back as they were and the texels of every level
// and layer bit for bit.
class TextureKeys : public TextureSerializers, public ::testing::WithParamInterface<bool>
{
protected:
    // Every byte of every level differs from its neighbours.
    static void FillLevels(ASimpleTexture& t)
    {
        for (int level = 0; level < t.MipLevels(); ++level)
        {
            void* data = nullptr;
            int pitch = 0;
            ASSERT_TRUE(t.LockLevel(level, 2, &data, &pitch));
            auto* bytes = static_cast<uint8_t*>(data);
            // Neighbouring bytes differ by 13 modulo 256, and the levels start at 5, 76, 147 and
            // 218, so levels stored in the wrong order would show as well.
            for (size_t i = 0; i < t.LevelBytes(level); ++i)
                bytes[i] = static_cast<uint8_t>(i * 13 + level * 71 + 5);
            t.UnlockLevel(level);
        }
    }
    static void SetEveryKey(ASimpleTexture& t)
    {
        // GetParam is a static member of the parameter interface, so this static helper can call
        // it.
        t.Name(Objects::Intern(GetParam() ? u"keys on a stream" : u"keys in a package"));
        t.ResizeMethod(Devices::eResizeExact);
        t.PhysicalScale(0.3713f);
        t.HasAlpha(true);
        t.HasZeroAlpha(true);
        t.HasTransparentAlpha(true);
        t.NotCompressible(true);
        t.LODNumber(3);
        t.Kind(2);
        // Fits inside each texture this is used on: 4 x 4, 4 x 2 and 5 x 3.
        t.ContentSize(3, 2);
        t.ArraySlices(4);
        // The last level's index, so 2 for a texture of three levels. One more would be out of
        // range, which the test of bad stored keys relies on.
        t.MaxAvailableLevel(t.MipLevels() - 1);
        t.Priority(-7);
    }
    static std::string AllLevels(const ASimpleTexture& t)
    {
        std::string all;
        // The mark after each level keeps the borders visible: the same bytes divided differently
        // between the levels give different text.
        for (int level = 0; level < t.MipLevels(); ++level)
            all += Hex(t.LevelTexels(level), t.LevelBytes(level)) + "|";
        return all;
    }
    // Compares with the saved texture and not with fixed numbers, so keys that SetEveryKey leaves
    // alone, such as the raster kind and the size, are covered too.
    static void ExpectEveryKey(const ASimpleTexture* back, const ASimpleTexture& saved)
    {
        ASSERT_NE(back, nullptr);
        EXPECT_NE(back, &saved);
        EXPECT_EQ(back->Name(), saved.Name());
        EXPECT_EQ(back->ResizeMethod(), saved.ResizeMethod());
        const float a = back->PhysicalScale(), b = saved.PhysicalScale();
        // Tests the bits of the float. 0.3713 has no exact binary form, so a scale rounded on its
        // way through storage would be noticed.
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
        EXPECT_EQ(back->HasAlpha(), saved.HasAlpha());
        EXPECT_EQ(back->HasZeroAlpha(), saved.HasZeroAlpha());
        EXPECT_EQ(back->HasTransparentAlpha(), saved.HasTransparentAlpha());
        EXPECT_EQ(back->NotCompressible(), saved.NotCompressible());
        EXPECT_EQ(back->LODNumber(), saved.LODNumber());
        EXPECT_EQ(back->Kind(), saved.Kind());
        EXPECT_EQ(back->ContentWidth(), saved.ContentWidth());
        EXPECT_EQ(back->ContentHeight(), saved.ContentHeight());
        EXPECT_EQ(back->ArraySlices(), saved.ArraySlices());
        EXPECT_EQ(back->MipLevels(), saved.MipLevels());
        EXPECT_EQ(back->EnvMapType(), saved.EnvMapType());
        EXPECT_EQ(back->MaxAvailableLevel(), saved.MaxAvailableLevel());
        EXPECT_EQ(back->Priority(), saved.Priority());
        EXPECT_EQ(back->RasterKind(), saved.RasterKind());
        EXPECT_EQ(back->Width(), saved.Width());
        EXPECT_EQ(back->Height(), saved.Height());
        EXPECT_EQ(back->Depth(), saved.Depth());
        EXPECT_EQ(back->Format(), saved.Format());
        EXPECT_EQ(AllLevels(*back), AllLevels(saved));
    }
    // SaveOn and LoadOn read the same parameter, so a test loads from the channel it saved to: the
    // stream for true, the package for false.
    bool SaveOn(Objects::IBaseInterface* object)
    {
        return GetParam() ? SaveToStream({object}) : Save({object});
    }
    Objects::IBaseInterface* LoadOn()
    {
        return GetParam() ? LoadFromStream() : Load(TextureInstance::InterfaceID());
    }
};

TEST_P(TextureKeys, ACubeMapWithLevelsAndAnAtlasOverItselfKeepsEveryKey)
{
    // Three levels take a 4 x 4 face down through 2 x 2 to 1 x 1. No texels are given, as
    // FillLevels writes them.
    AutoPtr<ASimpleTexture> cube(new ASimpleTexture(Devices::eRasterKindCube, 4, 4, 1,
                                                    Objects::EFORMAT_R8G8B8A8_UNORM, nullptr, 3));
    ASSERT_TRUE(cube->IsValid());
    FillLevels(*cube);
    SetEveryKey(*cube);
    // Set here and not in SetEveryKey, because a stored value of 1 is refused on a flat texture.
    cube->EnvMapType(1);
    // The atlas is made over the cube and the cube then refers to the atlas, so the save and the
    // load meet a circle of references and still have to end.
    AutoPtr<Devices::UniformAtlas> atlas(new Devices::UniformAtlas(cube.Get(), {2, 2}, 0));
    // The first chart gets index 0; the 9 is the user ID read back below.
    ASSERT_EQ(atlas->Add(Objects::Intern(u"corner"), nullptr, 9), 0);
    cube->Atlas(atlas);
    AutoPtr<TextureInstance> instance(new TextureInstance(cube));
    ASSERT_TRUE(SaveOn(instance.Get()));
    auto* loaded = As<TextureInstance>(LoadOn());
    ASSERT_NE(loaded, nullptr) << result;
    auto* back = As<ASimpleTexture>(loaded->TheTexture());
    ExpectEveryKey(back, *cube);
    ASSERT_NE(back->Atlas(), nullptr);
    EXPECT_EQ(back->Atlas()->ClassName(), Devices::UniformAtlas::InterfaceID());
    ASSERT_EQ(back->Atlas()->ChartCount(), 1);
    EXPECT_EQ((*back->Atlas())[0].userID, 9);
    // Only the stream run has a read position to check: nothing the save wrote may be left unread.
    if (GetParam())
    {
        EXPECT_TRUE(streamLoad->GetSerializationContext().mReadStream->AtEnd());
    }
}

TEST_P(TextureKeys, AVolumeAndATwoDimensionalTextureWithLevelsKeepEveryTexel)
{
    // Halving each side down to 1 gives the volume four levels: 4 x 2 x 8, 2 x 1 x 4, 1 x 1 x 2
    // and 1 x 1 x 1. The flat texture goes from 5 x 3 through 2 x 1 to 1 x 1, so odd sizes are
    // covered.
    AutoPtr<ASimpleTexture> volume(new ASimpleTexture(Devices::eRasterKindVolume, 4, 2, 8,
                                                      Objects::EFORMAT_R8G8B8A8_UNORM, nullptr, 4));
    AutoPtr<ASimpleTexture> flat(new ASimpleTexture(5, 3, Objects::EFORMAT_R32_FLOAT, nullptr, 3));
    for (ASimpleTexture* t : {volume.Get(), flat.Get()})
    {
        ASSERT_TRUE(t->IsValid());
        FillLevels(*t);
        SetEveryKey(*t);
        AutoPtr<TextureInstance> instance(new TextureInstance(t));
        ASSERT_TRUE(SaveOn(instance.Get()));
        auto* loaded = As<TextureInstance>(LoadOn());
        ASSERT_NE(loaded, nullptr) << result;
        auto* back = As<ASimpleTexture>(loaded->TheTexture());
        ExpectEveryKey(back, *t);
        // No atlas was set on either texture, so none may appear on load.
        EXPECT_EQ(back->Atlas(), nullptr);
    }
}

TEST_P(TextureKeys, APngTextureWithMipLevelsTravelsAsItsFileAndMakesItsLevelsOnLoad)
{
    const std::string png = WritePng("levels.png", 8, 4);
    ASimpleTexture* texture = device->Caches().Textures().Acquire(Objects::Intern(Wide(png)));
    ASSERT_NE(texture, nullptr);
    // The expected levels are made apart from any saving or loading: a texture of the same size
    // and format whose chain is generated from the PNG's texels.
    AutoPtr<ASimpleTexture> expected(new ASimpleTexture(8, 4, texture->Format(), nullptr, 3));
    ASSERT_TRUE(expected->GenerateMipChain(texture->Texels()));
    // Only level 0 is the file's: the levels above it are made again on load.
    ASSERT_TRUE(texture->MipLevels(3));
    EXPECT_EQ(texture->LevelsGiven(), 1);
    AutoPtr<TextureInstance> instance(new TextureInstance(texture));
    ASSERT_TRUE(SaveOn(instance.Get()));
    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Parts can be counted only in the package, so the stream run is left out.
    if (!GetParam())
    {
        EXPECT_EQ(ScenePartsHolding(bytes), 1u);
    }
    auto* loaded = As<TextureInstance>(LoadOn());
    ASSERT_NE(loaded, nullptr) << result;
    auto* back = As<ASimpleTexture>(loaded->TheTexture());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->MipLevels(), 3);
    // The saved texture counted one given level; the loaded one has all three filled in.
    EXPECT_EQ(back->LevelsGiven(), 3);
    EXPECT_EQ(AllLevels(*back), AllLevels(*expected));
}

// Names the two runs "Package" and "HostStream" in place of the indexes 0 and 1.
INSTANTIATE_TEST_SUITE_P(Channels, TextureKeys, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "HostStream" : "Package"; });

// A stored value a texture cannot hold refuses the load with an error that
// names its key; the package is otherwise one that loads.
TEST_F(TextureSerializers, BadStoredKeysAreRefusedNamingTheKey)
{
    // The key the error has to name, the stored text to look for and the text put in its place.
    struct Case
    {
        const char* key;
        const char* from;
        const char* to;
    };
    // Numbers are stored as hexadecimal with the low byte first: 0000803f is 1.0f, 000080bf is
    // -1.0f, 0000c07f is a NaN, fbffffff is -5 and fdffffff is -3. Nine mip levels are too many
    // for a 4 x 4 texture, whose chain ends after three. HasAlpha changes its type and size
    // instead of its value, and Image gets one more UTF-16 letter in front of its text.
    const Case cases[] = {
        {"ResizeMethod", "n=\"ResizeMethod\" t=\"12\">01000000", "n=\"ResizeMethod\" t=\"12\">09000000"},
        {"PhysicalScale", "n=\"PhysicalScale\" t=\"16\">0000803f", "n=\"PhysicalScale\" t=\"16\">000080bf"},
        {"PhysicalScale", "n=\"PhysicalScale\" t=\"16\">0000803f", "n=\"PhysicalScale\" t=\"16\">0000c07f"},
        {"HasAlpha", "n=\"HasAlpha\" t=\"7\">00", "n=\"HasAlpha\" t=\"12\">00000000"},
        {"ArraySlices", "n=\"ArraySlices\" t=\"12\">01000000", "n=\"ArraySlices\" t=\"12\">00000000"},
        {"MipLevels", "n=\"MipLevels\" t=\"12\">01000000", "n=\"MipLevels\" t=\"12\">09000000"},
        {"MaxAvailableLevel", "n=\"MaxAvailableLevel\" t=\"12\">00000000",
         "n=\"MaxAvailableLevel\" t=\"12\">01000000"},
        {"EnvMapType", "n=\"EnvMapType\" t=\"12\">00000000", "n=\"EnvMapType\" t=\"12\">01000000"},
        {"LODValue", "n=\"LODValue\" t=\"12\">00000000", "n=\"LODValue\" t=\"12\">fbffffff"},
        {"OriginalWidth", "n=\"OriginalWidth\" t=\"12\">04000000", "n=\"OriginalWidth\" t=\"12\">fdffffff"},
        {"Image", "n=\"Image\" t=\"3\">", "n=\"Image\" t=\"3\">6e00"},
    };
    // Each case saves a new package, so the edited key is the one thing wrong with it.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        const uint8_t texels[4 * 4 * 4] = {7};
        AutoPtr<ASimpleTexture> texture(new ASimpleTexture(4, 4, Objects::EFORMAT_R8G8B8A8_UNORM, texels));
        // Stored as 01000000, the text the first case looks for.
        texture->ResizeMethod(Devices::eResizeKeep);
        AutoPtr<TextureInstance> instance(new TextureInstance(texture));
        ASSERT_TRUE(Save({instance.Get()}));
        EditPart(u"raster", c.from, c.to);
        ErrorCapture errors;
        EXPECT_EQ(Load(TextureInstance::InterfaceID()), nullptr);
        EXPECT_TRUE(errors.Mentions(Wide(c.key))) << errors.Text();
    }
}

// A package written before textures kept these keys (no alpha flags,
// resize method, scale, atlas link or simple-texture keys) still loads, with
// the values a texture is made with.
TEST_F(TextureSerializers, ATextureWithoutTheNewerKeysLoadsWithItsDefaults)
{
    const uint8_t texels[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    AutoPtr<ASimpleTexture> texture(new ASimpleTexture(2, 2, Objects::EFORMAT_R8G8B8A8_UNORM, texels));
    AutoPtr<TextureInstance> instance(new TextureInstance(texture));
    ASSERT_TRUE(Save({instance.Get()}));
    // A key renamed from "HasAlpha" to "OldHasAlpha" is no longer found under its own name, so the
    // record reads like one written without it.
    for (const char* key : {"ResizeMethod", "PhysicalScale", "HasAlpha", "HasZeroAlpha", "IsCompressible",
                            "ArraySlices", "MipLevels", "EnvMapType", "MaxAvailableLevel", "Priority"})
        EditPart(u"raster", std::string("n=\"") + key + "\"", std::string("n=\"Old") + key + "\"");
    auto* loaded = As<TextureInstance>(Load(TextureInstance::InterfaceID()));
    ASSERT_NE(loaded, nullptr);
    auto* back = As<ASimpleTexture>(loaded->TheTexture());
    ExpectSameTexture(back, *texture);
    EXPECT_EQ(back->ResizeMethod(), Devices::eResizeNone);
    EXPECT_EQ(back->PhysicalScale(), 1.0f);
    // The stored key is IsCompressible while the texture answers the opposite question, so an
    // absent key has to mean compressible, not false.
    EXPECT_FALSE(back->NotCompressible());
    EXPECT_EQ(back->ArraySlices(), 1);
    EXPECT_EQ(back->MipLevels(), 1);
}

} // namespace SerializationTests
