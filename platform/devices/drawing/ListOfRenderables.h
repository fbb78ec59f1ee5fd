#pragma once

#include <vector>

#include "platform/devices/DevicesExport.h"
#include "platform/devices/drawing/RenderItem.h"

namespace Vyx::Devices
{

// The render items of a state, each held by one reference.
class VYX_DEVICES_API ListOfRenderables
{
public:
    ListOfRenderables() = default;
    explicit ListOfRenderables(int capacity);
    ListOfRenderables(const ListOfRenderables& other);
    ListOfRenderables& operator=(const ListOfRenderables& other);
    ~ListOfRenderables();

    // Add, Clear and indexing run for every node of a traversal: inline.
    bool Add(IRenderItem* item)
    {
        try
        {
            mItems.push_back(item);
        }
        catch (...)
        {
            // Out of memory: the item is not added (nor held) and the caller hears false.
            return false;
        }
        if (item)
            item->AddRef();
        return true;
    }
    // Room for n items in all, so that adding up to n cannot fail; false when
    // out of memory (the list is unchanged).
    bool Reserve(int n)
    {
        try
        {
            mItems.reserve(n > 0 ? static_cast<size_t>(n) : 0);
        }
        catch (...)
        {
            // Out of memory: the caller hears false and the list keeps what it held.
            return false;
        }
        return true;
    }
    void SetAt(int index, IRenderItem* item);
    bool RemoveAt(int index);
    // Takes each item out before releasing it, so the list stays consistent
    // if a release reaches back into it, and keeps its storage: states are
    // recycled every traversal and refilled at once.
    void Clear()
    {
        while (!mItems.empty())
        {
            IRenderItem* i = mItems.back();
            mItems.pop_back();
            if (i)
                i->ReleaseRef();
        }
    }
    int Count() const { return static_cast<int>(mItems.size()); }
    IRenderItem* operator[](int index) const
    {
        if (index < 0 || index >= Count())
            return nullptr;
        return mItems[static_cast<size_t>(index)];
    }

private:
    std::vector<IRenderItem*> mItems;
};

} // namespace Vyx::Devices
