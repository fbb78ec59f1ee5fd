// sky_background.png: a box and a pyramid in front of a latitude-longitude
// sky: the sky background fragment, made by its registered name, loads the
// map (written first as sky_map.png), publishes its sphere, technique and
// sky camera, and the sphere is drawn after the scene where nothing else is.

#include "Example.h"

#include <cmath>
#include <vector>

#include "core/nodes/GeometryNode.h"
#include "pipeline/lists/ARenderList.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/system/DevCacheManager.h"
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
// A sky map: blue deepening towards the zenith, a pale horizon, a sun, and
// brown ground below the horizon (v 0 at the zenith, z up).
std::vector<uint8_t> SkyMap(int width, int height)
{
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const float v = (float(y) + 0.5f) / float(height), u = (float(x) + 0.5f) / float(width);
            float r, g, b;
            if (v < 0.5f)
            {
                const float t = v / 0.5f; // 0 zenith, 1 horizon
                r = 0.10f + 0.75f * t * t;
                g = 0.25f + 0.60f * t;
                b = 0.65f + 0.30f * t;
                const float du = (u - 0.62f) * 2.0f, dv = v - 0.30f;
                if (du * du + dv * dv < 0.0025f)
                    r = g = 1.0f, b = 0.85f;
            }
            else
            {
                const float t = (v - 0.5f) / 0.5f;
                r = 0.45f - 0.25f * t;
                g = 0.35f - 0.20f * t;
                b = 0.22f - 0.12f * t;
            }
            uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            p[0] = uint8_t(std::lround(r * 255.0f));
            p[1] = uint8_t(std::lround(g * 255.0f));
            p[2] = uint8_t(std::lround(b * 255.0f));
            p[3] = 255;
        }
    return rgba;
}

} // namespace

Outcome DrawSkyBackground(Host& host)
{
    VirtualDeviceGLCore* device = host.device;
    // The map, written where the sky fragment loads it from.
    const int mapWidth = 512, mapHeight = 256;
    Objects::AutoPtr<ATarget> map =
        Objects::MakeShared<ATarget>(device, mapWidth, mapHeight, Objects::EFORMAT_R8G8B8A8_UNORM);
    const std::vector<uint8_t> texels = SkyMap(mapWidth, mapHeight);
    if (!map || !device->WritePixels(map.Get(), texels.data(), size_t(mapWidth) * 4) ||
        !SavePicture(host, "sky_map.png", map.Get()))
        return {false, "the sky map could not be written"};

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
    const std::u16string mapPath = OS::Utf8ToUtf16(host.PathOf("sky_map.png"));
    sky->Input(0)->AsString(mapPath.c_str());
    sky->Input(1)->AsInt(3); // latitude-longitude
    sky->Input(2)->AsCamera(camera.Get());
    sky->Input(3)->AsBool(true); // the sky turns with the camera
    // The map's z axis up becomes the scene's y axis.
    const float zUp[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
    sky->Input(5)->AsMatrix(zUp);
    sky->Input(7)->AsBool(true); // centred on the camera
    Objects::AutoPtr<ADrawContext> skyContext = new ADrawContext(device);
    Graphics::ScriptInterpreter interpreter(skyContext.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    if (!sky->Run(&interpreter))
        return {false, "the sky background did not run"};
    TextureInstance* latLong = sky->Output(3) ? sky->Output(3)->AsTexture() : nullptr;
    IRenderCamera* skyCamera = sky->Output(5) ? sky->Output(5)->AsCamera() : nullptr;
    const wchar* technique = sky->Output(4) ? sky->Output(4)->AsString() : nullptr;
    Graphics::GeometryNode* node = SkyNode(*sky);
    if (!latLong || !skyCamera || !technique || !node || !node->RenderItem())
        return {false, "the sky background published no map, camera or sphere"};
    ARenderEffect* effect = device->Caches().Effects().Acquire(
        u"Backgrounds", OS::Utf16ToUtf8(technique).c_str(), nullptr, 0);
    Objects::AutoPtr<EffectInstance> skyEffect = effect ? effect->NewInstance() : nullptr;
    if (!skyEffect || !skyEffect->Parameter(Objects::Intern(u"gLatLongMap")))
        return {false, "the Backgrounds effect does not load"};
    skyEffect->Parameter(Objects::Intern(u"gLatLongMap"))->AsTexture(latLong);

    const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    DrawFrame(host, scene.World(), *camera, pipeline, clear);
    DrawSkyBehind(host, *skyCamera, *skyContext, *skyEffect, *node);
    if (!SavePicture(host, "sky_background.png"))
        return {false, "sky_background.png could not be written"};
    return {true, "a box and a pyramid in front of a latitude-longitude sky with a sun and brown ground"};
}
} // namespace Example
