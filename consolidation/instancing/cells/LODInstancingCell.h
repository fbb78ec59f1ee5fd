#pragma once

#include "core/bsp/BSPCell.h"
#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
class LODInstancingNode;
class LODInstancingWorld;

// The cell of a LOD instancing world's tree. Its members are the world's
// occurrence nodes; the cell's LOD instancing node, made with the first
// member, stands for all of them in a traversal. Cells split at member
// boundaries once they hold 20 times their split attempt members (320 for a
// new cell) and fold back the children that stay small, so that each cell
// keeps enough occurrences for instancing to pay.
class VYX_GRAPHICS_API LODInstancingCell : public BSPCell,
                                           public Objects::NetObjectCountImpl<LODInstancingCell>
{
    VYX_NET_OBJECT_COUNT(LODInstancingCell);

public:
    static constexpr unsigned char kInitialSplitAttempt = 16;

    // The root form.
    LODInstancingCell(LODInstancingWorld* world, int depth, int capacity);
    // The child form: the world comes from the parent.
    LODInstancingCell(LODInstancingCell* parent, int depth, int capacity);
    // A cell names itself in its members: two cells would answer for one.
    LODInstancingCell(const LODInstancingCell&) = delete;
    LODInstancingCell& operator=(const LODInstancingCell&) = delete;
    ~LODInstancingCell() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    // Splits the cell when it is due (under its pooled mutex), unless the
    // world has settled its cells; filter 0 then walks the members, any other
    // the instancing node and the children.
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter filter) override;
    using BSPCell::GetIterator;
    void RemoveAllMembers() override;
    void MemberAdded(ARenderNode* node) override;
    void MemberRemoved(ARenderNode* node) override;

    LODInstancingNode* InstancingNode() const { return mInstancingNode.Get(); }
    // Replaces the cell's node.
    void InstancingNode(LODInstancingNode* node);
    LODInstancingWorld* World() const { return mWorld; }

protected:
    BSPCell* CreateBSPCell(BSPCell* parent, int depth, int capacity, unsigned char strategy) override;
    void DumpImp() override;
    void PreSplit() override;
    void PostSplit() override;

private:
    // The members that name this cell stop naming it.
    void ReleaseMemberCells();

    Objects::AutoPtr<LODInstancingNode> mInstancingNode;
    LODInstancingWorld* mWorld = nullptr;
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
