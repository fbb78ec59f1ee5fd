// pick.png: a row of boxes in a BSP world; a pick at the pixel where the
// middle box is seen goes through the selection stage (nearest hit only),
// and the box it names is drawn again in the highlight colour with an
// outline.

#include <cstdio>

#include "Example.h"

#include "core/bsp/BSPWorld.h"
#include "core/nodes/GeometryNode.h"
#include "picking/software/SelectionStage.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/selection/Intersection.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"

namespace Example
{
namespace
{
// A world point as normalised device coordinates of the camera (row vectors,
// as the device matrices are).
vec2<float> Project(const ARenderCamera& camera, const vec3<float>& p)
{
    const Objects::ADevMatrix m =
        Objects::ADevMatrix::Multiply(camera.ViewMatrix()->Matrix(), camera.ProjectionMatrix()->Matrix());
    float out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = p.x * m(0, c) + p.y * m(1, c) + p.z * m(2, c) + m(3, c);
    return {out[0] / out[3], out[1] / out[3]};
}
} // namespace

Outcome DrawPick(Host& host)
{
    VirtualDeviceGLCore* device = host.device;
    Objects::AutoPtr<Graphics::BSPWorld> world = Objects::MakeShared<Graphics::BSPWorld>();
    struct Placed
    {
        vec3<float> lo, hi, colour;
        Objects::AutoPtr<Graphics::GeometryNode> node;
    };
    Placed boxes[] = {
        {{-3.4f, 0.0f, -0.8f}, {-1.8f, 1.6f, 0.8f}, {0.85f, 0.2f, 0.15f}, nullptr},
        {{-0.8f, 0.0f, -0.8f}, {0.8f, 2.2f, 0.8f}, {0.2f, 0.45f, 0.85f}, nullptr},
        {{1.8f, 0.0f, -0.8f}, {3.4f, 1.2f, 0.8f}, {0.25f, 0.7f, 0.3f}, nullptr},
        // A box behind the middle one, hidden where the pick looks.
        {{-1.0f, 0.0f, 2.5f}, {1.0f, 3.0f, 4.5f}, {0.6f, 0.6f, 0.6f}, nullptr},
    };
    for (Placed& b : boxes)
    {
        b.node = Objects::MakeShared<Graphics::GeometryNode>();
        b.node->RenderItem(new RenderItem(Solid(*device, {1, 1, 1}, eColorSourceVertices),
                                          Box(device, b.lo, b.hi, b.colour)));
        if (!world->Add(b.node.Get()))
            return {false, "a box was not added to the world"};
    }
    Objects::AutoPtr<ARenderCamera> camera = LookAt({2.5f, 3.0f, -7.5f}, {0.0f, 1.0f, 0.0f}, 0.8f,
                                                    float(host.width) / float(host.height), 0.5f, 50.0f);

    // The pick: the pixel of the middle box's front face, one pixel wide.
    const vec2<float> at = Project(*camera, {0.0f, 1.1f, -0.8f});
    Objects::AutoPtr<Graphics::SelectionStage> stage = Objects::MakeShared<Graphics::SelectionStage>(device);
    if (!stage->Initialize(false))
        return {false, "the selection stage does not start"};
    IIntersectionList hits;
    SelectionContext context;
    context.level = eLevelObject;
    context.options = 1; // the nearest hit only
    Objects::AutoPtr<PointRegion> region = Objects::MakeShared<PointRegion>(at.x, at.y, 1.0f);
    stage->Arguments()[Objects::Intern(u"World")]->AsWorld(world.Get());
    stage->Arguments()[Objects::Intern(u"Camera")]->AsCamera(camera.Get());
    stage->Arguments()[Objects::Intern(u"Intersection List")]->AsPointer(&hits);
    stage->Arguments()[Objects::Intern(u"Selection Region")]->AsPointer(region.Get());
    stage->Arguments()[Objects::Intern(u"Selection Context")]->AsPointer(&context);
    if (!stage->Run(0.0, nullptr))
        return {false, "the selection query does not run"};
    if (hits.Count() != 1)
        return {false, "the pick found " + std::to_string(hits.Count()) + " nodes, not one"};
    Placed* hit = nullptr;
    for (Placed& b : boxes)
        if (hits[0]->HitNode() == static_cast<Objects::ARefCounted*>(b.node.Get()))
            hit = &b;
    if (hit != &boxes[1])
        return {false, "the pick did not find the middle box"};

    // The hit box drawn in the highlight colour.
    hit->node->RenderItem(
        new RenderItem(Solid(*device, {1, 1, 1}, eColorSourceVertices), Box(device, hit->lo, hit->hi, {1.0f, 0.85f, 0.1f})));
    Graphics::ListOfAgents* agents = StandardAgents();
    if (!agents)
        return {false, "a standard agent is missing"};
    Graphics::APipeline pipeline;
    pipeline.Agents(agents);
    const float sky[4] = {0.9f, 0.9f, 0.88f, 1.0f};
    DrawFrame(host, world.Get(), *camera, pipeline, sky);
    // Its outline and a mark at the pick point, straight through the draw manager.
    Objects::AutoPtr<ADrawContext> dc = new ADrawContext(device);
    camera->Activate(*dc);
    device->BeginFrame(nullptr);
    device->BeginDraw();
    device->BindTargets(1, &host.colour, host.depth);
    const float black[4] = {0.05f, 0.05f, 0.05f, 1.0f};
    if (Sys::mDrawManager)
    {
        Sys::mDrawManager->DrawBox(
            *dc, Objects::Box3({hit->lo.x - 0.05f, hit->lo.y, hit->lo.z - 0.05f},
                               {hit->hi.x + 0.05f, hit->hi.y + 0.05f, hit->hi.z + 0.05f}),
            false, false, black);
        Sys::mDrawManager->DrawBox(*dc, Objects::Box3({-0.06f, 1.04f, -0.86f}, {0.06f, 1.16f, -0.8f}), true,
                                   false, black);
    }
    device->Submit(eSubmitFlush);
    device->EndDraw(false);
    device->EndFrame();
    stage = nullptr;
    if (!SavePicture(host, "pick.png"))
        return {false, "pick.png could not be written"};
    char note[160];
    std::snprintf(note, sizeof note, "the pick at (%.0f, %.0f) names the middle box, drawn highlighted",
                  (at.x + 1.0f) * 0.5f * float(host.width), (1.0f - at.y) * 0.5f * float(host.height));
    return {true, note};
}
} // namespace Example
