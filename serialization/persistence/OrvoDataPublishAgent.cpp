#include "serialization/persistence/OrvoDataPublishAgent.h"

#include "core/nodes/ARenderNode.h"
#include "core/nodes/BaseGroupNode.h"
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
    if (node->ItemFlags() & 0x20)
        return ePrune;
    if (!node->GetInterface(BaseGroupNode::InterfaceID()) && !node->IsOriginal())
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

} // namespace Graphics
} // namespace Vyx
