/*
 * Runs effect callbacks on a real OpenGL core device and checks the pixels, texels and buffer
 * words they leave behind. A test usually acquires an effect, places its instance and resources in
 * script variables, runs the callback and reads the result back from the device or the buffer. The
 * drawing tests bracket their draws with a callback that changes how items are drawn and one that
 * puts this back. The voxel tests share one buffer layout, whose index arithmetic lives in a
 * single helper. Expected values are worked out from the input geometry, with small tolerances
 * where a result is rounded to bytes.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/devices/buffers/BaseInstanceBuffer.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/StructuredBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/DepthMapEffectInstance.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInputElements.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/InstancedMesh.h"
#include "platform/devices/schemes/LightInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/devices/voxels/ClipRegionManager.h"
#include "platform/objects/math/SharedMatrix.h"
#include "renderers/effects/lists/LinkedListOITFragmentCount.h"
#include "renderers/effects/screen/SetDrawCallback.h"
#include "renderers/effects/shadows/DepthMapDrawCallback.h"
#include "renderers/effects/voxels/VoxelConeTracingCallback.h"
#include "tests/renderers/effects/CallbackTestSupport.h"

namespace RendererTests
{
using Devices::DepthMapEffectInstance;

namespace
{
class GLCallbacksTest : public CallbackTest
{
protected:
    // Set here because GoogleTest calls SetUp after the constructor, and SetUp picks the device
    // from this flag.
    GLCallbacksTest() { useGL = true; }

    // A quad over the whole view at depth z (normalized device coordinates with identity matrices).
    Objects::AutoPtr<Devices::SimpleMesh> Quad(float z)
    {
        // Two triangles given as six separate vertices, which is why the mesh gets no index
        // buffer.
        Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(Devices::eVFPosition));
        const float xyz[18] = {-1, -1, z, 1, -1, z, 1, 1, z, -1, -1, z, 1, 1, z, -1, 1, z};
        vb.AddPositions(6, xyz);
        return Objects::MakeShared<Devices::SimpleMesh>(Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(),
                                                        nullptr);
    }
    uint8_t Red(Devices::ATarget* target, int x, int y)
    {
        // Starts as zero, so a failed read returns 0 besides failing the expectation. The last
        // argument of the read is the row size: one pixel of four bytes.
        uint8_t px[4] = {};
        EXPECT_TRUE(device->ReadPixels(target, x, y, 1, 1, px, 4));
        return px[0];
    }
};

// A camera at the origin whose view box is 2 by 2 with its near plane at 0. Positions from -1 to 1
// therefore fill the view, and a point at depth z comes out at z / far: 0.8 with far 2 gives 0.4.
Objects::AutoPtr<Devices::ARenderCamera> OrthoCamera(float far)
{
    Objects::AutoPtr<Devices::ARenderCamera> camera = Objects::MakeShared<Devices::ARenderCamera>();
    camera->ViewMatrix(new Objects::SharedMatrix(Objects::ADevMatrix()));
    camera->ProjectionMatrix(
        new Objects::SharedMatrix(Objects::ADevMatrix::ComputeOrthoProjection(2.0f, 2.0f, 0.0f, far, true)));
    return camera;
}
} // namespace

// Draws one quad once and expects it in four quadrants, each with the depth of its own camera. The
// cameras differ only in their far distance, so the depth read in a quadrant tells which camera
// drew it. The multiview setup and the draw override are made in that order and undone in reverse.
TEST_F(GLCallbacksTest, FourCascadesFillTheQuadrantsOfOneTarget)
{
    Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(U(u"Stock_DepthMap"));
    ASSERT_NE(effect, nullptr);
    Objects::AutoPtr<DepthMapEffectInstance> depth = Objects::MakeShared<DepthMapEffectInstance>(effect);
    // The callback gets the depth effect by variable name, so the local must hold the instance
    // that the item is later drawn with.
    Local(u"depthEffect", AParameter::eCountedObject)->AsCountedObject(depth.Get());
    AParameter* cascades = Input(u"cascades", AParameter::eCamera, 4);
    Objects::AutoPtr<Devices::ARenderCamera> cameras[4] = {OrthoCamera(1), OrthoCamera(2), OrthoCamera(4),
                                                          OrthoCamera(8)};
    for (int i = 0; i < 4; ++i)
        cascades->AsCameraArray(i, cameras[i].Get());
    Objects::AutoPtr<Devices::ATarget> target =
        Objects::MakeShared<Devices::ATarget>(device, 64, 64, Objects::EFORMAT_R8G8B8A8_UNORM);
    Devices::ATarget* targets[1] = {target.Get()};
    device->BindTargets(1, targets, nullptr);
    const float black[4] = {0, 0, 0, 1};
    device->Clear(Devices::eClearAll, black, 1.0f, 0);
    device->SetDepthStencilState(Devices::ADepthStencilState());

    DepthMapDrawCallback callback;
    ASSERT_TRUE(Run(callback, u"PrepareCSM4Multiview", u"@cascades", u"depthEffect"));
    ASSERT_TRUE(Run(callback, u"OverrideDrawMethod"));
    Objects::AutoPtr<Devices::SimpleMesh> quad = Quad(0.8f);
    Objects::AutoPtr<Devices::RenderItem> item = Objects::MakeShared<Devices::RenderItem>(depth.Get(), quad.Get());
    item->Draw(*context);
    ASSERT_TRUE(Run(callback, u"RestoreDrawMethod"));
    ASSERT_TRUE(Run(callback, u"RestoreCSM4Multiview", u"depthEffect"));
    // Depth 0.8 of far 1, 2, 4 and 8: 0.8, 0.4, 0.2, 0.1 of 255.
    EXPECT_NEAR(Red(target.Get(), 16, 16), 204, 2);
    // The target is 64 pixels wide, so each quadrant is 32 and its centre lies at 16 or 48.
    // Cameras 0 and 1 fill the upper pair, 2 and 3 the lower pair. The last value, 0.1 * 255 =
    // 25.5, falls between two bytes, which the tolerance of 2 covers.
    EXPECT_NEAR(Red(target.Get(), 48, 16), 102, 2);
    EXPECT_NEAR(Red(target.Get(), 16, 48), 51, 2);
    EXPECT_NEAR(Red(target.Get(), 48, 48), 26, 2);
    // The target is a local that goes away with the test while the device lives on until TearDown,
    // so it is unbound first.
    device->BindTargets(0, nullptr, nullptr);
}

namespace
{
// An id effect: the colour is "gObjectID".
const char kIdEffect[] = R"(@effect IdTest
@parameter float4 gObjectID 0 0 0 0
@parameter bool gLineList 0
@common
uniform mat4 WorldViewProjection;
uniform vec4 gObjectID;
@technique Main
@pass P0
@vertex
layout(location = 0) in vec3 POSITION;
void main() { gl_Position = WorldViewProjection * vec4(POSITION, 1.0); }
@fragment
layout(location = 0) out vec4 FragColor;
void main() { FragColor = gObjectID; }
)";
} // namespace

// Mode 1 turns an item's object id into a colour, one byte per channel with the lowest byte in
// red; mode 2 writes a red value made from the style id. Both reach the shader through the
// effect's "gObjectID" parameter.
TEST_F(GLCallbacksTest, ObjectIdDrawsGiveThePixelsOfTheItemsIdBytes)
{
    // The effect is compiled from the text above. sizeof counts the literal's closing zero, so one
    // is taken off to pass the length of the source alone.
    Devices::ARenderEffect* effect =
        device->Caches().Effects().Acquire(kIdEffect, sizeof(kIdEffect) - 1, U(u"IdTest"), nullptr, 0);
    ASSERT_NE(effect, nullptr);
    Objects::AutoPtr<Devices::EffectInstance> ids = effect->NewInstance();
    Objects::AutoPtr<Devices::ATarget> target =
        Objects::MakeShared<Devices::ATarget>(device, 16, 16, Objects::EFORMAT_R8G8B8A8_UNORM);
    Devices::ATarget* targets[1] = {target.Get()};
    device->BindTargets(1, targets, nullptr);
    const float black[4] = {0, 0, 0, 0};
    device->Clear(Devices::eClearAll, black, 1.0f, 0);
    SetDrawCallback callback;
    ASSERT_TRUE(Run(callback, u"1"));
    // The item below is made without an effect instance, so its draws depend on this override.
    context->OverrideEffectInstance(ids.Get());
    Objects::AutoPtr<Devices::SimpleMesh> quad = Quad(0.5f);
    Objects::AutoPtr<Devices::RenderItem> item = Objects::MakeShared<Devices::RenderItem>(nullptr, quad.Get());
    // The id has its top bit set and does not fit a positive int32_t, hence the cast. From the
    // lowest byte up it reads 0x10, 0x20, 0x40, 0x80, which are the 16, 32, 64 and 128 expected
    // below.
    item->ObjectID(int32_t(0x80402010u));
    item->Draw(*context);
    uint8_t px[4] = {};
    ASSERT_TRUE(device->ReadPixels(target.Get(), 8, 8, 1, 1, px, 4));
    EXPECT_EQ(px[0], 16);
    EXPECT_EQ(px[1], 32);
    EXPECT_EQ(px[2], 64);
    EXPECT_EQ(px[3], 128);
    ASSERT_TRUE(Run(callback, u"2"));
    item->StyleID(5);
    item->Draw(*context);
    ASSERT_TRUE(device->ReadPixels(target.Get(), 8, 8, 1, 1, px, 4));
    // For style 5 this is 0.51 * 255 + 0.5 = 130.55, cut to 130; the tolerance allows for the
    // device rounding differently.
    EXPECT_NEAR(px[0], int((5 / 10.0f + 0.01f) * 255 + 0.5f), 1);
    // Mode and override are put back before the effect instance and the target go out of scope,
    // since the context and device outlive them.
    ASSERT_TRUE(Run(callback, u"0"));
    context->OverrideEffectInstance(nullptr);
    device->BindTargets(0, nullptr, nullptr);
}

// The scan covers the overlap of viewport and target. With the large viewport it sees all eight
// values and finds 9; with a 1 by 1 viewport it sees only the first, 3.
TEST_F(GLCallbacksTest, TheFragmentCountScanStaysInsideASmallerTarget)
{
    Objects::AutoPtr<Devices::ATarget> counts =
        Objects::MakeShared<Devices::ATarget>(device, 4, 2, Objects::EFORMAT_R32_UINT);
    const uint32_t values[8] = {3, 9, 1, 0, 2, 7, 4, 5};
    // The row size is 16 bytes: four texels of one 32-bit value. The first row is 3, 9, 1, 0 and
    // the second 2, 7, 4, 5.
    ASSERT_TRUE(device->WritePixels(counts.Get(), values, 16));
    Local(u"counts", AParameter::eTarget)->AsTarget(counts.Get());
    AParameter* largest = Local(u"largest", AParameter::eInt);
    // The viewport is larger than the target: only the target's values are read.
    context->ViewportSize(64, 64);
    LinkedListOITFragmentCount callback;
    ASSERT_TRUE(Run(callback, u"largest", u"counts"));
    EXPECT_EQ(largest->AsInt(), 9);
    context->ViewportSize(1, 1);
    // The variable still holds 9 from the first run, so the 3 also shows that a run replaces the
    // old result instead of keeping the larger one.
    ASSERT_TRUE(Run(callback, u"largest", u"counts"));
    EXPECT_EQ(largest->AsInt(), 3);
}

namespace
{
// Voxels stored along each axis of a level: 128 of its own plus one border voxel at either end.
constexpr int kStored = 130;
// Gives the index of a voxel's colour word; the word after it holds its fragment count.
// Coordinates run from 0 to 127, and the added 1 steps over the border, so -1 and 128 name the
// border itself. Voxel (0, 0, 0) of level 0 is stored voxel 130 * 130 + 130 + 1 = 17031, at word
// 34062. Levels follow each other, 130 * 130 * 130 voxels apart.
size_t VoxelWord(int level, int x, int y, int z)
{
    return size_t(level * kStored * kStored * kStored + ((z + 1) * kStored + (y + 1)) * kStored + (x + 1)) * 2;
}
} // namespace

// Follows a clip map through one camera move. The region manager reports the slab of voxels that
// came into view, the clear must empty just that slab, and the downsampling must then build level
// 1 from level 0. The buffer is filled with white in between, so untouched voxels can be told from
// cleared ones.
TEST_F(GLCallbacksTest, ClearingTouchesOnlyTheMovedSlabAndDownsamplingAveragesTheFinerLevel)
{
    VoxelConeTracingCallback callback;
    ASSERT_TRUE(Run(callback, u"Declare", u"vct"));
    ASSERT_TRUE(Run(callback, u"DeclareClipRegionManager"));
    Utilities::ClipRegionManager& manager = *callback.ClipRegionManager();
    // A level 0 that is 32 wide over 128 voxels has voxels of 0.25, so the move by 1.0 below is 4
    // voxels.
    manager.Init({0, 0, 0}, 32.0f);
    manager.Update({1.0f, 0.0f, 0.0f}); // level 0 moves 4 voxels along +x
    const Utilities::ClipRegionAxis slab = manager.Region(0)->axes[0];
    ASSERT_TRUE(slab.valid);
    ASSERT_EQ(slab.extent.x, 4);

    // The callback finds its effects through locals that bear the effects' own names, so the same
    // string serves for both.
    for (const char16_t* name : {u"VoxelClearEffect", u"VoxelDownSampleEffect"})
    {
        Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(U(name));
        ASSERT_NE(effect, nullptr);
        Objects::AutoPtr<Devices::EffectInstance> instance = effect->NewInstance();
        Local(name, AParameter::eEffectInstance)->AsEffectInstance(instance.Get());
    }
    // Declared without a buffer. The first clear fills it in, and the handle is read again after
    // that run.
    AParameter* current = Input(u"voxelsBuffer", AParameter::eBuffer);
    Input(u"voxelsBufferLastLevel", AParameter::eBuffer);
    AParameter* level = Local(u"clipLevel", AParameter::eInt);
    level->AsInt(0);
    // Made by the first clear; filled white (count 1) before the real one.
    ASSERT_TRUE(Run(callback, u"ClearClipMap", u"vct"));
    auto* buffer = dynamic_cast<Devices::AStructuredBuffer*>(current->AsCountedObject());
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->Count(), VoxelConeTracingCallback::kVoxelBufferCount);
    {
        uint32_t* words = reinterpret_cast<uint32_t*>(buffer->Data());
        // Steps over pairs of words, colour then count; testing i + 1 keeps the second write
        // inside the buffer.
        for (size_t i = 0; i + 1 < buffer->SizeInMemory() / 4; i += 2)
        {
            words[i] = 0xFFFFFFFFu;
            words[i + 1] = 1;
        }
        // Comes after the direct writes through Data() and before the next run, which has to work
        // on the new contents.
        buffer->Touch();
    }
    ASSERT_TRUE(Run(callback, u"ClearClipMap", u"vct"));
    // This pointer is used again after the downsampling, so the checks rely on the buffer keeping
    // its memory in place.
    const uint32_t* words = reinterpret_cast<const uint32_t*>(buffer->Data());
    // The slab's start in the cyclic store. Offsets 0 and 3 are its first and last voxel along x
    // and offset 4 is the first one beyond it; the remainder by 128 wraps an index that runs past
    // the end of the level.
    const int x0 = slab.textureMin.x;
    for (int dx : {0, 3})
        EXPECT_EQ(words[VoxelWord(0, (x0 + dx) % 128, 5, 7)], 0u) << "inside the slab, x + " << dx;
    EXPECT_EQ(words[VoxelWord(0, (x0 + 4) % 128, 5, 7)], 0xFFFFFFFFu) << "beside the slab";
    EXPECT_EQ(words[VoxelWord(1, x0, 5, 7)], 0xFFFFFFFFu) << "another level";

    // Level 1 where it overlaps level 0, from level 0's voxels.
    level->AsInt(1);
    ASSERT_TRUE(Run(callback, u"DownsampleClipMap", u"vct", u"0"));
    const vec3<int> finer = manager.LevelCoordMin(0);
    // Maps a voxel coordinate, which may be negative, to its place in the cyclic store. In C++ the
    // remainder keeps the sign of the dividend, so 128 is added before the second remainder: -3
    // becomes 125 and 130 becomes 2.
    const auto cyclic = [](int c) { return ((c % 128) + 128) % 128; };
    // The level-1 voxel over two cleared finer voxels: no fragments, and near
    // the overlap's border its colour blends into what level 1 held.
    const int sx = (slab.origin.x - finer.x) / 2;
    // Two level-0 voxels span one level-1 voxel, so level-0 coordinates are halved. The overlap is
    // 64 level-1 voxels wide. A 4-voxel slab at the far end starts 124 above the minimum, which
    // makes sx 62, next to the border. The offset 30 in y and z stays near the middle, so only x
    // brings the voxel close to an edge.
    const int gx = finer.x / 2 + sx, gy = finer.y / 2 + 30, gz = finer.z / 2 + 30;
    EXPECT_EQ(words[VoxelWord(1, cyclic(gx), cyclic(gy), cyclic(gz)) + 1], 0u);
    const uint32_t blended = words[VoxelWord(1, cyclic(gx), cyclic(gy), cyclic(gz))];
    // Neither fully cleared nor still white: the empty result of level 0 was mixed with the white
    // that level 1 held.
    EXPECT_NE(blended, 0u);
    EXPECT_NE(blended, 0xFFFFFFFFu);
    // One away from the slab and the border: the average of white voxels.
    const int wx = finer.x / 2 + 30;
    EXPECT_EQ(words[VoxelWord(1, cyclic(wx), cyclic(gy), cyclic(gz))], 0xFFFFFFFFu);
    // The count is a sum, not an average: the 2 by 2 by 2 finer voxels held one fragment each,
    // which makes 8.
    EXPECT_EQ(words[VoxelWord(1, cyclic(wx), cyclic(gy), cyclic(gz)) + 1], 8u);
}

// Copies one level of the voxel buffer into a volume texture in which the levels are stacked along
// z. The test fills level 1 by hand, runs the copy with "clipLevel" at 1 and compares single
// texels.
TEST_F(GLCallbacksTest, TheVoxelBufferFillsTheVoxelVolumeTexture)
{
    VoxelConeTracingCallback callback;
    ASSERT_TRUE(Run(callback, u"Declare", u"vct"));
    Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(U(u"VoxelBufferToTextureEffect"));
    ASSERT_NE(effect, nullptr);
    Objects::AutoPtr<Devices::EffectInstance> instance = effect->NewInstance();
    Local(u"VoxelBufferToTextureEffect", AParameter::eEffectInstance)->AsEffectInstance(instance.Get());
    // Two levels' worth of slices are enough for levels 0 and 1.
    Objects::AutoPtr<Devices::ASimpleTexture> volume = Objects::MakeShared<Devices::ASimpleTexture>(
        Devices::eRasterKindVolume, kStored, kStored, 2 * kStored, Objects::EFORMAT_R8G8B8A8_UNORM);
    ASSERT_TRUE(volume && volume->IsValid());
    Objects::AutoPtr<Devices::TextureInstance> voxels = Objects::MakeShared<Devices::TextureInstance>(volume.Get());
    Input(u"VoxelTexture", AParameter::eTextureVolume)->AsTexture(voxels.Get());
    Objects::AutoPtr<Objects::ARefCounted> buffer = Devices::Sys::Caches()->Buffers().Acquire(
        nullptr, VoxelConeTracingCallback::kVoxelBufferCount,
        size_t(VoxelConeTracingCallback::kVoxelBufferWords) * 4, nullptr, 0x110, 0, 4, true);
    // The cache hands out a general counted object, so the cast also checks that it really is a
    // structured buffer.
    auto* words = dynamic_cast<Devices::AStructuredBuffer*>(buffer.Get());
    ASSERT_NE(words, nullptr);
    // Just three words are written. The zero texel expected from level 0 at the end needs the rest
    // of the buffer to start out as zero.
    uint32_t* w = reinterpret_cast<uint32_t*>(words->Data());
    w[VoxelWord(1, 4, 5, 6)] = 0x40302010u; // r 16, g 32, b 48, a 64, one fragment
    w[VoxelWord(1, 4, 5, 6) + 1] = 1;
    w[VoxelWord(1, 9, 9, 9)] = 0x40302010u; // no fragment: its alpha stays
    words->Touch();
    Input(u"voxelsBuffer", AParameter::eBuffer)->AsCountedObject(buffer.Get());
    Local(u"clipLevel", AParameter::eInt)->AsInt(1);
    ASSERT_TRUE(Run(callback, u"CopyBufferToTextureClipMap", u"vct"));
    // Must come before the texels are looked at, because the copy wrote the texture on the device
    // and Texels() is read from memory.
    ASSERT_TRUE(device->ReadTexture(volume.Get(), 0));
    const auto texel = [&](int x, int y, int z)
    {
        // Four bytes per texel, x running fastest, then y, then z in slices of 130 by 130.
        const uint8_t* t = volume->Texels() + (size_t(z) * kStored * kStored + size_t(y) * kStored + size_t(x)) * 4;
        return std::vector<int>{t[0], t[1], t[2], t[3]};
    };
    // Stored voxel (x + 1, y + 1, z + 1) of level 1 is texel (x + 1, y + 1, z + 1 + 130).
    EXPECT_EQ(texel(5, 6, 7 + kStored), (std::vector<int>{16, 32, 48, 64 + 80}));
    // Same colour as the voxel before but with a count of 0, so alpha stays 64; the one with a
    // fragment gains 80 and ends at 144.
    EXPECT_EQ(texel(10, 10, 10 + kStored), (std::vector<int>{16, 32, 48, 64}));
    EXPECT_EQ(texel(5, 6, 7), (std::vector<int>{0, 0, 0, 0})) << "level 0 holds nothing";
}

namespace
{
// A half float (normal numbers and zero) as a float.
float Half(uint16_t h)
{
    // A half has a sign bit, five exponent bits with a bias of 15 and ten mantissa bits. For
    // 0x3C00 the exponent is 15 and the mantissa 0, giving 1.0; 0x3800 has exponent 14 and gives
    // 0.5. With exponent 0 there is no implied leading 1, so zero comes out as zero.
    const int exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    const float magnitude = exponent == 0 ? float(mantissa) / 1024.0f / 16384.0f
                                          : std::ldexp(1.0f + float(mantissa) / 1024.0f, exponent - 15);
    return (h & 0x8000) ? -magnitude : magnitude;
}
} // namespace

// Two pixels show the same point with opposite normals, and one opaque voxel lies on one side of
// it. The pixel facing the voxel must take its colour, the one facing away must stay black, and
// pixels without geometry must stay empty.
TEST_F(GLCallbacksTest, FineDiffuseTracesAConeFromEachGeometryPixelThroughTheVoxels)
{
    VoxelConeTracingCallback callback;
    Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(U(u"FineCoarseDiffuseConeTracingEffect"));
    ASSERT_NE(effect, nullptr);
    Objects::AutoPtr<Devices::EffectInstance> instance = effect->NewInstance();
    Local(u"FineCoarseDiffuseConeTracingEffect", AParameter::eEffectInstance)->AsEffectInstance(instance.Get());
    const int w = 8, h = 4;
    Objects::AutoPtr<Devices::ATarget> scene =
        Objects::MakeShared<Devices::ATarget>(device, w, h, Objects::EFORMAT_R8G8B8A8_UNORM);
    Local(u"localSceneTarg", AParameter::eTarget)->AsTarget(scene.Get());
    Input(u"diffusePixelBuffer", AParameter::eBuffer);
    Input(u"diffuseAtomicBuffer", AParameter::eBuffer);
    // Left empty here; the run puts the image with the result into it, and the test reads that
    // image's target.
    AParameter* fine = Input(u"fineDiffuse", AParameter::eTexture);

    // The G-buffer: pixel (2, 1) shows a point at (1, 1, 1) facing +z, pixel
    // (5, 2) the same point facing -z; the others show no geometry (alpha 0).
    std::vector<float> positions(size_t(w * h * 4), 0.0f), normals(size_t(w * h * 4), 0.0f);
    // Writes one texel at (y * w + x) * 4; for pixel (2, 1) that is float 40. The value must have
    // exactly four components, because the copy takes as many as it is given.
    const auto put = [&](std::vector<float>& v, int x, int y, std::vector<float> value) {
        std::copy(value.begin(), value.end(), v.begin() + (y * w + x) * 4);
    };
    put(positions, 2, 1, {1, 1, 1, 1});
    put(normals, 2, 1, {0, 0, 1, 0});
    put(positions, 5, 2, {1, 1, 1, 1});
    put(normals, 5, 2, {0, 0, -1, 0});
    const auto gTexture = [&](const std::vector<float>& texels) {
        Objects::AutoPtr<Devices::ASimpleTexture> t =
            Objects::MakeShared<Devices::ASimpleTexture>(w, h, Objects::EFORMAT_R32G32B32A32_FLOAT, texels.data());
        return Objects::MakeShared<Devices::TextureInstance>(t.Get());
    };
    Objects::AutoPtr<Devices::TextureInstance> gPosition = gTexture(positions), gNormal = gTexture(normals);
    // The G-buffer textures are set on the effect instance itself, unlike the voxel buffer, which
    // the callback takes from a script input.
    instance->Parameter(U(u"gPosition"))->AsTexture(gPosition.Get());
    instance->Parameter(U(u"gNormal"))->AsTexture(gNormal.Get());

    // Level 0's voxels are a quarter wide and start at the origin: the first
    // step along +z from (1, 1, 1) lands in voxel (4, 4, 5), which is opaque
    // orange; nothing lies along -z.
    Objects::AutoPtr<Objects::ARefCounted> buffer = Devices::Sys::Caches()->Buffers().Acquire(
        nullptr, VoxelConeTracingCallback::kVoxelBufferCount,
        size_t(VoxelConeTracingCallback::kVoxelBufferWords) * 4, nullptr, 0x110, 0, 4, true);
    auto* words = dynamic_cast<Devices::AStructuredBuffer*>(buffer.Get());
    ASSERT_NE(words, nullptr);
    reinterpret_cast<uint32_t*>(words->Data())[VoxelWord(0, 4, 4, 5)] = 0xFF0080FFu; // r 1, g 0.5, b 0, a 1
    words->Touch();
    Input(u"voxelsBuffer", AParameter::eBuffer)->AsCountedObject(buffer.Get());

    ASSERT_TRUE(Run(callback, u"FineDiffuseConeTracing"));
    Devices::TextureInstance* image = fine->AsTexture();
    ASSERT_TRUE(image && image->Target());
    std::vector<uint16_t> halves(size_t(w * h * 4));
    // A row is w * 8 bytes, since a pixel holds four halves of two bytes each.
    ASSERT_TRUE(device->ReadPixels(image->Target(), 0, 0, w, h, halves.data(), size_t(w) * 8));
    const auto pixel = [&](int x, int y) {
        std::vector<float> c;
        for (int i = 0; i < 4; ++i)
            c.push_back(Half(halves[size_t((y * w + x) * 4 + i)]));
        return c;
    };
    const std::vector<float> lit = pixel(2, 1);
    EXPECT_NEAR(lit[0], 1.0f, 0.01f);
    // The green byte of the voxel is 0x80, so the exact share is 128 / 255, or about 0.502.
    EXPECT_NEAR(lit[1], 128.0f / 255.0f, 0.01f);
    EXPECT_NEAR(lit[2], 0.0f, 0.01f);
    EXPECT_EQ(lit[3], 1.0f);
    // Alpha tells this pixel from one without geometry: black with alpha 1 means traced and
    // nothing found, alpha 0 means not traced.
    EXPECT_EQ(pixel(5, 2), (std::vector<float>{0, 0, 0, 1})) << "a cone that leaves the clip map gathers nothing";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!(x == 2 && y == 1) && !(x == 5 && y == 2))
            {
                EXPECT_EQ(pixel(x, y), (std::vector<float>{0, 0, 0, 0})) << x << "," << y << ": no geometry";
            }
}

// The effect expects the instance matrix at fixed texture sets, but this mesh keeps it at others.
// The draw override has to join the two for the draw and leave mesh and effect instance unchanged
// afterwards. The same draws also show when the scheme's composition key is renewed.
TEST_F(GLCallbacksTest, InstancedItemsDrawTheirDepthWhereverTheirMatrixRowsLie)
{
    Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(U(u"Stock_DepthMap"));
    ASSERT_NE(effect, nullptr);
    // The depth effect reads each instance's matrix rows at texture sets 1 to 4.
    const int first = Devices::FindInputElement(*effect, Devices::eInputElementInstanceTransform);
    ASSERT_GE(first, 0);
    // The index is converted to an unsigned type, so the assertion before it must rule out a
    // negative result first.
    const Devices::EffectInputElement e = Devices::EffectInputElements(*effect)[size_t(first)];
    EXPECT_EQ(e.usage, Devices::eUsageTexCoord);
    EXPECT_EQ(e.usageIndex, 1);
    EXPECT_EQ(e.location, 7);
    Objects::AutoPtr<DepthMapEffectInstance> depth = Objects::MakeShared<DepthMapEffectInstance>(effect);

    // A small quad repeated by two instances whose rows lie at texture sets
    // 5 to 8 (a colour at set 1 after them): one moved right and up, one
    // left and down.
    Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(Devices::eVFPosition));
    const float xyz[18] = {-0.2f, -0.2f, 0.6f, 0.2f, -0.2f, 0.6f, 0.2f, 0.2f, 0.6f,
                           -0.2f, -0.2f, 0.6f, 0.2f, 0.2f,  0.6f, -0.2f, 0.2f, 0.6f};
    vb.AddPositions(6, xyz);
    Objects::AutoPtr<Devices::AVertexFormat> layout = Objects::MakeShared<Devices::AVertexFormat>();
    // Field offsets count floats: the rows start at 0, 4, 8 and 12 and the colour at 16, making a
    // record of 20 floats.
    for (int r = 0; r < 4; ++r)
        layout->AddField(Devices::VertexField(Devices::eFieldFloat4, Devices::eUsageTexCoord, 4 * r, 5 + r));
    // This colour sits at set 1, where the effect reads its first matrix row. If the draw did not
    // redirect the sets, the 9s below would be taken for that row and the quads would not land
    // where expected.
    layout->AddField(Devices::VertexField(Devices::eFieldFloat4, Devices::eUsageTexCoord, 16, 1));
    // The fourth row holds the move. For (0.5, 0.5) the centre falls at pixel x = 1.5 / 2 * 64 =
    // 48 and, counted from the top, y = 0.5 / 2 * 64 = 16; the second instance lands at (16, 48).
    // Each quad reaches 0.2, or 6.4 pixels, to either side.
    const float records[40] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1, 9, 9, 9, 9,
                               1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.5f, -0.5f, 0, 1, 9, 9, 9, 9};
    Objects::AutoPtr<Devices::AVertexBuffer> instances =
        Objects::MakeShared<Devices::AVertexBuffer>(layout.Get(), 2, records);
    Objects::AutoPtr<Devices::BaseInstanceBuffer> buffer = Objects::MakeShared<Devices::BaseInstanceBuffer>(instances.Get());
    Objects::AutoPtr<Devices::InstancedMesh> mesh = Objects::MakeShared<Devices::InstancedMesh>(
        Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(), nullptr, buffer.Get());

    Objects::AutoPtr<Devices::ATarget> target =
        Objects::MakeShared<Devices::ATarget>(device, 64, 64, Objects::EFORMAT_R8G8B8A8_UNORM);
    Devices::ATarget* targets[1] = {target.Get()};
    device->BindTargets(1, targets, nullptr);
    const float black[4] = {0, 0, 0, 1};
    device->Clear(Devices::eClearAll, black, 1.0f, 0);
    device->SetDepthStencilState(Devices::ADepthStencilState());
    DepthMapDrawCallback callback;
    ASSERT_TRUE(Run(callback, u"OverrideDrawMethod"));
    Objects::AutoPtr<Devices::RenderItem> item = Objects::MakeShared<Devices::RenderItem>(depth.Get(), mesh.Get());
    EXPECT_EQ(scheme->CompositeKeyStamp(), -1);
    item->Draw(*context);
    // Each draw brings the scheme's composition key up to date.
    EXPECT_EQ(scheme->CompositeKeyStamp(), device->FrameNumber());
    const uint64_t key = scheme->CompositeKey();
    Objects::AutoPtr<Devices::LightInstance> sun =
        Objects::MakeShared<Devices::LightInstance>(Devices::eLightSun, false);
    ASSERT_TRUE(scheme->AddLight(sun.Get()));
    // Adding a light does not touch the key by itself; the next draw takes it in, although the
    // test starts no new frame in between.
    EXPECT_EQ(scheme->CompositeKey(), key);
    item->Draw(*context);
    EXPECT_NE(scheme->CompositeKey(), key);
    ASSERT_TRUE(Run(callback, u"RestoreDrawMethod"));
    // Depth 0.6 (153 of 255) at the two moved quads (rows top first) and
    // nowhere else.
    EXPECT_NEAR(Red(target.Get(), 48, 16), 153, 2);
    EXPECT_NEAR(Red(target.Get(), 16, 48), 153, 2);
    // The centre and the upper left lie outside both quads, so they must still show the exact
    // clear colour.
    EXPECT_EQ(Red(target.Get(), 32, 32), 0);
    EXPECT_EQ(Red(target.Get(), 16, 16), 0);
    device->BindTargets(0, nullptr, nullptr);
    // The item's own instance is left as it was; the mesh draws with its own format again.
    EXPECT_FALSE(depth->InstancedFlag());
    EXPECT_EQ(mesh->InstanceFormatOverride(), nullptr);
    EXPECT_EQ(mesh->InstanceFormat(), layout.Get());
}
} // namespace RendererTests
