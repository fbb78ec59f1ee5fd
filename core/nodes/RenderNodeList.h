/*
 * Declares a node list that tracks its nulled slots through a live count. Callers that need
 * indices to stay put use SoftRemove, then call Compress() or take RenderNodes() when they want
 * the list without gaps.
 */
#pragma once

#include <utility>

#include "core/nodes/ListOfNodes.h"
#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// A node list whose entries can be nulled in place and squeezed out later.
class VYX_GRAPHICS_API RenderNodeList : public ListOfNodes, public Objects::NetObjectCountImpl<RenderNodeList>
{
public:
    RenderNodeList() = default;
    explicit RenderNodeList(int capacity) : ListOfNodes(capacity) {}
    RenderNodeList(const RenderNodeList& other);
    RenderNodeList& operator=(const RenderNodeList& other);
    ~RenderNodeList() override = default;
    // Exchanges two lists' entries without allocating.
    void Swap(RenderNodeList& other) noexcept
    {
        ListOfNodes::Swap(other);
        std::swap(mLiveCount, other.mLiveCount);
    }

    bool Add(ARenderNode* node);
    bool Insert(int index, ARenderNode* node);
    bool Remove(ARenderNode* node);
    bool RemoveAt(int index);
    bool SoftRemove(int index);
    bool SoftRemove(ARenderNode* node);
    void SetAt(int index, ARenderNode* node);
    // Null is never found, even in a list with nulled slots, because IndexOf answers -1 for it.
    bool Contains(ARenderNode* node) const { return IndexOf(node) >= 0; }
    int IndexOf(ARenderNode* node) const;
    // The index is not checked, and a soft-removed slot gives null.
    ARenderNode* operator[](int index) const { return Data()[index]; }
    void SetCount(int n);
    bool SetCapacity(int n) override;
    void Clear();
    bool IsCompressed() const { return mLiveCount == Count(); }
    void Compress();
    ListOfNodes& RenderNodes();
    int LiveCount() const { return mLiveCount; }

private:
    bool Grow();

    // Stays between 0 and Count(), and equals Count() when no slot is null.
    int mLiveCount = 0;

    VYX_NET_OBJECT_COUNT(RenderNodeList);
};
} // namespace Graphics
} // namespace Vyx
