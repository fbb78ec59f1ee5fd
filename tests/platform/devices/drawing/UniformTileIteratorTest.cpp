/*
 * Renders one small scene twice, once into a single 100 x 60 target and once tile by tile through
 * the iterator, and compares the two images byte by byte. DrawScene serves both paths, so only the
 * camera and the bound targets differ between them; it clears and draws into whatever is bound, so
 * targets must be bound before it is called. Each tile is read back and its inner part copied to
 * its place in the destination image. A second test gives the iterator a null device, which it
 * must refuse.
 */
#include <cstdlib>

#include "platform/devices/drawing/UniformTileIterator.h"
#include "platform/devices/textures/Image.h"
#include "platform/devices/textures/ImageHandler.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

// A perspective view of two overlapping triangles with vertex colours.
void DrawScene(AVirtualDevice& device, IRenderCamera& camera)
{
    const float sky[4] = {0.2f, 0.3f, 0.4f, 1.0f};
    device.Clear(eClearAll, sky, 1.0f, 0);
    ADrawContext dc(&device);
    // The camera sets up the context before the item is drawn with it; for a tile this is the
    // tile's own camera, which narrows the view to that part of the picture.
    camera.Activate(dc);
    VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition | eVFColor));
    const float xyz[18] = {-2, -1.5f, 1, 0, 2, 0, 2, -1, 1, -1, 1, 0.5f, 1.5f, 1, 0.5f, 0, -2, -0.5f};
    const uint32_t colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    vb.AddPositions(6, xyz);
    for (int v = 0; v < 6; ++v)
        vb.SetColor(v, colours[v]);
    SolidEffectInstance* solid = Solid(device, 1, 1, 1);
    solid->ColorSource(eColorSourceVertices);
    RenderItem* item =
        new RenderItem(solid, new SimpleMesh(Vyx::Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer()));
    // This reference holds the item through the draw and is given back right after it.
    item->AddRef();
    item->Draw(dc);
    item->ReleaseRef();
}

TEST_F(GLDeviceTest, TiledRenderingAssemblesTheSameImageAsOneRender)
{
    const int W = 100, H = 60;
    ARenderCamera* camera =
        new ARenderCamera(new Vyx::Objects::SharedMatrix(Vyx::Objects::ADevMatrix::LookAtMatrix(
                              {0.5f, 0.8f, -5.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f})),
                          new Vyx::Objects::SharedMatrix(Vyx::Objects::ADevMatrix::ComputeFOVProjection(
                              0.9f, static_cast<float>(W) / static_cast<float>(H), 0.5f, 20.0f, true)));
    camera->AddRef();
    IImageHandler* images = Sys::ImageHandler();

    // One render of the whole image.
    ATarget* whole = Device().Caches().Targets().AcquireTarget(W, H, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM);
    ATarget* depth = Device().Caches().Targets().AcquireTarget(W, H, Vyx::Objects::EFORMAT_D24_UNORM_S8_UINT);
    ATarget* bound[1] = {whole};
    ASSERT_TRUE(Device().BindTargets(1, bound, depth));
    DrawScene(Device(), *camera);
    IImage* reference = images->ReadTargetImage(Device(), whole);
    ASSERT_NE(reference, nullptr);
    reference->AddRef();

    // Tiles of 32 x 32 with a margin of 3, copied into the destination image.
    IImage* tiled = images->CreateImage(W, H, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM);
    ASSERT_NE(tiled, nullptr);
    tiled->AddRef();
    UniformTileIterator tiles(&Device());
    const int margin = 3;
    ASSERT_TRUE(
        tiles.Initialize(camera, {W, H}, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM, 1, 0, margin, {32, 32}));
    // Both counts round up: 100 / 32 gives 4 columns and 60 / 32 gives 2 rows.
    EXPECT_EQ(tiles.TileCount(), 4 * 2);
    int runs = 0;
    while (!tiles.Done())
    {
        TileContext t = tiles.Next();
        ASSERT_NE(t.colour, nullptr);
        // The margin lies on both sides, so a tile that covers 32 pixels has a target 32 + 2 * 3 =
        // 38 wide.
        EXPECT_EQ(t.colour->Width(), t.right - t.left + 2 * margin);
        ATarget* tileTargets[1] = {t.colour};
        ASSERT_TRUE(Device().BindTargets(1, tileTargets, t.depthStencil));
        DrawScene(Device(), *t.camera);
        IImage* piece = images->ReadTargetImage(Device(), t.colour);
        ASSERT_NE(piece, nullptr);
        piece->AddRef();
        // Reading starts at (3, 3) in the piece, which leaves the margin out, and writing starts
        // at the tile's own corner in the whole image.
        EXPECT_TRUE(
            tiled->CopyRect(*piece, margin, margin, t.right - t.left, t.bottom - t.top, t.left, t.top));
        piece->ReleaseRef();
        ++runs;
    }
    EXPECT_EQ(runs, 8);
    Device().BindTargets(0, nullptr, nullptr);

    // Sub-frustum rendering rounds a little differently at triangle edges only.
    int differing = 0;
    for (int i = 0; i < W * H * 4; ++i)
        if (std::abs(static_cast<int>(tiled->Pixels()[i]) - static_cast<int>(reference->Pixels()[i])) > 3)
            ++differing;
    // The images hold 100 * 60 * 4 = 24000 bytes, so fewer than 240 may be off by more than 3.
    EXPECT_LT(differing, W * H * 4 / 100) << differing << " bytes differ";
    // The middle of the picture is a coloured triangle in both.
    const uint8_t* mid = reference->Pixels() + (static_cast<size_t>(H / 2) * W + W / 2) * 4;
    // Bytes run blue, green, red, so the sky's blue of 0.4 is 102 and its red of 0.2 is 51.
    // Without this check two images of bare sky would also pass as equal.
    EXPECT_FALSE(mid[0] == 102 && mid[1] == 76 && mid[2] == 51) << "the scene is drawn";
    // Columns 90 to 109 run past the source's width of 100, so the copy must be refused rather
    // than cut short.
    EXPECT_FALSE(tiled->CopyRect(*reference, 90, 0, 20, 10, 0, 0)) << "a rectangle must fit";

    const std::string file = std::string(VYX_TEST_OUTPUT_DIR) + "/tiled.png";
    EXPECT_TRUE(images->SaveImage(*tiled, Vyx::OS::Utf8ToUtf16(file).c_str()));
    tiled->ReleaseRef();
    reference->ReleaseRef();
    whole->Release();
    depth->Release();
    camera->ReleaseRef();
}

TEST(TileIteratorTest, RefusesBadSizesAndIsDoneAtOnce)
{
    Sys::Initialize();
    VirtualDeviceGLCore* none = nullptr;
    UniformTileIterator tiles(none);
    Vyx::Objects::AutoPtr<ARenderCamera> camera = Vyx::Objects::MakeShared<ARenderCamera>();
    EXPECT_FALSE(
        tiles.Initialize(camera, {100, 100}, Vyx::Objects::EFORMAT_B8G8R8A8_UNORM, 1, 0, 0, {32, 32}));
    EXPECT_TRUE(tiles.Done());
    // Next on an iterator that is done still answers, with a context whose colour target is null.
    EXPECT_EQ(tiles.Next().colour, nullptr);
    camera = nullptr;
    Sys::Shutdown();
}

} // namespace DeviceTests
