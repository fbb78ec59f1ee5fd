/*
 * Keeps an ordered list of counted node pointers in which slots may be null, together with
 * mLiveCount, the number of non-null ones. SoftRemove nulls a slot so that other indices stay put,
 * RemoveAt closes the gap at once, and Compress squeezes out the nulls later, keeping the order.
 * Code that changes entries must keep mLiveCount in step, because IsCompressed compares it with
 * Count() to tell whether there are gaps.
 */
#include "core/nodes/RenderNodeList.h"

#include <cstring>

namespace Vyx
{
namespace Graphics
{
RenderNodeList::RenderNodeList(const RenderNodeList& other)
    : ListOfNodes(), NetObjectCountImpl<RenderNodeList>()
{
    ListOfNodes::SetCapacity(other.Capacity());
    for (int i = 0; i < other.Count(); ++i)
        ListOfNodes::Add(other[i]);
    mLiveCount = other.mLiveCount;
}

RenderNodeList& RenderNodeList::operator=(const RenderNodeList& other)
{
    if (this != &other)
    {
        ListOfNodes::operator=(other);
        mLiveCount = other.mLiveCount;
    }
    return *this;
}

bool RenderNodeList::Grow()
{
    // Capacity grows 0, 2, 6, 14 when the list is full each time; the added 2 lets an empty list
    // grow at all.
    return ListOfNodes::SetCapacity(Count() * 2 + 2);
}

bool RenderNodeList::Add(ARenderNode* node)
{
    if (!node)
        return false;
    if (Count() >= Capacity() && !Grow())
        return false;
    ListOfNodes::Add(node);
    ++mLiveCount;
    return true;
}

bool RenderNodeList::Insert(int index, ARenderNode* node)
{
    if (!node || index < 0 || index > Count())
        return false;
    if (Count() >= Capacity() && !Grow())
        return false;
    int n = Count();
    ListOfNodes::Add(nullptr);
    ARenderNode** data = Data();
    // The pointers move with their references, so no counts change. Inserting at 1 in a list of 4
    // moves slots 1 to 3 into 2 to 4.
    std::memmove(data + index + 1, data + index, sizeof(ARenderNode*) * (n - index));
    // This slot still repeats the pointer now at index + 1; left there, SetAt would release a
    // reference that the moved entry needs.
    data[index] = nullptr;
    ListOfNodes::SetAt(index, node);
    ++mLiveCount;
    return true;
}

bool RenderNodeList::RemoveAt(int index)
{
    if (index < 0 || index >= Count())
        return false;
    ARenderNode** data = Data();
    ARenderNode* node = data[index];
    int n = Count();
    std::memmove(data + index, data + index + 1, sizeof(ARenderNode*) * (n - index - 1));
    data[n - 1] = nullptr;
    ListOfNodes::SetCount(n - 1); // the last slot is null now: nothing released there
    if (node)
    {
        // The slot was overwritten by raw pointer writes, which release nothing, so the list's
        // reference is given up by hand.
        node->ReleaseRef();
        --mLiveCount;
    }
    return true;
}

bool RenderNodeList::Remove(ARenderNode* node)
{
    int index = IndexOf(node);
    return index >= 0 && RemoveAt(index);
}

bool RenderNodeList::SoftRemove(int index)
{
    if (index < 0 || index >= Count())
        return false;
    if (!Data()[index])
        return true;
    ListOfNodes::SetAt(index, nullptr);
    --mLiveCount;
    return true;
}

bool RenderNodeList::SoftRemove(ARenderNode* node)
{
    int index = IndexOf(node);
    return index >= 0 && SoftRemove(index);
}

void RenderNodeList::SetAt(int index, ARenderNode* node)
{
    if (index < 0 || index >= Count())
        return;
    // Only tested for null after the call below, never dereferenced, since replacing the entry may
    // destroy the node.
    ARenderNode* old = Data()[index];
    ListOfNodes::SetAt(index, node);
    if (!old && node)
        ++mLiveCount;
    else if (old && !node)
        --mLiveCount;
}

int RenderNodeList::IndexOf(ARenderNode* node) const
{
    if (!node)
        return -1;
    ARenderNode** data = Data();
    for (int i = 0; i < Count(); ++i)
        if (data[i] == node)
            return i;
    return -1;
}

void RenderNodeList::SetCount(int n)
{
    if (n < 0)
        return;
    ARenderNode** data = Data();
    // Live entries in the cut tail are counted out before the base drops them. With n at or above
    // Count() the loop does nothing.
    for (int i = Count() - 1; i >= n; --i)
        if (data[i])
            --mLiveCount;
    ListOfNodes::SetCount(n);
}

bool RenderNodeList::SetCapacity(int n)
{
    if (n < 0)
        return false;
    if (n < Count())
        SetCount(n);
    return ListOfNodes::SetCapacity(n);
}

void RenderNodeList::Clear()
{
    ListOfNodes::Clear();
    mLiveCount = 0;
}

// Slots A, null, B, null, C become A, B, C, null, null with found at 3, and the cut to 3 then
// drops only nulls.
void RenderNodeList::Compress()
{
    if (IsCompressed())
        return;
    ARenderNode** data = Data();
    int found = 0;
    for (int i = 0; i < Count(); ++i)
    {
        if (!data[i])
            continue;
        if (i != found)
        {
            data[found] = data[i]; // the moved entry keeps its reference
            data[i] = nullptr;
        }
        ++found;
    }
    if (found != mLiveCount)
        return; // inconsistent count: the list stays uncompressed
    ListOfNodes::SetCount(found);
}

ListOfNodes& RenderNodeList::RenderNodes()
{
    // The result is this same list, so a later SoftRemove puts a gap back into what the caller
    // holds.
    Compress();
    return *this;
}
} // namespace Graphics
} // namespace Vyx
