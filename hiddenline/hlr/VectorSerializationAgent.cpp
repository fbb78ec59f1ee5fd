/*
 * Passes the render items of visited nodes to an output object supplied by the host, either
 * untouched or rebuilt as joined strips. BeginPass resolves both inputs to typed pointers, Visit
 * picks the route for each item from the settings, and EndPass lets the settings go. OutputJoined
 * reads the positions out of a line list, has them joined into polylines and sends one item per
 * polyline. Visit does nothing while no output is set, so BeginPass must come first.
 */
#include "hiddenline/hlr/VectorSerializationAgent.h"

#include <new>
#include <vector>

#include "core/states/TraversalState.h"
#include "hiddenline/hlr/HLRControlParameter.h"
#include "hiddenline/hlr/IVectorOutput.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/LineSupplement.h"
#include "platform/devices/meshes/SimpleMesh.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
Objects::UString* VectorOutputName()
{
    static Objects::UString* const name = Objects::Intern(u"VectorOutput");
    return name;
}

Objects::UString* SettingsName()
{
    static Objects::UString* const name = Objects::Intern(u"HLRParameters");
    return name;
}

// Adds a counted-object input to the agent. If the list refuses the parameter it has not taken it
// over, so it is deleted here; if the allocation fails, the input is simply not declared, and
// BeginPass copes with a missing one.
void DeclareObject(AAgent& agent, Objects::UString* name)
{
    auto* p = new (std::nothrow) Devices::AParameter(name, Devices::AParameter::eCountedObject, 0, 0);
    if (p && !agent.Inputs().Add(p))
        p->Delete();
}

constexpr uint32_t kPositionOnly = 1;
} // namespace

VectorSerializationAgent::VectorSerializationAgent()
{
    DeclareObject(*this, VectorOutputName());
    DeclareObject(*this, SettingsName());
}

VectorSerializationAgent::~VectorSerializationAgent() = default;

bool VectorSerializationAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    // Both inputs are read again on each pass, so an object exchanged between passes takes effect.
    // A missing parameter, an empty one or an object without the wanted interface all end as null.
    Devices::AParameter* out = Inputs()[VectorOutputName()];
    Objects::ARefCounted* object = out ? out->AsCountedObject() : nullptr;
    mOutput = object ? static_cast<IVectorOutput*>(object->GetInterface(IVectorOutput::InterfaceID())) : nullptr;
    Devices::AParameter* settings = Inputs()[SettingsName()];
    Objects::ARefCounted* s = settings ? settings->AsCountedObject() : nullptr;
    mSettings = s ? static_cast<HLRControlParameter*>(s->GetInterface(HLRControlParameter::InterfaceID())) : nullptr;
    return false;
}

// The output stays held until the agent goes or gets another; the settings
// are held for the pass only.
void VectorSerializationAgent::EndPass(Devices::ADrawContext&, Objects::IWorld*)
{
    mSettings = nullptr;
}

EAgentControl VectorSerializationAgent::Visit(Devices::ADrawContext& dc, TraversalState* state,
                                              Objects::IWorldIterator**)
{
    if (!mOutput.Get() || !state)
        return eContinue;
    // Without settings the value is 0, which hands the items over unchanged.
    const int optimize = mSettings.Get() ? static_cast<int>(mSettings->OptimizeType()) : 0;
    Devices::ListOfRenderables& items = state->RenderItems();
    for (int i = 0; i < items.Count(); ++i)
    {
        Devices::IRenderItem* it = items[i];
        // The output takes the concrete RenderItem, so items that do not offer that interface are
        // skipped.
        auto* item = it ? static_cast<Devices::RenderItem*>(it->GetInterface(Devices::RenderItem::InterfaceID()))
                        : nullptr;
        if (!item)
            continue;
        if (optimize == 0)
            mOutput->OutputRenderItem(*item);
        else if (optimize & eOptimizeJoin)
            OutputJoined(dc, *item);
    }
    return eContinue;
}

void VectorSerializationAgent::OutputJoined(Devices::ADrawContext& dc, const Devices::RenderItem& item)
{
    Devices::IRenderGeom* geometry = item.RenderGeometry();
    auto* mesh = geometry ? static_cast<Devices::SimpleMesh*>(geometry->GetInterface(Devices::SimpleMesh::InterfaceID()))
                          : nullptr;
    if (!mesh || mesh->PrimitiveType() != Objects::EPRIMITIVE_LINELIST)
        return;
    Devices::AVertexBuffer* vb = mesh->VertexBuffer();
    Devices::AVertexFormat* format = vb ? vb->VertexFormat() : nullptr;
    if (!vb || vb->VertexCount() < 1 || !format)
        return;
    const int stream = format->StreamOfSemantic(Devices::eUsagePosition);
    const int offset = format->OffsetOfSemantic(Devices::eUsagePosition);
    const int stride = stream >= 0 ? vb->Stride(stream) : 0;
    const int n = vb->VertexCount();
    // Offset and stride count floats while the stream size is in bytes. The last vertex needs just
    // its three position floats, not a whole stride: with 4 vertices, offset 3 and stride 6, (3 +
    // 3 * 6 + 3) * 4 = 96 bytes must be there. The size_t casts keep large counts from overflowing
    // int.
    if (stream < 0 || offset < 0 || offset + 3 > stride ||
        (size_t(offset) + size_t(n - 1) * size_t(stride) + 3) * sizeof(float) > vb->StreamSize(stream))
        return;
    const auto* data = static_cast<const float*>(vb->Map(stream, 1));
    if (!data)
        return;
    // The positions are packed into a tight x, y, z array, which frees the join from the buffer's
    // stride and lets the buffer be unmapped before the join starts.
    std::vector<float> xyz;
    xyz.reserve(size_t(n) * 3);
    for (int v = 0; v < n; ++v)
    {
        const float* p = data + offset + size_t(v) * size_t(stride);
        xyz.insert(xyz.end(), {p[0], p[1], p[2]});
    }
    vb->UnMap(stream);
    std::vector<std::vector<vec3<float>>> polylines;
    const float angle = mSettings.Get() ? mSettings->BreakAngle() : 25.0f;
    // A failed join sends nothing for this item.
    if (!Devices::LineSupplement::JoinLineListInXYProj(xyz.data(), n, polylines, angle))
        return;
    Devices::VertexBufferBuilder builder(Devices::FormatCache::Acquire(kPositionOnly));
    for (const std::vector<vec3<float>>& polyline : polylines)
    {
        // One builder serves all polylines; clearing it keeps the vertices of the previous strip
        // out of the next buffer.
        builder.Clear();
        for (const vec3<float>& p : polyline)
            builder.AddPosition(p.x, p.y, p.z);
        Objects::AutoPtr<Devices::AVertexBuffer> buffer = builder.ToVertexBuffer(dc.VirtualDevice(), 0, 3, 2, true);
        Objects::AutoPtr<Devices::RenderItem> copy = Objects::MakeShared<Devices::RenderItem>();
        // A failed allocation costs this one polyline; the others are still sent.
        if (!buffer.Get() || !copy.Get())
            continue;
        // The copy comes before the new geometry is set, so that nothing it brings over can
        // replace the strip. The source item is left as it was, since other agents may still use
        // it.
        copy->Copy(item);
        Objects::AutoPtr<Devices::SimpleMesh> strip =
            Objects::MakeShared<Devices::SimpleMesh>(Objects::EPRIMITIVE_LINESTRIP, buffer.Get());
        copy->RenderGeometry(strip.Get());
        // The output borrows the item: the local pointers release copy, strip and buffer at the
        // end of each round.
        mOutput->OutputRenderItem(*copy.Get());
    }
}
} // namespace Graphics
} // namespace Vyx
