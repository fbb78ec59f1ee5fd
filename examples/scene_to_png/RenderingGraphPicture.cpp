// rendering_graph.png: a small scene drawn through the default rendering graph
// of a build state (a clear to white and the beauty pass), run by the script
// interpreter into a target of its own.

#include "Example.h"

#include "core/nodes/GeometryNode.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/ImageHandler.h"
#include "platform/devices/textures/Target.h"
#include "platform/os/OS.h"
#include "renderers/scene/VyxScene.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "script/library/ScriptFragmentHelper.h"
#include "script/library/graphs/GraphBuildState.h"

namespace Example
{
// Puts two meshes into a scene, lets a default GraphBuildState produce the graph, and has the
// interpreter draw that graph into an acquired target, which is then saved. The host supplies the
// device, the picture's size and the output path; its own colour and depth targets are not used.
Outcome DrawRenderingGraph(Host& host)
{
    VirtualDeviceGLCore* device = host.device;
    Objects::AutoPtr<ARenderCamera> camera = LookAt({4.0f, 3.5f, -6.0f}, {0.0f, 0.6f, 0.0f}, 0.7f,
                                                    float(host.width) / float(host.height), 0.1f, 100.0f);
    Objects::AutoPtr<ADrawContext> dc = new ADrawContext(device);

    // A red box and a green pyramid in a scene's world.
    Graphics::VyxScene scene(device);
    if (!scene.World() || !scene.ObjectManager())
        return {false, "the scene has no world"};
    SimpleMesh* meshes[] = {Box(device, {-1.6f, 0.0f, -1.0f}, {-0.1f, 1.5f, 0.5f}, {0.9f, 0.15f, 0.1f}),
                            Pyramid(device, {1.2f, 0.0f, 1.2f}, 1.0f, 2.2f, {0.2f, 0.75f, 0.25f})};
    for (SimpleMesh* mesh : meshes)
    {
        // The white given here is not what shows: the colour source is the vertices, so the red
        // and green come from the meshes.
        SolidEffectInstance* effect = Solid(*device, {1, 1, 1}, eColorSourceVertices);
        if (!mesh || !effect)
            return {false, "the scene could not be built"};
        Objects::AutoPtr<Graphics::GeometryNode> node = Objects::MakeShared<Graphics::GeometryNode>();
        node->RenderItem(new RenderItem(effect, mesh));
        scene.ObjectManager()->AddNode(node);
    }
    // Added nodes are only queued until this call, so without it the world would be drawn without
    // them.
    scene.ObjectManager()->SyncChanges();

    Utilities::GraphBuildState state;
    Objects::AutoPtr<AFragment> graph = Utilities::ScriptFragmentHelper::MakeRenderingGraph(&state);
    if (!graph)
        return {false, "the default build state gives no rendering graph"};
    // Acquired after the scene and graph checks, so their early returns have no target to release.
    ATarget* target =
        device->Caches().Targets().AcquireTarget(host.width, host.height, Objects::EFORMAT_R8G8B8A8_UNORM);
    if (!target)
        return {false, "no target for the rendering graph"};
    Graphics::ScriptInterpreter interpreter(dc.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
    // Camera, world and target reach the graph here, so this must come before RenderFrame.
    interpreter.SetupRender(graph.Get(), camera.Get(), scene.World(), target);
    const bool rendered = interpreter.RenderFrame(graph.Get());
    const std::string path = host.PathOf("rendering_graph.png");
    // A failed frame skips the save, so saved is false then too; that is why rendered is tested
    // first below, to report the real cause.
    const bool saved =
        rendered && Sys::ImageHandler()->SaveTarget(*device, target, OS::Utf8ToUtf16(path).c_str());
    // The picture is already written at this point. Interpreter and graph let go of what they hold
    // before the target they drew into is released.
    interpreter.ReleaseAll();
    graph = nullptr;
    target->Release();
    if (!rendered)
        return {false, "the rendering graph's frame failed"};
    if (!saved)
        return {false, "rendering_graph.png could not be written"};
    return {true, "a box and a pyramid over white, through the default rendering graph"};
}
} // namespace Example
