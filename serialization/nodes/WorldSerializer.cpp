/*
 * Saves a world as one container with its node records under it, and loads it back. BeginPass
 * fetches the trait and callback that Serialize and DeSerialize then use. Saving runs a pipeline
 * over the world and leaves the writing of nodes to OrvoDataPublishAgent, whose failure count
 * decides the result. Loading walks the records in order, turns each into a node and puts it in
 * the group being loaded, the driver's pending list or the world. Subclasses choose the world
 * object in NewResourceInstance and can add data of their own through the layout hooks.
 */
#include "serialization/nodes/WorldSerializer.h"

#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "core/bsp/BSPWorld.h"
#include "core/nodes/GeometryNode.h"
#include "core/nodes/GroupNode.h"
#include "core/states/TraversalState.h"
#include "core/worlds/SingleNodeWorld.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/culling/RealizeBoxAgent.h"
#include "pipeline/lists/ARenderList.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/storage/StorageInterfaces.h"
#include "serialization/drivers/DataDriver.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"
#include "serialization/persistence/OrvoDataPublishAgent.h"
#include "serialization/persistence/PersistentObjectManager.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::ARenderNode;

Objects::UString* WorldSerializer::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"world");
    return id;
}

// Looks the trait up afresh, so one from an earlier pass is dropped even when the driver has none
// now. The callback is copied here and a change to it shows at the next pass, whereas Serialize
// asks the trait for its publish mode on each call. Without a trait there is no callback and the
// mode is eSerializeNodes.
void WorldSerializer::BeginPass(SerializationContext& ctx)
{
    Serializer::BeginPass(ctx);
    mTrait = nullptr;
    if (ctx.mDriver && ctx.mDriver->GetSerializerTraitCache())
    {
        SerializerTrait* t = ctx.mDriver->GetSerializerTraitCache()->Acquire(Objects::IWorld::InterfaceID());
        mTrait = t ? static_cast<WorldTrait*>(t->GetInterface(WorldTrait::InterfaceID())) : nullptr;
    }
    mCallback = mTrait ? mTrait->GetCallback() : nullptr;
}

// Gives null inside a group, without a driver or without an object manager, and the callers then
// create a world. The manager's world is returned whatever its class, so it need not match the
// class the record names.
Objects::IWorld* WorldSerializer::ManagersWorld(SerializationContext& ctx)
{
    IDataDriver* driver = ctx.mDriver;
    if (!driver || driver->GroupDepth() > 0 || !driver->ObjectManager())
        return nullptr;
    return driver->ObjectManager()->World();
}

// The bound comes from the source DeSerialize will read: the bytes left in a stream, the child
// count of the store's part records, or the container's own children. The stream is tested first,
// so a null container counts as 0 only when there is no stream.
uint64_t WorldSerializer::RecordsHeld(IContainer* container, SerializationContext& ctx)
{
    if (ctx.mReadStream)
        return ctx.mReadStream->Remaining();
    if (!container)
        return 0;
    IDataDriver* driver = ctx.mDriver;
    uint32_t split = 0;
    const IDataStore* store = nullptr;
    // The cast to DataDriver relies on KSLDriver() being true, so that test has to stay in front
    // of it.
    if (driver && driver->KSLDriver())
        if (PartRecords* records = static_cast<DataDriver*>(driver)->HeadOf(*container, split, store))
            return records->ChildCount(split);
    return container->childCount();
}

ESerializerState WorldSerializer::Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                                            SerializationContext& ctx)
{
    // Any state but success goes back unchanged. The publish agent, for one, takes
    // eSerializerAlreadyDone to mean that the record exists and only needs a link.
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    SerializationContextStack guard(ctx);
    IDataDriver* driver = ctx.mDriver;
    // Held in a local because the node serializers work on this same ctx and can leave another
    // container in it, while the agent needs the world's container as the parent of each node.
    SharedPtr<IContainer> worldContainer = ctx.mContainer;
    GeneralSerializer::SetProperty(worldContainer.get(), u"RevisionId",
                                   SerializationContext::GetCurrentRevId(), ctx);
    auto* world = static_cast<Objects::IWorld*>(object->GetInterface(Objects::IWorld::InterfaceID()));
    if (!world)
        return eSerializerFailure;
    if (mCallback)
        mCallback->OnSerializeBegin(this, ctx);
    // The mode is stored with the world because DeSerialize needs it to decide how the object of a
    // record becomes a node.
    const int mode = mTrait ? mTrait->PublishMode() : eSerializeNodes;
    GeneralSerializer::SetProperty(worldContainer.get(), u"PublishMode", mode, ctx);
    if (WriteLayout(*world, worldContainer.get(), mode, ctx) == eSerializerFailure)
        return eSerializerFailure;
    Devices::ADrawContext* dc = driver->DrawContext();
    if (!dc)
    {
        driver->SaveError("A world cannot be saved without a draw context.", u"world");
        return eSerializerFailure;
    }
    Graphics::APipeline pipeline;
    pipeline.MultiThreaded(false);
    pipeline.EnableOccurrencePath(true);
    // The order of the list matters: the box agent, then the swap agent, and last the publish
    // agent, which reads the render items from the traversal state.
    auto* agents = new Graphics::ListOfAgents();
    bool realizes = false;
    if (driver->KSLDriver())
    {
        // A node without a box of its own (an empty mesh, a symbol set whose
        // points are not made yet) is held by the world all the same: it goes
        // on to the publish agent instead of skipping the agents after this.
        Graphics::AAgent* box = nullptr;
        if (agents->AddAgent(Graphics::RealizeBoxAgent::InterfaceID(), &box) && box)
            if (auto* realize = static_cast<Graphics::RealizeBoxAgent*>(
                    box->GetInterface(Graphics::RealizeBoxAgent::InterfaceID())))
                realize->ContinueUnbounded(true);
        Graphics::AAgent* swap = nullptr;
        if (agents->AddAgent(Objects::Intern(u"SwapAgent"), &swap) && swap)
        {
            realizes = true;
            // An input the swap agent does not have is skipped; the ones it has are turned off for
            // this run only through this agent.
            for (const wchar* input : {u"UseStyleGraph", u"EnableComputeMissingChannel"})
                if (Devices::AParameter* p = swap->Inputs()[Objects::Intern(input)])
                    p->AsBool(false);
        }
    }
    auto* publish = new Graphics::OrvoDataPublishAgent(worldContainer, &ctx, static_cast<unsigned>(mode));
    agents->Add(publish);
    pipeline.Agents(agents);
    // Example: mode 3 has the render-item bit set (3 & 2 is 2), so it needs the swap agent. That
    // agent is added only for a KSL driver, so with another driver modes 2 and 3 end here, while
    // mode 1 goes on.
    if ((mode & eSerializeRenderItems) && !realizes)
    {
        // Without the agent that realizes nodes there are no items to publish.
        driver->SaveError("The swap agent is not registered; render items cannot be published.", u"world");
        return eSerializerFailure;
    }
    // The cast gives the null pointer a type, which settles the overload that is called.
    Graphics::TraversalState* root = Graphics::TraversalState::NewTraversalState(
        static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    pipeline.Run(*dc, root, PublishedWorld(*world));
    // A node that fails does not stop the run. In mode 1, with ten nodes of which one cannot be
    // written, the other nine still get their records and the save returns eSerializerFailure.
    const int failures = publish->Failures();
    if (mCallback)
        mCallback->OnSerializeEnd(this, ctx);
    // A stream has no child count, so this mark tells DeSerialize where the records end. It is
    // read in the place of a class name and must therefore differ from the name of any node class.
    // Properties a subclass writes afterwards, such as "Accelerate", follow it.
    if (ctx.mWriteStream)
        write(ctx.mWriteStream, EndMark());
    return failures ? eSerializerFailure : eSerializerSuccess;
}

ESerializerState WorldSerializer::DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    const ESerializerState base = Serializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    IDataDriver* driver = ctx.mDriver;
    auto* world =
        ctx.mObject ? static_cast<Objects::IWorld*>(ctx.mObject->GetInterface(Objects::IWorld::InterfaceID()))
                    : nullptr;
    if (!world)
        return eSerializerFailure;
    unsigned int revision = 0;
    GeneralSerializer::GetProperty(container.get(), u"RevisionId", revision, ctx);
    ctx.mRevisionID = revision;
    SerializationContextStack guard(ctx);
    if (mCallback)
        mCallback->OnDeSerializeBegin(this, ctx);
    Graphics::GroupNode* group = driver->TopGroupNode();
    // A world has one place: the loaded world, or the world of one group.
    if (!driver->ClaimWorld(world))
        return GeneralSerializer::BadInput(ctx, "A world is given a second place in the scene.", u"World");
    // A group that already has a world keeps it. Setting the world before the loop lets the test
    // on asGroup below also catch a record that leads back to this very group.
    if (group && !group->World())
        group->World(world);
    // Nodes are held back in the driver's pending list only for the manager's own world outside a
    // group; any other world without a group gets them directly.
    const bool pending = !group && driver->ObjectManager() && world == driver->ObjectManager()->World();
    int mode = eSerializeNodes;
    GeneralSerializer::GetProperty(container.get(), u"PublishMode", mode, ctx);
    if (ReadLayout(*world, container.get(), mode, ctx) == eSerializerFailure)
        return eSerializerFailure;
    // A world read from a store record by record comes without its nodes:
    // each node record is read as the walk reaches it, and let go after.
    uint32_t split = 0;
    const IDataStore* store = nullptr;
    PartRecords* records = driver->KSLDriver() && !ctx.mReadStream && container
                               ? static_cast<DataDriver*>(driver)->HeadOf(*container, split, store)
                               : nullptr;
    size_t child = 0;
    // Each turn handles one record from a stream, the store's part records or the container's
    // children. A stream leaves record null and stops at the end mark or the end of its data. The
    // other two stop when child reaches the count: with three children, the turns take 0, 1 and 2,
    // and the fourth breaks.
    for (;;)
    {
        SharedPtr<IContainer> record;
        WideString className;
        if (ctx.mReadStream)
        {
            if (ctx.mReadStream->AtEnd())
                break;
            if (GeneralSerializer::GetProperty(nullptr, u"interface_id", className, ctx) !=
                eSerializerSuccess)
                return eSerializerFailure;
            if (className == EndMark())
                break;
        }
        else
        {
            if (records)
            {
                if (child >= records->ChildCount(split))
                    break;
                std::string error;
                record = records->Child(split, child++, error);
                if (!record)
                {
                    static_cast<DataDriver*>(driver)->RecordError(store, error);
                    return eSerializerFailure;
                }
            }
            else
            {
                if (!container || child >= container->childCount())
                    break;
                record = container->child(child++);
            }
            if (GeneralSerializer::ReadInterfaceID(record.get(), className, ctx) != eSerializerSuccess)
                return GeneralSerializer::BadInput(ctx, "A node record has no class name.",
                                                   record->name().c_str());
        }
        Objects::UString* name = GeneralSerializer::InternClassName(className);
        // The name comes from the input, so the factory is asked first whether it knows the class;
        // an unknown one ends in an input error that names it.
        Serializer* serializer = SerializerFactory::Instance()->Has(name)
                                     ? driver->GetSerializerCache()->GetSerializer(name)
                                     : nullptr;
        if (!serializer)
            return GeneralSerializer::BadInput(ctx, "A node record names a class that has no serializer.",
                                               className.c_str());
        Objects::IBaseInterface* object = nullptr;
        if (record && record->kind() == IContainer::eLINK)
        {
            // A node placed in an earlier world too: the link names its record,
            // and the load places the object loaded from there.
            if (GeneralSerializer::DeserializeLinkContainer(object, container, record, ctx) ==
                eSerializerFailure)
                return eSerializerFailure;
        }
        else
        {
            // A node already loaded through this driver is taken as it is.
            if (serializer->DeSerialize(record, ctx) == eSerializerFailure)
                return eSerializerFailure;
            // The serializer leaves its result in ctx.mObject, which the next record will replace.
            // For a stream this branch is the one taken, as record is null there.
            object = ctx.mObject;
        }
        ARenderNode* node = nullptr;
        // Declared outside the branch that fills it, so that a geometry node made for a render
        // item stays alive until it has been added below.
        Objects::AutoPtr<ARenderNode> made;
        if ((mode & eSerializeNodes) && object)
            node = static_cast<ARenderNode*>(object->GetInterface(ARenderNode::InterfaceID()));
        // The node reading is tried first. In mode 3 a record that holds a render item fails it
        // and is wrapped in a new GeometryNode; in mode 1 the same record is refused as not being
        // a node.
        if (!node && (mode & eSerializeRenderItems) && object)
            if (auto* item = static_cast<Devices::IRenderItem*>(
                    object->GetInterface(Devices::RenderItem::InterfaceID())))
            {
                made = new Graphics::GeometryNode();
                static_cast<Graphics::GeometryNode*>(made.Get())->RenderItem(item);
                node = made.Get();
            }
        if (!node)
            return GeneralSerializer::BadInput(ctx, "A record of a world is not a node.", className.c_str());
        auto* asGroup =
            static_cast<Graphics::GroupNode*>(node->GetInterface(Graphics::GroupNode::InterfaceID()));
        // Placing such a group here would make the world contain itself, and a walk would go from
        // the world to the group and back without end.
        if (asGroup && asGroup->World() == world)
            return GeneralSerializer::BadInput(ctx, "A group node holds the world it lies in.",
                                               className.c_str());
        // Runs once for each record that passed the checks, also for a link to a node loaded
        // earlier, so a layout can keep step with the records by counting calls.
        if (NextNode(*world, ctx) == eSerializerFailure)
            return eSerializerFailure;
        if (group)
        {
            group->AddChild(node, true);
            // The new child can change the extent of the group, so its world box is marked as no
            // longer valid after each add.
            group->SetFlags(Graphics::ItemFlag::WorldBoxValid, false);
        }
        else if (pending)
            driver->PendingNodes().emplace_back(node);
        else
            world->Add(node);
    }
    // Reached only when the records ended normally, since a failure in the loop returns at once. A
    // layout can compare here what it expected with what NextNode saw.
    if (FinishLayout(*world, ctx) == eSerializerFailure)
        return eSerializerFailure;
    if (mCallback)
        mCallback->OnDeSerializeEnd(this, ctx);
    return eSerializerSuccess;
}

// This hook and the three after it do nothing and report success, so a world without a layout of
// its own passes straight through. An override stops the save or load by returning
// eSerializerFailure; other states are ignored.
ESerializerState WorldSerializer::WriteLayout(Objects::IWorld&, IContainer*, int, SerializationContext&)
{
    return eSerializerSuccess;
}

ESerializerState WorldSerializer::ReadLayout(Objects::IWorld&, IContainer*, int, SerializationContext&)
{
    return eSerializerSuccess;
}

ESerializerState WorldSerializer::NextNode(Objects::IWorld&, SerializationContext&)
{
    return eSerializerSuccess;
}

ESerializerState WorldSerializer::FinishLayout(Objects::IWorld&, SerializationContext&)
{
    return eSerializerSuccess;
}

ESerializerState ARenderListSerializer::Serialize(Objects::IBaseInterface* object,
                                                  SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState s = WorldSerializer::Serialize(object, parent, ctx);
    if (s != eSerializerSuccess)
        return s;
    // The property is set after the node records, so in a stream it lies behind the end mark, and
    // DeSerialize has to read it at the same point. An object that is not an ARenderList is
    // recorded as false.
    auto* list =
        static_cast<Graphics::ARenderList*>(object->GetInterface(Graphics::ARenderList::InterfaceID()));
    return GeneralSerializer::SetProperty(ctx.mContainer.get(), u"Accelerate", list && list->Accelerated(),
                                          ctx);
}

ESerializerState ARenderListSerializer::DeSerialize(SharedPtr<IContainer>& container,
                                                    SerializationContext& ctx)
{
    const ESerializerState s = WorldSerializer::DeSerialize(container, ctx);
    if (s != eSerializerSuccess)
        return s;
    // The object can be the manager's world of another class, so list may be null and the property
    // is then not read.
    auto* list = ctx.mObject ? static_cast<Graphics::ARenderList*>(
                                   ctx.mObject->GetInterface(Graphics::ARenderList::InterfaceID()))
                             : nullptr;
    // Acceleration is only ever switched on, and only after the nodes are read. A missing or false
    // value leaves the list as it is.
    bool accelerate = false;
    if (list &&
        GeneralSerializer::GetProperty(container.get(), u"Accelerate", accelerate, ctx) ==
            eSerializerSuccess &&
        accelerate)
        list->Accelerated(true);
    // The driver's error count decides, not the result of GetProperty, so a missing "Accelerate"
    // does not by itself fail the load.
    return ctx.mDriver->InputErrorCount() ? eSerializerFailure : eSerializerSuccess;
}

Objects::IBaseInterface* ARenderListSerializer::NewResourceInstance(SharedPtr<IContainer>&,
                                                                    SerializationContext& ctx)
{
    if (Objects::IWorld* world = ManagersWorld(ctx))
        return world;
    // A driver without a draw context still gets a list, made with a null device.
    Devices::ADrawContext* dc = ctx.mDriver ? ctx.mDriver->DrawContext() : nullptr;
    return new Graphics::ARenderList(dc ? dc->VirtualDevice() : nullptr, false);
}

Objects::IBaseInterface* BSPWorldSerializer::NewResourceInstance(SharedPtr<IContainer>&,
                                                                 SerializationContext& ctx)
{
    if (Objects::IWorld* world = ManagersWorld(ctx))
        return world;
    return new Graphics::BSPWorld();
}

Objects::IBaseInterface* LODConsolidatedWorldSerializer::NewResourceInstance(SharedPtr<IContainer>&,
                                                                             SerializationContext& ctx)
{
    if (Objects::IWorld* world = ManagersWorld(ctx))
        return world;
    return new Graphics::LODConsolidatedWorld();
}

// Does not ask for the manager's world, so even at the top of a load the world made here is a new
// one. DeSerialize then adds its node directly instead of holding it back as pending.
Objects::IBaseInterface* SingleNodeWorldSerializer::NewResourceInstance(SharedPtr<IContainer>&,
                                                                        SerializationContext&)
{
    return new Graphics::SingleNodeWorld();
}

} // namespace Serialization
} // namespace Vyx
