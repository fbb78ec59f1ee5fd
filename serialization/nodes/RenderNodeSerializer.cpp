#include "serialization/nodes/RenderNodeSerializer.h"

#include "core/nodes/ARenderNode.h"
#include "core/nodes/Billboard.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::ARenderNode;

Objects::UString* RenderNodeSerializer::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"world");
    return id;
}

void RenderNodeSerializer::BeginPass(SerializationContext& ctx)
{
    Serializer::BeginPass(ctx);
    if (ctx.mDriver && ctx.mDriver->GetSerializerTraitCache())
    {
        SerializerTrait* t = ctx.mDriver->GetSerializerTraitCache()->Acquire(ARenderNode::InterfaceID());
        mTrait = t ? static_cast<RenderNodeTrait*>(t->GetInterface(RenderNodeTrait::InterfaceID())) : nullptr;
    }
}

ESerializerState RenderNodeSerializer::Serialize(Objects::IBaseInterface* object,
                                                 SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    SerializationContextStack guard(ctx);
    SerializerCallBack* callback = mTrait ? mTrait->GetCallback() : nullptr;
    if (callback)
        callback->OnSerializeBegin(this, ctx);
    ARenderNode* node = static_cast<ARenderNode*>(object->GetInterface(ARenderNode::InterfaceID()));
    if (!node)
        return eSerializerFailure;
    SharedPtr<IContainer> c = ctx.mContainer;
    Objects::SharedMatrix* world = node->WorldMatrix();
    ESerializerState s = GeneralSerializer::SetProperty(c.get(), u"HasWorldMatrix", world != nullptr, ctx);
    if (s == eSerializerSuccess && world)
        s = GeneralSerializer::Serialize(world->Matrix(), c.get(), ctx);
    if (s == eSerializerSuccess)
        s = GeneralSerializer::SerializeLink(c, u"ClippingPlane", node->ClippingPlanes(), ctx);
    if (s != eSerializerSuccess)
        return s;
    // Style graphs are written by their own serializer once it is registered;
    // until then a node that carries one fails to save, with a message.
    Objects::ARefCounted* style = node->GetAttachmentRefCountedData(Objects::Intern(u"StyleGraph"));
    const bool hasStyle = (node->ItemFlags() & 0x2000000) != 0 && style;
    GeneralSerializer::SetProperty(c.get(), u"StyleGraph", hasStyle, ctx);
    if (hasStyle)
    {
        s = GeneralSerializer::SerializeLink(c, u"StyleGraphDef", style, ctx);
        if (s != eSerializerSuccess)
            return s;
    }
    const bool hasBillboard = (node->ItemFlags() & Graphics::ItemFlag::Billboard) != 0;
    s = GeneralSerializer::SetProperty(c.get(), u"Billboard", hasBillboard, ctx);
    if (s == eSerializerSuccess && hasBillboard)
        s = GeneralSerializer::SerializeLink(
            c, u"Billboard", node->GetAttachmentRefCountedData(Graphics::Billboard::InterfaceID()), ctx);
    if (s == eSerializerSuccess)
        s = GeneralSerializer::SerializeLink(c, u"LocalGraphicScheme", node->LocalGraphicScheme(), ctx);
    if (s == eSerializerSuccess)
        s = GeneralSerializer::SerializeLink(c, u"Entity", node->Entity(), ctx);
    if (s == eSerializerSuccess && callback)
        callback->OnSerializeEnd(this, ctx);
    return s;
}

ESerializerState RenderNodeSerializer::DeSerialize(SharedPtr<IContainer>& container,
                                                   SerializationContext& ctx)
{
    const ESerializerState base = Serializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    SerializerCallBack* callback = mTrait ? mTrait->GetCallback() : nullptr;
    if (callback)
        callback->OnDeSerializeBegin(this, ctx);
    SerializationContextStack guard(ctx);
    ARenderNode* node = ctx.mObject
                            ? static_cast<ARenderNode*>(ctx.mObject->GetInterface(ARenderNode::InterfaceID()))
                            : nullptr;
    if (!node)
        return eSerializerFailure;
    SharedPtr<IContainer> c = container;
    bool hasMatrix = false;
    GeneralSerializer::GetProperty(c.get(), u"HasWorldMatrix", hasMatrix, ctx);
    if (hasMatrix || c)
    {
        Objects::AutoPtr<Objects::SharedMatrix> m(new Objects::SharedMatrix());
        GeneralSerializer::DeSerialize(m->Matrix(), c.get(), ctx);
        node->WorldMatrix(m.Get(), false);
    }
    Objects::IBaseInterface* loaded = nullptr;
    DeserializeLinkContainer(loaded, c, u"ClippingPlane", ctx);
    // A set of either precision.
    if (loaded)
        node->ClippingPlanes(
            static_cast<Objects::APlaneSetBase*>(loaded->GetInterface(Objects::APlaneSetBase::InterfaceID())));
    bool hasStyle = false;
    GeneralSerializer::GetProperty(c.get(), u"StyleGraph", hasStyle, ctx);
    if (hasStyle)
    {
        loaded = nullptr;
        DeserializeLinkContainer(loaded, c, u"StyleGraphDef", ctx);
    }
    bool hasBillboard = false;
    GeneralSerializer::GetProperty(c.get(), u"Billboard", hasBillboard, ctx);
    if (hasBillboard)
    {
        loaded = nullptr;
        DeserializeLinkContainer(loaded, c, u"Billboard", ctx);
        auto* billboard =
            loaded
                ? static_cast<Graphics::Billboard*>(loaded->GetInterface(Graphics::Billboard::InterfaceID()))
                : nullptr;
        if (billboard)
        {
            node->SetFlags(Graphics::ItemFlag::Billboard, true);
            if (!node->SetRefCountedAttachment(Graphics::Billboard::InterfaceID(), billboard))
                node->AddRefCountedAttachment(Graphics::Billboard::InterfaceID(), billboard);
        }
    }
    loaded = nullptr;
    DeserializeLinkContainer(loaded, c, u"LocalGraphicScheme", ctx);
    node->LocalGraphicScheme(loaded ? static_cast<Devices::GraphicScheme*>(
                                          loaded->GetInterface(Devices::GraphicScheme::InterfaceID()))
                                    : nullptr);
    // A loaded entity is not set on the node: the node does not own its
    // entity, and nothing would keep it alive after the pass.
    loaded = nullptr;
    DeserializeLinkContainer(loaded, c, u"Entity", ctx);
    if (callback)
        callback->OnDeSerializeEnd(this, ctx);
    return eSerializerSuccess;
}

} // namespace Serialization
} // namespace Vyx
