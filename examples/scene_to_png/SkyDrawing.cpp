// What the sky-background pictures share: the host writes the sky's map,
// the sky background fragment, made by its registered name as scripts make
// it, loads it and publishes its node, technique and sky camera, and the
// node is drawn after the scene (a box and a pyramid) where nothing else is.

#include "Example.h"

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
bool AddSkyScene(VirtualDeviceGLCore& device, Graphics::VyxScene& scene)
{
    SimpleMesh* meshes[] = {Box(&device, {-1.6f, 0.0f, -1.0f}, {-0.1f, 1.5f, 0.5f}, {0.9f, 0.15f, 0.1f}),
                            Pyramid(&device, {1.2f, 0.0f, 1.2f}, 1.0f, 2.2f, {0.2f, 0.75f, 0.25f})};
    for (SimpleMesh* mesh : meshes)
    {
        // White, with the vertices as colour source: the colours come from those given to Box and
        // Pyramid above.
        SolidEffectInstance* effect = Solid(device, {1, 1, 1}, eColorSourceVertices);
        if (!mesh || !effect || !scene.ObjectManager())
            return false;
        Objects::AutoPtr<Graphics::GeometryNode> node = Objects::MakeShared<Graphics::GeometryNode>();
        node->RenderItem(new RenderItem(effect, mesh));
        scene.ObjectManager()->AddNode(node);
    }
    // Called once after the loop, so that both nodes are taken in before the scene's world is
    // drawn.
    scene.ObjectManager()->SyncChanges();
    return true;
}

// Asks the factory for the class by its registered name. Null means that nothing was made or that
// the object is of another type; DrawSkyPicture reports both alike.
Objects::ReturnPtr<Graphics::SkyBackground> MakeSkyBackground()
{
    Objects::IClone* made = Objects::ObjModel::Factory()->Create(Objects::Intern(u"VE_SkyBackground"));
    return Objects::ReturnPtr<Graphics::SkyBackground>(made ? dynamic_cast<Graphics::SkyBackground*>(made) : nullptr);
}

// Output 0 is expected to be a render list with exactly one item, the sky's geometry node;
// anything else gives null. The pointer is borrowed, so the caller keeps the sky alive while using
// it.
Graphics::GeometryNode* SkyNode(Graphics::SkyBackground& sky)
{
    AParameter* out = sky.Output(0);
    auto* list = out ? dynamic_cast<Graphics::ARenderList*>(out->AsWorld()) : nullptr;
    if (!list || list->Items().Count() != 1)
        return nullptr;
    return dynamic_cast<Graphics::GeometryNode*>(list->Items().GetAt(0).Get());
}

// Draws the sky in a frame of its own over the finished scene. The targets are bound again but not
// cleared, since the scene's colours must stay and its depths decide where the sky shows.
void DrawSkyBehind(Host& host, IRenderCamera& skyCamera, ADrawContext& skyContext, EffectInstance& effect,
                   Graphics::GeometryNode& node)
{
    VirtualDeviceGLCore* device = host.device;
    // The sky, at the far plane, fills what the scene left.
    device->BeginFrame(nullptr);
    device->BeginDraw();
    device->BindTargets(1, &host.colour, host.depth);
    device->Viewport(nullptr);
    ADepthStencilState depth;
    // The sky leaves the scene's depths unchanged.
    depth.depthWrite = false;
    device->SetDepthStencilState(depth);
    ARasterizerState raster;
    // The camera sits inside the sky's sphere or cube and sees its inner sides, which back-face
    // culling could drop.
    raster.cullMode = eCullNone;
    device->SetRasterizerState(raster);
    skyCamera.Activate(skyContext);
    // The node is drawn with the Backgrounds effect in place of its own. The override is passed as
    // a bare pointer and taken back right after the draw, so the context does not go on pointing
    // to it.
    skyContext.OverrideEffectInstance(&effect);
    node.RenderItem()->Draw(skyContext);
    skyContext.OverrideEffectInstance(nullptr);
    device->SetDepthStencilState(ADepthStencilState());
    device->SetRasterizerState(ARasterizerState());
    device->Submit(eSubmitFlush);
    device->EndDraw(false);
    device->EndFrame();
}
} // namespace

Outcome DrawSkyPicture(Host& host, const SkyPicture& picture)
{
    VirtualDeviceGLCore* device = host.device;
    // The map, written where the sky fragment loads it from.
    Objects::AutoPtr<ATarget> map = Objects::MakeShared<ATarget>(device, picture.mapWidth, picture.mapHeight,
                                                                 Objects::EFORMAT_R8G8B8A8_UNORM);
    const std::string mapFailed = std::string("the ") + picture.mapName + " could not be written";
    // The size is tested before WritePixels reads the texels: 512 x 256 needs 524288 bytes, in
    // rows of 2048. The tests stop at the first failure, so no file is written from a map that was
    // not filled.
    if (!map || picture.texels.size() != size_t(picture.mapWidth) * size_t(picture.mapHeight) * 4 ||
        !device->WritePixels(map.Get(), picture.texels.data(), size_t(picture.mapWidth) * 4) ||
        !SavePicture(host, picture.mapFile, map.Get()))
        return {false, mapFailed};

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

    Objects::AutoPtr<Graphics::SkyBackground> sky = MakeSkyBackground();
    if (!sky)
        return {false, "VE_SkyBackground is not registered"};
    const std::u16string mapPath = OS::Utf8ToUtf16(host.PathOf(picture.mapFile));
    // The inputs are addressed by position and have to be set before Run. Input 5, the
    // orientation, is left alone when the picture has none, as with the cube map.
    sky->Input(0)->AsString(mapPath.c_str());
    sky->Input(1)->AsInt(picture.mapping);
    sky->Input(2)->AsCamera(camera.Get());
    sky->Input(3)->AsBool(true); // the sky turns with the camera
    if (picture.orientation)
        sky->Input(5)->AsMatrix(picture.orientation);
    sky->Input(7)->AsBool(true); // centred on the camera
    Objects::AutoPtr<ADrawContext> skyContext = new ADrawContext(device);
    Graphics::ScriptInterpreter interpreter(skyContext.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    if (!sky->Run(&interpreter))
        return {false, "the sky background did not run"};
    // The outputs are read after Run has filled them. Which one holds the map depends on the
    // mapping: output 3 for latitude-longitude, output 1 for the cube map.
    AParameter* published = sky->Output(picture.textureOutput);
    TextureInstance* texture = published ? published->AsTexture() : nullptr;
    IRenderCamera* skyCamera = sky->Output(5) ? sky->Output(5)->AsCamera() : nullptr;
    const wchar* technique = sky->Output(4) ? sky->Output(4)->AsString() : nullptr;
    Graphics::GeometryNode* node = SkyNode(*sky);
    if (!texture || !skyCamera || !technique || !node || !node->RenderItem())
        return {false, "the sky background published no map, camera or sky node"};
    ARenderEffect* effect =
        device->Caches().Effects().Acquire(u"Backgrounds", OS::Utf16ToUtf8(technique).c_str(), nullptr, 0);
    Objects::AutoPtr<EffectInstance> skyEffect = effect ? effect->NewInstance() : nullptr;
    AParameter* textureParameter =
        skyEffect ? skyEffect->Parameter(Objects::Intern(picture.textureParameter)) : nullptr;
    // One test covers three failures: without an effect there is no instance, and without an
    // instance no parameter.
    if (!textureParameter)
        return {false, "the Backgrounds effect does not load"};
    textureParameter->AsTexture(texture);

    const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Scene first, sky second: the clear for the scene would wipe out a sky drawn before it, and
    // the sky needs the scene's depths.
    DrawFrame(host, scene.World(), *camera, pipeline, clear);
    DrawSkyBehind(host, *skyCamera, *skyContext, *skyEffect, *node);
    if (!SavePicture(host, picture.file))
        return {false, std::string(picture.file) + " could not be written"};
    return {true, picture.outcome};
}
} // namespace Example
