// section.png: a box and a pyramid clipped by sections through the
// predefined style graph "ClippingGeometryGraph": the box keeps what lies
// inside an L-shaped section's prism (seen from above, the L stands out),
// the pyramid, with "invert", keeps everything but a square hole through it.

#include "Example.h"

#include "core/nodes/GeometryNode.h"
#include "core/style/StyleGraph.h"
#include "pipeline/lists/ARenderList.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/geometry/ClipPolyline.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "stylization/graphs/StyleGraphs.h"
#include "stylization/graphs/StyleRegistration.h"

namespace Example
{
namespace
{
// A clone of the predefined clipping graph, cutting by a section in the
// plane y = `y` through the given (x, z) corners.
Objects::AutoPtr<Graphics::StyleGraph> Section(const std::vector<vec2<float>>& corners, float y, bool invert)
{
    Objects::IClone* made = Objects::ObjModel::Factory()->Create(Graphics::StyleGraphs::ClippingGeometryGraph());
    Objects::AutoPtr<Graphics::StyleGraph> graph = dynamic_cast<Graphics::StyleGraph*>(made);
    if (!graph)
    {
        delete made;
        return graph;
    }
    Objects::ListOfPoints3D<float> points;
    for (const vec2<float>& c : corners)
        points.Add({c.x, y, c.y});
    auto polyline = Objects::MakeShared<Objects::ClipPolyline<float>>(points, true);
    // Inside a graph the fragment's ports carry its name.
    if (AParameter* p = graph->Input(Objects::Intern(u"Vyx.Graphics.ClippingGeometryFragment_polyline")))
        p->AsCountedObject(polyline.Get());
    if (AParameter* p = graph->Input(Objects::Intern(u"Vyx.Graphics.ClippingGeometryFragment_invert")))
        p->AsBool(invert);
    return graph;
}
} // namespace

Outcome DrawSection(Host& host)
{
    VirtualDeviceGLCore* device = host.device;
    Graphics::InitStyleGraphs();
    Objects::AutoPtr<Graphics::ARenderList> world = Objects::MakeShared<Graphics::ARenderList>();
    // The meshes stay on the processor side, where the clipping reads them.
    SimpleMesh* box = Box(nullptr, {-2.6f, 0.0f, -1.2f}, {-0.4f, 1.6f, 1.2f}, {0.35f, 0.55f, 0.9f});
    SimpleMesh* pyramid = Pyramid(nullptr, {1.6f, 0.0f, 0.0f}, 1.3f, 2.2f, {0.9f, 0.7f, 0.3f});
    Objects::AutoPtr<Graphics::StyleGraph> lShape =
        Section({{-3.0f, -0.9f}, {-0.7f, -0.9f}, {-0.7f, -0.1f}, {-1.5f, -0.1f}, {-1.5f, 1.6f}, {-3.0f, 1.6f}}, 3.0f,
                false);
    Objects::AutoPtr<Graphics::StyleGraph> hole = Section({{1.2f, -0.4f}, {2.0f, -0.4f}, {2.0f, 0.4f}, {1.2f, 0.4f}},
                                                          3.0f, true);
    if (!box || !pyramid || !lShape || !hole)
        return {false, "the meshes or the clipping graph could not be made"};
    std::vector<Objects::AutoPtr<Graphics::GeometryNode>> nodes;
    const std::pair<SimpleMesh*, Graphics::StyleGraph*> parts[] = {{box, lShape.Get()}, {pyramid, hole.Get()}};
    for (const auto& part : parts)
    {
        SolidEffectInstance* effect = Solid(*device, {1, 1, 1}, eColorSourceVertices);
        if (!effect)
            return {false, "no solid effect"};
        nodes.push_back(Objects::MakeShared<Graphics::GeometryNode>());
        nodes.back()->RenderItem(new RenderItem(effect, part.first));
        nodes.back()->Style(part.second);
        world->Add(nodes.back().Get());
    }
    Objects::AutoPtr<ARenderCamera> camera = LookAt({1.5f, 6.0f, -5.0f}, {0.0f, 0.6f, 0.0f}, 0.75f,
                                                    float(host.width) / float(host.height), 0.5f, 50.0f);
    Graphics::ListOfAgents* agents = StandardAgents();
    if (!agents)
        return {false, "a standard agent is missing"};
    Graphics::APipeline pipeline;
    pipeline.Agents(agents);
    const float sky[4] = {0.95f, 0.95f, 0.93f, 1.0f};
    DrawFrame(host, world.Get(), *camera, pipeline, sky);

    int covered = 0;
    const std::vector<uint8_t> pixels = ReadBack(host);
    for (size_t i = 0; i + 4 <= pixels.size(); i += 4)
        if (!(pixels[i] > 220 && pixels[i + 1] > 220 && pixels[i + 2] > 220))
            ++covered;
    if (covered == 0)
        return {false, "nothing of the clipped meshes was drawn"};
    if (!SavePicture(host, "section.png"))
        return {false, "section.png could not be written"};
    world->Clear();
    return {true, "a box clipped to an L-shaped section and a pyramid with a square section cut out (" +
                      std::to_string(covered) + " pixels covered)"};
}
} // namespace Example
