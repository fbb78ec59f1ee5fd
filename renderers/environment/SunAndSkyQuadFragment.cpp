/*
 * Publishes a one-node render world holding a screen-filling quad, and supplies the callback that
 * draws it. Run builds the mesh, wraps it in a render item, a geometry node and a render list, and
 * stores the list in the fragment's output. That stored list is also the mark that the work is
 * done, so later runs return at once. DrawQuad is static and takes what it needs from the draw
 * context, so it keeps no link to the fragment that made the quad.
 */
#include "renderers/environment/SunAndSkyQuadFragment.h"

#include "core/nodes/GeometryNode.h"
#include "pipeline/lists/ARenderList.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
using Objects::AutoPtr;

SunAndSkyQuadFragment::SunAndSkyQuadFragment()
{
    Name(Objects::Intern(u"VE_PhysicalSkyQuad"));
    AutoPtr<Devices::OutParameter> quad =
        new (std::nothrow) Devices::OutParameter(this, Objects::Intern(u"Quad"), Devices::AParameter::eWorld);
    if (quad)
        Outputs().Add(quad.Get());
}

// Failures also return true: the output world then stays unset, so the next run tries to build the
// quad again.
bool SunAndSkyQuadFragment::Run(void* interpreter)
{
    auto* running = static_cast<ScriptInterpreter*>(interpreter);
    Devices::ADrawContext* context = running ? running->DrawContext() : nullptr;
    Devices::AVirtualDevice* device = context ? context->VirtualDevice() : nullptr;
    Devices::AParameter* out = Output(0);
    if (!device || !out || out->AsWorld())
        return true;
    Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFNormal));
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners)
    {
        const int v = vb.AddPosition(c[0], c[1], mDepth);
        vb.SetNormal(v, 0, 0, 1);
    }
    Devices::IndexBufferBuilder ib(6);
    // Both triangles share the diagonal from corner 0 to corner 2 and run clockwise with y up:
    // (-1,-1), (1,1), (1,-1) and then (-1,-1), (-1,1), (1,1).
    const uint32_t indices[6] = {0, 2, 1, 0, 3, 2};
    ib.AddIndices(6, indices, 0);
    AutoPtr<Devices::AVertexBuffer> vertices = vb.ToVertexBuffer(device, 0, 3, 2, true);
    AutoPtr<Devices::AIndexBuffer> index = ib.ToIndexBuffer(device, false, 0, 3, 2, true);
    if (!vertices || !index)
        return true;
    AutoPtr<Devices::SimpleMesh> mesh =
        new (std::nothrow) Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vertices.Get(), index.Get());
    AutoPtr<Devices::RenderItem> item = mesh ? new (std::nothrow) Devices::RenderItem(nullptr, mesh.Get()) : nullptr;
    AutoPtr<GeometryNode> node = new (std::nothrow) GeometryNode();
    AutoPtr<ARenderList> list = new (std::nothrow) ARenderList(nullptr, false);
    if (!item || !node || !list)
        return true;
    item->DrawMethodCB(&DrawQuad);
    node->RenderItem(item.Get());
    list->Add(node.Get());
    out->AsWorld(list.Get());
    return true;
}

void SunAndSkyQuadFragment::DrawQuad(Devices::ADrawContext& context)
{
    Devices::AVirtualDevice* device = context.VirtualDevice();
    if (!device)
        return;
    Devices::ATarget* target = device->RenderTarget(0);
    const float c = device->Caps().pixelCenter;
    AutoPtr<Objects::SharedMatrix> world = new (std::nothrow) Objects::SharedMatrix();
    if (world && target && target->Width() > 0 && target->Height() > 0)
    {
        // Clip space is 2 units wide, so one pixel is 2 / width. With a pixel centre of 0.5
        // nothing moves; with 0 and a target of 1000 by 500 the quad moves by -0.001 and +0.002,
        // half a pixel left and up.
        world->Matrix().M41(2.0f * (c - 0.5f) / float(target->Width()));
        world->Matrix().M42(-2.0f * (c - 0.5f) / float(target->Height()));
    }
    context.WorldMatrix(world.Get());
    // Without view and projection the corners at -1 and 1 serve directly as clip coordinates.
    context.ViewMatrix(nullptr);
    context.ProjMatrix(nullptr);
    Devices::DrawManager::StdDraw(context);
}
} // namespace Graphics
} // namespace Vyx
