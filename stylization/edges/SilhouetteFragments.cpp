/*
 * Completes triangle meshes with vertex normals and turns them into line items drawn along their
 * silhouettes. Both fragments receive entries one at a time in ProcessAttribute, resolve each to a
 * render item and then to a simple mesh through the same helpers, and add either the entry itself
 * or a rebuilt copy of its item to the output. They differ on failure: the completing fragment
 * hands on the original entry, while the filter returns false for a triangle mesh it cannot
 * convert. The filter searches the contour in model space, so it carries the viewer into that
 * space first and places the finished lines with the item's world matrix.
 */
#include <new>
#include <vector>

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/meshes/LODMesh.h"
#include "platform/devices/meshes/MeshSupplement.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/meshes/analysis/MeshData.h"
#include "platform/devices/meshes/analysis/MeshDataContainer.h"
#include "platform/devices/meshes/analysis/MeshSmoothContour.h"
#include "platform/devices/system/BufferCache.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/objects/math/SharedMatrix.h"
#include "stylization/edges/DepthPull.h"
#include "stylization/edges/SilhouetteDataFragment.h"
#include "stylization/edges/SilhouetteFilterFragment.h"

namespace Vyx::Graphics
{
namespace
{
// Entries are known only as reference-counted objects, so the render item is asked for by
// interface id. Callers read a null result as "not a render item" and treat the entry like any
// other without a triangle mesh.
Devices::RenderItem* RenderItemOf(Objects::ARefCounted* entry)
{
    return entry ? static_cast<Devices::RenderItem*>(entry->GetInterface(Devices::RenderItem::InterfaceID()))
                 : nullptr;
}

// The item's geometry (the best mesh of an LOD mesh); `lodWithoutMesh` tells
// an LOD mesh that has none.
Devices::SimpleMesh* MeshOf(Devices::RenderItem* item, bool* lodWithoutMesh = nullptr)
{
    Devices::IRenderGeom* geometry = item ? item->RenderGeometry() : nullptr;
    if (auto* lod = geometry ? static_cast<Devices::LODMesh*>(geometry->GetInterface(Devices::LODMesh::InterfaceID()))
                             : nullptr)
    {
        // From here on the best mesh stands for the whole LOD set: an item rebuilt from this
        // result carries one plain mesh and no further levels.
        geometry = lod->BestMesh();
        if (!geometry && lodWithoutMesh)
            *lodWithoutMesh = true;
    }
    return geometry ? static_cast<Devices::SimpleMesh*>(geometry->GetInterface(Devices::SimpleMesh::InterfaceID()))
                    : nullptr;
}

bool IsTriangleMesh(const Devices::SimpleMesh* mesh)
{
    // Only the low twelve bits take part in the comparison, so bits set above them do not hide a
    // triangle list or strip. A null mesh gives 0 here and is turned away by the test below.
    const int type = mesh ? (int(mesh->PrimitiveType()) & 0xfff) : 0;
    return mesh && mesh->VertexCount() > 0 &&
           (type == Objects::EPRIMITIVE_TRIANGLELIST || type == Objects::EPRIMITIVE_TRIANGLESTRIP);
}
} // namespace

SilhouetteDataFragment::SilhouetteDataFragment()
{
    NameAs(u"SilhouetteDataFragment");
    FirstOutputCacheID(InterfaceID());
    OutputPersistent(true);
}

bool SilhouetteDataFragment::ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* entry,
                                              CacheContainer& output)
{
    Devices::RenderItem* item = RenderItemOf(entry);
    Devices::SimpleMesh* mesh = MeshOf(item);
    if (!IsTriangleMesh(mesh) || !mesh->VertexBuffer())
    {
        output.AddAttribute(entry);
        return true;
    }
    (void)context;
    // The mesh's own format with normals: the completion keeps every field it has.
    Devices::AVertexBuffer* vertices = mesh->VertexBuffer();
    // A buffer without a format cannot be completed, and one that already has normals needs
    // nothing; both leave with the entry as it came.
    Devices::AVertexFormat* have = vertices->VertexFormat();
    if (!have || have->Contains(Devices::eUsageNormal))
    {
        output.AddAttribute(entry);
        return true;
    }
    // The field is added to a clone because the format belongs to the existing vertex buffer,
    // which must go on describing its own data.
    Objects::AutoPtr<Devices::AVertexFormat> wanted(have->Clone());
    if (wanted)
        wanted->AddField(Devices::VertexField(Devices::eFieldFloat3, Devices::eUsageNormal));
    Devices::AVertexFormat* format = wanted ? Devices::FormatCache::Acquire(*wanted) : nullptr;
    // The completion reports its result by redirecting `vertices`. If the call succeeds but the
    // pointer still equals the mesh's own buffer, there is no new data to wrap and the entry goes
    // on unchanged.
    if (!format || !Devices::MeshSupplement::ComputeMissingData(&vertices, format, mesh->IndexBuffer(),
                                                                mesh->PrimitiveType(), false, false) ||
        vertices == mesh->VertexBuffer())
    {
        output.AddAttribute(entry);
        return true;
    }
    Objects::AutoPtr<Devices::AVertexBuffer> completed(vertices);
    Objects::AutoPtr<Devices::SimpleMesh> copy(
        new (std::nothrow) Devices::SimpleMesh(mesh->PrimitiveType(), completed.Get(), mesh->IndexBuffer()));
    // Copying the item keeps everything about it except the geometry set below. A failed mesh
    // allocation also leaves `made` null, so the one test that follows covers both allocations.
    Objects::AutoPtr<Devices::RenderItem> made(copy ? new (std::nothrow) Devices::RenderItem(*item) : nullptr);
    if (!made)
    {
        output.AddAttribute(entry);
        return true;
    }
    made->RenderGeometry(copy.Get());
    output.AddAttribute(made.Get());
    return true;
}

SilhouetteFilterFragment::SilhouetteFilterFragment()
{
    NameAs(u"SilhouetteFilterFragment");
    FirstOutputCacheID(InterfaceID());
    // The three inputs must be added in this order: SilhouetteOnly, SkipCreases and DepthBias look
    // them up at positions 1, 2 and 3, position 0 being taken by the input the base class brings.
    if (auto* only = new (std::nothrow) Devices::InParameter(this, Objects::Intern(u"silhouetteOnly"),
                                                             Devices::AParameter::eBool))
    {
        // The holder keeps a reference while the parameter is set up and added, and gives it back
        // at the end of the block, leaving the input list's own.
        Objects::AutoPtr<Devices::InParameter> holder(only);
        only->IsNotSharableParam(true);
        Inputs().Add(only);
    }
    if (auto* skip = new (std::nothrow) Devices::InParameter(this, Objects::Intern(u"skipCreases"),
                                                             Devices::AParameter::eBool))
    {
        Objects::AutoPtr<Devices::InParameter> holder(skip);
        skip->IsNotSharableParam(true);
        Inputs().Add(skip);
    }
    if (auto* bias = new (std::nothrow) Devices::InParameter(this, Objects::Intern(u"depthBias"),
                                                             Devices::AParameter::eFloat))
    {
        Objects::AutoPtr<Devices::InParameter> holder(bias);
        // The default is stored in the parameter itself, so DepthBias yields it without a graph
        // having to supply a value.
        bias->AsFloat(kEdgeDepthBias);
        bias->Flags(bias->Flags() | Devices::AParameter::kFlagSetAndChanged);
        bias->IsNotSharableParam(true);
        Inputs().Add(bias);
    }
}

Devices::AParameter* SilhouetteFilterFragment::SilhouetteOnly() const
{
    // Found by position: a graph gives its fragments' parameters names of their own.
    return InputCount() > 1 ? EffectiveInput(1) : nullptr;
}

Devices::AParameter* SilhouetteFilterFragment::SkipCreases() const
{
    return InputCount() > 2 ? EffectiveInput(2) : nullptr;
}

Devices::AParameter* SilhouetteFilterFragment::DepthBias() const
{
    return InputCount() > 3 ? EffectiveInput(3) : nullptr;
}

bool SilhouetteFilterFragment::ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* entry,
                                                CacheContainer& output)
{
    Devices::RenderItem* item = RenderItemOf(entry);
    bool lodWithoutMesh = false;
    Devices::SimpleMesh* mesh = MeshOf(item, &lodWithoutMesh);
    if (lodWithoutMesh || !IsTriangleMesh(mesh))
    {
        // Items that are no triangle meshes are kept unless the input is present and true; a
        // missing input counts as false. Either way the run goes on.
        Devices::AParameter* only = SilhouetteOnly();
        if (!only || !only->AsBool())
            output.AddAttribute(entry);
        return true;
    }
    ARenderNode* node = context.traversalState ? context.traversalState->RenderNode() : nullptr;
    // A node that has a spatial cell is treated like no node at all: its attachment is not
    // consulted and the temporary container below is used.
    if (node && node->SpatialCell())
        node = nullptr;
    Objects::AutoPtr<Devices::MeshDataContainer> container;
    if (node)
        container = static_cast<Devices::MeshDataContainer*>(
            node->GetAttachmentRefCountedData(Devices::MeshDataContainer::InterfaceID()));
    // This container is held only by the local pointer, so it serves a single call and starts
    // without any analysis.
    if (!container)
        container = new (std::nothrow) Devices::MeshDataContainer;
    if (!container || !context.drawContext)
        return false;
    Objects::AutoPtr<Devices::RenderItem> made = SilhouetteItem(context, *item, *mesh, *container);
    if (!made)
        return false;
    output.AddAttribute(made.Get());
    return true;
}

Objects::AutoPtr<Devices::RenderItem> SilhouetteFilterFragment::SilhouetteItem(StyleGraphContext& context, Devices::RenderItem& item,
                                                               Devices::SimpleMesh& mesh,
                                                               Devices::MeshDataContainer& container)
{
    if (!mesh.VertexBuffer() || !mesh.IndexBuffer())
        return nullptr;
    // An analysis already held by the container spares the rebuild. One made below stays local to
    // this call, as it is not entered into the container here.
    Objects::AutoPtr<Devices::MeshData> data(container.Get(&mesh));
    if (!data)
    {
        data = new (std::nothrow) Devices::MeshData;
        if (!data || !data->Initialize(mesh.IndexBuffer(), mesh.VertexBuffer(), mesh.PrimitiveType()) ||
            !data->InitializeVertexBindings(0.0))
            return nullptr;
    }
    // The contour of the smooth surface the mesh stands for: across its
    // faces between the zero crossings of its smooth normals, along the
    // edges at its creases (a mesh of flat faces draws its exact silhouette).
    Devices::MeshSmoothContour contour;
    // The order within the condition matters: the edge matches have to exist in the analysis
    // before the contour is built from it.
    if (!data->BuildEdgeMatchChannel() || !contour.Build(*data))
        return nullptr;
    Devices::AParameter* skip = SkipCreases();
    // Without the input the creases are drawn, the same as when it is false.
    const bool creases = !skip || !skip->AsBool();

    Devices::ADrawContext& dc = *context.drawContext;
    const Objects::ADevMatrix& projection = dc.Projection();
    // With row vectors these three entries multiply x, y and z into w. If all are zero, w is the
    // same for every point, the projection is parallel, and the view is given by a direction
    // instead of an eye position.
    const bool perspective = projection.M14() != 0.0f || projection.M24() != 0.0f || projection.M34() != 0.0f;
    Objects::AutoPtr<Objects::SharedMatrix> world;
    if (context.traversalState)
        world = context.traversalState->GetItemMatrix(item, dc.ViewLocale());
    else
        world = item.WorldMatrix();
    // Moving the viewer into model space takes one matrix inversion and leaves the mesh's vertices
    // and normals as they are.
    const Objects::ADevMatrix inverse =
        world ? Objects::ADevMatrix::Invert(world->Matrix()) : Objects::ADevMatrix();
    std::vector<vec3<float>> positions;
    bool ok;
    if (perspective)
    {
        const Objects::ADevMatrix& v = dc.ViewInverse();
        const float e[3] = {v.M41(), v.M42(), v.M43()};
        float h[4];
        for (int c = 0; c < 4; ++c)
            h[c] = e[0] * inverse(0, c) + e[1] * inverse(1, c) + e[2] * inverse(2, c) + inverse(3, c);
        // The eye is divided by w only where that changes something and is possible: (4, 0, 0, 2)
        // becomes (2, 0, 0), while a w of 0 or 1 leaves the coordinates as they are.
        const float w = h[3] != 1.0f && h[3] != 0.0f ? h[3] : 1.0f;
        ok = contour.GetPerspContour(vec3<float>{h[0] / w, h[1] / w, h[2] / w}, positions, creases);
    }
    else
        ok = contour.GetOrthoContour(inverse.TransformDirection(dc.ViewDirection()), positions, creases);
    // The empty test also guards the access to positions[0] below.
    if (!ok || positions.empty())
        return nullptr;
    Objects::AutoPtr<Devices::AVertexBuffer> vertices(
        Devices::BufferCache::CreatePositionBuffer(int(positions.size()), &positions[0].x, dc.VirtualDevice()));
    // No index buffer is given, so consecutive positions pair up as segments. The mesh's box is
    // reused because the contour runs over the mesh's own faces and edges.
    Objects::AutoPtr<Devices::SimpleMesh> lines(
        vertices ? new (std::nothrow) Devices::SimpleMesh(Objects::EPRIMITIVE_LINELIST, vertices.Get(), nullptr,
                                                          &mesh.ModelBox())
                 : nullptr);
    Devices::ARenderEffect* effect = Devices::AcquireEffect(dc.VirtualDevice(), Objects::Intern(u"Stock_Solid"));
    Objects::AutoPtr<Devices::EffectInstance> instance(effect ? effect->NewInstance() : nullptr);
    // The copy carries over the remaining settings of the source item; geometry, effect and matrix
    // are replaced further down.
    Objects::AutoPtr<Devices::RenderItem> made(lines && instance ? new (std::nothrow) Devices::RenderItem(item)
                                                                 : nullptr);
    if (!made)
        return nullptr;
    if (auto* solid = static_cast<Devices::SolidEffectInstance*>(
            instance->GetInterface(Devices::SolidEffectInstance::InterfaceID())))
        solid->ColorSource(Devices::eColorSourceInstance);
    // The silhouette lies on the mesh's surface, at the fold: drawn over its
    // faces it is pulled towards the viewer by "depthBias" (clip-space
    // depth), or the faces hide half of it. With no bias (a hidden-line
    // drawing, which judges the fold itself and hands the points to its
    // host) the item keeps the world matrix it was seen with.
    Devices::AParameter* biasInput = DepthBias();
    // A missing input falls back to the same constant the constructor stores, whereas an explicit
    // 0 turns the pull off.
    const float bias = biasInput ? biasInput->AsFloat() : kEdgeDepthBias;
    const Objects::ADevMatrix placement = world ? world->Matrix() : Objects::ADevMatrix();
    Objects::AutoPtr<Objects::SharedMatrix> placed(new (std::nothrow) Objects::SharedMatrix(
        bias != 0.0f ? PulledTowardsViewer(dc, placement, bias) : placement));
    if (!placed)
        return nullptr;
    made->RenderGeometry(lines.Get());
    made->EffectInst(instance.Get());
    made->WorldMatrix(placed.Get());
    // The matrix set above is already the complete placement, so a parent's transform must not be
    // applied on top of it.
    made->IgnoreParentTransform(true);
    return made;
}
} // namespace Vyx::Graphics
