#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/states/RenderState.h"
#include "platform/devices/states/RenderStateCache.h"
#include "platform/devices/states/SamplerState.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/textures/EXRHandler.h"
#include "platform/devices/textures/MappableRaster.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureCache.h"
#include "platform/devices/textures/TextureFunction.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{
using Vyx::vec3;
using Vyx::vec4;
using Vyx::Objects::AutoPtr;
using Vyx::Objects::MakeShared;
namespace F = Vyx::Objects;

TEST(CubeVolumeTextures, KindsLayersAndRequests)
{
    // Targets hold their texture: the textures live on the heap.
    AutoPtr<ASimpleTexture> cubeHeld =
        MakeShared<ASimpleTexture>(eRasterKindCube, 8, 8, 1, F::EFORMAT_R8G8B8A8_UNORM, nullptr, 4);
    ASimpleTexture& cube = *cubeHeld;
    ASSERT_TRUE(cube.IsValid());
    EXPECT_EQ(cube.RasterKind(), eRasterKindCube);
    EXPECT_EQ(cube.MipLevels(), 4);
    EXPECT_EQ(cube.LevelLayers(2), 6);
    EXPECT_EQ(cube.LevelBytes(1), size_t(4 * 4 * 4 * 6));

    // A cube request with slices is a volume; its levels halve in depth too.
    AutoPtr<ASimpleTexture> volumeHeld =
        MakeShared<ASimpleTexture>(eRasterKindCube, 8, 4, 4, F::EFORMAT_R32G32B32A32_FLOAT, nullptr, 8);
    ASimpleTexture& volume = *volumeHeld;
    ASSERT_TRUE(volume.IsValid());
    EXPECT_EQ(volume.RasterKind(), eRasterKindVolume);
    EXPECT_EQ(volume.MipLevels(), 4);
    EXPECT_EQ(volume.LevelLayers(1), 2);
    EXPECT_EQ(volume.LevelLayers(3), 1);

    struct Bad
    {
        const char* what;
        ERasterKind kind;
        int w, h, d;
        F::EFormat format;
        bool texels;
    };
    const Bad bad[] = {
        {"cube faces must be square", eRasterKindCube, 8, 4, 1, F::EFORMAT_R8G8B8A8_UNORM, false},
        {"a 2D texture has no slices", eRasterKind2D, 8, 8, 2, F::EFORMAT_R8G8B8A8_UNORM, false},
        {"depth texels come from the device", eRasterKindCube, 8, 8, 1, F::EFORMAT_D32_FLOAT, true},
        {"no depth volumes", eRasterKindVolume, 8, 8, 2, F::EFORMAT_D32_FLOAT, false},
        {"unknown format", eRasterKind2D, 8, 8, 1, F::EFORMAT_UNKNOWN, false},
    };
    std::vector<uint8_t> zeros(8 * 8 * 6 * 16);
    for (const Bad& b : bad)
    {
        ASimpleTexture t(b.kind, b.w, b.h, b.d, b.format, b.texels ? zeros.data() : nullptr);
        EXPECT_FALSE(t.IsValid()) << b.what;
        EXPECT_EQ(t.Target(0, 0), nullptr) << b.what;
    }
    ASimpleTexture depthCube(eRasterKindCube, 8, 8, 1, F::EFORMAT_D32_FLOAT);
    EXPECT_TRUE(depthCube.IsValid()) << "a depth cube to draw shadow maps into";

    // Targets exist for each layer of each level, and not beyond.
    AutoPtr<ATarget> face = cube.Target(1, 5);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->Width(), 4);
    EXPECT_EQ(face->SourceTexture(), &cube);
    EXPECT_EQ(face->RasterKind(), eRasterKindCube);
    EXPECT_EQ(cube.Target(1, 6), nullptr);
    EXPECT_EQ(cube.Target(4, 0), nullptr);
    EXPECT_EQ(volume.Target(1, 2), nullptr);
    EXPECT_NE(AutoPtr<ATarget>(volume.Target(1, 1)), nullptr);
}

TEST(CubeVolumeTextures, CacheMakesTexturesFromPitchedData)
{
    // A 2 x 2 x 2 volume of one-byte texels, rows 4 bytes apart, slices 10.
    uint8_t data[20] = {};
    const uint8_t want[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int s = 0; s < 2; ++s)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                data[s * 10 + y * 4 + x] = want[s * 4 + y * 2 + x];
    TextureCache cache;
    TextureAttribute a;
    a.kind = eRasterKindCube; // with slices: a volume
    a.width = a.height = a.depth = 2;
    a.rowPitch = 4;
    a.slicePitch = 10;
    a.format = F::EFORMAT_R8_UNORM;
    ASimpleTexture* made = nullptr;
    ASSERT_EQ(cache.Acquire(nullptr, a, data, eResizeKeep, made), eTextureCacheSuccess);
    AutoPtr<ASimpleTexture> own = made;
    EXPECT_EQ(made->RasterKind(), eRasterKindVolume);
    EXPECT_EQ(std::memcmp(made->LevelTexels(0), want, 8), 0);
    EXPECT_EQ(cache.Count(), 0) << "an unnamed texture belongs to the caller";

    // A named texture is shared; a bad description gives nothing.
    ASimpleTexture* first = nullptr;
    ASimpleTexture* second = nullptr;
    F::UString* name = F::Intern(u"CubeVolumeTextures.shared");
    ASSERT_EQ(cache.Acquire(name, a, data, eResizeKeep, first), eTextureCacheSuccess);
    ASSERT_EQ(cache.Acquire(name, a, nullptr, eResizeKeep, second), eTextureCacheSuccess);
    EXPECT_EQ(first, second);
    a.width = 0;
    ASimpleTexture* none = reinterpret_cast<ASimpleTexture*>(1);
    EXPECT_EQ(cache.Acquire(nullptr, a, data, eResizeKeep, none), eTextureCacheFailed);
    EXPECT_EQ(none, nullptr);
}

// Colours a direction or texel position for the fill tests, counting calls.
class Probe : public ATextureFunction
{
public:
    vec4<float> Evaluate(const vec3<float>& at) const override
    {
        ++calls;
        return {at.x, at.y, at.z, 1.0f};
    }
    mutable std::atomic<int> calls{0};
};

TEST(CubeVolumeTextures, FunctionsFillEveryTexelOfEveryKind)
{
    Probe probe;
    probe.AddRef();
    ASimpleTexture cube(eRasterKindCube, 16, 16, 1, F::EFORMAT_R32G32B32A32_FLOAT);
    ASSERT_TRUE(FillTexture(cube, probe));
    EXPECT_EQ(probe.calls.load(), 16 * 16 * 6);
    // The centre texels of each face hold its axis; texel (15, 0) of +X lies
    // towards -z (columns) and +y (row 0 at the top).
    const float* t = reinterpret_cast<const float*>(cube.LevelTexels(0));
    auto texel = [&](int face, int x, int y) { return t + ((face * 16 + y) * 16 + x) * 4; };
    const float axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f)
    {
        vec3<float> forward, right, up;
        CubeFaceBasis(f, forward, right, up);
        for (int c = 0; c < 3; ++c)
        {
            // The four centre texels average to the axis.
            const float mean = (texel(f, 7, 7)[c] + texel(f, 8, 7)[c] + texel(f, 7, 8)[c] + texel(f, 8, 8)[c]) / 4;
            EXPECT_NEAR(mean, axes[f][c], 0.01f) << "face " << f;
        }
        // The basis points where the face's columns and rows go.
        const float* rightEdge = texel(f, 15, 7);
        const float* topEdge = texel(f, 7, 0);
        EXPECT_GT(rightEdge[0] * right.x + rightEdge[1] * right.y + rightEdge[2] * right.z, 0.5f) << f;
        EXPECT_GT(topEdge[0] * up.x + topEdge[1] * up.y + topEdge[2] * up.z, 0.5f) << f;
    }
    const float* corner = texel(eCubeFacePositiveX, 15, 0);
    EXPECT_LT(corner[2], -0.5f);
    EXPECT_GT(corner[1], 0.5f);

    // A volume in half floats: texel centres in (u, v, w).
    ASimpleTexture volume(eRasterKindVolume, 4, 2, 2, F::EFORMAT_R16G16B16A16_FLOAT);
    ASSERT_TRUE(FillTexture(volume, probe));
    const auto* h = reinterpret_cast<const uint16_t*>(volume.LevelTexels(0));
    // Texel (3, 1) of slice 1: (0.875, 0.75, 0.75, 1) as halves.
    const uint16_t* last = h + ((1 * 2 + 1) * 4 + 3) * 4;
    EXPECT_EQ(last[0], 0x3B00);
    EXPECT_EQ(last[1], 0x3A00);
    EXPECT_EQ(last[2], 0x3A00);
    EXPECT_EQ(last[3], 0x3C00);

    ASimpleTexture bytes(eRasterKind2D, 4, 4, 1, F::EFORMAT_R8_UNORM);
    EXPECT_FALSE(FillTexture(bytes, probe)) << "one-channel formats are not filled";
    EXPECT_FALSE(FillTexture(cube, probe, 1)) << "no such level";
}

TEST(CubeVolumeTextures, ExrImagesRoundTripAndBadFilesAreRefused)
{
    const auto dir = VyxTest::ScratchDir("exr_test");
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "sky.exr").string();
    std::vector<float> rgba(3 * 2 * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = 0.25f * float(i);
    ASSERT_TRUE(EXRHandler::WriteToFile(path.c_str(), 3, 2, rgba.data()));
    EXRHandler exr(true);
    ASSERT_TRUE(exr.ReadFromFile(path.c_str()));
    EXPECT_EQ(exr.Width(), 3);
    EXPECT_EQ(exr.Height(), 2);
    for (size_t i = 0; i < rgba.size(); ++i)
        EXPECT_FLOAT_EQ(exr.Pixels()[i], rgba[i]) << i; // quarters are exact halves

    const std::string damaged = (dir / "damaged.exr").string();
    {
        std::FILE* f = std::fopen(damaged.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite("\x76\x2f\x31\x01garbage", 1, 11, f);
        std::fclose(f);
    }
    EXPECT_FALSE(exr.ReadFromFile(damaged.c_str()));
    EXPECT_EQ(exr.Pixels(), nullptr);
    EXPECT_FALSE(exr.Reason().empty());

    // A header attribute declaring nearly 2 GB in a 40-byte file is refused
    // before the image library makes room for it.
    const std::string oversized = (dir / "oversized.exr").string();
    {
        std::FILE* f = std::fopen(oversized.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const char bytes[] = "\x76\x2f\x31\x01\x02\x00\x00\x00junk\0mystery\0\xf0\xff\xff\x7f" "0123456789";
        std::fwrite(bytes, 1, sizeof bytes - 1, f);
        std::fclose(f);
    }
    EXPECT_FALSE(exr.ReadFromFile(oversized.c_str()));
    EXPECT_NE(exr.Reason().find("\"junk\" larger than the file"), std::string::npos) << exr.Reason();
    EXPECT_FALSE(exr.ReadFromFile((dir / "missing.exr").string().c_str()));
    std::filesystem::remove_all(dir);
}

namespace
{
// Peak resident memory of the process, in KB.
long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// An OpenEXR header of one half channel "R", no compression, a 2 x 2 data
// window, the tile description given (none when empty) and the attribute
// bytes `extra` last.
std::string SmallHeader(const std::string& tiles, const std::string& extra = "")
{
    std::string b("\x76\x2f\x31\x01", 4);
    b += tiles.empty() ? std::string("\x02\x00\x00\x00", 4) : std::string("\x02\x02\x00\x00", 4);
    auto attribute = [&](const char* name, const char* type, const std::string& value) {
        b += name;
        b += '\0';
        b += type;
        b += '\0';
        const uint32_t size = uint32_t(value.size());
        b.append(reinterpret_cast<const char*>(&size), 4);
        b += value;
    };
    attribute("channels", "chlist", std::string("R\0\x01\0\0\0\0\0\0\0\x01\0\0\0\x01\0\0\0\0", 19));
    attribute("compression", "compression", std::string("\0", 1));
    attribute("dataWindow", "box2i", std::string("\0\0\0\0\0\0\0\0\x01\0\0\0\x01\0\0\0", 16));
    if (!tiles.empty())
        attribute("tiles", "tiledesc", tiles);
    b += extra;
    b += '\0';
    b.append(64, '\0');
    return b;
}
} // namespace

// Headers that ask OpenEXR for buffers far beyond what the file holds are
// refused before OpenEXR makes room: a one-line data window millions of
// pixels wide in 256 bytes (OpenEXR cleared 1.7 GB for its chunk buffer), and
// tiles of a million pixels a side over a 2 x 2 image.
TEST(CubeVolumeTextures, ExrHeadersAskingForHugeBuffersAreRefusedBeforeTheyAreMade)
{
    EXRHandler exr(true);
    const long before = PeakKilobytes();
    const std::string wide = std::string(VYX_DATA_DIR) + "/../fuzz/crashers/exr_image/one-line-window-millions-wide";
    EXPECT_FALSE(exr.ReadFromFile(wide.c_str()));
    EXPECT_NE(exr.Reason().find("unsupported image size"), std::string::npos) << exr.Reason();
    EXPECT_LT(PeakKilobytes() - before, 256l * 1024) << "KB more at the peak";
    // A compression attribute under another name (OpenEXR then takes its
    // default); a data window whose corner lies far from the origin (the
    // frame buffer's address was computed outside any block) and one 67
    // million pixels wide (2 GB asked), each behind a channel list stating
    // more bytes than its entries take: OpenEXR goes on after the entries,
    // and a walk by the stated size skipped the window.
    const std::pair<const char*, const char*> kept[] = {
        {"compression_under_another_name", "damaged header: attribute \"dataWindow\" of another type or size"},
        {"data_window_far_from_the_origin", "damaged header: channel list \"channels\" of another size"},
        {"channel_list_stating_more_than_it_holds", "damaged header: channel list \"channels\" of another size"}};
    for (const auto& [name, reason] : kept)
    {
        SCOPED_TRACE(name);
        const std::string path = std::string(VYX_DATA_DIR) + "/../fuzz/crashers/exr_image/" + name;
        EXPECT_FALSE(exr.ReadFromFile(path.c_str()));
        EXPECT_EQ(exr.Reason(), reason);
        EXPECT_LT(PeakKilobytes() - before, 256l * 1024) << "KB more at the peak";
    }

    const auto dir = VyxTest::ScratchDir("exr_tiles");
    std::filesystem::create_directories(dir);
    const std::string tiled = (dir / "tiled.exr").string();
    const std::string bytes = SmallHeader(std::string("\0\0\x10\0\0\0\x10\0\0", 9));
    {
        std::FILE* f = std::fopen(tiled.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    EXPECT_FALSE(exr.ReadFromFile(tiled.c_str()));
    EXPECT_NE(exr.Reason().find("a chunk of the image is larger than"), std::string::npos) << exr.Reason();
    EXPECT_LT(PeakKilobytes() - before, 256l * 1024) << "KB more at the peak";
    // A well-formed 2 x 2 data window whose corner lies 2^25 pixels from the origin.
    const std::string far = (dir / "far.exr").string();
    std::string farBytes = SmallHeader("");
    const size_t box = farBytes.find(std::string("box2i\0", 6));
    ASSERT_NE(box, std::string::npos);
    const int32_t corners[4] = {1 << 25, 1 << 25, (1 << 25) + 1, (1 << 25) + 1};
    farBytes.replace(box + 10, 16, std::string(reinterpret_cast<const char*>(corners), 16));
    std::ofstream(far, std::ios::binary) << farBytes;
    EXPECT_FALSE(exr.ReadFromFile(far.c_str()));
    EXPECT_EQ(exr.Reason(), "unsupported image size");
    // A preview of 2^31 x 2^31 pixels stated in 8 bytes (the size check
    // overflowed computing its bytes).
    const std::string preview = (dir / "preview.exr").string();
    std::ofstream(preview, std::ios::binary)
        << SmallHeader("", std::string("preview\0preview\0\x08\0\0\0\0\0\0\x80\0\0\0\x80", 28));
    EXPECT_FALSE(exr.ReadFromFile(preview.c_str()));
    EXPECT_EQ(exr.Reason(), "damaged header: preview \"preview\" of another size");
    // An attribute of a fixed-size type stating another size.
    const std::string stated = (dir / "stated.exr").string();
    const std::string aspect = SmallHeader("", std::string("pixelAspectRatio\0float\0\x08\0\0\0\0\0\x80\x3f\0\0\0\0", 31));
    std::ofstream(stated, std::ios::binary) << aspect;
    EXPECT_FALSE(exr.ReadFromFile(stated.c_str()));
    EXPECT_EQ(exr.Reason(), "damaged header: attribute \"pixelAspectRatio\" of type float states 8 bytes");
    std::filesystem::remove_all(dir);
}

// The texture file keeps a texture's kind, size, format and every level
// and layer; a file whose levels are shorter than its header says, or whose
// header asks for more levels than the size has, is refused.
TEST(CubeVolumeTextures, TextureFilesKeepEveryLevelAndLayer)
{
    using Vyx::Devices::ASimpleTexture;
    const auto dir = VyxTest::ScratchDir("texture_files");
    std::filesystem::create_directories(dir);
    struct Case
    {
        Vyx::Devices::ERasterKind kind;
        int width, height, depth, levels;
        F::EFormat format;
    };
    const Case cases[] = {
        {Vyx::Devices::eRasterKind2D, 5, 3, 1, 3, F::EFORMAT_R32_FLOAT},
        {Vyx::Devices::eRasterKindCube, 4, 4, 1, 3, F::EFORMAT_R8G8B8A8_UNORM},
        {Vyx::Devices::eRasterKindVolume, 4, 2, 8, 4, F::EFORMAT_R8G8B8A8_UNORM},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        AutoPtr<ASimpleTexture> t(new ASimpleTexture(c.kind, c.width, c.height, c.depth, c.format, nullptr, c.levels));
        ASSERT_TRUE(t->IsValid());
        ASSERT_EQ(t->MipLevels(), c.levels);
        for (int level = 0; level < t->MipLevels(); ++level)
        {
            void* data = nullptr;
            int pitch = 0;
            ASSERT_TRUE(t->LockLevel(level, 2, &data, &pitch));
            for (size_t i = 0; i < t->LevelBytes(level); ++i)
                static_cast<uint8_t*>(data)[i] = static_cast<uint8_t>(i * 31 + level);
            t->UnlockLevel(level);
        }
        const std::string path = (dir / "texture.vyxtex").string();
        ASSERT_TRUE(t->WriteToFile(Vyx::OS::Utf8ToUtf16(path).c_str()));
        ASSERT_TRUE(ASimpleTexture::IsTextureFile(path.c_str()));
        AutoPtr<ASimpleTexture> back(ASimpleTexture::ReadFromFile(path.c_str()));
        ASSERT_NE(back.Get(), nullptr);
        EXPECT_EQ(back->RasterKind(), t->RasterKind());
        EXPECT_EQ(back->Width(), c.width);
        EXPECT_EQ(back->Height(), c.height);
        EXPECT_EQ(back->Depth(), t->Depth());
        EXPECT_EQ(back->Format(), c.format);
        ASSERT_EQ(back->MipLevels(), c.levels);
        EXPECT_EQ(back->LevelsGiven(), c.levels);
        for (int level = 0; level < c.levels; ++level)
        {
            ASSERT_EQ(back->LevelBytes(level), t->LevelBytes(level));
            EXPECT_EQ(std::memcmp(back->LevelTexels(level), t->LevelTexels(level), t->LevelBytes(level)), 0) << level;
        }
        // One byte short of the last level.
        std::filesystem::resize_file(path, std::filesystem::file_size(path) - 1);
        EXPECT_EQ(ASimpleTexture::ReadFromFile(path.c_str()), nullptr);
    }
    // A header asking for more levels than a 4 x 4 texture has (3).
    {
        AutoPtr<ASimpleTexture> t(new ASimpleTexture(4, 4, F::EFORMAT_R8G8B8A8_UNORM));
        const std::string path = (dir / "levels.vyxtex").string();
        ASSERT_TRUE(t->WriteToFile(Vyx::OS::Utf8ToUtf16(path).c_str()));
        std::FILE* f = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        const unsigned char four[4] = {4, 0, 0, 0};
        std::fseek(f, 12, SEEK_SET);
        std::fwrite(four, 1, 4, f);
        std::fclose(f);
        EXPECT_EQ(ASimpleTexture::ReadFromFile(path.c_str()), nullptr);
    }
    std::filesystem::remove_all(dir);
}

// Cube maps read from images of six faces: strips and crosses, each face as
// it is seen from inside the cube; -z of the tall cross hangs upside down.
TEST(CubeVolumeTextures, EnvironmentMapsCutStripsAndCrossesIntoCubes)
{
    using Vyx::Devices::ASimpleTexture;
    const auto dir = VyxTest::ScratchDir("env_maps");
    std::filesystem::create_directories(dir);
    struct Place
    {
        int column, row;
        bool turned;
    };
    struct Layout
    {
        const char* name;
        int columns, rows;
        Place faces[6]; // +x, -x, +y, -y, +z, -z
    };
    const Layout layouts[] = {
        {"strip", 6, 1, {{0, 0, false}, {1, 0, false}, {2, 0, false}, {3, 0, false}, {4, 0, false}, {5, 0, false}}},
        {"column", 1, 6, {{0, 0, false}, {0, 1, false}, {0, 2, false}, {0, 3, false}, {0, 4, false}, {0, 5, false}}},
        {"cross", 4, 3, {{2, 1, false}, {0, 1, false}, {1, 0, false}, {1, 2, false}, {1, 1, false}, {3, 1, false}}},
        {"tallcross", 3, 4, {{2, 1, false}, {0, 1, false}, {1, 0, false}, {1, 2, false}, {1, 1, false}, {1, 3, true}}},
    };
    const int edge = 3;
    TextureCache cache;
    for (const Layout& l : layouts)
    {
        SCOPED_TRACE(l.name);
        // Texel (face x, y) of the image says which face and texel it is: red
        // the face, green x and blue y within the face as the image shows it.
        const int w = l.columns * edge, h = l.rows * edge;
        std::vector<uint8_t> rgba(size_t(w * h) * 4, 0);
        for (int f = 0; f < 6; ++f)
            for (int y = 0; y < edge; ++y)
                for (int x = 0; x < edge; ++x)
                {
                    uint8_t* t = &rgba[(size_t((l.faces[f].row * edge + y) * w + l.faces[f].column * edge + x)) * 4];
                    t[0] = uint8_t(40 * (f + 1));
                    t[1] = uint8_t(x);
                    t[2] = uint8_t(y);
                    t[3] = 255;
                }
        AutoPtr<ASimpleTexture> image(new ASimpleTexture(w, h, F::EFORMAT_R8G8B8A8_UNORM, rgba.data()));
        const std::string path = (dir / (std::string(l.name) + ".vyxtex")).string();
        ASSERT_TRUE(image->WriteToFile(Vyx::OS::Utf8ToUtf16(path).c_str()));
        Vyx::Objects::UString* name = Vyx::Objects::Intern(Vyx::OS::Utf8ToUtf16(path).c_str());
        ASimpleTexture* cube = cache.AcquireEnvironmentMap(name, 6);
        ASSERT_NE(cube, nullptr);
        ASSERT_TRUE(cube->IsCube());
        ASSERT_EQ(cube->Width(), edge);
        for (int f = 0; f < 6; ++f)
            for (int y = 0; y < edge; ++y)
                for (int x = 0; x < edge; ++x)
                {
                    const uint8_t* t = cube->Texels() + (size_t((f * edge + y) * edge + x)) * 4;
                    const int ex = l.faces[f].turned ? edge - 1 - x : x, ey = l.faces[f].turned ? edge - 1 - y : y;
                    ASSERT_EQ((std::vector<int>{t[0], t[1], t[2]}), (std::vector<int>{40 * (f + 1), ex, ey}))
                        << "face " << f << " texel " << x << "," << y;
                }
        // The cube is kept under a name of its own: the image stays a 2D map.
        EXPECT_EQ(cache.AcquireEnvironmentMap(name, 4), cube);
        ASimpleTexture* flat = cache.AcquireEnvironmentMap(name, 3);
        ASSERT_NE(flat, nullptr);
        EXPECT_EQ(flat->RasterKind(), Vyx::Devices::eRasterKind2D);
    }
    // A texture file that holds a cube is the cube itself; it is no sphere map.
    {
        AutoPtr<ASimpleTexture> own(new ASimpleTexture(Vyx::Devices::eRasterKindCube, 2, 2, 1,
                                                       F::EFORMAT_R8G8B8A8_UNORM));
        const std::string path = (dir / "own.vyxtex").string();
        ASSERT_TRUE(own->WriteToFile(Vyx::OS::Utf8ToUtf16(path).c_str()));
        Vyx::Objects::UString* name = Vyx::Objects::Intern(Vyx::OS::Utf8ToUtf16(path).c_str());
        ASimpleTexture* cube = cache.AcquireEnvironmentMap(name, 5);
        ASSERT_NE(cube, nullptr);
        EXPECT_TRUE(cube->IsCube());
        EXPECT_EQ(cube->Width(), 2);
        ReportCapture reports;
        EXPECT_EQ(cache.AcquireEnvironmentMap(name, 1), nullptr);
        EXPECT_NE(reports.Joined().find("A sphere or latitude-longitude map is a two-dimensional image."),
                  std::string::npos);
    }
    // Shapes that hold no six square faces, and types that are no map.
    for (const auto& [w, h] : {std::pair{5, 1}, std::pair{8, 4}, std::pair{10, 7}, std::pair{4, 4}})
    {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        AutoPtr<ASimpleTexture> image(new ASimpleTexture(w, h, F::EFORMAT_R8G8B8A8_UNORM));
        const std::string path = (dir / ("bad" + std::to_string(w) + "x" + std::to_string(h) + ".vyxtex")).string();
        ASSERT_TRUE(image->WriteToFile(Vyx::OS::Utf8ToUtf16(path).c_str()));
        Vyx::Objects::UString* name = Vyx::Objects::Intern(Vyx::OS::Utf8ToUtf16(path).c_str());
        ReportCapture reports;
        EXPECT_EQ(cache.AcquireEnvironmentMap(name, 6), nullptr);
        EXPECT_NE(reports.Joined().find("A cube map image holds six square faces in a strip or a cross."),
                  std::string::npos);
        EXPECT_EQ(cache.AcquireEnvironmentMap(name, 2), nullptr);
        EXPECT_EQ(cache.AcquireEnvironmentMap(name, 7), nullptr);
    }
    std::filesystem::remove_all(dir);
}

// Mip levels set after a texture is made keep the given levels and make the
// others from them with the final mip step.
TEST(CubeVolumeTextures, MipLevelsSetLaterAreMadeByTheFinalStep)
{
    using Vyx::Devices::ASimpleTexture;
    std::vector<uint8_t> texels(8 * 4 * 4);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint8_t>(i * 7 + 1);
    AutoPtr<ASimpleTexture> t(new ASimpleTexture(8, 4, F::EFORMAT_R8G8B8A8_UNORM, texels.data()));
    AutoPtr<ASimpleTexture> expected(new ASimpleTexture(8, 4, F::EFORMAT_R8G8B8A8_UNORM, nullptr, 4));
    ASSERT_TRUE(expected->GenerateMipChain(texels.data()));
    ASSERT_TRUE(t->MipLevels(9)); // cut to the chain of 8 x 4
    ASSERT_EQ(t->MipLevels(), 4);
    EXPECT_EQ(t->LevelsGiven(), 1);
    EXPECT_EQ(std::memcmp(t->LevelTexels(0), texels.data(), texels.size()), 0);
    ASSERT_TRUE(t->FinishMipLevels());
    EXPECT_EQ(t->LevelsGiven(), 4);
    for (int level = 0; level < 4; ++level)
        EXPECT_EQ(std::memcmp(t->LevelTexels(level), expected->LevelTexels(level), t->LevelBytes(level)), 0) << level;
    t->MaxAvailableLevel(3);
    ASSERT_TRUE(t->MipLevels(2));
    EXPECT_EQ(t->MipLevels(), 2);
    EXPECT_EQ(t->LevelsGiven(), 2);
    EXPECT_EQ(t->MaxAvailableLevel(), 1);
    EXPECT_EQ(std::memcmp(t->LevelTexels(1), expected->LevelTexels(1), t->LevelBytes(1)), 0);
}

// A screen quad that shows a cube map in one direction, or a volume at one depth.
EffectInstance* Sampler(VirtualDeviceGLCore& device, bool cube, TextureInstance* texture, const float at[3])
{
    static const char kCube[] = R"(@effect cubeProbe
@parameter texture gTex
@parameter float3 gAt 0 0 1
@common
uniform mat4 WorldViewProjection;
uniform samplerCube gTex;
uniform vec3 gAt;
@technique Main
@pass P0
@vertex
layout(location = 0) in vec3 POSITION;
void main() { gl_Position = WorldViewProjection * vec4(POSITION, 1.0); }
@fragment
layout(location = 0) out vec4 FragColor;
void main() { FragColor = texture(gTex, gAt); }
)";
    static const char kVolume[] = R"(@effect volumeProbe
@parameter texture gTex
@parameter float3 gAt 0 0 0
@common
uniform mat4 WorldViewProjection;
uniform sampler3D gTex;
uniform vec3 gAt;
@technique Main
@pass P0
@vertex
layout(location = 0) in vec3 POSITION;
void main() { gl_Position = WorldViewProjection * vec4(POSITION, 1.0); }
@fragment
layout(location = 0) out vec4 FragColor;
void main() { FragColor = texture(gTex, gAt); }
)";
    const char* text = cube ? kCube : kVolume;
    ARenderEffect* effect = AcquireEffect(&device, text, std::strlen(text), nullptr, nullptr, 0);
    if (!effect)
        return nullptr;
    EffectInstance* instance = effect->NewInstance();
    instance->Parameter(F::Intern(u"gTex"))->AsCountedObject(texture);
    instance->Parameter(F::Intern(u"gAt"))->AsFloat3(at[0], at[1], at[2]);
    return instance;
}

TEST_F(GLDeviceTest, FacesOfACubeAreDrawnIntoReadBackAndSampled)
{
    AutoPtr<ASimpleTexture> cube =
        MakeShared<ASimpleTexture>(eRasterKindCube, 16, 16, 1, F::EFORMAT_R8G8B8A8_UNORM, nullptr, 2);
    const float colours[6][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1},
                                 {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}};
    for (int face = 0; face < 6; ++face)
    {
        AutoPtr<ATarget> target = cube->Target(0, face);
        ATarget* targets[1] = {target};
        ASSERT_TRUE(Device().BindTargets(1, targets, nullptr));
        Device().Clear(eClearColor, colours[face], 1.0f, 0);
        // Each face's own read-back, through its target.
        EXPECT_TRUE(IsColour(At(3, 12, target), int(colours[face][0] * 255), int(colours[face][1] * 255),
                             int(colours[face][2] * 255)))
            << face;
    }
    // Level 1 of face +Z drawn into, level 0 left as it is.
    AutoPtr<ATarget> level1 = cube->Target(1, eCubeFacePositiveZ);
    ATarget* targets[1] = {level1};
    ASSERT_TRUE(Device().BindTargets(1, targets, nullptr));
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
    Device().Clear(eClearColor, grey, 1.0f, 0);
    Device().BindTargets(0, nullptr, nullptr);
    EXPECT_EQ(cube->DeviceWrittenLevels(), 3u);

    // The texture's view reads every face of a level back.
    AutoPtr<IMappableRaster> view = IMappableRaster::Create(&Device(), cube, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Depth(), 6);
    EXPECT_EQ(cube->DeviceWrittenLevels(), 0u);
    void* data = nullptr;
    int pitch = 0;
    size_t slice = 0;
    ASSERT_TRUE(view->Map(1, &data, &pitch, &slice));
    EXPECT_EQ(pitch, 16 * 4);
    EXPECT_EQ(slice, size_t(16 * 16 * 4));
    for (int face = 0; face < 6; ++face)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data) + slice * face + pitch * 5 + 4 * 9;
        EXPECT_EQ(p[0], int(colours[face][0] * 255)) << face;
        EXPECT_EQ(p[1], int(colours[face][1] * 255)) << face;
        EXPECT_EQ(p[2], int(colours[face][2] * 255)) << face;
    }
    EXPECT_TRUE(view->UnMap());
    AutoPtr<IMappableRaster> levelView = IMappableRaster::Create(&Device(), cube, 1);
    ASSERT_TRUE(levelView->Map(1, &data, &pitch, &slice));
    EXPECT_EQ(static_cast<const uint8_t*>(data)[slice * eCubeFacePositiveZ + 4 * 3], 128);
    EXPECT_EQ(static_cast<const uint8_t*>(data)[slice * eCubeFacePositiveX], 0) << "level 1 of +X never drawn";
    levelView->UnMap();

    // Sampled as a cube: each axis shows its face, through the point sampler at level 0.
    AutoPtr<TextureInstance> ti = MakeShared<TextureInstance>(
        cube.Get(), Device().Caches().SamplerStates().Acquire(eFilterPoint, eAddressClamp));
    ADrawContext dc(&Device());
    AcquireRenderState(&Device(), F::Intern(u"ZOff"))->Activate(Device());
    const float axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int face = 0; face < 6; ++face)
    {
        AutoPtr<EffectInstance> probe = Sampler(Device(), true, ti, axes[face]);
        ASSERT_NE(probe, nullptr);
        Sys::mDrawManager->DrawScreenQuad(dc, probe);
        EXPECT_TRUE(IsColour(At(32, 32), int(colours[face][0] * 255), int(colours[face][1] * 255),
                             int(colours[face][2] * 255)))
            << face;
    }

    // A write through the view goes up at the next draw: face -X turns white.
    view = IMappableRaster::Create(&Device(), cube, 0);
    ASSERT_TRUE(view->Map(2, &data, &pitch, &slice));
    std::memset(static_cast<uint8_t*>(data) + slice * eCubeFaceNegativeX, 255, slice);
    view->UnMap();
    AutoPtr<EffectInstance> probe = Sampler(Device(), true, ti, axes[1]);
    Sys::mDrawManager->DrawScreenQuad(dc, probe);
    EXPECT_TRUE(IsColour(At(32, 32), 255, 255, 255));
    probe = nullptr;
    ti = nullptr;
}

TEST_F(GLDeviceTest, DepthCubeFacesTakeTheDepthOfWhatIsDrawn)
{
    // An omnidirectional shadow map: one depth face drawn with a colour target beside it.
    AutoPtr<ASimpleTexture> shadow = MakeShared<ASimpleTexture>(eRasterKindCube, 32, 32, 1, F::EFORMAT_D32_FLOAT);
    ATarget* colour = Device().Caches().Targets().AcquireTarget(32, 32, F::EFORMAT_R8G8B8A8_UNORM);
    AutoPtr<ATarget> face = shadow->Target(0, eCubeFaceNegativeY);
    ATarget* targets[1] = {colour};
    ASSERT_TRUE(Device().BindTargets(1, targets, face));
    const float black[4] = {0, 0, 0, 1};
    Device().Clear(eClearAll, black, 1.0f, 0);
    ADepthStencilState depth;
    Device().SetDepthStencilState(depth);
    // A triangle at depth 0.25 over the upper-left half.
    Draw(MakeMesh(F::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.25f, -1, 1, 0.25f, 1, 1, 0.25f}), Solid(Device(), 1, 1, 1));
    Device().BindTargets(0, nullptr, nullptr);
    float d[2] = {0, 0};
    ASSERT_TRUE(Device().ReadPixels(face, 2, 4, 1, 1, &d[0], 4));
    ASSERT_TRUE(Device().ReadPixels(face, 30, 28, 1, 1, &d[1], 4));
    EXPECT_NEAR(d[0], 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(d[1], 1.0f);
    AutoPtr<IMappableRaster> view = IMappableRaster::Create(&Device(), shadow, 0);
    ASSERT_NE(view, nullptr);
    void* data = nullptr;
    int pitch = 0;
    size_t slice = 0;
    ASSERT_TRUE(view->Map(1, &data, &pitch, &slice));
    const float* texels = reinterpret_cast<const float*>(static_cast<const uint8_t*>(data) + slice * eCubeFaceNegativeY);
    EXPECT_NEAR(texels[4 * 32 + 2], 0.25f, 1e-6f);
    view->UnMap();
    colour->Release();
}

TEST_F(GLDeviceTest, LevelsAndSlicesAreTargetsOfTheirOwn)
{
    // Level 1 of a 2D texture with a mip chain.
    std::vector<uint8_t> red(16 * 16 * 4);
    for (size_t i = 0; i < red.size(); i += 4)
        red[i] = 255, red[i + 3] = 255;
    AutoPtr<ASimpleTexture> mips =
        MakeShared<ASimpleTexture>(eRasterKind2D, 16, 16, 1, F::EFORMAT_R8G8B8A8_UNORM, red.data(), 3);
    AutoPtr<ATarget> level = mips->Target(1, 0);
    ASSERT_EQ(level->Width(), 8);
    ATarget* targets[1] = {level};
    ASSERT_TRUE(Device().BindTargets(1, targets, nullptr));
    const float green[4] = {0, 1, 0, 1};
    Device().Clear(eClearColor, green, 1.0f, 0);
    Device().BindTargets(0, nullptr, nullptr);
    EXPECT_TRUE(IsColour(At(7, 7, level), 0, 255, 0));
    AutoPtr<IMappableRaster> top = IMappableRaster::Create(&Device(), mips, 0);
    void* data = nullptr;
    int pitch = 0;
    ASSERT_TRUE(top->Map(1, &data, &pitch));
    EXPECT_EQ(static_cast<const uint8_t*>(data)[0], 255) << "level 0 keeps its texels";
    top->UnMap();
    AutoPtr<IMappableRaster> second = IMappableRaster::Create(&Device(), mips, 1);
    ASSERT_TRUE(second->Map(1, &data, &pitch));
    EXPECT_EQ(pitch, 8 * 4);
    EXPECT_EQ(static_cast<const uint8_t*>(data)[pitch * 7 + 4 * 7 + 1], 255);
    second->UnMap();

    // Slice 2 of a float volume, written by the device, sampled between slices.
    AutoPtr<ASimpleTexture> volume =
        MakeShared<ASimpleTexture>(eRasterKindVolume, 4, 4, 4, F::EFORMAT_R32G32B32A32_FLOAT);
    AutoPtr<ATarget> slice = volume->Target(0, 2);
    targets[0] = slice;
    ASSERT_TRUE(Device().BindTargets(1, targets, nullptr));
    const float half[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    Device().Clear(eClearColor, half, 1.0f, 0);
    Device().BindTargets(0, nullptr, nullptr);
    AutoPtr<IMappableRaster> view = IMappableRaster::Create(&Device(), volume, 0);
    size_t slicePitch = 0;
    ASSERT_TRUE(view->Map(1, &data, &pitch, &slicePitch));
    const float* f = static_cast<const float*>(data);
    EXPECT_FLOAT_EQ(f[slicePitch / 4 * 2 + 5 * 4], 0.5f);
    EXPECT_FLOAT_EQ(f[slicePitch / 4 * 1 + 5 * 4], 0.0f);
    view->UnMap();
    AutoPtr<TextureInstance> ti = MakeShared<TextureInstance>(
        volume.Get(), Device().Caches().SamplerStates().Acquire(eFilterLinear, eAddressClamp));
    ADrawContext dc(&Device());
    AcquireRenderState(&Device(), F::Intern(u"ZOff"))->Activate(Device());
    // Halfway between the centres of slices 1 and 2 (w = 2 / 4): half of slice 2.
    const float at[3] = {0.5f, 0.5f, 0.5f};
    AutoPtr<EffectInstance> probe = Sampler(Device(), false, ti, at);
    ASSERT_NE(probe, nullptr);
    Sys::mDrawManager->DrawScreenQuad(dc, probe);
    EXPECT_TRUE(IsColour(At(32, 32), 64, 32, 128, 2));
    probe = nullptr;
    ti = nullptr;
}

} // namespace DeviceTests
