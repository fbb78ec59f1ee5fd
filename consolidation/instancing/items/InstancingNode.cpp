#include "consolidation/instancing/items/InstancingNode.h"

#include "consolidation/instancing/items/InstancingItem.h"
#include "consolidation/instancing/world/LODInstancingWorld.h"
#include "consolidation/keys/BaseBucketKey.h"
#include "consolidation/members/SourceMapping.h"
#include "platform/devices/buffers/BaseInstanceBuffer.h"
#include "platform/devices/meshes/InstancedMesh.h"
#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
namespace
{
void DeleteSourceMapping(GeometryNode& node)
{
    Objects::IBaseInterface* entity = node.Entity();
    if (auto* mapping = entity
                            ? static_cast<SourceMapping*>(entity->GetInterface(SourceMapping::InterfaceID()))
                            : nullptr)
    {
        node.Entity(nullptr);
        delete mapping;
    }
}
} // namespace

InstancingNode::InstancingNode(BaseBucketKey* key) : mKey(key)
{
    SetFlags(kFlags, true);
}

InstancingNode::~InstancingNode()
{
    DeleteSourceMapping(*this);
}

Objects::UString* InstancingNode::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"InstancingNode");
    return id;
}

void* InstancingNode::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    if (id == GeometryNode::InterfaceID())
        return static_cast<GeometryNode*>(this);
    if (void* part = ARenderNode::GetInterface(id))
        return part;
    return mKey ? mKey->GetInterface(id) : nullptr;
}

Objects::UString* InstancingNode::ClassName()
{
    return InterfaceID();
}

void InstancingNode::WorldBox(Objects::SBox3& box)
{
    mBox = box;
    SetFlags(ItemFlag::WorldBoxValid, true);
}

InstancingItem* InstancingNode::Item() const
{
    Devices::IRenderItem* item = RenderItem();
    return item ? static_cast<InstancingItem*>(item->GetInterface(InstancingItem::InterfaceID())) : nullptr;
}

int InstancingNode::RecordCount() const
{
    Devices::IRenderGeom* geometry = RenderGeometry();
    auto* mesh = geometry ? static_cast<Devices::InstancedMesh*>(
                                geometry->GetInterface(Devices::InstancedMesh::InterfaceID()))
                          : nullptr;
    return mesh ? mesh->InstanceCount() : 0;
}

bool InstancingNode::HasRoom() const
{
    Devices::IRenderGeom* geometry = RenderGeometry();
    if (!geometry || !geometry->GetInterface(Devices::InstancedMesh::InterfaceID()))
        return false;
    return RecordCount() < LODInstancingWorld::MaxInstancingSize();
}

void InstancingNode::UpdateWorldBox()
{
    InstancingItem* item = Item();
    if (!item)
        return;
    if (item->ContainsInvalidSegment())
    {
        (void)item->Consolidate();
        item->ContainInvalidSegment(false);
    }
    Objects::SBox3 box;
    const ListOfInstancingSegment& segments = item->SegmentList();
    for (int i = 0; i < segments.Count(); ++i)
        box.IncludeBox(segments[i]->Box());
    WorldBox(box);
}

bool InstancingNode::IsEmpty() const
{
    InstancingItem* item = Item();
    return !item || item->SegmentList().Count() == 0;
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
