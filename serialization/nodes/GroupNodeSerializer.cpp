/*
 * Saves and loads group nodes: the keys of the render node, then a link to the world that holds
 * the group's children. On load the group is pushed on the driver while its world is read, so that
 * the driver has the group at hand for the nodes inside, and the world is attached only after the
 * driver has let it be claimed.
 */
#include "serialization/nodes/GroupNodeSerializer.h"

#include "core/nodes/GroupNode.h"
#include "platform/objects/spatial/IWorld.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::GroupNode;

Objects::UString* GroupNodeSerializer::GetDataStoreID(IDataDriver*)
{
    // Interned once, on the first call; later calls return the same pointer.
    static Objects::UString* const id = Objects::Intern(u"groupnode");
    return id;
}

Objects::IBaseInterface* GroupNodeSerializer::NewResourceInstance(SharedPtr<IContainer>&,
                                                                  SerializationContext&)
{
    return static_cast<Objects::ARefCounted*>(new GroupNode());
}

ESerializerState GroupNodeSerializer::Serialize(Objects::IBaseInterface* object,
                                                SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = RenderNodeSerializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    GroupNode* group = static_cast<GroupNode*>(object->GetInterface(GroupNode::InterfaceID()));
    if (!group)
        return eSerializerFailure;
    SharedPtr<IContainer> c = ctx.mContainer;
    SerializationContextStack guard(ctx);
    return GeneralSerializer::SerializeLink(c, u"World", group->World(), ctx);
}

ESerializerState GroupNodeSerializer::DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    const ESerializerState base = RenderNodeSerializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    GroupNode* group =
        ctx.mObject ? static_cast<GroupNode*>(ctx.mObject->GetInterface(GroupNode::InterfaceID())) : nullptr;
    if (!group)
        return eSerializerFailure;
    IDataDriver* driver = ctx.mDriver;
    SerializationContextStack guard(ctx);
    driver->PushGroupNode(group);
    Objects::IBaseInterface* loaded = nullptr;
    SharedPtr<IContainer> c = container;
    const ESerializerState link = DeserializeLinkContainer(loaded, c, u"World", ctx);
    // Popped before link is looked at, so that push and pop stay paired when the world fails to
    // load.
    driver->PopGroupNode();
    Objects::IWorld* world =
        loaded ? static_cast<Objects::IWorld*>(loaded->GetInterface(Objects::IWorld::InterfaceID()))
               : nullptr;
    // A group that already has a world keeps it, and the loaded one is neither claimed nor
    // attached.
    if (world && !group->World())
    {
        // A world that already has a place (the loaded world itself, or the
        // world of another group) would make the scene a cycle or a share.
        if (!driver->ClaimWorld(world))
            return GeneralSerializer::BadInput(ctx, "A group's world is already the world of another node.",
                                               u"World");
        group->World(world);
    }
    // The link's own state is returned, so a failed world link fails the group, unlike the links
    // of a geometry node.
    return link;
}

} // namespace Serialization
} // namespace Vyx
