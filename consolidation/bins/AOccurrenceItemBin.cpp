#include "consolidation/bins/AOccurrenceItemBin.h"

#include <algorithm>

#include "consolidation/keys/BaseBucketKey.h"
#include "core/nodes/GeometryNode.h"
#include "platform/devices/effects/EffectInstance.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// The identity of the device effect behind a node: its effect's address
// with the low four bits taken from the instance's; 0 without one.
uintptr_t ItemKey(ARenderNode* node)
{
    auto* geometry =
        node ? static_cast<GeometryNode*>(node->GetInterface(GeometryNode::InterfaceID())) : nullptr;
    Devices::IRenderItem* item = geometry ? geometry->RenderItem() : nullptr;
    Devices::EffectInstance* instance = item ? item->EffectInst() : nullptr;
    if (!instance)
        return 0;
    const auto effect = reinterpret_cast<uintptr_t>(instance->Effect());
    const auto own = reinterpret_cast<uintptr_t>(instance);
    return (effect & ~uintptr_t(0xF)) | (own & uintptr_t(0xF));
}
} // namespace

Objects::UString* AOccurrenceItemBin::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"AOccurrenceItemBin");
    return id;
}

void* AOccurrenceItemBin::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Objects::UString* AOccurrenceItemBin::ClassName()
{
    return InterfaceID();
}

void AOccurrenceItemBin::Sort()
{
    BaseBucketKey* key = Key();
    if ((key && key->EffectInst()) || IsSorted())
        return;
    UnorderedListOfNodes& items = UnconsolidatedItems();
    if (items.Count() > 2)
    {
        // The list's pointers move, their references with them.
        ARenderNode** first = items.Data();
        std::stable_sort(first, first + items.Count(),
                         [](ARenderNode* a, ARenderNode* b) { return ItemKey(a) > ItemKey(b); });
    }
    IsSorted(true);
}
} // namespace Graphics
} // namespace Vyx
