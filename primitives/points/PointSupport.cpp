/*
 * Turns points and their style into drawable items, and carries hit points into the space a
 * selection asks for. BuildMarkers makes the points relative to an origin, fills vertex and index
 * buffers and collects the items in a list, which StoreItems then gives an effect and matrix and
 * puts into the node's attribute cache. The style itself lives on the node as an attachment keyed
 * by PointStyle::InterfaceID, which StyleOf reads and SetStyle changes.
 */
#include "primitives/points/PointSupport.h"

#include "core/nodes/AttributeCache.h"
#include "core/states/TraversalState.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/ListOfRenderables.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/selection/SelectionRegion2D.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/geometry/curves/Circle.h"
#include "primitives/nodes/APrimitiveNode.h"
#include "primitives/nodes/TransformHelpers.h"
#include "primitives/points/PointStyle.h"

#include <new>

namespace Vyx
{
namespace Graphics
{
namespace PointSupport
{
using Objects::AutoPtr;

PointStyle* StyleOf(const ARenderNode& node)
{
    Objects::ARefCounted* data = node.GetAttachmentRefCountedData(PointStyle::InterfaceID());
    return data ? static_cast<PointStyle*>(data->GetInterface(PointStyle::InterfaceID())) : nullptr;
}

// Brings the attachment in line with the argument: it is replaced, removed or added as needed, and
// null on a node without a style does nothing. The realized items are not touched, so the caller
// must have the node realized again.
void SetStyle(ARenderNode& node, PointStyle* style)
{
    Objects::UString* key = PointStyle::InterfaceID();
    if (node.HasAttachment(key))
    {
        // Only the pointer is compared; the same style object with a changed value counts as no
        // change.
        if (node.GetAttachmentRefCountedData(key) == style)
            return;
        if (style)
            node.SetRefCountedAttachment(key, style);
        else
            node.RemoveAttachment(key);
    }
    else if (style)
        node.AddRefCountedAttachment(key, style);
}

// Gives three floats per point, with point i at 3i to 3i + 2. Subtracting in double first saves
// the fraction: 10000000.25 with origin 10000000 gives 0.25, while narrowing first would give 0.
template <class T>
std::vector<float> LocalPositions(const Objects::PointArray<T>& points, const vec3<double>& o)
{
    std::vector<float> local;
    // The count is widened before the multiplication, so the product is not formed in int.
    local.reserve(size_t(points.Count()) * 3);
    for (int i = 0; i < points.Count(); ++i)
    {
        const vec3<T>& p = points.Position(i);
        local.push_back(float(double(p.x) - o.x));
        local.push_back(float(double(p.y) - o.y));
        local.push_back(float(double(p.z) - o.z));
    }
    return local;
}

void AddMeshItem(Devices::ListOfRenderables& items, Objects::EPrimitiveType type, Devices::AVertexBuffer* vb,
                 Devices::AIndexBuffer* ib)
{
    // A buffer that could not be made simply adds no item; the same holds below when the mesh or
    // item cannot be allocated.
    if (!vb)
        return;
    AutoPtr<Devices::SimpleMesh> mesh(new (std::nothrow) Devices::SimpleMesh(type, vb, ib, nullptr));
    AutoPtr<Devices::RenderItem> item(new (std::nothrow) Devices::RenderItem());
    if (!mesh.Get() || !item.Get())
        return;
    item->RenderGeometry(mesh.Get());
    items.Add(item.Get());
}

template <class T>
void BuildMarkers(Devices::ADrawContext& dc, const PointStyle& style, const Objects::PointArray<T>& points,
                  Devices::ListOfRenderables& items, const vec3<double>& origin)
{
    // Read once, since another thread may change the style meanwhile; the whole build then follows
    // one kind.
    const PointStyle::EPOINTSTYLE kind = style.Style();
    // An unknown value draws nothing at all, not even dots.
    if (kind != PointStyle::eDot && kind != PointStyle::eCircle)
        return;
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    Devices::VertexBufferBuilder vertices(Devices::FormatCache::Acquire(Devices::eVFPosition));
    const std::vector<float> local = LocalPositions(points, origin);
    const int n = points.Count();
    if (kind == PointStyle::eCircle)
    {
        Devices::IndexBufferBuilder indices(64, false);
        indices.SetPrimitiveType(Objects::EPRIMITIVE_LINELIST);
        Objects::ListOfPoints3D<T> samples;
        for (int i = 0; i < n; ++i)
        {
            // The center is taken from the relative positions, so the circles share the dots'
            // local space and one matrix places both.
            const vec3<T> c{T(local[size_t(3 * i)]), T(local[size_t(3 * i + 1)]),
                            T(local[size_t(3 * i + 2)])};
            Objects::Circle<T> circle(c, T(PointStyle::kCircleRadius), vec3<T>{T(0), T(0), T(1)});
            // A circle that yields no samples is left out, with neither vertices nor indices; its
            // dot is still drawn.
            if (!circle.GetSamplePoints(PointStyle::kCircleSamples, samples, nullptr))
                continue;
            // The first vertex of this circle has to be noted before its samples are added. With
            // 32 samples per circle the second one starts at 32, and its index pairs run from 32,
            // 33 to 62, 63.
            const int b = vertices.VertexCount(), k = samples.Count();
            for (int j = 0; j < k; ++j)
            {
                const vec3<T>& s = samples.Data()[j];
                vertices.AddPosition(float(s.x), float(s.y), float(s.z));
            }
            // The samples are joined in 31 segments for 32 samples. No closing segment is needed
            // because the last sample repeats the first. Fewer than two samples give no segment.
            for (int j = 0; j + 1 < k; ++j)
            {
                indices.AddIndex(uint32_t(b + j));
                indices.AddIndex(uint32_t(b + j + 1));
            }
        }
        AutoPtr<Devices::AVertexBuffer> vb(vertices.ToVertexBuffer(device, 0, 3, 2, true));
        // An index buffer is made only if there are indices, and the device's capabilities are
        // read only if there is a device.
        AutoPtr<Devices::AIndexBuffer> ib(
            indices.Count() > 0
                ? indices.ToIndexBuffer(device, device && device->Caps().sixteenBitIndices, 0, 3, 2, true)
                : nullptr);
        AddMeshItem(items, Objects::EPRIMITIVE_LINELIST, vb.Get(), ib.Get());
        // The builder is used again for the dots; without clearing it the circle samples would be
        // drawn as dots too.
        vertices.Clear();
    }
    // An empty set has no data to pass on, so the call is skipped.
    if (n > 0)
        vertices.AddPositions(n, local.data());
    AutoPtr<Devices::AVertexBuffer> dots(vertices.ToVertexBuffer(device, 0, 3, 2, true));
    // Added after the outlines, so the dots follow them in the item list.
    AddMeshItem(items, Objects::EPRIMITIVE_POINTLIST, dots.Get(), nullptr);
}

void StoreItems(APrimitiveNode& node, Devices::ListOfRenderables& items, Devices::EffectInstance* effect,
                Objects::SharedMatrix* matrix)
{
    AttributeCache* cache = node.Attributes();
    for (int i = 0; i < items.Count(); ++i)
    {
        Devices::IRenderItem* item = items[i];
        if (!item)
            continue;
        // The effect and matrix are fixed on the item here, and all items of the node share them.
        item->EffectInst(effect);
        item->WorldMatrix(matrix);
        // Stored for level 15 only. A node without a cache keeps none of the items.
        if (cache)
            cache->AddCache(AttributeLODList::BaseDataID(), AttributeLODList::UnstylizedID(),
                            AsRefCounted(item), 15, false, 1);
    }
}

vec3<float> CarryByMatrix(const Devices::SelectionContext& sc, const Objects::SharedMatrix& m,
                          const vec3<float>& q)
{
    // Bit 4 selects the projecting transform: a value of 6 contains it, a value of 2 does not and
    // takes the plain point transform.
    if (sc.intersectionPoint & 4)
    {
        vec4<float> h;
        TransformProject4f(m.Matrix(), h, vec4<float>{q.x, q.y, q.z, 1.0f});
        return {h.x, h.y, h.z};
    }
    vec3<float> out;
    TransformPoint3f(m.Matrix(), out, q);
    return out;
}

vec3<float> CarryHitPoint(Devices::ADrawContext& dc, const Devices::SelectionContext& sc, TraversalState& ts,
                          const vec3<float>& q)
{
    Devices::ISelectionRegion* region = dc.SelectionRegion();
    // Modes up to 1 keep the hit point in the node's local coordinates, as does a missing region.
    if (HitPointMode(sc) <= 1 || !region)
        return q;
    // Set before the region computes its matrix, because that call is given this context and
    // should find the matrix of the node being tested.
    dc.WorldMatrix(ts.WorldMatrix());
    AutoPtr<Objects::SharedMatrix> r(region->ComputeTransformMatrix(sc, dc, nullptr));
    // If no matrix can be computed, the local point is returned unchanged.
    return r.Get() ? CarryByMatrix(sc, *r, q) : q;
}

Devices::ISelectionRegion2D* ScreenRegion(Devices::ISelectionRegion* region)
{
    return region ? static_cast<Devices::ISelectionRegion2D*>(
                        region->GetInterface(Devices::ISelectionRegion2D::InterfaceID()))
                  : nullptr;
}

Objects::ADevMatrix WorldDeviceMatrix(const TraversalState& ts)
{
    // A traversal state without a matrix yields a default-constructed one, so callers need no null
    // check.
    return ts.WorldMatrix() ? ts.WorldMatrix()->Matrix() : Objects::ADevMatrix();
}

void ReportInvalidSelectionType()
{
    Devices::Sys::Error(u"Invalid Selection Type");
}

// The template bodies are in this source file, so each precision used elsewhere has to be
// instantiated here.
template std::vector<float> LocalPositions<float>(const Objects::PointArray<float>&, const vec3<double>&);
template std::vector<float> LocalPositions<double>(const Objects::PointArray<double>&, const vec3<double>&);
template void BuildMarkers<float>(Devices::ADrawContext&, const PointStyle&,
                                  const Objects::PointArray<float>&, Devices::ListOfRenderables&,
                                  const vec3<double>&);
template void BuildMarkers<double>(Devices::ADrawContext&, const PointStyle&,
                                   const Objects::PointArray<double>&, Devices::ListOfRenderables&,
                                   const vec3<double>&);
} // namespace PointSupport
} // namespace Graphics
} // namespace Vyx
