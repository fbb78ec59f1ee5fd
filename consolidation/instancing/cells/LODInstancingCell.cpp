/*
 * Extends a space-splitting cell so that the occurrences in it are drawn through an instancing
 * node. Adding a member creates the node if needed and files the occurrence with it; removal,
 * clearing and splitting take occurrences out again and keep their back pointers to the cell
 * right. Splitting is lazy: GetIterator triggers it, and PostSplit then pulls the members of
 * underfilled children back up. The node is what InstancingCellIterator yields first, so whether a
 * cell has one decides whether its subtree is walked. DumpImp prints the node's bins.
 */
#include "consolidation/instancing/cells/LODInstancingCell.h"

#include "consolidation/bins/AOccurrenceItemBin.h"
#include "consolidation/instancing/cells/InstancingCellIterator.h"
#include "consolidation/instancing/nodes/LODInstancingNode.h"
#include "consolidation/instancing/nodes/OccurrenceNode.h"
#include "consolidation/instancing/world/LODInstancingWorld.h"
#include "consolidation/mapping/ConsolidationMapping.h"
#include "consolidation/occurrences/OccurrenceWorldSupport.h"
#include "core/nodes/GeometryNode.h"
#include "platform/devices/meshes/InstancedMesh.h"
#include "platform/objects/threads/Mutex.h"
#include "platform/objects/threads/MutexPool.h"
#include "platform/os/OS.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
namespace
{
// The lazy splits of the instancing cells run under the mutex this pool
// gives the cell's address; the pool is this cell type's own.
Objects::Threads::MutexPool<Objects::Threads::Mutex> gCellMutexes(3.4687209f);

OccurrenceNode* AsOccurrence(ARenderNode* node)
{
    return node ? static_cast<OccurrenceNode*>(node->GetInterface(OccurrenceNode::InterfaceID())) : nullptr;
}
} // namespace

LODInstancingCell::LODInstancingCell(LODInstancingWorld* world, int depth, int capacity)
    : BSPCell(nullptr, depth, capacity, 3), mWorld(world)
{
    mSplitAttempts = kInitialSplitAttempt;
}

// A child takes its world from the parent; without one it has no world and splits itself in
// GetIterator.
LODInstancingCell::LODInstancingCell(LODInstancingCell* parent, int depth, int capacity)
    : BSPCell(parent, depth, capacity, 3), mWorld(parent ? parent->mWorld : nullptr)
{
    mSplitAttempts = kInitialSplitAttempt;
}

LODInstancingCell::~LODInstancingCell()
{
    // The node is reference-counted and may outlive the cell through another holder, so it is
    // detached before the cell lets go of it.
    if (LODInstancingNode* node = mInstancingNode.Get())
        node->DetachCell();
    mInstancingNode = nullptr;
    ReleaseMemberCells();
}

Objects::UString* LODInstancingCell::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"LODInstancingCell");
    return id;
}

void* LODInstancingCell::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return BSPCell::GetInterface(id);
}

Objects::UString* LODInstancingCell::ClassName()
{
    return InterfaceID();
}

void LODInstancingCell::InstancingNode(LODInstancingNode* node)
{
    // Without this test, setting the same node again would detach it from the cell that keeps it.
    if (node == mInstancingNode.Get())
        return;
    if (LODInstancingNode* previous = mInstancingNode.Get())
        previous->DetachCell();
    mInstancingNode = node;
    // The new node files every member when it is first drawn.
}

BSPCell* LODInstancingCell::CreateBSPCell(BSPCell* parent, int depth, int capacity, unsigned char)
{
    // A parent that is null or of another class is replaced by this cell. Children must be of this
    // class, because PostSplit casts them without a check.
    auto* cell = parent ? static_cast<LODInstancingCell*>(parent->GetInterface(InterfaceID())) : nullptr;
    return new (std::nothrow) LODInstancingCell(cell ? cell : this, depth, capacity);
}

void LODInstancingCell::ReleaseMemberCells()
{
    for (int i = 0; i < mMembers.Count(); ++i)
        if (OccurrenceNode* occurrence = AsOccurrence(mMembers.Data()[i]))
            if (occurrence->Cell() == this)
                occurrence->Cell(nullptr);
}

void LODInstancingCell::MemberAdded(ARenderNode* member)
{
    OccurrenceNode* occurrence = AsOccurrence(member);
    if (!occurrence)
        return;
    if (mWorld)
        mWorld->CellsChanged();
    // The occurrence names its cell before the node receives it. The node itself is made on the
    // first occurrence, so a cell that never gets one has no node unless it is given one.
    occurrence->Cell(this);
    if (!mInstancingNode.Get())
        mInstancingNode = new LODInstancingNode(this);
    if (LODInstancingNode* node = mInstancingNode.Get())
        node->AddNode(occurrence);
    // The bins find the occurrence's records through its mapping for this
    // world.
    ConsolidationMapping::FindOrCreate(occurrence, LODInstancingWorld::MappingID(mWorld));
}

void LODInstancingCell::MemberRemoved(ARenderNode* member)
{
    OccurrenceNode* occurrence = AsOccurrence(member);
    if (!occurrence)
        return;
    if (mWorld)
        mWorld->CellsChanged();
    // The occurrence leaves the node while it still names this cell. The node stays even when its
    // last member goes; dropping it would make InstancingCellIterator skip the children.
    if (LODInstancingNode* node = mInstancingNode.Get())
        node->RemoveNode(occurrence);
    if (occurrence->Cell() == this)
        occurrence->Cell(nullptr);
}

void LODInstancingCell::RemoveAllMembers()
{
    // The members leave their bins while the node can still find them.
    if (LODInstancingNode* node = mInstancingNode.Get())
        node->ClearInstancing();
    // Must run before the base call, since it finds the occurrences through the member list.
    ReleaseMemberCells();
    BSPCell::RemoveAllMembers();
}

void LODInstancingCell::PreSplit()
{
    // Occurrences leave this cell's bins before the split hands members to the children; those
    // that PostSplit takes back are filed again through MemberAdded.
    if (LODInstancingNode* node = mInstancingNode.Get())
        node->ClearInstancing();
}

void LODInstancingCell::PostSplit()
{
    if (IsLeaf())
        return;
    // The split attempt is the one the split has raised already.
    const float limit = static_cast<float>(mSplitAttempts) * msMeanWidthMinCellCapacity;
    for (BSPCell* child : {mChild0, mChild1})
    {
        // The child splits first, so the count below is of the members it still holds itself after
        // its own split.
        static_cast<LODInstancingCell*>(child)->SplitCell();
        const int n = child->MemberCount();
        if (n < 1 || !(static_cast<float>(n) < limit))
            continue;
        if (mMembers.Count() + n > mMembers.Capacity())
            mMembers.SetCapacity(mMembers.Count() + n);
        // Going down from the end, the member removed is the last one left, so the indices still
        // to visit do not shift. With n = 3 the order is 2, 1, 0.
        for (int i = n - 1; i >= 0; --i)
        {
            // This reference keeps the node alive between leaving the child's list and entering
            // this one.
            Objects::AutoPtr<ARenderNode> node = child->Member(i);
            child->RemoveMember(i);
            const int before = mMembers.Count();
            AddToMemberList(node.Get());
            // An unchanged count means the list did not take the node, and then it must not be
            // filed as a member.
            if (mMembers.Count() != before)
                MemberAdded(node.Get());
        }
    }
}

Objects::IWorldIterator* LODInstancingCell::GetIterator(Objects::ESceneFilter filter)
{
    // A world's passes find its cells settled (the world's GetIterator
    // splits them first), so the cell is not changed while other passes read
    // it. A cell walked on its own splits here.
    if (!mWorld || !mWorld->CellsSettled())
    {
        // Two passes may reach the same cell at once, and splitting moves members. PostSplit goes
        // on to the children through SplitCell, not GetIterator, so this one lock covers the
        // subtree.
        Objects::Threads::Lock lock(gCellMutexes.ForAddress(this));
        SplitCell();
    }
    // Filter value 0 gets the base cell's iterator; any other value gets the instancing walk.
    // Either way the iterator is a new object that the caller has to dispose of.
    if (static_cast<int>(filter) == 0)
        return new BSPCellIterator(this);
    return new InstancingCellIterator(this);
}

namespace
{
constexpr size_t kLineSize = 1000;

constexpr auto DumpLine = &Occurrences::OccurrenceWorldSupport::DumpLine;

int RecordCount(ARenderNode* node)
{
    // Each step may find nothing, for a node that is no geometry, has no render geometry or holds
    // another kind of mesh; the count is then 0, so the dump can print any node.
    auto* geometry =
        node ? static_cast<GeometryNode*>(node->GetInterface(GeometryNode::InterfaceID())) : nullptr;
    Devices::IRenderGeom* g = geometry ? geometry->RenderGeometry() : nullptr;
    auto* mesh =
        g ? static_cast<Devices::InstancedMesh*>(g->GetInterface(Devices::InstancedMesh::InterfaceID()))
          : nullptr;
    return mesh ? mesh->InstanceCount() : 0;
}
} // namespace

void LODInstancingCell::DumpImp()
{
    LODInstancingNode* node = mInstancingNode.Get();
    if (!node)
        return;
    wchar text[kLineSize];
    for (int lod = 0; lod < 15; ++lod)
    {
        // Tested before Bins is called, so the dump only asks for levels that exist. Levels are
        // printed from 1: index 0 appears as "LOD Level 1" and index 14 as 15.
        if (!node->HasLOD(lod))
            continue;
        LODInstancingBins& bins = node->Bins(lod);
        OS::swprintf_s(text, kLineSize, u"LOD Level %d, bin count = %d\n", lod + 1, bins.Count());
        DumpLine(mLevel, text);
        for (int i = 0; i < bins.Count(); ++i)
        {
            AOccurrenceItemBin* bin = bins[i];
            const UnorderedListOfNodes* instancing = bin ? bin->Consolidations() : nullptr;
            OS::swprintf_s(
                text, kLineSize, u"Bin #%d, instancing node count = %d, uninstanced items count = %d.\n", i,
                instancing ? instancing->Count() : 0, bin ? bin->UnconsolidatedItems().Count() : 0);
            DumpLine(mLevel + 1, text);
            // A null bin is still listed, with both counts 0, and this loop is then skipped. Lines
            // indent by depth: mLevel for a level, one more for a bin, two more for a node.
            for (int k = 0; instancing && k < instancing->Count(); ++k)
            {
                OS::swprintf_s(text, kLineSize, u"InstancingNode #%d, vertexCount = %d.\n", k,
                               RecordCount(instancing->Data()[k]));
                DumpLine(mLevel + 2, text);
            }
        }
    }
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
