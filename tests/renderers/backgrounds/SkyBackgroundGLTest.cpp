/*
 * Draws a sky on the OpenGL device and checks the colour a camera sees straight ahead. Centre does
 * the work: it runs a new SkyBackground of the wanted kind, takes world, map, technique and camera
 * from its outputs, draws the world's one node into a small target and reads a pixel in the
 * middle. The tests supply the map as a two-coloured picture written by Image, as a cube texture
 * built in memory, or as a file with six faces laid out in a cross. They then look in several
 * directions and compare the pixel with the half or face that lies there.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "core/nodes/GeometryNode.h"
#include "pipeline/lists/ARenderList.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/textures/ImageHandler.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/math/SharedMatrix.h"
#include "renderers/backgrounds/SkyBackground.h"
#include "tests/renderers/effects/CallbackTestSupport.h"

namespace RendererTests
{
namespace
{
class SkyBackgroundGLTest : public CallbackTest
{
protected:
    SkyBackgroundGLTest() { useGL = true; }

    // An image of two halves (top and bottom, or left and right), written as PNG.
    std::u16string Image(const char* file, bool leftRight, const uint8_t first[3], const uint8_t second[3])
    {
        const int w = 64, h = 32;
        std::vector<uint8_t> rgba(size_t(w * h * 4));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // `first` fills the left or the top half, `second` the other: of the 64 x 32
                // pixels, columns 0 to 31 or rows 0 to 15 are `first`.
                const bool one = leftRight ? x < w / 2 : y < h / 2;
                for (int c = 0; c < 3; ++c)
                    rgba[size_t((y * w + x) * 4 + c)] = one ? first[c] : second[c];
                rgba[size_t((y * w + x) * 4 + 3)] = 255;
            }
        Objects::AutoPtr<Devices::ATarget> t =
            Objects::MakeShared<Devices::ATarget>(device, w, h, Objects::EFORMAT_R8G8B8A8_UNORM);
        EXPECT_TRUE(device->WritePixels(t.Get(), rgba.data(), size_t(w) * 4));
        std::filesystem::create_directories(VYX_TEST_OUTPUT_DIR);
        const std::u16string path = OS::Utf8ToUtf16(std::string(VYX_TEST_OUTPUT_DIR) + "/" + file);
        EXPECT_TRUE(Devices::Sys::ImageHandler()->SaveTarget(*device, t.Get(), path.c_str()));
        return path;
    }

    // The centre pixel of a sky of the kind drawn for a camera looking along `direction`.
    std::vector<int> Centre(const std::u16string& path, int type, const vec3<float>& direction, const vec3<float>& up,
                            Devices::TextureInstance* given = nullptr)
    {
        // A new sky for every call, so no map or view is carried over from the direction looked at
        // before.
        Objects::AutoPtr<SkyBackground> sky = Objects::MakeShared<SkyBackground>();
        // The eye stands at (5, 5, 5) and not at the origin, so the expected colours also depend
        // on the sky being drawn around the viewer. `up` must not be parallel to `direction`, or
        // the view matrix has no sideways axis; callers that look along z therefore pass y as up.
        Objects::AutoPtr<Devices::ARenderCamera> camera = Objects::MakeShared<Devices::ARenderCamera>(
            new Objects::SharedMatrix(Objects::ADevMatrix::ComputeViewMatrix({5, 5, 5}, direction, up)),
            new Objects::SharedMatrix(Objects::ADevMatrix::ComputeFOVProjection(0.8f, 1.0f, 0.1f, 10.0f, true)));
        sky->Input(0)->AsString(path.c_str());
        sky->Input(1)->AsInt(type);
        sky->Input(2)->AsCamera(camera.Get());
        // With this input on, the sky's own camera takes its view from the camera set above; with
        // it off it would keep an earlier view.
        sky->Input(3)->AsBool(true);
        sky->Input(7)->AsBool(true);
        EXPECT_TRUE(sky->Run(interpreter));
        auto* list = dynamic_cast<ARenderList*>(sky->Output(0)->AsWorld());
        auto* node = list && list->Items().Count() == 1 ? dynamic_cast<GeometryNode*>(list->Items().GetAt(0).Get())
                                                        : nullptr;
        // The sky publishes the map of each kind on an output of its own: 3 for
        // latitude-longitude, 2 for the sphere map, 1 for the cube map. A `given` map is used
        // instead, so that the caller needs no file.
        Devices::TextureInstance* map = given ? given : sky->Output(type == 3 ? 3 : (type == 1 ? 2 : 1))->AsTexture();
        Devices::IRenderCamera* skyCamera = sky->Output(5)->AsCamera();
        const std::string technique = OS::Utf16ToUtf8(sky->Output(4)->AsString());
        // All three are dereferenced below. The empty result equals no three-part colour, so the
        // caller's comparison fails as well.
        if (!node || !map || !skyCamera)
        {
            ADD_FAILURE() << "the sky published no sphere, map or camera";
            return {};
        }
        Devices::ARenderEffect* effect =
            device->Caches().Effects().Acquire(u"Backgrounds", technique.c_str(), nullptr, 0);
        Objects::AutoPtr<Devices::EffectInstance> instance = effect ? effect->NewInstance() : nullptr;
        if (!instance)
        {
            ADD_FAILURE() << "no Backgrounds effect for " << technique;
            return {};
        }
        // The parameter name is chosen by the same rule as the output above; the two must change
        // together, or the map ends up in a parameter of another kind.
        instance->Parameter(U(type == 3 ? u"gLatLongMap" : (type == 1 ? u"gSphereMap" : u"gCubeMap")))->AsTexture(map);
        Objects::AutoPtr<Devices::ATarget> target =
            Objects::MakeShared<Devices::ATarget>(device, 32, 32, Objects::EFORMAT_R8G8B8A8_UNORM);
        Devices::ATarget* targets[1] = {target.Get()};
        device->BindTargets(1, targets, nullptr);
        const float black[4] = {0, 0, 0, 1};
        device->Clear(Devices::eClearAll, black, 1.0f, 0);
        Devices::ARasterizerState raster;
        // The viewer is inside the shape and sees the inner sides of its faces, so culling is off
        // and their winding does not matter.
        raster.cullMode = Devices::eCullNone;
        device->SetRasterizerState(raster);
        // The sky's own camera is activated, not the scene camera built above, and this has to
        // happen before the draw.
        skyCamera->Activate(*context);
        context->OverrideEffectInstance(instance.Get());
        node->RenderItem()->Draw(*context);
        // `instance` is released when this call returns while the context lives on, so the
        // override must be gone by then.
        context->OverrideEffectInstance(nullptr);
        uint8_t px[4] = {};
        // Pixel (16, 16) of the 32 x 32 target touches the middle of the picture, so it shows
        // almost exactly the view direction.
        EXPECT_TRUE(device->ReadPixels(target.Get(), 16, 16, 1, 1, px, 4));
        // A test calls Centre several times on the same device, so the default state is put back
        // and the target unbound before it is released.
        device->SetRasterizerState(Devices::ARasterizerState());
        device->BindTargets(0, nullptr, nullptr);
        return {px[0], px[1], px[2]};
    }
};

const uint8_t kBlue[3] = {0, 0, 255};
const uint8_t kRed[3] = {255, 0, 0};
const uint8_t kGreen[3] = {0, 255, 0};
const uint8_t kYellow[3] = {255, 255, 0};
} // namespace

TEST_F(SkyBackgroundGLTest, LatLongAndSphereMapsShowTheirHalvesAroundTheViewer)
{
    // Latitude-longitude, z up: the zenith is the top half, the nadir the bottom one.
    const std::u16string latLong = Image("sky_latlong.png", false, kBlue, kRed);
    // Looking straight up or down rules out z as the up vector, so y is passed instead.
    EXPECT_EQ(Centre(latLong, 3, {0, 0, 1}, {0, 1, 0}), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(Centre(latLong, 3, {0, 0, -1}, {0, 1, 0}), (std::vector<int>{255, 0, 0}));
    // A mirror ball photographed along +y: +x lies on its right half, -x on its left.
    const std::u16string ball = Image("sky_sphere.png", true, kGreen, kYellow);
    // The ball's left half is green and its right half yellow, so looking along +x has to give
    // yellow.
    EXPECT_EQ(Centre(ball, 1, {1, 0, 0}, {0, 0, 1}), (std::vector<int>{255, 255, 0}));
    EXPECT_EQ(Centre(ball, 1, {-1, 0, 0}, {0, 0, 1}), (std::vector<int>{0, 255, 0}));
}

TEST_F(SkyBackgroundGLTest, ACubeMapShowsTheFaceOfEachDirection)
{
    // Six faces of one colour each, in face order +x, -x, +y, -y, +z, -z.
    const uint8_t colours[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    const int size = 4;
    std::vector<uint8_t> texels;
    // The faces follow one another in the texel data, 4 * 4 * 4 = 64 bytes each and 384 in all.
    // Their place in this order is what ties an entry of `colours` to a direction.
    for (const auto& c : colours)
        for (int i = 0; i < size * size; ++i)
            texels.insert(texels.end(), {c[0], c[1], c[2], 255});
    Objects::AutoPtr<Devices::ASimpleTexture> cube = Objects::MakeShared<Devices::ASimpleTexture>(
        Devices::eRasterKindCube, size, size, 1, Objects::EFORMAT_R8G8B8A8_UNORM, texels.data());
    ASSERT_TRUE(cube && cube->IsValid());
    // This local reference keeps the map alive through all the Centre calls below, which only
    // receive a plain pointer.
    Objects::AutoPtr<Devices::TextureInstance> map = Objects::MakeShared<Devices::TextureInstance>(cube.Get());
    // A view along one axis, an up vector at right angles to it, and the index into `colours` of
    // the face expected there.
    struct Case
    {
        vec3<float> direction, up;
        int face;
    };
    for (const Case& c : {Case{{1, 0, 0}, {0, 1, 0}, 0}, Case{{-1, 0, 0}, {0, 1, 0}, 1}, Case{{0, 1, 0}, {0, 0, 1}, 2},
                          Case{{0, -1, 0}, {0, 0, 1}, 3}, Case{{0, 0, 1}, {0, 1, 0}, 4}, Case{{0, 0, -1}, {0, 1, 0}, 5}})
    {
        // Adds the face number to every failure message of this round, including those raised
        // inside Centre.
        SCOPED_TRACE(c.face);
        const uint8_t* e = colours[c.face];
        // A face has a single colour, so this checks which face is hit, not how the picture is
        // turned or mirrored on it.
        EXPECT_EQ(Centre(u"", 6, c.direction, c.up, map.Get()), (std::vector<int>{e[0], e[1], e[2]}));
    }
}

TEST_F(SkyBackgroundGLTest, ACubeMapFileOfACrossShowsItsFaces)
{
    // A cross four faces wide and three high: -x, +z, +x, -z across the
    // middle, +y above +z and -y below it; one colour per face.
    const uint8_t colours[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    // Column and row of each face in the cross, counted in faces and listed in the order of
    // `colours`. Face 0, +x, at {2, 1} starts at pixel (16, 8).
    const int places[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};
    const int edge = 8, w = 4 * edge, h = 3 * edge;
    // The six cells of the 4 x 3 grid that hold no face keep the zero fill.
    std::vector<uint8_t> rgba(size_t(w * h * 4), 0);
    for (int f = 0; f < 6; ++f)
        for (int y = 0; y < edge; ++y)
            for (int x = 0; x < edge; ++x)
            {
                // Example: the first pixel of face 3, placed at {1, 2}, has the index (2 * 8 + 0)
                // * 32 + 1 * 8 + 0 = 520, so its bytes start at 2080.
                uint8_t* t = &rgba[size_t(((places[f][1] * edge + y) * w + places[f][0] * edge + x) * 4)];
                t[0] = colours[f][0], t[1] = colours[f][1], t[2] = colours[f][2], t[3] = 255;
            }
    Objects::AutoPtr<Devices::ATarget> image =
        Objects::MakeShared<Devices::ATarget>(device, w, h, Objects::EFORMAT_R8G8B8A8_UNORM);
    ASSERT_TRUE(device->WritePixels(image.Get(), rgba.data(), size_t(w) * 4));
    std::filesystem::create_directories(VYX_TEST_OUTPUT_DIR);
    const std::u16string path = OS::Utf8ToUtf16(std::string(VYX_TEST_OUTPUT_DIR) + "/sky_cross.png");
    ASSERT_TRUE(Devices::Sys::ImageHandler()->SaveTarget(*device, image.Get(), path.c_str()));
    struct Case
    {
        vec3<float> direction, up;
        int face;
    };
    // The same six views as for the cube texture built in memory, so a face cut from the wrong
    // cell of the cross shows up as a wrong colour.
    for (const Case& c : {Case{{1, 0, 0}, {0, 1, 0}, 0}, Case{{-1, 0, 0}, {0, 1, 0}, 1}, Case{{0, 1, 0}, {0, 0, 1}, 2},
                          Case{{0, -1, 0}, {0, 0, 1}, 3}, Case{{0, 0, 1}, {0, 1, 0}, 4}, Case{{0, 0, -1}, {0, 1, 0}, 5}})
    {
        SCOPED_TRACE(c.face);
        const uint8_t* e = colours[c.face];
        // No map is passed here, so Centre uses the cube map that the sky itself loaded from the
        // file and published.
        EXPECT_EQ(Centre(path, 6, c.direction, c.up), (std::vector<int>{e[0], e[1], e[2]}));
    }
}
} // namespace RendererTests
