// sky_cube.png: a box and a pyramid in front of a cube-map sky: the host
// writes the six faces as one cross image (sky_cross.png: -x, +z, +x, -z
// across the middle, +y above +z, -y below), the sky background fragment,
// made by its registered name, loads it as a cube map and publishes its
// cube, technique and sky camera, and the cube is drawn after the scene
// where nothing else is. Each face is filled by direction, so the sky runs
// on across the faces' edges when they lie as they should.

#include "Example.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/nodes/GeometryNode.h"
#include "pipeline/lists/ARenderList.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/textures/RasterKind.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "platform/os/OS.h"
#include "renderers/backgrounds/SkyBackground.h"
#include "renderers/scene/VyxScene.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Example
{
namespace
{
// The colour of the sky in a direction (y up): blue deepening towards the
// zenith over a pale horizon, a sun, and a grey-green ground.
void SkyColour(vec3<float> d, uint8_t* p)
{
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    d = {d.x / length, d.y / length, d.z / length};
    float r, g, b;
    if (d.y >= 0.0f)
    {
        const float t = 1.0f - d.y; // 0 zenith, 1 horizon
        r = 0.10f + 0.75f * t * t;
        g = 0.25f + 0.60f * t;
        b = 0.65f + 0.30f * t;
        // The sun, low in the view's direction (a unit vector).
        const vec3<float> sun{-0.5605f, 0.1702f, 0.8105f};
        const float facing = d.x * sun.x + d.y * sun.y + d.z * sun.z;
        if (facing > 0.9985f)
            r = g = 1.0f, b = 0.85f;
    }
    else
    {
        const float t = std::min(1.0f, -d.y * 3.0f);
        r = 0.45f - 0.20f * t;
        g = 0.50f - 0.15f * t;
        b = 0.38f - 0.18f * t;
    }
    p[0] = uint8_t(std::lround(r * 255.0f));
    p[1] = uint8_t(std::lround(g * 255.0f));
    p[2] = uint8_t(std::lround(b * 255.0f));
    p[3] = 255;
}

// The six faces, `edge` texels a side, laid out as a cross four faces wide
// and three high; the corners of the cross are black.
std::vector<uint8_t> SkyCross(int edge)
{
    const int width = 4 * edge, height = 3 * edge;
    // Where each face (in face order +x, -x, +y, -y, +z, -z) lies, in faces.
    const int places[6][2] = {{2, 1}, {0, 1}, {1, 0}, {1, 2}, {1, 1}, {3, 1}};
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4, 0);
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    for (int f = 0; f < 6; ++f)
        for (int y = 0; y < edge; ++y)
            for (int x = 0; x < edge; ++x)
            {
                const float s = 2.0f * (float(x) + 0.5f) / float(edge) - 1.0f;
                const float t = 2.0f * (float(y) + 0.5f) / float(edge) - 1.0f;
                const size_t px = size_t(places[f][0] * edge + x), py = size_t(places[f][1] * edge + y);
                SkyColour(CubeFaceDirection(f, s, t), &rgba[(py * size_t(width) + px) * 4]);
            }
    return rgba;
}

} // namespace

Outcome DrawSkyCube(Host& host)
{
    VirtualDeviceGLCore* device = host.device;
    // The cross, written where the sky fragment loads it from.
    const int edge = 256;
    Objects::AutoPtr<ATarget> map =
        Objects::MakeShared<ATarget>(device, 4 * edge, 3 * edge, Objects::EFORMAT_R8G8B8A8_UNORM);
    const std::vector<uint8_t> texels = SkyCross(edge);
    if (!map || !device->WritePixels(map.Get(), texels.data(), size_t(4 * edge) * 4) ||
        !SavePicture(host, "sky_cross.png", map.Get()))
        return {false, "the sky cross could not be written"};

    Objects::AutoPtr<ARenderCamera> camera = LookAt({4.0f, 2.0f, -6.0f}, {0.0f, 1.2f, 0.0f}, 0.9f,
                                                    float(host.width) / float(host.height), 0.1f, 100.0f);
    Graphics::VyxScene scene(device);
    if (!AddSkyScene(*device, scene))
        return {false, "the scene could not be built"};
    Graphics::ListOfAgents* agents = StandardAgents();
    if (!agents || !scene.World())
        return {false, "a standard agent is missing"};
    Graphics::APipeline pipeline;
    pipeline.Agents(agents);

    // The sky fragment, as scripts make it: by name from the class factory.
    Objects::AutoPtr<Graphics::SkyBackground> sky = MakeSkyBackground();
    if (!sky)
        return {false, "VE_SkyBackground is not registered"};
    const std::u16string mapPath = OS::Utf8ToUtf16(host.PathOf("sky_cross.png"));
    sky->Input(0)->AsString(mapPath.c_str());
    sky->Input(1)->AsInt(6); // cube map
    sky->Input(2)->AsCamera(camera.Get());
    sky->Input(3)->AsBool(true); // the sky turns with the camera
    sky->Input(7)->AsBool(true); // centred on the camera
    Objects::AutoPtr<ADrawContext> skyContext = new ADrawContext(device);
    Graphics::ScriptInterpreter interpreter(skyContext.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    if (!sky->Run(&interpreter))
        return {false, "the sky background did not run"};
    TextureInstance* cube = sky->Output(1) ? sky->Output(1)->AsTexture() : nullptr;
    IRenderCamera* skyCamera = sky->Output(5) ? sky->Output(5)->AsCamera() : nullptr;
    const wchar* technique = sky->Output(4) ? sky->Output(4)->AsString() : nullptr;
    Graphics::GeometryNode* node = SkyNode(*sky);
    if (!cube || !skyCamera || !technique || !node || !node->RenderItem())
        return {false, "the sky background published no cube map, camera or cube"};
    ARenderEffect* effect = device->Caches().Effects().Acquire(
        u"Backgrounds", OS::Utf16ToUtf8(technique).c_str(), nullptr, 0);
    Objects::AutoPtr<EffectInstance> skyEffect = effect ? effect->NewInstance() : nullptr;
    if (!skyEffect || !skyEffect->Parameter(Objects::Intern(u"gCubeMap")))
        return {false, "the Backgrounds effect does not load"};
    skyEffect->Parameter(Objects::Intern(u"gCubeMap"))->AsTexture(cube);

    const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    DrawFrame(host, scene.World(), *camera, pipeline, clear);
    DrawSkyBehind(host, *skyCamera, *skyContext, *skyEffect, *node);
    if (!SavePicture(host, "sky_cube.png"))
        return {false, "sky_cube.png could not be written"};
    return {true, "a box and a pyramid in front of a cube-map sky read from a cross, with a sun and green ground"};
}
} // namespace Example
