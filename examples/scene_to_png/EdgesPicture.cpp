// edges.png: the edges of triangle meshes drawn by style graphs. On the
// left a box and a pyramid with their feature edges (creases of more than
// 44 degrees); in the middle a lumpy sphere with its contours seen from the
// camera, pulled towards the eye over its own faces; on the right a second
// sphere with its exact silhouette (the edges between triangles facing the
// camera and triangles facing away). Every mesh is drawn once with its faces
// and once more by a node whose style graph makes its lines.

#include <cmath>

#include "Example.h"

#include "core/bsp/BSPWorld.h"
#include "core/nodes/GeometryNode.h"
#include "core/style/StyleGraph.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "stylization/edges/GetEdgeFragment.h"
#include "stylization/edges/SilhouetteDataFragment.h"
#include "stylization/edges/SilhouetteFilterFragment.h"

namespace Example
{
namespace
{
Devices::OutParameter* CacheOut(Graphics::StyleFragment& f)
{
    return static_cast<Devices::OutParameter*>(
        f.Output(Graphics::StyleFragment::OutputCacheID())->GetInterface(Devices::OutParameter::InterfaceID()));
}

// A sphere of quads, its radius varied by a few bumps.
SimpleMesh* Lumpy(AVirtualDevice* device, const vec3<float>& centre, float radius, const vec3<float>& colour)
{
    MeshMaker maker;
    const int rings = 28, segments = 40;
    const float pi = 3.14159265f;
    auto point = [&](int i, int j)
    {
        const float t = pi * float(i) / rings, p = 2 * pi * float(j) / segments;
        const float r = radius * (1.0f + 0.08f * std::sin(3 * t) * std::cos(4 * p));
        return vec3<float>(centre.x + r * std::sin(t) * std::cos(p), centre.y + r * std::cos(t),
                           centre.z + r * std::sin(t) * std::sin(p));
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j)
            maker.Quad(point(i, j), point(i, j + 1), point(i + 1, j + 1), point(i + 1, j), colour);
    return maker.Make(device);
}
} // namespace

Outcome DrawEdges(Host& host)
{
    VirtualDeviceGLCore* device = host.device;
    Objects::AutoPtr<Graphics::BSPWorld> world = Objects::MakeShared<Graphics::BSPWorld>();
    std::vector<Objects::AutoPtr<Graphics::GeometryNode>> nodes;
    std::vector<Objects::AutoPtr<Graphics::StyleGraph>> graphs;
    bool built = true;
    // One mesh: a node of its faces, and a node of the same mesh whose graph
    // ends in `last` and draws lines in its place.
    auto add = [&](SimpleMesh* mesh, Graphics::StyleFragment* last)
    {
        Objects::AutoPtr<SimpleMesh> held(mesh);
        for (int k = 0; k < 2; ++k)
        {
            Objects::AutoPtr<Graphics::GeometryNode> node = Objects::MakeShared<Graphics::GeometryNode>();
            node->RenderItem(new RenderItem(Solid(*device, {1, 1, 1}, eColorSourceVertices), mesh));
            if (k == 1)
            {
                Objects::AutoPtr<Graphics::StyleGraph> graph = new Graphics::StyleGraph();
                graph->AddGraph(CacheOut(*last), false);
                built &= Graphics::StyleFragment::BuildCacheDependency(graph.Get());
                node->Style(graph.Get());
                graphs.push_back(graph);
            }
            built &= world->Add(node.Get());
            nodes.push_back(node);
        }
    };
    add(Box(device, {-4.2f, 0.0f, -0.9f}, {-2.6f, 1.6f, 0.7f}, {0.85f, 0.35f, 0.2f}), new Graphics::GetEdgeFragment());
    add(Pyramid(device, {-3.0f, 0.0f, 1.8f}, 0.9f, 2.0f, {0.3f, 0.6f, 0.85f}), new Graphics::GetEdgeFragment());
    auto* contours = new Graphics::GetEdgeFragment();
    contours->Parameter(Graphics::GetEdgeFragment::eGetFeatureEdges)->AsBool(false);
    add(Lumpy(device, {0.0f, 1.3f, 0.0f}, 1.3f, {0.3f, 0.7f, 0.35f}), contours);
    auto* data = new Graphics::SilhouetteDataFragment();
    auto* silhouette = new Graphics::SilhouetteFilterFragment();
    silhouette->SilhouetteOnly()->AsBool(false);
    Devices::FragmentGraph::Connect(CacheOut(*data), static_cast<Devices::InParameter*>(
                                                         silhouette->Input(Graphics::StyleFragment::InputCacheID())
                                                             ->GetInterface(Devices::InParameter::InterfaceID())));
    add(Lumpy(device, {3.3f, 1.2f, 0.4f}, 1.1f, {0.75f, 0.7f, 0.3f}), silhouette);
    if (!built)
        return {false, "the meshes or their style graphs could not be set up"};

    Objects::AutoPtr<ARenderCamera> camera = LookAt({1.0f, 4.5f, -9.5f}, {0.0f, 1.0f, 0.5f}, 0.7f,
                                                    float(host.width) / float(host.height), 0.5f, 50.0f);
    Graphics::ListOfAgents* agents = StandardAgents();
    if (!agents)
        return {false, "a standard agent is missing"};
    Graphics::APipeline pipeline;
    pipeline.Agents(agents);
    const float sky[4] = {0.12f, 0.12f, 0.16f, 1.0f};
    DrawFrame(host, world.Get(), *camera, pipeline, sky);
    // The lines are drawn in white: count what reached the picture.
    const std::vector<uint8_t> pixels = ReadBack(host);
    int white = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        white += pixels[i] > 240 && pixels[i + 1] > 240 && pixels[i + 2] > 240;
    if (white < 500)
        return {false, "the edge lines did not reach the picture"};
    if (!SavePicture(host, "edges.png"))
        return {false, "edges.png could not be written"};
    return {true, "feature edges of a box and a pyramid, contours and the exact silhouette of two spheres, "
                  "by style graphs (" + std::to_string(white) + " line pixels)"};
}
} // namespace Example
