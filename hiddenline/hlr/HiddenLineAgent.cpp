/*
 * Runs a node's line meshes through the depth-map engine and gathers the visible pieces in one
 * vertex builder, from which the node gets a single new line item. BeginPass looks up the engine
 * and sets the builder's format, so it has to run before the first Visit. Visit feeds the meshes
 * to the engine, whose answers come back through the static EmitLine into the same builder, and
 * then turns the builder's content into a buffer. Builder and colour index are plain members
 * without a lock, so one agent object serves one thread at a time.
 */
#include "hiddenline/hlr/HiddenLineAgent.h"

#include <cstdint>

#include "core/states/TraversalState.h"
#include "hiddenline/depthmap/DepthMapHiddenLine.h"
#include "hiddenline/hlr/DepthMapAgent.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// The colours of the visible-line items, by colour index.
constexpr float kColors[6][3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
// The device library's position-only vertex format.
constexpr uint32_t kPositionOnly = 1;
} // namespace

HiddenLineAgent::HiddenLineAgent()
{
    DeclareEngineInput(*this);
}

bool HiddenLineAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    // Looked up anew for each pass and kept as a plain, uncounted pointer, so the engine must
    // outlive the pass. It may be null, which Visit tests.
    mEngine = EngineOf(*this);
    mBuilder.Clear();
    mBuilder.SetVertexFormat(Devices::FormatCache::Acquire(kPositionOnly));
    return false;
}

// The void pointer is cast back unchecked, so it must be the HiddenLineAgent itself. Each call
// appends start and then end, the vertex pair a line list expects: three pieces give six vertices.
void HiddenLineAgent::EmitLine(void* agent, const HLR::Point& start, const HLR::Point& end)
{
    auto* self = static_cast<HiddenLineAgent*>(agent);
    self->mBuilder.AddPosition(static_cast<float>(start.x), static_cast<float>(start.y), static_cast<float>(start.z));
    self->mBuilder.AddPosition(static_cast<float>(end.x), static_cast<float>(end.y), static_cast<float>(end.z));
}

EAgentControl HiddenLineAgent::Visit(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator**)
{
    if (!state)
        return eContinue;
    // The builder is reused from node to node; without this the pieces of the last node would show
    // up again in this one.
    mBuilder.Clear();
    Devices::ListOfRenderables& items = state->RenderItems();
    if (mEngine)
    {
        for (int i = 0; i < items.Count(); ++i)
        {
            Devices::IRenderItem* item = items[i];
            Devices::IRenderGeom* geometry = item ? item->RenderGeometry() : nullptr;
            auto* mesh = geometry ? static_cast<Devices::SimpleMesh*>(
                                        geometry->GetInterface(Devices::SimpleMesh::InterfaceID()))
                                  : nullptr;
            if (!mesh)
                continue;
            // Keeps the geometry referenced while the engine works on the mesh, which is a bare
            // pointer obtained from it.
            Objects::AutoPtr<Devices::IRenderGeom> hold(geometry);
            Objects::AutoPtr<Objects::SharedMatrix> matrix = state->GetItemMatrix(*item, dc.ViewLocale());
            const Objects::SharedMatrix identity;
            // The object id travels as a pointer value. It is a tag, not an address, and must not
            // be dereferenced.
            mEngine->setLineObject(reinterpret_cast<void*>(static_cast<intptr_t>(item->ObjectID())));
            mEngine->rasterizeLines(*mesh, matrix.Get() ? *matrix.Get() : identity);
            mEngine->setLineObject(nullptr);
            mEngine->flush();
        }
    }
    // The source items go even when no engine was found or no piece was visible, and the loop
    // above must be done with them first. From here on, each early return leaves the node without
    // items.
    items.Clear();
    if (mBuilder.VertexCount() == 0 || (mEngine && mEngine->isDrawingActive()))
        return eContinue;

    Devices::AVirtualDevice* device = dc.VirtualDevice();
    Objects::AutoPtr<Devices::AVertexBuffer> buffer = mBuilder.ToVertexBuffer(device, 0, 3, 2, true);
    if (!buffer.Get())
    {
        Devices::Sys::Warning(u"The visible lines of a node could not be kept", u"out of memory");
        return eContinue;
    }
    Objects::AutoPtr<Devices::SimpleMesh> lines =
        Objects::MakeShared<Devices::SimpleMesh>(Objects::EPRIMITIVE_LINELIST, buffer.Get());
    Devices::ARenderEffect* solid = Devices::AcquireEffect(device, Objects::Intern(u"Stock_Solid"));
    Objects::AutoPtr<Devices::EffectInstance> instance = solid ? solid->NewInstance() : nullptr;
    Objects::AutoPtr<Devices::RenderItem> out = Objects::MakeShared<Devices::RenderItem>();
    if (!lines.Get() || !out.Get())
        return eContinue;
    out->RenderGeometry(lines.Get());
    out->EffectInst(instance.Get());
    // The positions are already projected, so the transform of the node above must not be applied
    // to them again.
    out->IgnoreParentTransform(true);
    out->WorldMatrix(Objects::MakeShared<Objects::SharedMatrix>(dc.ViewLocaleProjInverse()).Get());
    // Stepped before use, so the first item takes index 1 (green); after index 5, (5 + 1) % 6
    // gives 0 (blue).
    mColorIndex = (mColorIndex + 1) % 6;
    const vec3<float> colour{kColors[mColorIndex][0], kColors[mColorIndex][1], kColors[mColorIndex][2]};
    // The typed interface is preferred; an effect instance that lacks it gets the same colour
    // through its "Color" parameter, with alpha 1.
    if (auto* solidInstance = instance.Get() ? static_cast<Devices::SolidEffectInstance*>(instance->GetInterface(
                                                   Devices::SolidEffectInstance::InterfaceID()))
                                             : nullptr)
        solidInstance->Color(colour);
    else if (instance.Get())
        instance->SetFloat4(Objects::Intern(u"Color"), colour.x, colour.y, colour.z, 1.0f);
    state->AddItem(out.Get());
    return eContinue;
}
} // namespace Graphics
} // namespace Vyx
