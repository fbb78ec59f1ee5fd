/*
 * Presents one merged item as a render node by registering it in the node's attribute cache and
 * answering geometry, matrix and box queries from it. The box is computed on demand: a new item,
 * geometry or matrix clears WorldBoxValid, and the next WorldBox call works it out again. A new
 * item or geometry is also registered afresh. Copies share the merged item and the key.
 */
#include "consolidation/world/ConsolidationNode.h"

#include "consolidation/keys/BaseBucketKey.h"
#include "core/nodes/AttributeCache.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/meshes/RenderGeom.h"
#include "platform/objects/math/ALocaleStrategy.h"

#include <new>

namespace Vyx
{
namespace Graphics
{
// The key is kept as a plain pointer that the node does not delete, so it must outlive the node.
ConsolidationNode::ConsolidationNode(ConsolidationBucket* bucket, BaseBucketKey* key) : mKey(key)
{
    // The cache has to be set before RegisterItem, which does nothing without one.
    Attributes(AttributeCache::New());
    mItem = new ConsolidationItem(bucket);
    RegisterItem();
}

ConsolidationNode::ConsolidationNode(const ConsolidationNode& other)
    : ARenderNode(other), NetObjectCountImpl<ConsolidationNode>(other), mBox(other.mBox), mItem(other.mItem),
      mVertexFormat(other.mVertexFormat), mKey(other.mKey)
{
    // A cache of its own, so that registering here leaves the other node's cache alone.
    Attributes(AttributeCache::New());
    RegisterItem();
}

ConsolidationNode& ConsolidationNode::operator=(const ConsolidationNode& other)
{
    if (this == &other)
        return *this;
    ARenderNode::operator=(other);
    mBox = other.mBox;
    mItem = other.mItem;
    mVertexFormat = other.mVertexFormat;
    mKey = other.mKey;
    RegisterItem();
    return *this;
}

void ConsolidationNode::RegisterItem()
{
    AttributeCache* cache = Attributes();
    if (!cache)
        return;
    // The earlier entry goes first, so a replaced item does not stay listed; with a null item
    // nothing is added in its place.
    cache->RemoveDataType(AttributeLODList::BaseDataID(), 1);
    if (ConsolidationItem* item = mItem.Get())
        cache->AddCache(AttributeLODList::BaseDataID(), AttributeLODList::UnstylizedID(), AsRefCounted(item),
                        15, false, 1);
}

Objects::UString* ConsolidationNode::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"ConsolidationNode");
    return id;
}

void* ConsolidationNode::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    if (void* answer = ARenderNode::GetInterface(id))
        return answer;
    return mKey ? mKey->GetInterface(id) : nullptr;
}

Objects::UString* ConsolidationNode::ClassName()
{
    return InterfaceID();
}

void ConsolidationNode::RenderItem(ConsolidationItem* item)
{
    if (item == mItem.Get())
        return;
    mItem = item;
    RegisterItem();
    SetFlags(ItemFlag::WorldBoxValid, false);
}

void ConsolidationNode::RenderGeometry(Devices::IRenderGeom* geometry)
{
    ConsolidationItem* item = mItem.Get();
    if (!item)
        return;
    // The same geometry again skips the registration and keeps the box, but the realized flag
    // below is set either way, even for null.
    if (item->RenderGeometry() != geometry)
    {
        item->RenderGeometry(geometry);
        RegisterItem();
        SetFlags(ItemFlag::WorldBoxValid, false);
    }
    SetFlags(ItemFlag::GeometryRealized, true);
}

void ConsolidationNode::EffectInst(Devices::EffectInstance* effect)
{
    if (ConsolidationItem* item = mItem.Get())
        item->EffectInst(effect);
    // Unlike in RenderGeometry, the flag is set even when there is no item to take the effect.
    SetFlags(ItemFlag::EffectRealized, true);
}

Objects::SBox3 ConsolidationNode::WorldBox()
{
    if (!Test(ItemFlag::WorldBoxValid))
    {
        Devices::IRenderGeom* geometry = RenderGeometry();
        mBox = geometry ? BoxOfModel(geometry->ModelBox()) : Objects::SBox3();
        Objects::SharedMatrix* matrix = mItem.Get() ? mItem->WorldMatrix() : nullptr;
        // The matrix comes first and the change out of the node's locale second, since the matrix
        // result is relative to that locale. An infinite box skips both steps, and so does a box
        // without a matrix.
        if (matrix && !IsInfiniteBox(mBox))
        {
            mBox.TransformAndRebox(matrix->Matrix());
            Objects::ALocaleStrategy::TransformBox(mBox, Locale(), nullptr);
        }
        SetFlags(ItemFlag::WorldBoxValid, true);
    }
    return mBox;
}

void ConsolidationNode::WorldMatrix(Objects::SharedMatrix* m, bool)
{
    ConsolidationItem* item = mItem.Get();
    if (!item || item->WorldMatrix() == m)
        return;
    item->WorldMatrix(m);
    // WorldBox applies matrix and locale together, so the key's locale is taken along with the new
    // matrix. The same matrix pointer returns earlier and leaves the locale as it was.
    Locale(mKey ? mKey->Locale() : nullptr);
    SetFlags(ItemFlag::WorldBoxValid, false);
}

void ConsolidationNode::WorldMatrix(const mat4<double>& m, Objects::ALocaleStrategy* strategy)
{
    Objects::SharedMatrix* combined = CombineOriginAndWorld(m, strategy);
    // Without an item nothing would take the combined matrix, so it is discarded here.
    if (ConsolidationItem* item = mItem.Get())
        item->WorldMatrix(combined);
    else
        DiscardShared(combined);
    SetFlags(ItemFlag::WorldBoxValid, false);
}

Objects::SharedMatrix* ConsolidationNode::WorldMatrix()
{
    return mItem.Get() ? mItem->WorldMatrix() : nullptr;
}
} // namespace Graphics
} // namespace Vyx
