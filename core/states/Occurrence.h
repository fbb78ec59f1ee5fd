#pragma once

#include "core/CoreTypes.h"
#include "foundation/Export.h"
#include "foundation/PooledAllocation.h"

namespace Vyx
{
namespace Graphics
{
class ARenderNode;
class BaseGroupNode;

// One occurrence of a render node: the node under the chain of occurrences of
// the nodes above it, from the root of a traversal down. A traversal with
// occurrence paths builds one link for every iterator it pushes below an
// original node; traversal states hold the current link as their path. A
// chain is never changed once built, so threads share it without locks.
class VYX_GRAPHICS_API Occurrence : public Objects::ARefCounted,
                                    public Objects::NetObjectCountImpl<Occurrence>
{
    VYX_POOLED_ALLOCATION(Occurrence, 32)

public:
    // Holds a reference on both; either may be null. A node that nobody
    // counts (a host's node held without references) is only pointed to, so
    // that letting the occurrence go never destroys it.
    Occurrence(Occurrence* parent, ARenderNode* node);
    Occurrence(const Occurrence& other);
    Occurrence& operator=(const Occurrence&) = delete;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    // The occurrence of the enclosing node; null at the top.
    Occurrence* Parent() const { return mParent; }
    ARenderNode* RenderNode() const { return mNode; }
    // The node seen as a group node; null when it is none.
    BaseGroupNode* Group() const;
    // The order of two paths, compared from the leaf upwards by node
    // identity: 0 for the same path, -1 when a orders first (a path that ends
    // first, or whose first differing node has the smaller address).
    static int Compare(const Occurrence* a, const Occurrence* b);
    int Compare(const Occurrence* other) const { return Compare(this, other); }
    bool IsAboutToChange() const { return mAboutToChange; }
    void AboutToChange(bool on) { mAboutToChange = on; }

protected:
    ~Occurrence() override;

private:
    // Both held by one reference. The parent is let go link by link, without
    // recursion, so that the deepest chain is freed on any stack.
    Occurrence* mParent;
    ARenderNode* mNode;
    bool mNodeCounted;
    bool mAboutToChange = false;

    VYX_NET_OBJECT_COUNT(Occurrence);
};
} // namespace Graphics
} // namespace Vyx
