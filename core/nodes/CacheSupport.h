#pragma once

#include "platform/devices/drawing/RenderItem.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/strings/UString.h"

#include <new>

namespace Vyx
{
namespace Graphics
{
// The items of one LOD in the list-per-LOD form of a cache: a list holding one
// reference per item.
class ItemLODList
    : public Objects::_ListBase<Objects::ARefCounted*, Objects::RefCountedLifetime<Objects::ARefCounted*>>
{
};

namespace CacheSupport
{
inline Objects::UString* Intern(const wchar* text)
{
    return Objects::Intern(text);
}

inline ItemLODList* NewItemList(int capacity)
{
    ItemLODList* list = new (std::nothrow) ItemLODList();
    if (list && capacity > 0 && !list->SetCapacity(capacity))
    {
        delete list;
        return nullptr;
    }
    return list;
}

inline void DestroyItemList(ItemLODList* list)
{
    delete list;
}

// Grows to count x 2 + 2 when full.
inline bool AddToItemList(ItemLODList* list, Objects::ARefCounted* item)
{
    if (list->Count() >= list->Capacity() && !list->SetCapacity(list->Count() * 2 + 2))
        return false;
    return list->Add(item);
}

inline int ItemListCount(const ItemLODList* list)
{
    return list ? list->Count() : 0;
}

inline Objects::ARefCounted* ItemListAt(const ItemLODList* list, int i)
{
    return list->Data()[i];
}

inline Devices::IRenderItem* AsRenderItem(Objects::ARefCounted* entry)
{
    return static_cast<Devices::IRenderItem*>(entry->GetInterface(Devices::IRenderItem::InterfaceID()));
}
} // namespace CacheSupport
} // namespace Graphics
} // namespace Vyx
