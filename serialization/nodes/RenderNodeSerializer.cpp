/*
 * Saves and loads what render nodes have in common, as the base step that the geometry and group
 * serializers run before their own keys. BeginPass fetches the trait whose callback Serialize and
 * DeSerialize then call at their start and end, so it has to run first for callbacks to fire. The
 * style graph and the billboard are stored as a flag plus links, and the loader follows those
 * links only when the flag is set. Saving stops at the first failed link, while loading goes on
 * past links that give nothing.
 */
#include "serialization/nodes/RenderNodeSerializer.h"

#include "core/nodes/ARenderNode.h"
#include "core/nodes/Billboard.h"
#include "core/style/StyleGraph.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/ParameterSet.h"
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
    // GeometryNodeSerializer does not override this, so geometry nodes use the same id; group
    // nodes have their own.
    static Objects::UString* const id = Objects::Intern(u"world");
    return id;
}

void RenderNodeSerializer::BeginPass(SerializationContext& ctx)
{
    Serializer::BeginPass(ctx);
    if (ctx.mDriver && ctx.mDriver->GetSerializerTraitCache())
    {
        SerializerTrait* t = ctx.mDriver->GetSerializerTraitCache()->Acquire(ARenderNode::InterfaceID());
        // A trait without the RenderNodeTrait interface leaves mTrait null, and both directions
        // then run without callbacks.
        mTrait = t ? static_cast<RenderNodeTrait*>(t->GetInterface(RenderNodeTrait::InterfaceID())) : nullptr;
    }
}

ESerializerState RenderNodeSerializer::Serialize(Objects::IBaseInterface* object,
                                                 SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    // Placed after the base call, which has set ctx.mContainer by then: derived serializers read
    // that container once this method returns, so the links written below must not leave another
    // in its place.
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
    // The style graph's inputs go beside the graph: a shared graph's inputs
    // are the values this node ran it with.
    Graphics::StyleGraph* style = node->Style();
    // Stored as false for a node without a graph, which lets the loader skip both links.
    GeneralSerializer::SetProperty(c.get(), u"StyleGraph", style != nullptr, ctx);
    if (style)
    {
        s = GeneralSerializer::SerializeLink(c, u"StyleGraphInputs", &style->Inputs(), ctx);
        if (s == eSerializerSuccess)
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
    // Reached only if no early return was taken above, and called only while s is success.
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
    // The links below ignore the returned state and go by the loaded pointer alone, so it has to
    // be null before each one; otherwise the object of the previous link could be queried again.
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
        Objects::IBaseInterface* inputs = nullptr;
        DeserializeLinkContainer(inputs, c, u"StyleGraphInputs", ctx);
        loaded = nullptr;
        DeserializeLinkContainer(loaded, c, u"StyleGraphDef", ctx);
        auto* set = inputs ? static_cast<Devices::AParameterSet*>(
                                 inputs->GetInterface(Devices::AParameterSet::InterfaceID()))
                           : nullptr;
        auto* graph = loaded ? static_cast<Graphics::StyleGraph*>(
                                   loaded->GetInterface(Graphics::StyleGraph::InterfaceID()))
                             : nullptr;
        // Without both the node keeps no style graph. Stored inputs the
        // graph lacks, or of another type, are skipped.
        if (set && graph)
        {
            // Values are matched by parameter name, not by position: with a and b stored and only
            // b in the graph, b is copied and a is passed over. The copy comes before Style(), so
            // the node takes the graph with its own values in place.
            for (Devices::AParameter* p : set->Items())
                if (Devices::AParameter* input = p ? graph->Inputs()[p->Name()] : nullptr)
                    input->CopyValue(*p);
            node->Style(graph);
        }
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
            // The flag is set only together with the attachment, because Serialize writes the
            // billboard link whenever the flag is set.
            node->SetFlags(Graphics::ItemFlag::Billboard, true);
            // Set is tried first and Add follows only when it returns false, so that the node is
            // not given the billboard twice.
            if (!node->SetRefCountedAttachment(Graphics::Billboard::InterfaceID(), billboard))
                node->AddRefCountedAttachment(Graphics::Billboard::InterfaceID(), billboard);
        }
    }
    loaded = nullptr;
    DeserializeLinkContainer(loaded, c, u"LocalGraphicScheme", ctx);
    // Called with null too, unlike the clipping plane and style setters above: a node whose link
    // gives nothing ends with no local scheme.
    node->LocalGraphicScheme(loaded ? static_cast<Devices::GraphicScheme*>(
                                          loaded->GetInterface(Devices::GraphicScheme::InterfaceID()))
                                    : nullptr);
    // A loaded entity is not set on the node: the node does not own its
    // entity, and nothing would keep it alive after the pass.
    loaded = nullptr;
    DeserializeLinkContainer(loaded, c, u"Entity", ctx);
    // Runs after the last link, so the callback finds the keys of this level applied; those of a
    // derived serializer are still to come.
    if (callback)
        callback->OnDeSerializeEnd(this, ctx);
    return eSerializerSuccess;
}

} // namespace Serialization
} // namespace Vyx
