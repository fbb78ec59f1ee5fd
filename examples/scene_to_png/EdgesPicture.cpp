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

// A sphere of quads, its radius varied by a few bumps, closed and smooth: a
// polynomial of the point's coordinates (sin^4 t cos 4p and cos 3t), flat at
// the poles, where a bump such as sin 3t cos 4p would make a four-lobed
// cone tip whose true contour is a star of short lines. Each pole is one
// point met by a fan of triangles, and the last column of quads meets the
// first at the very positions of its points: in floats sin(pi) and
// sin(2 pi) are not 0, and points computed there would open a pole into a
// ring of slivers whose normals are rounding noise.
SimpleMesh* Lumpy(AVirtualDevice* device, const vec3<float>& centre, float radius, const vec3<float>& colour)
{
    MeshMaker maker;
    const int rings = 28, segments = 40;
    const float pi = 3.14159265f;
    auto point = [&](int i, int j)
    {
        j %= segments;
        const float t = pi * float(i) / rings, p = 2 * pi * float(j) / segments;
        const float st = i == 0 || i == rings ? 0.0f : std::sin(t), ct = i == 0 ? 1.0f : i == rings ? -1.0f : std::cos(t);
        const float r = radius * (1.0f + 0.12f * st * st * st * st * std::cos(4 * p) + 0.05f * std::cos(3 * t));
        return vec3<float>(centre.x + r * st * std::cos(p), centre.y + r * ct, centre.z + r * st * std::sin(p));
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j)
        {
            if (i == 0)
                maker.Triangle(point(i, j), point(i + 1, j + 1), point(i + 1, j), colour);
            else if (i + 1 == rings)
                maker.Triangle(point(i, j), point(i, j + 1), point(i + 1, j), colour);
            else
                maker.Quad(point(i, j), point(i, j + 1), point(i + 1, j + 1), point(i + 1, j), colour);
        }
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
    // The spheres (the right part of the picture) are smooth and seen from
    // outside their bumps: their contours and silhouettes run along their
    // outlines, so every line pixel there lies within a few pixels of the
    // sky. Lines inside an outline are a fault of the mesh or of the lines.
    auto at = [&](int x, int y) { return &pixels[(size_t(y) * size_t(host.width) + size_t(x)) * 4]; };
    auto isWhite = [](const uint8_t* p) { return p[0] > 240 && p[1] > 240 && p[2] > 240; };
    // The sky is dark in every channel; the spheres' faces are not.
    auto isSky = [](const uint8_t* p) { return p[0] < 50 && p[1] < 50 && p[2] < 50; };
    int inside = 0;
    const int reach = 3;
    for (int y = reach; y + reach < host.height; ++y)
        for (int x = int(0.37f * float(host.width)); x + reach < host.width; ++x)
        {
            if (!isWhite(at(x, y)))
                continue;
            bool nearSky = false;
            for (int dy = -reach; dy <= reach && !nearSky; ++dy)
                for (int dx = -reach; dx <= reach && !nearSky; ++dx)
                    nearSky = isSky(at(x + dx, y + dy));
            inside += !nearSky;
        }
    if (inside > 10)
        return {false, "the spheres' lines leave their outlines (" + std::to_string(inside) + " line pixels inside)"};
    if (!SavePicture(host, "edges.png"))
        return {false, "edges.png could not be written"};
    return {true, "feature edges of a box and a pyramid, contours and the exact silhouette of two spheres, "
                  "by style graphs (" + std::to_string(white) + " line pixels)"};
}
} // namespace Example
