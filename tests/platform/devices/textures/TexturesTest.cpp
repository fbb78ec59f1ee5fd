#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/states/RenderState.h"
#include "platform/devices/states/RenderStateCache.h"
#include "platform/devices/states/SamplerState.h"
#include "platform/devices/system/FileHandler.h"
#include "platform/devices/textures/ImageHandler.h"
#include "platform/devices/textures/LODTexture.h"
#include "platform/devices/textures/MappableRaster.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureCache.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

EffectInstance* CopyOf(VirtualDeviceGLCore& device, TextureInstance* texture)
{
    ARenderEffect* copy = device.Caches().Effects().Acquire(Vyx::Objects::Intern(u"copy"));
    if (!copy)
        return nullptr;
    EffectInstance* instance = copy->NewInstance();
    instance->Parameter(Vyx::Objects::Intern(u"gTex"))->AsCountedObject(texture);
    return instance;
}

TEST_F(GLDeviceTest, TexturesAreSampledWithTheirFirstRowAtTheTop)
{
    // 2 x 2 texels, B, G, R, A bytes: red, green / blue, white.
    const uint8_t texels[16] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
    ASimpleTexture* texture = new ASimpleTexture(2, 2, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM, texels);
    ASamplerState* point = Device().Caches().SamplerStates().Acquire(Vyx::Objects::Intern(u"PointClamp"));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point, Device().Caches().SamplerStates().Acquire(eFilterPoint, eAddressClamp));
    Vyx::Objects::AutoPtr<TextureInstance> ti = Vyx::Objects::MakeShared<TextureInstance>(texture, point);
    ADrawContext dc(&Device());
    Vyx::Objects::AutoPtr<EffectInstance> copy = CopyOf(Device(), ti);
    ASSERT_NE(copy, nullptr);
    Sys::mDrawManager->DrawScreenQuad(dc, copy);
    EXPECT_TRUE(IsColour(At(8, 8), 255, 0, 0));
    EXPECT_TRUE(IsColour(At(56, 8), 0, 255, 0));
    EXPECT_TRUE(IsColour(At(8, 56), 0, 0, 255));
    EXPECT_TRUE(IsColour(At(56, 56), 255, 255, 255));

    // An update uploads again at the next draw.
    uint8_t black[16] = {};
    ASSERT_TRUE(texture->Update(black));
    // Screen quads are drawn at depth 0: without a depth test the second one covers the first.
    AcquireRenderState(&Device(), Vyx::Objects::Intern(u"ZOff"))->Activate(Device());
    Sys::mDrawManager->DrawScreenQuad(dc, copy);
    EXPECT_TRUE(IsColour(At(8, 8), 0, 0, 0));
    copy = nullptr;
    ti = nullptr;
}

TEST_F(GLDeviceTest, TargetsAreSampledAndCopied)
{
    ATarget* offscreen =
        Device().Caches().Targets().AcquireTarget(64, 64, Vyx::Objects::EFORMAT_R8G8B8A8_UNORM);
    ATarget* targets[1] = {offscreen};
    ASSERT_TRUE(Device().BindTargets(1, targets, nullptr));
    const float green[4] = {0, 1, 0, 1};
    Device().Clear(eClearColor, green, 1.0f, 0);
    const float red[4] = {1, 0, 0, 1};
    Device().ClearRegion(0, 0, 16, 16, eClearColor, red, 1.0f, 0);
    Device().BindTargets(0, nullptr, nullptr);
    EXPECT_TRUE(IsColour(At(4, 4, offscreen), 255, 0, 0));
    EXPECT_TRUE(IsColour(At(40, 40, offscreen), 0, 255, 0));

    // Sampled through the copy effect into target 0 (formats 46 and 52 alike).
    Vyx::Objects::AutoPtr<TextureInstance> ti = Vyx::Objects::MakeShared<TextureInstance>(
        offscreen, Device().Caches().SamplerStates().Acquire(eFilterPoint, eAddressClamp));
    ADrawContext dc(&Device());
    Vyx::Objects::AutoPtr<EffectInstance> copy = CopyOf(Device(), ti);
    ASSERT_NE(copy, nullptr);
    Sys::mDrawManager->DrawScreenQuad(dc, copy);
    EXPECT_TRUE(IsColour(At(4, 4), 255, 0, 0));
    EXPECT_TRUE(IsColour(At(40, 40), 0, 255, 0));

    // A region copy places the red corner at (32, 32) of another target.
    ATarget* other = Device().Caches().Targets().AcquireTarget(64, 64, Vyx::Objects::EFORMAT_R8G8B8A8_UNORM);
    const int min[2] = {0, 0}, max[2] = {16, 16}, at[2] = {32, 32}, outside[2] = {60, 60};
    EXPECT_TRUE(Device().CopyRegion(offscreen, min, max, other, at));
    EXPECT_TRUE(IsColour(At(33, 33, other), 255, 0, 0));
    EXPECT_FALSE(Device().CopyRegion(offscreen, min, max, other, outside)) << "a region must fit";
    EXPECT_TRUE(Device().CopyTarget(offscreen, other));
    EXPECT_TRUE(IsColour(At(33, 33, other), 0, 255, 0));
    EXPECT_FALSE(Device().CopyTarget(offscreen, Device().DepthStencilTarget()));
    copy = nullptr;
    ti = nullptr;
    offscreen->Release();
    other->Release();
}


TEST_F(GLDeviceTest, ImageFilesBecomeTexturesAndMissingOnesAreReported)
{
    // A 2 x 1 PNG: red then blue.
    const uint8_t rgba[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    const std::string folder = VYX_TEST_OUTPUT_DIR;
    ASSERT_TRUE(Sys::ImageHandler()->SavePNG(Vyx::OS::Utf8ToUtf16(folder + "/two.png").c_str(), 2, 1, rgba));
    Sys::FileHandler()->AddSearchPath(Vyx::OS::Utf8ToUtf16(folder).c_str());
    TextureCache& textures = Device().Caches().Textures();
    ASimpleTexture* texture = textures.Acquire(Vyx::Objects::Intern(u"two.png"));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 2);
    EXPECT_EQ(texture->Height(), 1);
    EXPECT_EQ(textures.Acquire(Vyx::Objects::Intern(u"two.png")), texture);

    Vyx::Objects::AutoPtr<TextureInstance> ti = Vyx::Objects::MakeShared<TextureInstance>(
        texture, Device().Caches().SamplerStates().Acquire(eFilterPoint, eAddressClamp));
    ADrawContext dc(&Device());
    Vyx::Objects::AutoPtr<EffectInstance> copy = CopyOf(Device(), ti);
    ASSERT_NE(copy, nullptr);
    Sys::mDrawManager->DrawScreenQuad(dc, copy);
    EXPECT_TRUE(IsColour(At(10, 30), 255, 0, 0));
    EXPECT_TRUE(IsColour(At(50, 30), 0, 0, 255));
    copy = nullptr;
    ti = nullptr;

    ReportCapture capture;
    EXPECT_EQ(textures.Acquire(Vyx::Objects::Intern(u"no-such-image.png")), nullptr);
    {
        std::ofstream junk(folder + "/junk.png");
        junk << "not an image";
    }
    EXPECT_EQ(textures.Acquire(Vyx::Objects::Intern(u"junk.png")), nullptr);
    ASSERT_EQ(capture.reports.size(), 2u);
    EXPECT_TRUE(capture.reports[0].isWarning);
    EXPECT_EQ(capture.reports[0].message, u"Could not find specified image file.");
    EXPECT_NE(Vyx::OS::Utf16ToUtf8(capture.reports[1].message).find("cannot be read"), std::string::npos);
    EXPECT_TRUE(textures.Remove(Vyx::Objects::Intern(u"two.png")));
    EXPECT_EQ(textures.Find(Vyx::Objects::Intern(u"two.png")), nullptr);
}

} // namespace DeviceTests

namespace DeviceTests
{

TEST_F(GLDeviceTest, LevelOfDetailTexturesAreSampledAtTheContextsTextureLevel)
{
    const uint8_t red[16] = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    const uint8_t green[16] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    auto* coarse = new ASimpleTexture(2, 2, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM, red);
    coarse->LODNumber(1);
    auto* fine = new ASimpleTexture(2, 2, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM, green);
    fine->LODNumber(3);
    LODTexture* lods = new LODTexture(u"bricks.png");
    ASSERT_TRUE(lods->AddLOD(fine));
    ASSERT_TRUE(lods->AddLOD(coarse));
    EXPECT_EQ(lods->LODCount(), 2);
    EXPECT_EQ(lods->TextureByIndex(0), coarse);
    struct
    {
        int asked, closest;
    } cases[] = {{1, 1}, {2, 1}, {3, 3}, {7, 3}, {-2, 1}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(lods->ClosestLODValue(c.asked), c.closest) << c.asked;
        EXPECT_EQ(lods->HasLOD(c.asked), c.closest == c.asked) << c.asked;
    }
    Vyx::Objects::AutoPtr<LODTexture> empty = Vyx::Objects::MakeShared<LODTexture>();
    EXPECT_FALSE(empty->HasLOD(0)) << "an empty texture holds no level";
    lods->StampLOD(3, 42);
    EXPECT_EQ(lods->LODStamp(3), 42);
    EXPECT_EQ(std::u16string(lods->GetFileName()), u"bricks.png");

    Vyx::Objects::AutoPtr<TextureInstance> ti = Vyx::Objects::MakeShared<TextureInstance>(
        lods, Device().Caches().SamplerStates().Acquire(eFilterPoint, eAddressClamp));
    Vyx::Objects::AutoPtr<EffectInstance> copy = CopyOf(Device(), ti);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->TextureCount(), 1);
    EXPECT_EQ(copy->Texture(0), ti);
    EXPECT_EQ(copy->Texture(1), nullptr);
    AcquireRenderState(&Device(), Vyx::Objects::Intern(u"ZOff"))->Activate(Device());
    ADrawContext dc(&Device());
    dc.TextureLOD(3.0f);
    Sys::mDrawManager->DrawScreenQuad(dc, copy);
    EXPECT_TRUE(IsColour(At(32, 32), 0, 255, 0));
    dc.TextureLOD(1.0f);
    Sys::mDrawManager->DrawScreenQuad(dc, copy);
    EXPECT_TRUE(IsColour(At(32, 32), 255, 0, 0));
    copy = nullptr;
    ti = nullptr;
}

} // namespace DeviceTests

namespace DeviceTests
{

TEST_F(GLDeviceTest, MultisampledTargetsResolveWithBlendedEdges)
{
    ATarget* colour =
        Device().Caches().Targets().AcquireTarget(64, 64, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM, 4);
    ATarget* depth =
        Device().Caches().Targets().AcquireTarget(64, 64, Vyx::Objects::EFORMAT_D24_UNORM_S8_UINT, 4);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->SampleCount(), 4);
    ATarget* bound[1] = {colour};
    ASSERT_TRUE(Device().BindTargets(1, bound, depth));
    const float blue[4] = {0, 0, 1, 1};
    Device().Clear(eClearAll, blue, 1.0f, 0);
    // The diagonal from the bottom-left to the top-right corner cuts pixels in two.
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f}),
         Solid(Device(), 1, 0, 0));
    Device().BindTargets(0, nullptr, nullptr);

    ATarget* resolved =
        Device().Caches().Targets().AcquireTarget(64, 64, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM);
    ASSERT_TRUE(Device().CopyTarget(colour, resolved));
    EXPECT_TRUE(IsColour(At(4, 40, resolved), 255, 0, 0) || IsColour(At(4, 8, resolved), 255, 0, 0));
    EXPECT_TRUE(IsColour(At(8, 4, resolved), 255, 0, 0));
    EXPECT_TRUE(IsColour(At(56, 60, resolved), 0, 0, 255));
    int blended = 0;
    for (int i = 0; i < 64; ++i)
    {
        const Pixel p = At(i, 63 - i, resolved);
        blended += (p.r > 20 && p.r < 235) ? 1 : 0;
    }
    EXPECT_GT(blended, 32) << "edge pixels along the diagonal mix both colours";
    // Reading the multisampled target directly gives the resolved pixels.
    const Pixel direct = At(30, 33, colour);
    const Pixel viaCopy = At(30, 33, resolved);
    EXPECT_TRUE(IsColour(direct, viaCopy.r, viaCopy.g, viaCopy.b));
    colour->Release();
    depth->Release();
    resolved->Release();
}

} // namespace DeviceTests

namespace DeviceTests
{

TEST_F(GLDeviceTest, MappableViewsReadTargetsAndWriteThemBack)
{
    Draw(MakeMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 0.5f}),
         Solid(Device(), 1, 0, 0));
    Vyx::Objects::AutoPtr<IMappableRaster> view = IMappableRaster::Create(Device(), Device().RenderTarget(0));
    ASSERT_NE(view, nullptr);
    void* data = nullptr;
    int pitch = 0;
    ASSERT_TRUE(view->Map(1, &data, &pitch));
    EXPECT_EQ(pitch, 64 * 4);
    const uint8_t* row8 = static_cast<const uint8_t*>(data) + 8 * pitch;
    EXPECT_EQ(row8[4 * 4 + 2], 255) << "red, as B, G, R, A bytes";
    EXPECT_EQ(row8[60 * 4 + 0], 255) << "blue outside";
    EXPECT_TRUE(view->UnMap());

    ASSERT_TRUE(view->Map(2, &data, &pitch));
    uint8_t* first = static_cast<uint8_t*>(data);
    first[0] = 0, first[1] = 255, first[2] = 0, first[3] = 255; // pixel (0, 0) green
    EXPECT_TRUE(view->UnMap());
    EXPECT_TRUE(IsColour(At(0, 0), 0, 255, 0));
    EXPECT_TRUE(IsColour(At(4, 8), 255, 0, 0));
    EXPECT_FALSE(view->Map(3, &data, &pitch));
    view = nullptr;
    EXPECT_EQ(IMappableRaster::Create(Device(), nullptr), nullptr);
}

} // namespace DeviceTests

namespace DeviceTests
{

TEST_F(GLDeviceTest, PositionalValuesBindTexturesAndInstancesSwitchToTargets)
{
    ARenderEffect* copyEffect = Device().Caches().Effects().Acquire(Vyx::Objects::Intern(u"copy"));
    ASSERT_NE(copyEffect, nullptr);
    const int index = copyEffect->Parameters().IndexOfName(Vyx::Objects::Intern(u"gTex"));
    ASSERT_GE(index, 0);
    Vyx::Objects::AutoPtr<EffectInstance> copy = copyEffect->NewInstance();
    ParameterValues values = copy->Values();
    EXPECT_FALSE(values.HasValue(index));
    EXPECT_FALSE(values.AsTexture(values.Count(), nullptr)) << "past the last parameter";

    const uint8_t yellow[4] = {0, 255, 255, 255};
    Vyx::Objects::AutoPtr<TextureInstance> ti = Vyx::Objects::MakeShared<TextureInstance>(
        new ASimpleTexture(1, 1, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM, yellow));
    ASSERT_TRUE(values.AsTexture(index, ti));
    EXPECT_TRUE(values.HasValue(index));
    EXPECT_EQ(values.AsTexture(index), ti);
    AcquireRenderState(&Device(), Vyx::Objects::Intern(u"ZOff"))->Activate(Device());
    ADrawContext dc(&Device());
    Sys::mDrawManager->DrawScreenQuad(dc, copy);
    EXPECT_TRUE(IsColour(At(20, 20), 255, 255, 0));

    // The same instance now samples a target (cleared magenta).
    ATarget* target = Device().Caches().Targets().AcquireTarget(8, 8, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM);
    ATarget* bound[1] = {target};
    Device().BindTargets(1, bound, nullptr);
    const float magenta[4] = {1, 0, 1, 1};
    Device().Clear(eClearColor, magenta, 1.0f, 0);
    Device().BindTargets(0, nullptr, nullptr);
    ti->TheTexture(target);
    EXPECT_EQ(ti->TheTexture(), nullptr);
    Sys::mDrawManager->DrawScreenQuad(dc, copy);
    EXPECT_TRUE(IsColour(At(20, 20), 255, 0, 255));
    ti->TheTexture(nullptr);
    EXPECT_EQ(ti->Target(), nullptr);
    target->Release();
    ti = nullptr;
    copy = nullptr;
}

} // namespace DeviceTests

namespace DeviceTests
{

TEST_F(GLDeviceTest, SolidColoursAreModulatedOrReplacedByATexture)
{
    // Left texel white, right texel green.
    const uint8_t texels[8] = {255, 255, 255, 255, 0, 255, 0, 255};
    Vyx::Objects::AutoPtr<TextureInstance> ti = Vyx::Objects::MakeShared<TextureInstance>(
        new ASimpleTexture(2, 1, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM, texels),
        Device().Caches().SamplerStates().Acquire(eFilterPoint, eAddressClamp));
    Vyx::Objects::AutoPtr<SolidEffectInstance> solid = Solid(Device(), 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(solid->RequiredVertexFormat(), FormatCache::Acquire(eVFPosition));
    solid->Texture(ti);
    EXPECT_EQ(solid->Texture(), ti);
    EXPECT_EQ(solid->RequiredVertexFormat(), FormatCache::Acquire(eVFPosition | eVFTexCoord0));
    ADrawContext dc(&Device());
    AcquireRenderState(&Device(), Vyx::Objects::Intern(u"ZOff"))->Activate(Device());
    Sys::mDrawManager->DrawScreenQuad(dc, solid);
    EXPECT_TRUE(IsColour(At(10, 30), 255, 0, 255)) << "magenta times white";
    EXPECT_TRUE(IsColour(At(50, 30), 0, 0, 0)) << "magenta times green";
    solid->TextureBlendMode(eTextureBlendReplace);
    Sys::mDrawManager->DrawScreenQuad(dc, solid);
    EXPECT_TRUE(IsColour(At(50, 30), 0, 255, 0)) << "replaced by the texel";
    solid->Texture(nullptr);
    Sys::mDrawManager->DrawScreenQuad(dc, solid);
    EXPECT_TRUE(IsColour(At(50, 30), 255, 0, 255)) << "no texture: the colour again";
    solid = nullptr;
    ti = nullptr;
}

} // namespace DeviceTests


namespace DeviceTests
{
namespace
{
long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::vector<std::string> gImageWarnings;
void CollectImageWarning(const Vyx::Objects::ErrorReport& report, void*)
{
    gImageWarnings.push_back(Vyx::OS::Utf16ToUtf8(report.message));
}
} // namespace

// Image files read through a texture cache, with the device's reports
// collected (and the previous sink put back even when a test stops early).
class TextureFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = Vyx::Devices::Sys::SetReportSink(&CollectImageWarning, nullptr);
        gImageWarnings.clear();
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { Vyx::Devices::Sys::SetReportSink(previous, nullptr); }

    Vyx::Devices::ASimpleTexture* Acquire(const std::string& path)
    {
        return cache.Acquire(Vyx::Objects::Intern(Vyx::OS::Utf8ToUtf16(path).c_str()));
    }
    // The file is refused with exactly this one report.
    void ExpectRefused(const std::string& path, const std::string& message)
    {
        SCOPED_TRACE(path);
        gImageWarnings.clear();
        EXPECT_EQ(Acquire(path), nullptr);
        ASSERT_EQ(gImageWarnings.size(), 1u);
        EXPECT_EQ(gImageWarnings[0], message);
    }
    static std::string Kept(const std::string& name)
    {
        return std::string(VYX_DATA_DIR) + "/../fuzz/crashers/png_image/" + name;
    }

    const std::string folder = std::string(VYX_TEST_OUTPUT_DIR) + "/TextureFileTest";
    Vyx::Devices::TextureCache cache;

private:
    Vyx::Devices::Sys::ReportSink previous = nullptr;
};

// A header alone may not make room for texels: 40 bytes that ask for
// 16384 x 16384 texels of 16 bytes (4 GiB) are refused before anything is
// allocated, as is a file a byte shorter than its texels.
TEST_F(TextureFileTest, TexelsAreLookedForInTheFileBeforeRoomIsMadeForThem)
{
    auto header = [](uint32_t side, uint32_t format, uint64_t bytes)
    {
        const uint32_t words[8] = {1, 1, 1, side, side, format, uint32_t(bytes), uint32_t(bytes >> 32)};
        std::string file = "VYXTEX1\n";
        file.append(reinterpret_cast<const char*>(words), sizeof words);
        return file;
    };
    const std::string huge = folder + "/huge.vyxtex";
    std::ofstream(huge, std::ios::binary) << header(16384, Vyx::Objects::EFORMAT_R32G32B32A32_FLOAT, 1ull << 32);
    ASSERT_EQ(std::filesystem::file_size(huge), 40u);
    const long before = PeakKilobytes();
    EXPECT_EQ(Vyx::Devices::ASimpleTexture::ReadFromFile(huge.c_str()), nullptr);
    EXPECT_LT(PeakKilobytes() - before, 64 * 1024) << "kB more at the peak";

    // 2 x 2 texels of 4 bytes: one byte short is refused, whole is read.
    const std::string texels(16, '\x7f');
    const std::string small = folder + "/small.vyxtex";
    std::ofstream(small, std::ios::binary) << header(2, Vyx::Objects::EFORMAT_R8G8B8A8_UNORM, 16) << texels.substr(1);
    EXPECT_EQ(Vyx::Devices::ASimpleTexture::ReadFromFile(small.c_str()), nullptr);
    std::ofstream(small, std::ios::binary) << header(2, Vyx::Objects::EFORMAT_R8G8B8A8_UNORM, 16) << texels;
    Vyx::Objects::AutoPtr<Vyx::Devices::ASimpleTexture> read(Vyx::Devices::ASimpleTexture::ReadFromFile(small.c_str()));
    ASSERT_NE(read.Get(), nullptr);
    EXPECT_EQ(read->Width(), 2);
}
} // namespace DeviceTests

namespace DeviceTests
{
// The decoder makes room for a PNG chunk's claimed length before reading it:
// a chunk that claims more than the file holds is refused first.
TEST_F(TextureFileTest, APngChunkLongerThanItsFileIsRefusedBeforeDecoding)
{
    const std::string good = folder + "/good.png";
    const uint8_t rgba[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    ASSERT_TRUE(Vyx::Devices::Sys::ImageHandler()->SavePNG(Vyx::OS::Utf8ToUtf16(good).c_str(), 2, 2, rgba));
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t idat = bytes.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    const std::string bad = folder + "/idat_claims_2_gib.png";
    std::string claimed = bytes;
    claimed.replace(idat - 4, 4, std::string("\x7f\xff\xff\x00", 4));
    std::ofstream(bad, std::ios::binary) << claimed;

    ExpectRefused(bad, "The image file is damaged: a PNG chunk reaches beyond the file.");
    // The file may also end inside the header of a chunk that claims 2 GB:
    // the kept input, and the good image cut after such a header.
    const std::string cut = folder + "/ends_inside_a_chunk_header.png";
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.find("IEND") - 4)
                                         << std::string("\x7f\xff\xff\x00IDAT", 8);
    for (const std::string& file : {cut, Kept("ends_inside_a_chunk_claiming_1_gib.png")})
        ExpectRefused(file, "The image file is damaged: a PNG chunk reaches beyond the file.");
    gImageWarnings.clear();
    Vyx::Devices::ASimpleTexture* read = Acquire(good);
    ASSERT_NE(read, nullptr) << (gImageWarnings.empty() ? "" : gImageWarnings[0]);
    EXPECT_EQ(read->Width(), 2);
}

// A 38-byte run-length image whose header asks for 6168 x 6168 pixels: the
// decoder would make room for and fill 150 MB. It is refused from its header.
TEST_F(TextureFileTest, AnImageAskingForMorePixelsThanItsFileCanHoldIsRefusedBeforeDecoding)
{
    ExpectRefused(Kept("run_length_image_asking_6168_pixels_a_side"),
                  "The image file is damaged: its header asks for more pixels than the file can hold.");
}

// The decoder writes a JPEG Huffman table's code sizes into a 257-byte array
// without counting them: a table of more than 256 codes is refused before it
// is decoded. Both files wrote past the array: one in a segment claiming more
// than the file holds, one in a table found after bytes the decoder skips.
TEST_F(TextureFileTest, AJpegHuffmanTableOfMoreThan256CodesIsRefusedBeforeDecoding)
{
    for (const char* name : {"jpeg_huffman_table_of_more_than_256_codes", "jpeg_huffman_table_after_skipped_bytes"})
        ExpectRefused(Kept(name), "The image file is damaged: a JPEG Huffman table lists more than 256 codes.");
    // A well-formed JPEG still reads.
    const std::string good = folder + "/good.jpg";
    std::vector<uint8_t> rgb(24 * 16 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i * 7);
    ASSERT_NE(stbi_write_jpg(good.c_str(), 24, 16, 3, rgb.data(), 90), 0);
    Vyx::Devices::ASimpleTexture* read = Acquire(good);
    ASSERT_NE(read, nullptr) << (gImageWarnings.size() > 1 ? gImageWarnings[1] : "");
    EXPECT_EQ(read->Width(), 24);
    EXPECT_EQ(read->Height(), 16);
}

// The decoder reads a file through one 128-byte buffer, and its format tests
// rewind only within it: the kept input, a JPEG marker after 176 fill bytes
// at the end of the file, was decoded from stale bytes of the buffer and
// wrote past the Huffman code-size array (the sanitizers stop this test
// there on the old code). Images are decoded from the file's bytes in
// memory: the kept input is refused by the decoder, and a JPEG after fill
// bytes still reads.
TEST_F(TextureFileTest, AJpegAfterFillBytesDecodesFromTheFilesOwnBytes)
{
    gImageWarnings.clear();
    EXPECT_EQ(Acquire(Kept("jpeg_after_fill_bytes_beyond_the_first_buffer")), nullptr);
    ASSERT_EQ(gImageWarnings.size(), 1u);
    EXPECT_EQ(gImageWarnings[0].rfind("The image file cannot be read: ", 0), 0u) << gImageWarnings[0];

    const std::string plain = folder + "/plain.jpg";
    std::vector<uint8_t> rgb(16 * 8 * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uint8_t(i * 5);
    ASSERT_NE(stbi_write_jpg(plain.c_str(), 16, 8, 3, rgb.data(), 90), 0);
    std::ifstream in(plain, std::ios::binary);
    const std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string filled = folder + "/after_fill_bytes.jpg";
    std::ofstream(filled, std::ios::binary) << std::string(300, '\xff') << jpeg;
    gImageWarnings.clear();
    Vyx::Devices::ASimpleTexture* a = Acquire(plain);
    Vyx::Devices::ASimpleTexture* b = Acquire(filled);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr) << (gImageWarnings.empty() ? "" : gImageWarnings[0]);
    ASSERT_EQ(b->Width(), 16);
    ASSERT_EQ(b->Height(), 8);
    EXPECT_EQ(std::memcmp(a->Texels(), b->Texels(), 16 * 8 * 4), 0);
}

// The decoder reads a binary PNM header's numbers into an int without
// bounds: a width of 84 digits overflowed it. Such a header is refused, and
// so are images whose samples end early (the decoder kept the part of its
// buffer it could not fill); an ordinary one, comments and all, still reads.
TEST_F(TextureFileTest, APnmHeaderNumberBeyondAnyImageIsRefused)
{
    const std::string deep = folder + "/deep.pgm";
    std::ofstream(deep, std::ios::binary) << "P5\n# a comment\n2 1\n99999999999\n\x01\x02";
    for (const std::string& bad : {Kept("pnm_width_of_84_digits"), deep})
        ExpectRefused(bad, "The image file is damaged: a number of its PNM header is out of range.");
    const std::string shortened = folder + "/short.ppm";
    std::ofstream(shortened, std::ios::binary) << "P6 2 2 255\n" << std::string(11, '\x40');
    ExpectRefused(shortened, "The image file is damaged: its pixels end before the image does.");
    const std::string good = folder + "/good.ppm";
    std::ofstream(good, std::ios::binary) << "P6 # two by one\n2\t1\n255\n" << std::string("\x0a\x14\x1e\xc8\xb4\xa0", 6);
    gImageWarnings.clear();
    Vyx::Devices::ASimpleTexture* read = Acquire(good);
    ASSERT_NE(read, nullptr) << (gImageWarnings.empty() ? "" : gImageWarnings[0]);
    ASSERT_EQ(read->Width(), 2);
    ASSERT_EQ(read->Height(), 1);
    const uint8_t expected[8] = {10, 20, 30, 255, 200, 180, 160, 255};
    EXPECT_EQ(std::memcmp(read->Texels(), expected, 8), 0);
}

// Images of every channel count read as RGBA, opaque where they have no
// alpha; PNM samples are scaled from their largest value, 16-bit ones read
// big-endian (the decoder took them as little-endian and, asked for four
// channels, converted them as bytes and read past its buffer, as the kept
// input did).
TEST_F(TextureFileTest, ImagesOfEveryChannelCountReadAsRgba)
{
    const uint8_t in[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    struct Case
    {
        const char* name;
        int channels; // 0: the file is written as it stands in `bytes`
        std::string bytes;
        uint8_t expected[8];
    };
    const Case cases[] = {
        {"grey.png", 1, "", {10, 10, 10, 255, 20, 20, 20, 255}},
        {"grey_alpha.png", 2, "", {10, 10, 10, 20, 30, 30, 30, 40}},
        {"rgb.png", 3, "", {10, 20, 30, 255, 40, 50, 60, 255}},
        {"rgba.png", 4, "", {10, 20, 30, 40, 50, 60, 70, 80}},
        {"rgb16.ppm", 0, std::string("P6 2 1 65535\n\x0a\x01\x14\x02\x1e\x03\xc8\xc8\xb4\xb4\xa0\xa0", 25),
         {10, 20, 30, 255, 200, 180, 160, 255}},
        {"grey16.pgm", 0, std::string("P5 2 1 65535\n\x0a\x01\xc8\xc8", 17), {10, 10, 10, 255, 200, 200, 200, 255}},
        {"grey15.pgm", 0, std::string("P5 2 1 15\n\x0f\x05", 12), {255, 255, 255, 255, 85, 85, 85, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/" + c.name;
        if (c.channels > 0)
            ASSERT_NE(stbi_write_png(path.c_str(), 2, 1, c.channels, in, 2 * c.channels), 0);
        else
            std::ofstream(path, std::ios::binary) << c.bytes;
        gImageWarnings.clear();
        Vyx::Devices::ASimpleTexture* read = Acquire(path);
        ASSERT_NE(read, nullptr) << (gImageWarnings.empty() ? "" : gImageWarnings[0]);
        ASSERT_EQ(read->Width(), 2);
        ASSERT_EQ(read->Height(), 1);
        EXPECT_EQ(std::memcmp(read->Texels(), c.expected, 8), 0);
    }
    ExpectRefused(Kept("pnm_of_16_bits_made_four_channels"),
                  "The image file is damaged: its pixels end before the image does.");
}
} // namespace DeviceTests
