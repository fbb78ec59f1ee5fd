#pragma once

#include "core/bsp/BSPCell.h"
#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "platform/devices/DeviceTypes.h"

#include <cstdint>

namespace Vyx
{
namespace Graphics
{
class ConsolidationMapping;
class LODConsolidatedWorld;
class LODConsolidationNode;

// The cell of a LOD-consolidated world's tree. Its members are kept with the
// text nodes first; it gives every member a LOD consolidation node (one for
// the text members, one for the others) and keeps the member's consolidation
// mapping pointing at it. It splits with a balance-first test over binned
// member bounds, folds two small leaf children back before it is iterated,
// and yields its children front to back and then its consolidation nodes.
class VYX_GRAPHICS_API LODConsolidationCell : public BSPCell,
                                              public Objects::NetObjectCountImpl<LODConsolidationCell>
{
    VYX_NET_OBJECT_COUNT(LODConsolidationCell);

public:
    // The root form.
    LODConsolidationCell(LODConsolidatedWorld* world, int depth, int capacity);
    // The child form: the world comes from the parent.
    LODConsolidationCell(LODConsolidationCell* parent, int depth, int capacity);
    // Cells own their subtree and their members' mappings point at their
    // nodes: a copy would leave two cells answering for one mapping.
    LODConsolidationCell(const LODConsolidationCell&) = delete;
    LODConsolidationCell& operator=(const LODConsolidationCell&) = delete;
    ~LODConsolidationCell() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    // Filter 2 gives the plain cell iterator; any other splits and folds the
    // cell under its pooled mutex first, unless the world has settled its
    // cells (then the cell is left as it is).
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter filter) override;
    using BSPCell::GetIterator;
    bool RemoveMember(int index) override;
    bool RemoveMember(ARenderNode* node) override;
    void RemoveAllMembers() override;
    void MemberAdded(ARenderNode* node) override;
    void MemberRemoved(ARenderNode* node) override;

    LODConsolidationNode* ConsolidationNode(int i) const;
    void ConsolidationNode(LODConsolidationNode* node, int i);
    int ConsolidationNodeCount() const { return mConsolidationNodeCount; }
    bool AddConsolidationNode(LODConsolidationNode* node);
    LODConsolidationNode* FindNode(Objects::UString* className) const;
    LODConsolidatedWorld* ConsolidatedWorld() const { return mWorld; }
    int TextNodeCount() const { return mTextNodeCount; }
    int OtherNodeCount() const { return mMembers.Count() - mTextNodeCount; }

    unsigned char ComputeSplitAttempt(int memberCount);
    void CompressLeaves();
    // Splits and folds every cell of the subtree as iterating it would, the
    // children before their parent, until none is left to split or fold.
    // For the world, while no pass runs.
    void SettleSubtree();
    // Takes a member out of the list without telling its consolidation node:
    // the member keeps its mapping (used to move members between cells).
    bool RemoveFromMemberList(int index);
    uint64_t SizeofConsolidatedItems(Devices::EMemoryScope scope);

    int MeanWidthMinCellCapacity() override;

    static bool IsTextNode(ARenderNode* node);

protected:
    BSPCell* CreateBSPCell(BSPCell* parent, int depth, int capacity, unsigned char strategy) override;
    void DumpImp() override;
    void PrintInfo() override;
    void AddToMemberList(ARenderNode* node) override;
    float TestBinnedAxis(int axis, vec2<int>* bins, int binCount, double& position, int& upperCount,
                         int& lowerCount) override;
    void PreSplit() override;
    void PostSplit() override;
    // While hooks are held back, a cell without text members hands its
    // members down as they are: each one's hooks would only note that an
    // other member came, which PostSplit notes once per child.
    bool HandsMembersDown() const override { return mHooksHeld && mTextNodeCount == 0; }

private:
    // Moves the member at i into the last text slot's place when it is a
    // text member, so that removing the returned index keeps the text range
    // in front.
    int PrepareRemoval(int index);
    void MoveMembersFrom(LODConsolidationCell* child, bool tellChild);
    // Splits the cell and, while its subtree splits, lets the members move
    // down with no hook: each member's mapping is set once afterwards, in
    // the cell it ends in (SettleMembers), as the hooks of every move would
    // have left it.
    void SplitMovingMembersFirst();
    void SettleMembers(bool top);
    // Clears the flags of every member's mapping of this world.
    void ClearMemberFlags();
    // The cell's node for text or other members, made when it has none;
    // null when it cannot be made.
    LODConsolidationNode* FindOrMakeNode(bool text);
    // Points the member's mapping at the node (the node it held lets the
    // member go) and clears the mapping's flags.
    static void MapTo(ARenderNode* member, ConsolidationMapping& mapping, LODConsolidationNode* node);

    // The kinds of member (kText, kOther) that reached this cell while its
    // split ran without hooks, in the order they first came.
    unsigned char mArrivedKinds[2] = {0, 0};
    unsigned char mArrivedCount = 0;
    // While true, member hooks and the split's flag clearing are held back
    // (the cell is in a subtree that SplitMovingMembersFirst splits).
    bool mHooksHeld = false;
    // Whether a split with hooks held back left the members' flags to clear.
    bool mFlagsHeld = false;

    Objects::AutoPtr<LODConsolidationNode> mConsolidationNodes[2];
    int mConsolidationNodeCount = 0;
    int mTextNodeCount = 0;
    LODConsolidatedWorld* mWorld = nullptr;
};
} // namespace Graphics
} // namespace Vyx
