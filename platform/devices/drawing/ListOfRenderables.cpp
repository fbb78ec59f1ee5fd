#include "platform/devices/drawing/ListOfRenderables.h"
#include "platform/devices/system/Sys.h"

namespace Vyx::Devices
{

ListOfRenderables::ListOfRenderables(int capacity)
{
    try
    {
        mItems.reserve(static_cast<size_t>(capacity > 0 ? capacity : 0));
    }
    catch (...)
    {
        // Out of memory: the capacity is only a hint; items are stored as they come.
    }
}

ListOfRenderables::ListOfRenderables(const ListOfRenderables& other)
{
    *this = other;
}

ListOfRenderables& ListOfRenderables::operator=(const ListOfRenderables& other)
{
    if (&other == this)
        return *this;
    // The copy is made aside, so that a copy that fails leaves the list as it
    // was rather than holding part of the other's items.
    std::vector<IRenderItem*> items;
    try
    {
        items = other.mItems;
    }
    catch (...)
    {
        Sys::Error("Out of memory: the list of render items is not copied.", "ListOfRenderables");
        return *this;
    }
    for (IRenderItem* i : items)
        if (i)
            i->AddRef();
    items.swap(mItems);
    for (IRenderItem* i : items)
        if (i)
            i->ReleaseRef();
    return *this;
}

ListOfRenderables::~ListOfRenderables()
{
    Clear();
}

void ListOfRenderables::SetAt(int index, IRenderItem* item)
{
    if (index < 0 || index >= Count())
        return;
    if (item)
        item->AddRef();
    IRenderItem* old = mItems[static_cast<size_t>(index)];
    mItems[static_cast<size_t>(index)] = item;
    if (old)
        old->ReleaseRef();
}

bool ListOfRenderables::RemoveAt(int index)
{
    if (index < 0 || index >= Count())
        return false;
    IRenderItem* old = mItems[static_cast<size_t>(index)];
    mItems.erase(mItems.begin() + index);
    if (old)
        old->ReleaseRef();
    return true;
}

} // namespace Vyx::Devices
