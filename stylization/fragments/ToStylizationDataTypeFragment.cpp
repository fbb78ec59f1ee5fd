/*
 * Wraps line geometry in the item type that the later stylization steps work on. ProcessAttribute
 * narrows the incoming entry step by step, from render item to geometry to simple mesh, and each
 * failed step leaves a null that the next one tolerates. One test then decides between forwarding
 * the entry itself and emitting a new StylizedLineItem<float> built from it.
 */
#include "stylization/fragments/ToStylizationDataTypeFragment.h"

#include "core/nodes/ARenderNode.h"
#include "core/nodes/AttributeLODList.h"
#include "core/states/TraversalState.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/LODMesh.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/model/AutoPtr.h"
#include "stylization/items/StylizedLineItem.h"
#include "stylization/lines/LineConnectivity.h"

namespace Vyx::Graphics
{
ToStylizationDataTypeFragment::ToStylizationDataTypeFragment()
{
    NameAs(u"ToStylizationDataTypeFragment");
    FirstOutputCacheID(InterfaceID());
    OutputPersistent(true);
}

bool ToStylizationDataTypeFragment::ProcessAttribute(StyleGraphContext& context, Objects::ARefCounted* entry,
                                                     CacheContainer& output)
{
    auto* item = entry ? static_cast<Devices::RenderItem*>(entry->GetInterface(Devices::RenderItem::InterfaceID()))
                       : nullptr;
    Devices::IRenderGeom* geometry = item ? item->RenderGeometry() : nullptr;
    // A level-of-detail mesh is replaced by its best mesh, so the tests below look at real
    // vertices.
    if (auto* lod = geometry ? static_cast<Devices::LODMesh*>(geometry->GetInterface(Devices::LODMesh::InterfaceID()))
                             : nullptr)
        geometry = lod->BestMesh();
    auto* mesh = geometry
                     ? static_cast<Devices::SimpleMesh*>(geometry->GetInterface(Devices::SimpleMesh::InterfaceID()))
                     : nullptr;
    // Only the low 12 bits of the primitive type are compared. A missing mesh gives 0, but the
    // null test below already catches that case.
    const int type = mesh ? (static_cast<int>(mesh->PrimitiveType()) & 0xfff) : 0;
    if (!mesh || mesh->VertexCount() <= 0 ||
        (type != Objects::EPRIMITIVE_LINELIST && type != Objects::EPRIMITIVE_LINESTRIP))
    {
        output.AddAttribute(entry);
        return true;
    }
    // Stays null without a traversal state, node or attachment; the line item is built all the
    // same.
    LineConnectivity* connectivity = nullptr;
    if (ARenderNode* node = context.traversalState ? context.traversalState->RenderNode() : nullptr)
        if (Objects::ARefCounted* data =
                node->GetAttachmentRefCountedData(LineConnectivityContainer::LineConnectivityContainerID()))
            connectivity = static_cast<LineConnectivityContainer*>(data)->GetConnectivity(item);
    Devices::AVirtualDevice* device = context.drawContext ? context.drawContext->VirtualDevice() : nullptr;
    // `item` can be dereferenced here, because a non-null mesh was reached through it.
    Objects::AutoPtr<StylizedLineItem<float>> lines(new StylizedLineItem<float>(*item, connectivity, device));
    output.AddAttribute(lines.Get());
    return true;
}
} // namespace Vyx::Graphics
