/*
 * Turns the line parts gathered for a node into one drawable line-list item, kept in the node's
 * attribute cache, with its connectivity in the node's connectivity container. RealizeNode does
 * the whole job for one node: it empties the container's builder into a vertex buffer, drops the
 * cached entry, then links, places, colours and files the new item. The parts must therefore be
 * gathered before it runs. The colour index is the only state this agent itself carries from one
 * node to the next.
 */
#include "stylization/itembuffer/ItemBufferSwapAgent.h"

#include <new>

#include "core/nodes/ARenderNode.h"
#include "core/nodes/AttributeCache.h"
#include "core/states/TraversalState.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"
#include "stylization/itembuffer/ItemBufferAgentContainer.h"
#include "stylization/lines/LineConnectivity.h"

namespace Vyx::Graphics
{

namespace
{
// Blue, green, red, cyan, magenta, yellow; the index moves on before use.
const vec3<float> kDebugColours[6] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
// The style LOD the output entry is kept under.
constexpr unsigned kOutputStyleLOD = 1;
// The LOD of nodes without levels of detail.
constexpr int kNoLODLevel = 15;
} // namespace

ItemBufferSwapAgent& ItemBufferSwapAgent::operator=(const ItemBufferSwapAgent& other)
{
    SwapAgent::operator=(other);
    mColorIndex = other.mColorIndex;
    return *this;
}

// The clone starts at colour index 0, whatever this agent has reached; only the assignment
// operator carries the index over.
Objects::IClone* ItemBufferSwapAgent::Clone()
{
    return new (std::nothrow) ItemBufferSwapAgent();
}

Objects::UString* ItemBufferSwapAgent::ItemBufferID()
{
    static Objects::UString* const id = Objects::Intern(u"ItemBuffer");
    return id;
}

void ItemBufferSwapAgent::RealizeNode(ARenderNode* node, Devices::ADrawContext& dc, TraversalState& state,
                                      Objects::IWorldIterator**)
{
    if (!node)
        return;
    auto* container = static_cast<ItemBufferAgentContainer*>(
        node->GetAttachmentRefCountedData(ItemBufferAgentContainer::AttachmentName()));
    auto* connectivities = static_cast<LineConnectivityContainer*>(
        node->GetAttachmentRefCountedData(LineConnectivityContainer::LineConnectivityContainerID()));
    // One container supplies the parts and the other receives the connectivity. With either one
    // absent the node is left as it is, its cached entry included.
    if (!container || !connectivities)
        return;
    Objects::AutoPtr<Devices::AVertexBuffer> vertices;
    Devices::VertexBufferBuilder* builder = container->Builder();
    if (builder && builder->VertexCount() > 0)
    {
        vertices = builder->ToVertexBuffer(dc.VirtualDevice(), 0, 3, 2, true);
        container->VertexBuffer(vertices.Get());
        // Emptied as soon as the buffer is made, so that parts added later do not pile up on those
        // already turned into an item.
        builder->Clear();
    }
    // The removal comes before the test on the vertices, so a node that has no parts this time
    // loses its earlier item instead of still showing it.
    AttributeCache* list = node->Attributes();
    if (list)
        list->RemoveDataType(ItemBufferID(), kOutputStyleLOD);
    if (!vertices || !list)
        return;

    Objects::AutoPtr<Devices::RenderItem> item = new (std::nothrow) Devices::RenderItem();
    Objects::AutoPtr<Devices::SimpleMesh> mesh =
        new (std::nothrow) Devices::SimpleMesh(Objects::EPRIMITIVE_LINELIST, vertices.Get());
    if (!item || !mesh)
        return;
    if (LineConnectivity* output = container->OutputConnectivity())
    {
        // The node's container takes the connectivity with this item, in
        // place of the one of the item the previous run left (that item has
        // just gone from the cache).
        output->RenderItem(item.Get());
        connectivities->Clear(eItemBufferConnectivity);
        connectivities->AddConnectivity(output);
    }
    // The vertices are already in normalized device coordinates. The inverse cancels the
    // view-projection applied when the item is drawn, and a parent transform on top would shift
    // the lines off the place where they were measured.
    item->WorldMatrix(Objects::AutoPtr<Objects::SharedMatrix>(new (std::nothrow) Objects::SharedMatrix(dc.ViewProjInverse())).Get());
    item->IgnoreParentTransform(true);
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    Devices::ARenderEffect* solid =
        device ? device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid")) : nullptr;
    Objects::AutoPtr<Devices::EffectInstance> instance = solid ? solid->NewInstance() : nullptr;
    // Steps on even when no effect instance was made. A new agent gives its first item (0 + 1) % 6
    // = 1, green; index 5 is followed by 0, blue.
    mColorIndex = (mColorIndex + 1) % 6;
    if (instance)
    {
        if (auto* s = static_cast<Devices::SolidEffectInstance*>(
                instance->GetInterface(Devices::SolidEffectInstance::InterfaceID())))
            s->Color(kDebugColours[mColorIndex]);
        item->EffectInst(instance.Get());
    }
    item->RenderGeometry(mesh.Get());
    const int lod = node->HasLODs() ? state.LOD() : kNoLODLevel;
    const int index = list->FindIndex(ItemBufferID(), AttributeLODList::UnstylizedID(), kOutputStyleLOD, true);
    if (AttributeLODList* target = list->ListAt(index))
        target->Add(item.Get(), lod);
}

} // namespace Vyx::Graphics
