#include "serialization/persistence/OrvoDataPublishAgent.h"

#include "core/nodes/ARenderNode.h"
#include "core/nodes/BaseGroupNode.h"
#include "core/nodes/ItemFlags.h"
#include "core/states/TraversalState.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/system/Sys.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Graphics
{
using namespace Serialization;

OrvoDataPublishAgent::OrvoDataPublishAgent(SharedPtr<IContainer>& parent, SerializationContext* context,
                                           unsigned flags)
    : mManager(context && context->mDriver ? context->mDriver->ObjectManager() : nullptr), mParent(parent),
      mContext(context), mFlags(flags)
{
}

Objects::UString* OrvoDataPublishAgent::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"OrvoDataPublishAgent");
    return id;
}

void* OrvoDataPublishAgent::GetInterface(Objects::UString* id)
{
    return id == InterfaceID() ? this : nullptr;
}

Objects::IClone* OrvoDataPublishAgent::Clone()
{
    Devices::Sys::Warning(u"The OrvoData publish agent cannot be cloned!");
    return nullptr;
}

EAgentControl OrvoDataPublishAgent::Visit(Devices::ADrawContext&, TraversalState* state,
                                          Objects::IWorldIterator**)
{
    if (!mContext || !mContext->mDriver)
        return eContinue;
    SerializationContextStack guard(*mContext);
    ARenderNode* node = state ? state->RenderNode() : nullptr;
    if (!node || node->SpatialCell())
        return eContinue;
    if (node->ItemFlags() & ItemFlag::Generated)
        return ePrune;
    if (!Publishes(node))
        return eContinue;
    SerializerCache* cache = mContext->mDriver->GetSerializerCache();
    if (mFlags & 1)
    {
        Objects::UString* name = node->ClassName();
        Serializer* s = SerializerFactory::Instance()->Has(name) ? cache->GetSerializer(name) : nullptr;
        if (!s)
        {
            mContext->mDriver->SaveError(
                "No serializer is registered for the class of a node; it is not saved.",
                name ? name->Text() : u"(no class)");
            ++mFailures;
        }
        else
        {
            const ESerializerState written =
                s->Serialize(static_cast<Objects::ARefCounted*>(node), mParent, *mContext);
            if (written == eSerializerFailure)
                ++mFailures;
            else if (written == eSerializerSuccess)
                // The node's record is whole: the world's record keeps its text.
                GeneralSerializer::RecordComplete(mContext->mContainer, *mContext);
            else if (written == eSerializerAlreadyDone && !mContext->mWriteStream && mParent)
                LinkWrittenNode(node);
        }
    }
    if (mFlags & 2)
    {
        Devices::ListOfRenderables& items = state->RenderItems();
        for (int i = 0; i < items.Count(); ++i)
        {
            Devices::IRenderItem* item = items[i];
            if (!item)
                continue;
            Objects::UString* name = item->ClassName();
            Serializer* s = SerializerFactory::Instance()->Has(name) ? cache->GetSerializer(name) : nullptr;
            if (!s || s->Serialize(item, mParent, *mContext) == eSerializerFailure)
                ++mFailures;
        }
    }
    return ePrune;
}

bool OrvoDataPublishAgent::Publishes(ARenderNode* node)
{
    return node && !node->SpatialCell() && !(node->ItemFlags() & ItemFlag::Generated) &&
           (node->GetInterface(BaseGroupNode::InterfaceID()) || node->IsOriginal());
}

void OrvoDataPublishAgent::LinkWrittenNode(ARenderNode* node)
{
    // A node placed in a second world was written with the first one: this
    // world's container links that record, so the load places the same node
    // here too. (A host stream repeats the node's class name and key, which
    // the load resolves the same way.)
    SharedPtr<IContainer> target = mContext->mContainer;
    const WideString targetPath = mContext->mResourceID;
    const WideString key = AddressKey(static_cast<Objects::ARefCounted*>(node));
    // A node placed twice in one world already has its record in this
    // container: the world holds it once, and there is nothing to link.
    if (SharedPtr<IContainer> existing = mParent->find(key.c_str()))
        if (existing->kind() != IContainer::eLINK)
            return;
    // The same when that record is written into the part already.
    if (mParent->handedOver(key))
        return;
    SharedPtr<IContainer> link = GeneralSerializer::CreateLinkNode(
        key.c_str(), mParent, target, static_cast<Objects::ARefCounted*>(node), *mContext, nullptr);
    if (!link)
    {
        mContext->mDriver->SaveError("A node placed in a second world cannot be linked there.", key);
        ++mFailures;
        return;
    }
    if (!target)
        link->target(targetPath);
}

} // namespace Graphics
} // namespace Vyx
