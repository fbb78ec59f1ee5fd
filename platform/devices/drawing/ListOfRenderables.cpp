#include "platform/devices/drawing/ListOfRenderables.h"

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
    Clear();
    for (IRenderItem* i : other.mItems)
        Add(i);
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
