// boxes.png: a field of many boxes, each a geometry node of its own, in the
// scene's consolidated world, which merges them into a few large meshes; a
// counting agent in front of the draw agent tells how many draws that took.

#include <cstdio>

#include "Example.h"

#include "core/nodes/GeometryNode.h"
#include "platform/devices/drawing/RenderItem.h"
#include "renderers/scene/VyxScene.h"

namespace Example
{
Outcome DrawManyBoxes(Host& host)
{
    VirtualDeviceGLCore* device = host.device;
    constexpr int kSide = 24;
    Graphics::VyxScene scene(device);
    if (!scene.ObjectManager() || !scene.World())
        return {false, "the scene has no world"};
    // One effect instance for all: the colours are in the vertices, so every
    // box falls into the same bucket.
    Objects::AutoPtr<SolidEffectInstance> solid = Solid(*device, {1, 1, 1}, eColorSourceVertices);
    if (!solid)
        return {false, "Stock_Solid does not load"};
    int boxes = 0;
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j)
        {
            const float x = float(i - kSide / 2) * 1.0f, z = float(j - kSide / 2) * 1.0f;
            // Heights and colours vary over the field, as a small city would.
            const float h = 0.3f + 1.6f * float((i * 7 + j * 13) % 11) / 10.0f;
            const vec3<float> colour{0.3f + 0.7f * float(i) / kSide, 0.35f, 0.3f + 0.7f * float(j) / kSide};
            Objects::AutoPtr<Graphics::GeometryNode> node = Objects::MakeShared<Graphics::GeometryNode>();
            node->RenderItem(
                new RenderItem(solid.Get(), Box(device, {x, 0.0f, z}, {x + 0.7f, h, z + 0.7f}, colour)));
            scene.ObjectManager()->AddNode(node);
            ++boxes;
        }
    scene.ObjectManager()->SyncChanges();

    auto* counter = new DrawCountAgent();
    Graphics::ListOfAgents* agents = StandardAgents(counter);
    if (!agents)
        return {false, "a standard agent is missing"};
    Graphics::APipeline pipeline;
    pipeline.Agents(agents);
    Objects::AutoPtr<ARenderCamera> camera = LookAt({17.0f, 17.0f, -24.0f}, {0.0f, 0.0f, 0.0f}, 0.8f,
                                                    float(host.width) / float(host.height), 0.5f, 100.0f);
    const float sky[4] = {0.85f, 0.87f, 0.9f, 1.0f};
    DrawFrame(host, scene.World(), *camera, pipeline, sky);
    if (counter->Items() == 0)
        return {false, "nothing was drawn"};
    if (!SavePicture(host, "boxes.png"))
        return {false, "boxes.png could not be written"};
    char note[200];
    std::snprintf(note, sizeof note, "%d boxes (%d triangles) drawn as %d render items of %d nodes", boxes,
                  boxes * 12, counter->Items(), counter->Nodes());
    return {true, note};
}
} // namespace Example
