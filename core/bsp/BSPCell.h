#pragma once

#include "core/bsp/CellEntries.h"
#include "core/bsp/ISpatialCell.h"
#include "core/nodes/LODgraphStatistics.h"
#include "core/nodes/ListOfNodes.h"
#include "foundation/Export.h"
#include "foundation/PooledAllocation.h"
#include "platform/objects/containers/ListBase.h"

#include <atomic>
#include <cstdint>
#include <typeinfo>

namespace Vyx
{
namespace Graphics
{
class BSPCellIterator;
class MemberBoxes;

// The member list of a cell: unordered, one reference per node.
using UnorderedListOfNodes = Objects::_UnorderedList<ARenderNode*, Objects::RefCountedLifetime<ARenderNode*>>;

// One event of a sorted boundary sweep.
struct __NodeBoundary
{
    enum EKind : int
    {
        eStart = 1,
        eCentre = 2,
        eEnd = 4
    };
    Objects::ISpatialNode* node;
    double position;
    int kind;
};

// A binary space partition cell. A leaf holds its nodes; an interior cell
// holds the nodes that straddle its split plane and owns two children: the
// first covers the side at and above the split coordinate, the second the
// side below. Leaves that received nodes split lazily, the next time they are
// iterated.
class VYX_GRAPHICS_API BSPCell : public ISpatialCell
{
public:
    enum EFlags : unsigned char
    {
        eSplitX = 0x01,
        eSplitY = 0x02,
        eSplitZ = 0x04,
        eSplitPending = 0x08,
        eBoxValid = 0x10
    };

    explicit BSPCell(int level);
    BSPCell(const Objects::SBox3& box, int level);
    BSPCell(int level, int capacity);
    BSPCell(int level, int capacity, unsigned char strategy);
    BSPCell(BSPCell* parent, int level, int capacity, unsigned char strategy);
    // A copy of an interior cell copies its subtree: children belong to one
    // cell only. A copy is whole or nothing: when memory runs out part of
    // the way, a cell made as a copy is an empty leaf and an assigned cell
    // keeps what it held, and CopyFailed says so.
    BSPCell(const BSPCell& other);
    BSPCell& operator=(const BSPCell& other);
    bool CopyFailed() const { return mCopyFailed; }
    // A whole copy of the subtree below `source`, its root under `parent`,
    // or null when memory ran out (nothing of it is left then).
    static BSPCell* CopySubtree(const BSPCell& source, BSPCell* parent);
    ~BSPCell() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    Objects::SBox3 WorldBox() override;
    // Splits the cell first when it is pending, under the cell's mutex of the
    // shared pool, then iterates members, far child, near child.
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter filter) override;
    using ISpatialCell::GetIterator;
    // As GetIterator, the iterator made in `block`: memory of a
    // BSPCellIterator's size from its pool (a traversal reuses the memory of
    // the iterators it ended instead of asking the pool each time).
    BSPCellIterator* IteratorIn(void* block);

    int MemberCount() override { return mMembers.Count(); }
    int TotalMemberCount() override;
    void AddMember(ARenderNode* node) override { AddMember(node, false); }
    void AddMembers(const ListOfNodes& nodes) override;
    ISpatialCell* FindCellContainingNode(Objects::ISpatialNode* node) override;
    bool RemoveFromTree(Objects::ISpatialNode* node) override;
    bool RemoveMember(int index) override;
    bool RemoveMember(ARenderNode* node) override;
    void RemoveAllMembers() override;
    int TotalInteriorCellCount() override;
    int TotalLeafCellCount() override;
    float GeometricProbability() override;
    float TotalProbabilityCost() override;
    ARenderNode* Member(int index) override { return mMembers.Data()[index]; }
    bool IsLeaf() override { return mChild0 == nullptr; }
    int ChildCount() override { return 2; }
    ISpatialCell* Child(int index) override { return index == 0 ? mChild0 : mChild1; }
    void Dump(bool recurse, bool verbose) override;
    // Runs now, in every cell of the subtree that has a split pending, the
    // lazy split that iterating the cell would run: a world that brings its
    // tree to rest before passes reach it splits it here, while no pass runs.
    void SplitPendingCells();

    // Graphviz records of the cell (and its subtree with recurse): one record
    // per cell into nodeText, one edge per cell with a parent into edgeText.
    void DumpToArray(bool recurse, const BSPCell* parent, char* nodeText, char* edgeText, int bufferSize,
                     LODgraphStatistics& statistics);

    virtual void MemberAdded(ARenderNode* node);
    virtual void MemberRemoved(ARenderNode* node);

    const UnorderedListOfNodes& Members() const { return mMembers; }
    // The members' entries, one per member in the member list's order, or
    // null when the cell keeps none: cells of derived classes, whose hooks
    // may arrange their members otherwise, and cells whose entries are
    // still to be made (they are made when the cell is next iterated).
    const CellEntries* MemberEntries() const
    {
        return mEntries.Kept() && mEntries.Count() == mMembers.Count() && KeepsEntries() ? &mEntries : nullptr;
    }
    BSPCell* Parent() const { return mParent; }
    int Level() const { return mLevel; }
    int SplitAttempts() const { return mSplitAttempts; }
    double Split() const { return mSplit; }
    int GetSplitAxis() const { return (mFlags & eSplitX) ? 0 : (mFlags & eSplitY) ? 1 : 2; }
    Objects::XPlane<double> GetSplitPlane() const;
    int Strategy() const { return mStrategy; }
    void Strategy(int strategy) { mStrategy = static_cast<unsigned char>(strategy); }
    unsigned char GetFlags() const { return mFlags; }
    void SetFlags(unsigned char flags)
    {
        mFlags |= flags;
        if (flags & eSplitPending)
            mSplitSettled.store(false, std::memory_order_relaxed);
    }
    void ClearFlags(unsigned char flags) { mFlags &= static_cast<unsigned char>(~flags); }

protected:
    virtual int MeanWidthMinCellCapacity();
    virtual BSPCell* CreateBSPCell(BSPCell* parent, int level, int capacity, unsigned char strategy);
    virtual void DumpImp();
    virtual void PrintInfo();
    virtual void AddToMemberList(ARenderNode* node);
    virtual float TestBinnedAxis(int axis, vec2<int>* bins, int binCount, double& position, int& upperCount,
                                 int& lowerCount);
    virtual void PreSplit();
    virtual void PostSplit();
    // Whether a split may hand this cell's moving members to its children as
    // they are (their references and boxes, no hook run): plain cells, and
    // derived cells whose hooks would do nothing for a moving member.
    virtual bool HandsMembersDown() const;

    // Adds the node to the cell that holds it: this cell when it is a leaf or
    // the node straddles the plane, else the child on the node's side. False
    // when the holding cell's member list cannot grow.
    bool AddMember(ARenderNode* node, bool splitNow);

    // `boxes`, when given, holds the members' boxes in member order (the
    // split that made the cell read them); the split may release them.
    bool SplitCell(MemberBoxes* boxes = nullptr);
    // Returns false (the cell stays a leaf) when the children cannot be made.
    // With `boxes` (the members' boxes in member order) no member's box is
    // read from its node; with `childBoxes` (two, for the first and the
    // second child) the children's members' boxes are kept there in their
    // member order, when the members are handed down as they are.
    bool SplitCellByPlane(int axis, double split, double ratio, int upperCapacity, int lowerCapacity,
                          const Objects::SBox3* boxes = nullptr, MemberBoxes* childBoxes = nullptr);
    // 1: the node lies below the split (second child), 0: above (first
    // child), -1: it stays here.
    int CheckNodeFit(Objects::ISpatialNode* node, int axis, double split, double tolerance);
    bool PushNode(ARenderNode* node, int axis, bool splitNow, double tolerance);
    void ResizeMemberList(int count, bool exact);
    BSPCell* InternalFindCellContainingNode(Objects::ISpatialNode* node, int& index);
    BSPCell* InternalFindCellContainingNode(Objects::ISpatialNode* node, const Objects::SBox3& box,
                                            int& index);

    // Split strategies.
    bool SplitCellBoundaries(MemberBoxes* boxes = nullptr);
    // The sweeps read the members' boxes from `boxes` (member order) when
    // given, else from the nodes.
    double SplitCellSortedBoundaries(float minRatio, int& axis, double& position, int& upperCount,
                                     int& lowerCount, const Objects::SBox3* boxes = nullptr);
    double SplitCellBinnedBoundaries(float minRatio, int& axis, double& position, int& upperCount,
                                     int& lowerCount, const Objects::SBox3* boxes = nullptr);
    float TestSortedAxis(int axis, __NodeBoundary* boundaries, int count, double& position, int& upperCount,
                         int& lowerCount);
    float TestTightSortedAxis(int axis, __NodeBoundary* boundaries, double* extents, int count,
                              double& position, int& upperCount, int& lowerCount);
    bool SplitCellMedian();
    bool SplitCellSpatialMedian(int axis);
    bool SplitCellTriCount();
    int GetVertexCount(Objects::ISpatialNode* node);

    // Tuning of the split strategies, read at each use.
    static float msMaxCost;
    static int msMaxSortCount;
    static float msMinMemberRatio;
    static float msMeanWidthMinCellCapacity;
    static float msMedianSplitMinCellCapacity;

    unsigned char mLevel = 0;
    unsigned char mFlags = eSplitX;
    unsigned char mSplitAttempts = 1;
    unsigned char mStrategy = 3;

private:
    // These two and mCopyFailed lie beside the small fields above, in the
    // base's tail.
    //
    // False until the cell is first iterated and once the entries were
    // dropped, until the next iteration made them again under the split
    // mutex; set with release order after, so a thread that reads it true
    // also sees the entries. Entries are made only there: a cell is filled
    // and split (its members handed down) before it keeps any, and a cell
    // that takes a member drops them.
    std::atomic<bool> mEntriesReady{false};
    // True once GetIterator has run the lazy split under the split mutex and
    // no split has been requested since; iterators then skip the mutex. Set
    // with release order after the split, so a thread that reads it true also
    // sees the children and members the split left.
    std::atomic<bool> mSplitSettled{false};

protected:
    bool mCopyFailed = false;
    Objects::SBox3 mBox;
    UnorderedListOfNodes mMembers;
    CellEntries mEntries;
    BSPCell* mParent = nullptr;
    BSPCell* mChild0 = nullptr;
    BSPCell* mChild1 = nullptr;
    double mSplit = 0.0;

    // Sets the split-pending flag. Code that marks a cell for splitting goes
    // through here (or SetFlags), so that the next GetIterator takes the
    // split mutex again.
    void MarkSplitPending()
    {
        mFlags |= eSplitPending;
        mSplitSettled.store(false, std::memory_order_relaxed);
    }

    // Forgets the members' entries: they are made again from the nodes when
    // the cell is next iterated. For changes to the member list that do not
    // keep them in step.
    void DropEntries()
    {
        mEntries.Clear();
        mEntriesReady.store(false, std::memory_order_relaxed);
    }
    // Whether the entries are made and in step with the member list.
    bool EntriesInStep() const { return mEntries.Kept() && mEntries.Count() == mMembers.Count(); }

private:
    friend class BSPWorld;

    // Whether the cell keeps entries: a plain BSP cell does.
    bool KeepsEntries() const { return typeid(*this) == typeid(BSPCell); }
    // Drops the entries once a member was appended.
    void MemberAppended();
    // Makes the entries again from the nodes.
    void RebuildEntries();

    // What GetIterator does before making the iterator.
    void PrepareIteration();


    // Where each member of a large cell sits, made the first time the cell is
    // searched; null until then and after anything that rearranges the
    // members wholesale (a split, a copy, clearing).
    class MemberIndex;
    MemberIndex* mMemberIndex = nullptr;

    // False, with the cell unchanged, when memory runs out.
    bool CopyFrom(const BSPCell& other);
    void DeleteChildren();
    void ReleaseStorage();
    void RaiseSplitAttempts();
    void SetAxisFlag(int axis) { mFlags = static_cast<unsigned char>((mFlags & 0xF8) | (1 << axis)); }
    // The searches below this cell. `splitLarge` lets a search split the big
    // pending leaves it passes, as finding for removal does.
    BSPCell* FindInContaining(Objects::ISpatialNode* node, const Objects::SBox3& box, int& index,
                              bool splitLarge);
    BSPCell* FindExhaustive(Objects::ISpatialNode* node, int& index);
    // The cell of this tree that holds the node, found by its box without
    // splitting anything, or null. A node whose box is empty cannot be routed
    // and stays in the cell it is added through, so for such a node only this
    // cell's members are asked.
    BSPCell* FindHolder(ARenderNode* node, const Objects::SBox3& box);
    void SplitIfLarge();
    // SplitCell on the first child, then the second, each with its boxes
    // from `childBoxes` (two) when given.
    void SplitChildren(MemberBoxes* childBoxes = nullptr);
    // The member's index, or -1. Large cells answer through their member
    // index instead of scanning.
    int IndexOfMember(Objects::ISpatialNode* node);
    int ScanMembers(Objects::ISpatialNode* node) const;
    // Keeps the member index in step with an append the cell made.
    void NoteAppended(ARenderNode* node)
    {
        if (mMemberIndex)
            NoteAppendedToIndex(node);
    }
    void NoteAppendedToIndex(ARenderNode* node);
    void DropMemberIndex();
    bool AddMemberWithBox(ARenderNode* node, const Objects::SBox3& box, bool splitNow);
    // Appends `node` to this plain leaf taking over a reference its caller
    // held (no hook runs, the count is not raised); false when the list
    // cannot grow, and the caller keeps the reference.
    bool AdoptMember(ARenderNode* node, const Objects::SBox3& box);
    // SBox3::IncludeBox, inline for the insertion and split paths.
    static void Include(Objects::SBox3& box, const Objects::SBox3& other)
    {
        if (other.IsEmpty())
            return;
        if (box.IsEmpty())
        {
            box.mMin = other.mMin;
            box.mMax = other.mMax;
        }
        else
            for (int a = 0; a < 3; ++a)
            {
                if (other.mMin[a] < box.mMin[a])
                    box.mMin[a] = other.mMin[a];
                if (other.mMax[a] > box.mMax[a])
                    box.mMax[a] = other.mMax[a];
            }
        box.mRadius = -1.0;
    }
};

// Walks a cell: its members first, then its children.
class VYX_GRAPHICS_API CellIterator : public Objects::IWorldIterator
{
public:
    explicit CellIterator(ISpatialCell* cell) : mCell(cell) {}
    CellIterator(const CellIterator& other) = default;
    CellIterator& operator=(const CellIterator& other) = default;
    ~CellIterator() override = default;

    void MoveFirst(vec3<float> eye) override;
    Objects::ISpatialNode* MoveNext() override;
    void Delete() override;
    virtual ISpatialCell* GetNextChild(int index);

protected:
    int mIndex = -1;
    ISpatialCell* mCell;
    vec3<float> mEye{0.0f, 0.0f, 0.0f};
};

// The iterator of a BSP cell: the members, then the child on the far side of
// the split plane from the eye, then the near child.
class VYX_GRAPHICS_API BSPCellIterator : public CellIterator
{
    VYX_POOLED_ALLOCATION(BSPCellIterator, 20)

public:
    explicit BSPCellIterator(BSPCell* cell) : CellIterator(cell) {}
    ~BSPCellIterator() override = default;
    // As CellIterator's; they also request the memory of the members a few
    // places ahead, so that it arrives while the traversal handles the ones
    // before.
    void MoveFirst(vec3<float> eye) override;
    Objects::ISpatialNode* MoveNext() override;
    // The cell's members not handed out yet, up to `most`; none once the
    // children's turn has come.
    int MoveNextRun(Objects::ISpatialNode** nodes, int most) override;
    // As MoveNextRun; the run's member entries are unpacked into `unpacked`
    // (room for `most`) and `entries` is set to it, or to null when the cell
    // keeps none. With entries, the memory of the nodes is not requested:
    // the caller, which tests the entries first, requests that of the nodes
    // it goes on with.
    int MoveNextRun(Objects::ISpatialNode** nodes, int most, CellMember* unpacked, const CellMember*& entries);
    ISpatialCell* GetNextChild(int index) override;
    // Requests the memory of the first members.
    void Prefetch() override;
};

// Walks `count` members of a cell from `first` on.
class VYX_GRAPHICS_API CellMemberIterator : public Objects::IWorldIterator
{
    VYX_POOLED_ALLOCATION(CellMemberIterator, 20)

public:
    CellMemberIterator(ISpatialCell* cell, int first, int count)
        : mIndex(first - 1), mFirst(first), mCount(count), mCell(cell)
    {
    }
    ~CellMemberIterator() override = default;

    void MoveFirst(vec3<float> eye) override;
    Objects::ISpatialNode* MoveNext() override;
    void Delete() override;

private:
    int mIndex;
    int mFirst;
    int mCount;
    ISpatialCell* mCell;
};
} // namespace Graphics
} // namespace Vyx
