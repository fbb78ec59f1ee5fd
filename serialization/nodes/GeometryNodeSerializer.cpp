/*
 * Saves and loads geometry nodes in single and double precision. Each level first runs its base
 * serializer, which handles the keys common to render nodes, and then adds its own: geometry,
 * world box and effect, then the offset for the double node. On load the base call must come
 * first, since the node is taken from ctx.mObject after it. The double node's offset comes last
 * because applying it depends on the box already loaded.
 */
#include "core/nodes/GeometryNode.h"
#include "core/nodes/GeometryNodeDouble.h"
#include "core/nodes/ItemFlags.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/RenderGeom.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"
#include "serialization/nodes/GroupNodeSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Graphics::GeometryNode;
using Graphics::GeometryNodeDouble;

Objects::IBaseInterface* GeometryNodeSerializer::NewResourceInstance(SharedPtr<IContainer>&,
                                                                     SerializationContext&)
{
    return static_cast<Objects::ARefCounted*>(new GeometryNode());
}

ESerializerState GeometryNodeSerializer::Serialize(Objects::IBaseInterface* object,
                                                   SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = RenderNodeSerializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    GeometryNode* node = static_cast<GeometryNode*>(object->GetInterface(GeometryNode::InterfaceID()));
    if (!node)
        return eSerializerFailure;
    // Taken before the links are written, so that the later keys go into this node's container
    // whatever the links do to ctx.
    SharedPtr<IContainer> c = ctx.mContainer;
    SerializationContextStack guard(ctx);
    const ESerializerState geom =
        GeneralSerializer::SerializeLink(c, u"RenderGeom", node->RenderGeometry(), ctx);
    if (geom != eSerializerSuccess)
        return geom;
    GeneralSerializer::Serialize(node->WorldBox(), u"WorldBox", c.get(), ctx);
    return GeneralSerializer::SerializeLink(c, u"EffectInstance", node->EffectInst(), ctx);
}

ESerializerState GeometryNodeSerializer::DeSerialize(SharedPtr<IContainer>& container,
                                                     SerializationContext& ctx)
{
    const ESerializerState base = RenderNodeSerializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    GeometryNode* node =
        ctx.mObject ? static_cast<GeometryNode*>(ctx.mObject->GetInterface(GeometryNode::InterfaceID()))
                    : nullptr;
    if (!node)
        return eSerializerFailure;
    Hold(node);
    SerializationContextStack guard(ctx);
    SharedPtr<IContainer> c = container;
    Objects::IBaseInterface* loaded = nullptr;
    DeserializeLinkContainer(loaded, c, u"RenderGeom", ctx);
    // The setter is called only if the link gave a render geometry; otherwise the node keeps what
    // it has and the load goes on.
    if (auto* geom = loaded ? static_cast<Devices::IRenderGeom*>(
                                  loaded->GetInterface(Devices::IRenderGeom::InterfaceID()))
                            : nullptr)
        node->RenderGeometry(geom);
    Objects::SBox3 box;
    // A box that cannot be read is not an error: none is set here, and the double serializer tests
    // for that case through WorldBoxValid.
    if (GeneralSerializer::DeSerialize(box, u"WorldBox", c.get(), ctx) == eSerializerSuccess)
        node->WorldBox(box);
    // Reset so that a link that loads nothing does not leave the geometry in loaded to be queried
    // as an effect.
    loaded = nullptr;
    DeserializeLinkContainer(loaded, c, u"EffectInstance", ctx);
    if (auto* effect = loaded ? static_cast<Devices::EffectInstance*>(
                                    loaded->GetInterface(Devices::EffectInstance::InterfaceID()))
                              : nullptr)
        node->EffectInst(effect);
    return eSerializerSuccess;
}

Objects::IBaseInterface* GeometryNodeDoubleSerializer::NewResourceInstance(SharedPtr<IContainer>&,
                                                                           SerializationContext&)
{
    return static_cast<Objects::ARefCounted*>(new GeometryNodeDouble());
}

ESerializerState GeometryNodeDoubleSerializer::Serialize(Objects::IBaseInterface* object,
                                                         SharedPtr<IContainer>& parent,
                                                         SerializationContext& ctx)
{
    const ESerializerState base = GeometryNodeSerializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    GeometryNodeDouble* node =
        static_cast<GeometryNodeDouble*>(object->GetInterface(GeometryNodeDouble::InterfaceID()));
    if (!node)
        return eSerializerFailure;
    // GeometryOrigin() is what is stored under the key GeometryOffset; DeSerialize gives it back
    // through GeometryOffset().
    const vec3<double> offset = node->GeometryOrigin();
    // Relies on ctx.mContainer still being this node's container after the base call has written
    // its links.
    return GeneralSerializer::SetProperty(ctx.mContainer.get(), u"GeometryOffset", &offset, ctx);
}

ESerializerState GeometryNodeDoubleSerializer::DeSerialize(SharedPtr<IContainer>& container,
                                                           SerializationContext& ctx)
{
    const ESerializerState base = GeometryNodeSerializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    GeometryNodeDouble* node =
        ctx.mObject
            ? static_cast<GeometryNodeDouble*>(ctx.mObject->GetInterface(GeometryNodeDouble::InterfaceID()))
            : nullptr;
    if (!node)
        return eSerializerFailure;
    vec3<double> offset{0.0, 0.0, 0.0};
    // Unlike the box, the offset is required: if it cannot be read the load fails, and the zero
    // start value is not applied in its place.
    if (GeneralSerializer::GetProperty(container.get(), u"GeometryOffset", &offset, ctx) !=
        eSerializerSuccess)
        return eSerializerFailure;
    // The stored offset is the node's, whether or not it lies inside the
    // stored world box: it is applied with the box unknown, which stores it
    // as it is, and the box is set again afterwards.
    const bool boxKnown = node->Test(Graphics::ItemFlag::WorldBoxValid);
    // Read before the flag is cleared, since the same box has to be put back afterwards.
    const Objects::SBox3 box = node->WorldBox();
    node->SetFlags(Graphics::ItemFlag::WorldBoxValid, false);
    node->GeometryOffset(offset);
    // Only a box that was valid before is put back; a node without a known box is not given one
    // here.
    if (boxKnown)
    {
        Objects::SBox3 again = box;
        node->WorldBox(again);
    }
    return eSerializerSuccess;
}

} // namespace Serialization
} // namespace Vyx
