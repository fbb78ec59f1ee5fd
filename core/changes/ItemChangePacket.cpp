/*
 * Applies a new mesh or effect instance to a geometry node, after the base packet's own changes.
 * The change bits decide which of the stored pointers count, so a null pointer with its bit set is
 * an edit in itself: it marks that part of the node as not realized.
 */
#include "core/changes/ItemChangePacket.h"

#include "core/nodes/GeometryNode.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

UString* ItemChangePacket::InterfaceID()
{
    static UString* id = Intern(u"ItemChangePacket");
    return id;
}

ItemChangePacket::ItemChangePacket(GeometryNode* node) : ChangePacket(node) {}

void* ItemChangePacket::GetInterface(UString* id)
{
    if (id == InterfaceID())
        return this;
    return ChangePacket::GetInterface(id);
}

UString* ItemChangePacket::ClassName()
{
    return InterfaceID();
}

GeometryNode* ItemChangePacket::Item() const
{
    // The unchecked cast rests on the constructor, which takes nothing but a GeometryNode.
    return static_cast<GeometryNode*>(mNode.Get());
}

void ItemChangePacket::NewMesh(Devices::IRenderGeom* mesh)
{
    // Storing the pointer is not enough: UpdateNode and MergeChanges look at it only when the
    // NewMesh bit is in the change type.
    mNewMesh = mesh;
}

void ItemChangePacket::NewEffectInstance(Devices::EffectInstance* effect)
{
    mNewEffectInstance = effect;
}

bool ItemChangePacket::UpdateNode()
{
    bool result = ChangePacket::UpdateNode();
    GeometryNode* node = Item();
    if (!node)
        return result;
    if (mChangeType & ChangeFlag::NewMesh)
    {
        if (mNewMesh.Get())
        {
            node->RenderGeometry(mNewMesh.Get());
            // A mesh handed again may have new vertices: its box is taken
            // afresh either way.
            node->SetFlags(ItemFlag::WorldBoxValid, false);
        }
        else
            node->SetFlags(ItemFlag::GeometryRealized, false);
        // A mesh edit makes the result true whatever the base returned; an effect edit leaves it
        // as it was.
        result = true;
    }
    if (mChangeType & ChangeFlag::NewEffect)
    {
        if (mNewEffectInstance.Get())
            node->EffectInst(mNewEffectInstance.Get());
        else
            node->SetFlags(ItemFlag::EffectRealized, false);
    }
    return result;
}

IChangePacket& ItemChangePacket::MergeChanges(IChangePacket& laterPacket)
{
    ChangePacket::MergeChanges(laterPacket);
    // A node that is to be removed needs no new mesh or effect, so neither is taken over.
    if (mChangeType & ChangeFlag::Remove)
        return *this;
    ItemChangePacket* later = dynamic_cast<ItemChangePacket*>(&laterPacket);
    if (!later)
        return *this;
    // The bit is tested, not the pointer, so a later null mesh also replaces an earlier one.
    if (later->mChangeType & ChangeFlag::NewMesh)
    {
        mNewMesh = later->mNewMesh.Get();
        mNewBoundingBox = later->mNewBoundingBox;
    }
    if (later->mChangeType & ChangeFlag::NewEffect)
        mNewEffectInstance = later->mNewEffectInstance.Get();
    return *this;
}
} // namespace Graphics
} // namespace Vyx
