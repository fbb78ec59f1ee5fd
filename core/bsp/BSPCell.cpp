#include "core/bsp/BSPCell.h"
#include "core/bsp/MemberBoxes.h"

#include "core/ExactClass.h"

#include "core/nodes/ARenderNode.h"
#include "core/nodes/AttributeCache.h"
#include "core/nodes/GeometryNode.h"
#include "platform/devices/drawing/RenderItem.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <climits>
#include <cstdint>
#include <memory>
#include <new>
#include <typeinfo>

#include <tbb/parallel_invoke.h>
#include <tbb/task_arena.h>

namespace Vyx
{
namespace Graphics
{
namespace
{
// Lazy splits of cells that several traversal threads may reach at once are
// serialized per cell by a mutex of this pool, chosen by the cell's address.
Objects::Threads::MutexPool<Objects::Threads::Mutex>& SplitMutexes()
{
    static Objects::Threads::MutexPool<Objects::Threads::Mutex> pool(3.468721f);
    return pool;
}

// The tie-break of small nodes centred exactly on a split plane: read and
// flipped on every such decision, so such nodes alternate between the sides.
std::atomic<unsigned char> gCentreToggle{1};

// Kept out of line: with a constant 0 inlined, the list's copy of the kept
// entries (none) draws a null-argument warning from g++ (clang knows no
// noipa, and needs none). For the member list and the entries.
template <class List>
#if defined(__clang__)
[[gnu::noinline]]
#else
[[gnu::noipa]]
#endif
bool SetListCapacity(List& list, int n)
{
    return list.SetCapacity(n);
}

// Requests every cache line of the `size` bytes at `p`.
inline void PrefetchBytes(const void* p, size_t size)
{
    const uintptr_t first = reinterpret_cast<uintptr_t>(p) & ~uintptr_t(63);
    const uintptr_t last = reinterpret_cast<uintptr_t>(p) + size - 1;
    for (uintptr_t line = first; line <= last; line += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(line));
}

// How many members ahead of the one handed out a cell iterator requests
// memory for, and the request itself: all the lines of a node as large as a
// geometry node, since the agents read its identity and traversal mark (the
// base's fields), its render item and its world box (at the end).
constexpr int kMemberLookahead = 10;
inline void PrefetchNode(const ARenderNode* node)
{
    PrefetchBytes(node, sizeof(GeometryNode));
}

// Halfway there, when a geometry node's lines have arrived, the memory of
// its render item and of its attribute cache is requested: the agents take
// a reference to the item, read its flags and draw it, and look the item up
// in the cache; items and caches live apart from their nodes.
constexpr int kItemLookahead = 5;
inline void PrefetchItemOf(ARenderNode* node)
{
    if (!node)
        return;
    if (const AttributeCache* cache = node->Attributes())
        PrefetchBytes(cache, sizeof(AttributeCache));
    // Most members are plain geometry nodes, known without asking.
    if (auto* g = IsExactly<GeometryNode>(*node)
                      ? static_cast<GeometryNode*>(node)
                      : static_cast<GeometryNode*>(node->GetInterface(GeometryNode::InterfaceID())))
        if (Devices::IRenderItem* item = g->RenderItem())
            PrefetchBytes(item, sizeof(Devices::RenderItem));
}

// SBox3::IsEmpty, inline for the insertion path.
inline bool BoxIsEmpty(const Objects::SBox3& box)
{
    return box.mMin.x > box.mMax.x || box.mMin.y > box.mMax.y || box.mMin.z > box.mMax.z;
}

inline bool BoxContains(const Objects::SBox3& outer, const Objects::SBox3& inner)
{
    return inner.mMin.x >= outer.mMin.x && inner.mMin.y >= outer.mMin.y && inner.mMin.z >= outer.mMin.z &&
           outer.mMax.x >= inner.mMax.x && outer.mMax.y >= inner.mMax.y && outer.mMax.z >= inner.mMax.z;
}

inline Objects::ARefCounted* Counted(ARenderNode* node)
{
    return static_cast<Objects::ARefCounted*>(node);
}

// The routing rule of CheckNodeFit on an interval along the split axis.
inline int FitOfInterval(double lo, double hi, double split, double tolerance)
{
    const double w = hi - lo;
    if (w < 0.0)
        return -1;
    if (split > hi)
        return 1;
    if (lo > split)
        return 0;
    if (tolerance > 0.0 && tolerance > w)
    {
        const bool wasSet = (gCentreToggle.fetch_xor(1, std::memory_order_relaxed) & 1) != 0;
        if (wasSet)
            return 2.0 * split >= lo + hi ? 1 : 0;
        return 2.0 * split > lo + hi ? 1 : 0;
    }
    return -1;
}
} // namespace

// ---------------------------------------------------------------------------
// Member index

// Below this many members a cell scans them: that is as quick as a table.
constexpr int kIndexedMemberCount = 32;

// The members of one large cell by node. The first `mIndexed` members are in
// a table from node to member index; the members appended after them (the
// tail) are only summed up by the range of their addresses. A node outside
// that range is no member of the tail, so a cell that fills up with nodes in
// the order they were made (each above the range) never puts them in the
// table; a search for a node within the range first moves the tail into the
// table. All this describes the members as they were at `mSyncedCount`
// members: the cell's own appends and removals keep it in step, and anything
// else shows as a count that differs, upon which the index starts again.
class BSPCell::MemberIndex
{
public:
    MemberIndex() = default;
    MemberIndex(const MemberIndex&) = delete;
    MemberIndex& operator=(const MemberIndex&) = delete;
    ~MemberIndex() { delete[] mSlots; }

    // Index of the node among the members, -1 when it is none, -2 when the
    // index could not tell (no memory for the table).
    int Find(const UnorderedListOfNodes& members, Objects::ISpatialNode* node)
    {
        // Most often asked while the cell fills up: a node above both ranges
        // is no member.
        const uintptr_t address = Address(node);
        if (mSyncedCount == members.Count() && address > mTailHigh && address > mIndexedHigh)
            return -1;
        return Search(members, node);
    }

    // The cell appended the node at `index`.
    void Appended(ARenderNode* node, int index)
    {
        if (mSyncedCount != index)
        {
            mSyncedCount = -1;
            return;
        }
        const uintptr_t address = Address(node);
        if (mIndexed == index)
            mTailLow = mTailHigh = address; // the first of a new tail
        mTailLow = std::min(mTailLow, address);
        mTailHigh = std::max(mTailHigh, address);
        mSyncedCount = index + 1;
    }

    // The cell removed `node` from `index` of `count` members and moved the
    // last member, `moved`, into its place.
    void Removed(ARenderNode* node, int index, ARenderNode* moved, int count)
    {
        if (mSyncedCount != count)
        {
            mSyncedCount = -1;
            return;
        }
        mSyncedCount = count - 1;
        const int last = count - 1;
        if (index >= mIndexed)
            return; // out of the tail, and the tail's last fills the place
        Slot* slot = SlotOf(node);
        if (mDuplicates || !slot || slot->index != index || (index != last && !moved))
        {
            // A node held twice has one place in the table: the index starts again.
            mSyncedCount = -1;
            return;
        }
        Erase(slot);
        if (index == last)
        {
            mIndexed = last;
            return;
        }
        if (last < mIndexed)
        {
            // The last indexed member takes the place.
            Slot* m = SlotOf(moved);
            if (!m || m->index != last)
            {
                mSyncedCount = -1;
                return;
            }
            m->index = index;
            mIndexed = last;
            return;
        }
        // The tail's last member moves among the indexed ones.
        if (SlotOf(moved) || !Insert(moved, index))
        {
            mSyncedCount = -1; // held twice, or no memory: the index starts again
            return;
        }
        mIndexedLow = std::min(mIndexedLow, Address(moved));
        mIndexedHigh = std::max(mIndexedHigh, Address(moved));
    }

private:
    struct Slot
    {
        Objects::ISpatialNode* node;
        int index;
    };

    static uintptr_t Address(Objects::ISpatialNode* node) { return reinterpret_cast<uintptr_t>(node); }

    static size_t Hash(const void* node)
    {
        size_t h = reinterpret_cast<size_t>(node);
        h ^= h >> 17;
        h *= 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 29);
    }

    int Search(const UnorderedListOfNodes& members, Objects::ISpatialNode* node)
    {
        const int n = members.Count();
        if (mSyncedCount != n)
            Restart(members);
        ARenderNode* const* d = members.Data();
        const uintptr_t address = Address(node);
        if (mIndexed > 0 && address >= mIndexedLow && address <= mIndexedHigh)
            if (const Slot* slot = SlotOf(node))
            {
                if (slot->index < n && d[slot->index] == node)
                    return slot->index;
                Restart(members); // out of step: the members were rearranged
            }
        if (mIndexed == n || address < mTailLow || address > mTailHigh)
            return -1;
        if (!IndexTail(members))
            return -2;
        const Slot* slot = SlotOf(node);
        if (!slot)
            return -1;
        return slot->index < n && d[slot->index] == node ? slot->index : -2;
    }

    // Every member in the tail, no table.
    void Restart(const UnorderedListOfNodes& members)
    {
        delete[] mSlots;
        mSlots = nullptr;
        mMask = 0;
        mUsed = 0;
        mIndexed = 0;
        mDuplicates = false;
        mIndexedLow = UINTPTR_MAX;
        mIndexedHigh = 0;
        mTailLow = UINTPTR_MAX;
        mTailHigh = 0;
        ARenderNode* const* d = members.Data();
        for (int i = 0, n = members.Count(); i < n; ++i)
            if (d[i])
            {
                const uintptr_t address = Address(d[i]);
                mTailLow = std::min(mTailLow, address);
                mTailHigh = std::max(mTailHigh, address);
            }
        mSyncedCount = members.Count();
    }

    // Moves the tail into the table.
    bool IndexTail(const UnorderedListOfNodes& members)
    {
        const int n = members.Count();
        if (!Reserve(size_t(n)))
            return false;
        ARenderNode* const* d = members.Data();
        for (int i = mIndexed; i < n; ++i)
        {
            if (!d[i])
                continue;
            if (SlotOf(d[i]))
                mDuplicates = true; // a node held twice keeps its first place
            else
                Place(d[i], i);
        }
        mIndexedLow = std::min(mIndexedLow, mTailLow);
        mIndexedHigh = std::max(mIndexedHigh, mTailHigh);
        mIndexed = n;
        return true;
    }

    // Room for `count` entries at half load at most.
    bool Reserve(size_t count)
    {
        size_t capacity = mSlots ? mMask + 1 : 64;
        while (capacity < count * 2)
            capacity *= 2;
        if (mSlots && capacity == mMask + 1)
            return true;
        Slot* slots = new (std::nothrow) Slot[capacity];
        if (!slots)
            return false;
        for (size_t i = 0; i < capacity; ++i)
            slots[i] = {nullptr, -1};
        Slot* old = mSlots;
        const size_t oldCapacity = old ? mMask + 1 : 0;
        mSlots = slots;
        mMask = capacity - 1;
        mUsed = 0;
        for (size_t i = 0; i < oldCapacity; ++i)
            if (old[i].node)
                Place(old[i].node, old[i].index);
        delete[] old;
        return true;
    }

    Slot* SlotOf(Objects::ISpatialNode* node) const
    {
        if (!mSlots)
            return nullptr;
        for (size_t at = Hash(node) & mMask; mSlots[at].node; at = (at + 1) & mMask)
            if (mSlots[at].node == node)
                return &mSlots[at];
        return nullptr;
    }

    bool Insert(Objects::ISpatialNode* node, int index)
    {
        if (!Reserve(mUsed + 1))
            return false;
        Place(node, index);
        return true;
    }

    void Place(Objects::ISpatialNode* node, int index)
    {
        size_t at = Hash(node) & mMask;
        while (mSlots[at].node)
            at = (at + 1) & mMask;
        mSlots[at] = {node, index};
        ++mUsed;
    }

    void Erase(Slot* slot)
    {
        size_t hole = static_cast<size_t>(slot - mSlots);
        mSlots[hole] = {nullptr, -1};
        --mUsed;
        // Backward shift: an entry further along the run moves into the hole
        // unless its home lies cyclically after the hole.
        for (size_t next = (hole + 1) & mMask; mSlots[next].node; next = (next + 1) & mMask)
        {
            const size_t home = Hash(mSlots[next].node) & mMask;
            const bool homeAfterHole =
                hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
            if (homeAfterHole)
                continue;
            mSlots[hole] = mSlots[next];
            mSlots[next] = {nullptr, -1};
            hole = next;
        }
    }

    int mSyncedCount = -1;
    int mIndexed = 0;
    bool mDuplicates = false;
    // Address ranges of the indexed members and of the tail; they may be
    // wider than the members are now.
    uintptr_t mIndexedLow = UINTPTR_MAX;
    uintptr_t mIndexedHigh = 0;
    uintptr_t mTailLow = UINTPTR_MAX;
    uintptr_t mTailHigh = 0;
    Slot* mSlots = nullptr;
    size_t mMask = 0;
    size_t mUsed = 0;
};

void BSPCell::NoteAppendedToIndex(ARenderNode* node)
{
    const int last = mMembers.Count() - 1;
    if (last >= 0 && mMembers.Data()[last] == node)
        mMemberIndex->Appended(node, last);
    else
        DropMemberIndex(); // an override placed the node elsewhere
}

void BSPCell::DropMemberIndex()
{
    delete mMemberIndex;
    mMemberIndex = nullptr;
}

void BSPCell::MemberAppended()
{
    // Made again at the next iteration, sized exactly and on a grid over the
    // cell's box as it is then.
    if (mEntriesReady.load(std::memory_order_relaxed))
        DropEntries();
}

void BSPCell::RebuildEntries()
{
    mEntries.Clear();
    if (!KeepsEntries())
        return;
    // The cell's box holds its members' boxes (it is read as it is: its
    // rebuild would take the split mutex, held here). Without memory the
    // cell goes on without entries, as a derived one.
    mEntries.Make(mMembers.Data(), mMembers.Count(), mBox);
}

float BSPCell::msMaxCost = 0.9f;
int BSPCell::msMaxSortCount = 256;
float BSPCell::msMinMemberRatio = 0.25f;
float BSPCell::msMeanWidthMinCellCapacity = 20.0f;
float BSPCell::msMedianSplitMinCellCapacity = 24.0f;

// ---------------------------------------------------------------------------
// Construction

BSPCell::BSPCell(int level) : mLevel(static_cast<unsigned char>(level)) {}

BSPCell::BSPCell(const Objects::SBox3& box, int level) : mLevel(static_cast<unsigned char>(level)), mBox(box)
{
}

BSPCell::BSPCell(int level, int capacity) : mLevel(static_cast<unsigned char>(level))
{
    if (capacity >= 1)
        mMembers.SetCapacity(capacity);
}

BSPCell::BSPCell(int level, int capacity, unsigned char strategy)
    : mLevel(static_cast<unsigned char>(level)), mStrategy(strategy)
{
    if (capacity >= 1)
        mMembers.SetCapacity(capacity);
}

BSPCell::BSPCell(BSPCell* parent, int level, int capacity, unsigned char strategy)
    : mLevel(static_cast<unsigned char>(level)), mStrategy(strategy), mParent(parent)
{
    if (capacity >= 1)
        mMembers.SetCapacity(capacity);
}

BSPCell::BSPCell(const BSPCell& other) : ISpatialCell(other)
{
    mCopyFailed = !CopyFrom(other);
}

BSPCell& BSPCell::operator=(const BSPCell& other)
{
    if (&other == this)
        return *this;
    mCopyFailed = !CopyFrom(other);
    if (!mCopyFailed)
        ISpatialCell::operator=(other);
    return *this;
}

BSPCell::~BSPCell()
{
    DeleteChildren();
    DropMemberIndex();
}

BSPCell* BSPCell::CopySubtree(const BSPCell& source, BSPCell* parent)
{
    BSPCell* cell = new (std::nothrow) BSPCell(source);
    if (cell && cell->mCopyFailed)
    {
        delete cell;
        return nullptr;
    }
    if (cell)
        cell->mParent = parent;
    return cell;
}

bool BSPCell::CopyFrom(const BSPCell& other)
{
    // Everything that allocates is made aside first, so that a copy that
    // runs out of memory leaves the cell as it was.
    UnorderedListOfNodes members;
    members = other.mMembers;
    if (members.Count() != other.mMembers.Count())
        return false;
    // The entries of the same nodes in the same order; without memory for
    // them they are made again when the copy is iterated.
    CellEntries entries;
    if (other.MemberEntries())
        entries.CopyFrom(other.mEntries);
    BSPCell* first = nullptr;
    BSPCell* second = nullptr;
    if (other.mChild0 && other.mChild1)
    {
        first = CopySubtree(*other.mChild0, this);
        second = first ? CopySubtree(*other.mChild1, this) : nullptr;
        if (!second)
        {
            delete first;
            return false;
        }
    }
    DeleteChildren();
    DropMemberIndex();
    mLevel = other.mLevel;
    mFlags = other.mFlags;
    mSplitSettled.store(false, std::memory_order_relaxed);
    mSplitAttempts = other.mSplitAttempts;
    mStrategy = other.mStrategy;
    mBox = other.mBox;
    mMembers.Swap(members);
    mEntries.Swap(entries);
    mEntriesReady.store(EntriesInStep(), std::memory_order_relaxed);
    mParent = other.mParent;
    mSplit = other.mSplit;
    mChild0 = first;
    mChild1 = second;
    return true;
}

void BSPCell::DeleteChildren()
{
    delete mChild0;
    delete mChild1;
    mChild0 = nullptr;
    mChild1 = nullptr;
}

void BSPCell::ReleaseStorage()
{
    DropMemberIndex();
    SetListCapacity(mMembers, 0);
    DropEntries();
}

// ---------------------------------------------------------------------------
// Identity

Objects::UString* BSPCell::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"BSPCell");
    return id;
}

void* BSPCell::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ISpatialCell::GetInterface(id);
}

Objects::UString* BSPCell::ClassName()
{
    return InterfaceID();
}

// ---------------------------------------------------------------------------
// Hooks

void BSPCell::MemberAdded(ARenderNode*) {}
void BSPCell::MemberRemoved(ARenderNode*) {}

int BSPCell::MeanWidthMinCellCapacity()
{
    return static_cast<int>(msMeanWidthMinCellCapacity);
}

BSPCell* BSPCell::CreateBSPCell(BSPCell* parent, int level, int capacity, unsigned char strategy)
{
    return new (std::nothrow) BSPCell(parent, level, capacity, strategy);
}

void BSPCell::DumpImp() {}
void BSPCell::PrintInfo() {}
void BSPCell::PreSplit() {}
void BSPCell::PostSplit() {}

void BSPCell::AddToMemberList(ARenderNode* node)
{
    mMembers.Add(node);
}

// ---------------------------------------------------------------------------
// Description

Objects::XPlane<double> BSPCell::GetSplitPlane() const
{
    const int axis = GetSplitAxis();
    vec4<double> v{axis == 0 ? 1.0 : 0.0, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0, -mSplit};
    return Objects::XPlane<double>(v);
}

int BSPCell::TotalMemberCount()
{
    if (IsLeaf())
        return MemberCount();
    return MemberCount() + mChild0->TotalMemberCount() + mChild1->TotalMemberCount();
}

int BSPCell::TotalInteriorCellCount()
{
    if (IsLeaf())
        return 0;
    return 1 + mChild0->TotalInteriorCellCount() + mChild1->TotalInteriorCellCount();
}

int BSPCell::TotalLeafCellCount()
{
    if (IsLeaf())
        return 1;
    return mChild0->TotalLeafCellCount() + mChild1->TotalLeafCellCount();
}

float BSPCell::GeometricProbability()
{
    const double sum =
        ((((mBox.mMax.x - mBox.mMin.x) + mBox.mMax.y) - mBox.mMin.y) + mBox.mMax.z) - mBox.mMin.z;
    return static_cast<float>(sum);
}

float BSPCell::TotalProbabilityCost()
{
    if (IsLeaf())
        return static_cast<float>(MemberCount()) * GeometricProbability();
    const double cost =
        (static_cast<double>(MemberCount()) + 2.0) * static_cast<double>(GeometricProbability()) +
        static_cast<double>(mChild0->TotalProbabilityCost()) +
        static_cast<double>(mChild1->TotalProbabilityCost());
    return static_cast<float>(cost);
}

Objects::SBox3 BSPCell::WorldBox()
{
    // Several traversal threads may ask for a box that is not built yet: each
    // builds it on its own, and the first one publishes it under the cell's
    // split mutex, so that no thread reads a box another is filling in.
    if (std::atomic_ref<unsigned char>(mFlags).load(std::memory_order_acquire) & eBoxValid)
        return mBox;
    Objects::SBox3 box;
    box.Clear();
    ARenderNode* const* d = mMembers.Data();
    for (int i = 0, n = mMembers.Count(); i < n; ++i)
        if (d[i])
            Include(box, d[i]->WorldBox());
    if (mChild0)
        Include(box, mChild0->WorldBox());
    if (mChild1)
        Include(box, mChild1->WorldBox());
    Objects::Threads::Lock lock(SplitMutexes().ForAddress(this));
    std::atomic_ref<unsigned char> flags(mFlags);
    if (!(flags.load(std::memory_order_relaxed) & eBoxValid))
    {
        mBox = box;
        flags.fetch_or(static_cast<unsigned char>(eBoxValid), std::memory_order_release);
    }
    return mBox;
}

// ---------------------------------------------------------------------------
// Insertion

int BSPCell::CheckNodeFit(Objects::ISpatialNode* node, int axis, double split, double tolerance)
{
    const Objects::SBox3 b = node->WorldBox();
    return FitOfInterval(b.mMin[axis], b.mMax[axis], split, tolerance);
}

bool BSPCell::PushNode(ARenderNode* node, int axis, bool splitNow, double tolerance)
{
    const int fit = CheckNodeFit(node, axis, mSplit, tolerance);
    if (fit == 1)
        mChild1->AddMember(node, splitNow);
    else if (fit == 0)
        mChild0->AddMember(node, splitNow);
    else
        return false;
    return true;
}

bool BSPCell::AddMember(ARenderNode* node, bool splitNow)
{
    if (!node)
        return false;
    return AddMemberWithBox(node, node->WorldBox(), splitNow);
}

bool BSPCell::AddMemberWithBox(ARenderNode* node, const Objects::SBox3& b, bool splitNow)
{
    BSPCell* cell = this;
    for (;;)
    {
        Include(cell->mBox, b);
        if (cell->IsLeaf())
        {
            cell->MarkSplitPending();
            break;
        }
        const int axis = cell->GetSplitAxis();
        const int fit = FitOfInterval(b.mMin[axis], b.mMax[axis], cell->mSplit, 0.0);
        if (fit == 1)
            cell = cell->mChild1;
        else if (fit == 0)
            cell = cell->mChild0;
        else
            break;
    }
    const int count = cell->mMembers.Count();
    if (count + 1 > cell->mMembers.Capacity())
        cell->mMembers.SetCapacity(std::max(24, static_cast<int>((count + 1) * 1.5)));
    cell->AddToMemberList(node);
    if (cell->mMembers.Count() == count)
        return false; // the list could not grow: the node is not kept
    cell->MemberAppended();
    cell->NoteAppended(node);
    cell->MemberAdded(node);
    if (splitNow)
        cell->SplitCell();
    return true;
}

bool BSPCell::AdoptMember(ARenderNode* node, const Objects::SBox3& b)
{
    const int count = mMembers.Count();
    if (count + 1 > mMembers.Capacity() &&
        !mMembers.SetCapacity(std::max(24, static_cast<int>((count + 1) * 1.5))))
        return false;
    mMembers.SetCount(count + 1);
    mMembers.Data()[count] = node;
    MemberAppended();
    Include(mBox, b);
    MarkSplitPending();
    NoteAppended(node);
    return true;
}

void BSPCell::AddMembers(const ListOfNodes& nodes)
{
    const int n = nodes.Count();
    if (n == 0)
        return;
    ARenderNode* const* src = nodes.Data();
    if (IsLeaf())
    {
        const int want = MemberCount() + n;
        if (want > mMembers.Capacity())
            mMembers.SetCapacity(std::max(24, static_cast<int>(want * 1.5)));
        for (int i = 0; i < n; ++i)
        {
            ARenderNode* node = src[i];
            if (!node)
                continue;
            const int before = mMembers.Count();
            AddToMemberList(node);
            const Objects::SBox3 box = node->WorldBox();
            Include(mBox, box);
            if (mMembers.Count() != before)
            {
                MemberAppended();
                NoteAppended(node);
                MemberAdded(node);
            }
        }
        MarkSplitPending();
        SplitCell();
        return;
    }
    for (int i = 0; i < n; ++i)
        if (src[i])
            AddMember(src[i], true);
}

void BSPCell::ResizeMemberList(int count, bool exact)
{
    if (exact)
    {
        DropMemberIndex();
        if (count < 1)
        {
            RemoveAllMembers();
            ReleaseStorage();
        }
        else if (count != mMembers.Count())
        {
            mMembers.SetCapacity(count);
            if (mEntries.Count() > mMembers.Count())
                DropEntries();
        }
        return;
    }
    if (count > mMembers.Capacity())
        mMembers.SetCapacity(std::max(24, static_cast<int>(count * 1.5)));
}

// ---------------------------------------------------------------------------
// Splitting

void BSPCell::RaiseSplitAttempts()
{
    if (mSplitAttempts < 255)
        ++mSplitAttempts;
}

bool BSPCell::SplitCell(MemberBoxes* boxes)
{
    if (!(mFlags & eSplitPending))
        return false;
    mFlags &= static_cast<unsigned char>(~eSplitPending);
    if (!IsLeaf())
        return false; // an interior cell keeps its children
    if (mLevel == 255)
    {
        if (MemberCount() <= 0)
        {
            RemoveAllMembers();
            ReleaseStorage();
        }
        return false;
    }
    switch (mStrategy)
    {
    case 3:
    case 4:
        return SplitCellBoundaries(boxes);
    case 0:
    case 1:
        return SplitCellMedian();
    case 2:
        return SplitCellTriCount();
    default:
        return false;
    }
}

bool BSPCell::SplitCellByPlane(int axis, double split, double ratio, int upperCapacity, int lowerCapacity,
                               const Objects::SBox3* boxes, MemberBoxes* childBoxes)
{
    const double oldSplit = mSplit;
    const unsigned char oldFlags = mFlags;
    mSplit = split;
    SetAxisFlag(axis);
    PreSplit();
    BSPCell* second = CreateBSPCell(this, mLevel + 1, lowerCapacity, mStrategy);
    BSPCell* first = second ? CreateBSPCell(this, mLevel + 1, upperCapacity, mStrategy) : nullptr;
    if (!first || !second)
    {
        // Out of memory: the cell stays a leaf as it was.
        delete second;
        mSplit = oldSplit;
        mFlags = oldFlags;
        PostSplit();
        return false;
    }
    mChild1 = second;
    mChild0 = first;

    const double tolerance = WorldBox().LengthByAxis(axis) * ratio;
    const int n = mMembers.Count();
    ARenderNode** d = mMembers.Data();
    // Entries are made for the cells the split leaves, at their first
    // iteration (a child that splits in turn makes none for the members it
    // hands down), and again for this cell's remaining members.
    int moved = 0;
    // Plain cells (no member hooks) hand a moving member's reference to the
    // child as it is; a member the child has no room for stays here.
    const bool plain = HandsMembersDown() && first->HandsMembersDown() && second->HandsMembersDown();
    // With the members' boxes at hand, the fits are found first, so that
    // each child's lists grow once and take their members in one pass;
    // without room for the fits the members are handed over one by one.
    // The fits are asked in the same order either way (last member first),
    // since a small member on the plane takes its side from the centre
    // toggle.
    std::unique_ptr<signed char[]> fits(plain && boxes ? new (std::nothrow) signed char[size_t(n > 0 ? n : 1)]
                                                       : nullptr);
    if (fits)
    {
        int counts[2] = {0, 0};
        for (int i = n - 1; i >= 0; --i)
        {
            const Objects::SBox3& b = boxes[i];
            const int fit = d[i] ? FitOfInterval(b.mMin[axis], b.mMax[axis], mSplit, tolerance) : -1;
            fits[size_t(i)] = static_cast<signed char>(fit);
            if (fit >= 0)
                ++counts[fit];
        }
        BSPCell* children[2] = {first, second};
        // Per child: whether its list took room for all its members at
        // once, and where the next goes.
        bool bulk[2];
        int next[2] = {0, 0};
        for (int c = 0; c < 2; ++c)
        {
            BSPCell* child = children[c];
            assert(!child->mMemberIndex && child->mMembers.Count() == 0);
            bulk[c] = counts[c] <= child->mMembers.Capacity() || child->mMembers.SetCapacity(counts[c]);
            if (bulk[c])
                child->mMembers.SetCount(counts[c]);
            if (childBoxes && (!bulk[c] || !childBoxes[c].Reserve(counts[c])))
                childBoxes[c].Release();
        }
        for (int i = n - 1; i >= 0; --i)
        {
            const int fit = fits[size_t(i)];
            if (fit < 0)
                continue;
            ARenderNode* node = d[i];
            BSPCell* child = children[fit];
            const Objects::SBox3& b = boxes[i];
            if (bulk[fit])
            {
                // AdoptMember, with the room made above.
                child->mMembers.Data()[next[fit]++] = node;
                Include(child->mBox, b);
                if (childBoxes && childBoxes[fit].Data())
                    childBoxes[fit].Add(b);
            }
            else if (!child->AdoptMember(node, b))
                continue;
            d[i] = nullptr;
            ++moved;
        }
        for (int c = 0; c < 2; ++c)
            if (bulk[c] && counts[c] > 0)
                children[c]->MarkSplitPending();
    }
    else
        for (int i = n - 1; i >= 0; --i)
        {
            // PushNode, reading the member's box once.
            ARenderNode* node = d[i];
            if (!node)
                continue;
            const Objects::SBox3 b = boxes ? boxes[i] : node->WorldBox();
            const int fit = FitOfInterval(b.mMin[axis], b.mMax[axis], mSplit, tolerance);
            if (fit < 0)
                continue;
            BSPCell* child = fit == 1 ? mChild1 : mChild0;
            if (plain)
            {
                if (!child->AdoptMember(node, b))
                    continue;
                d[i] = nullptr;
                ++moved;
                continue;
            }
            // A member the child has no room for stays here, not lost.
            if (!child->AddMemberWithBox(node, b, false))
                continue;
            MemberRemoved(node);
            d[i] = nullptr;
            Counted(node)->ReleaseRef();
            ++moved;
        }
    if (moved > 0)
    {
        DropMemberIndex();
        int kept = 0;
        for (int i = 0; i < n; ++i)
            if (d[i])
                d[kept++] = d[i];
        for (int i = kept; i < n; ++i)
            d[i] = nullptr;
        mMembers.SetCount(kept);
        DropEntries();
        if (kept == 0)
        {
            RemoveAllMembers();
            ReleaseStorage();
        }
        else
        {
            mMembers.SetCapacity(kept);
        }
    }
    // The new children's boxes were grown from exactly the members just
    // pushed, which is what rebuilding them would give; this cell's box,
    // refreshed above, still holds the same nodes. Keeping them valid also
    // keeps a traversal that reads this cell's box on another thread from
    // rebuilding it while the members move.
    first->mFlags |= eBoxValid;
    second->mFlags |= eBoxValid;
    mFlags |= eBoxValid;
    PostSplit();
    return true;
}

bool BSPCell::HandsMembersDown() const
{
    return typeid(*this) == typeid(BSPCell);
}

void BSPCell::SplitChildren(MemberBoxes* childBoxes)
{
    BSPCell* first = mChild0;
    BSPCell* second = mChild1;
    MemberBoxes* firstBoxes = childBoxes ? &childBoxes[0] : nullptr;
    MemberBoxes* secondBoxes = childBoxes ? &childBoxes[1] : nullptr;
    // Large subtrees of plain cells are split on two threads: they share
    // nothing but the centre toggle, which is atomic. The tasks are isolated
    // so that a thread holding a cell's split mutex takes no outer work that
    // could reach the same cell. Derived cells split in order, since their
    // hooks may share state.
    constexpr int kParallelMembers = 20000;
    if (typeid(*first) == typeid(BSPCell) && typeid(*second) == typeid(BSPCell) &&
        first->MemberCount() + second->MemberCount() >= kParallelMembers)
    {
        try
        {
            tbb::this_task_arena::isolate(
                [&] {
                    tbb::parallel_invoke([first, firstBoxes] { first->SplitCell(firstBoxes); },
                                         [second, secondBoxes] { second->SplitCell(secondBoxes); });
                });
            return;
        }
        catch (...)
        {
            // No task could be made: split here, in order.
        }
    }
    first->SplitCell(firstBoxes);
    if (firstBoxes)
        firstBoxes->Release(); // what a child that did not split left
    second->SplitCell(secondBoxes);
}

// ---------------------------------------------------------------------------
// Finding and removal

int BSPCell::ScanMembers(Objects::ISpatialNode* node) const
{
    ARenderNode* const* d = mMembers.Data();
    for (int i = 0, n = mMembers.Count(); i < n; ++i)
        if (d[i] && static_cast<Objects::ISpatialNode*>(d[i]) == node)
            return i;
    return -1;
}

int BSPCell::IndexOfMember(Objects::ISpatialNode* node)
{
    if (mMembers.Count() < kIndexedMemberCount)
        return ScanMembers(node);
    if (!mMemberIndex)
        mMemberIndex = new (std::nothrow) MemberIndex();
    const int i = mMemberIndex ? mMemberIndex->Find(mMembers, node) : -2;
    return i >= -1 ? i : ScanMembers(node); // -2: no memory for the index
}

void BSPCell::SplitIfLarge()
{
    if ((mFlags & eSplitPending) && MemberCount() >= 10000)
    {
        SplitCell();
        if (mChild0 && mChild1)
        {
            mChild0->WorldBox();
            mChild1->WorldBox();
        }
    }
}

BSPCell* BSPCell::FindInContaining(Objects::ISpatialNode* node, const Objects::SBox3& box, int& index,
                                   bool splitLarge)
{
    if (splitLarge)
        SplitIfLarge();
    BSPCell* children[2] = {mChild0, mChild1};
    for (BSPCell* child : children)
        if (child && BoxContains(child->mBox, box))
            if (BSPCell* found = child->FindInContaining(node, box, index, splitLarge))
                return found;
    const int i = IndexOfMember(node);
    if (i < 0)
        return nullptr;
    index = i;
    return this;
}

BSPCell* BSPCell::FindExhaustive(Objects::ISpatialNode* node, int& index)
{
    SplitIfLarge();
    const int i = IndexOfMember(node);
    if (i >= 0)
    {
        index = i;
        return this;
    }
    if (mChild0)
        if (BSPCell* found = mChild0->FindExhaustive(node, index))
            return found;
    if (mChild1)
        if (BSPCell* found = mChild1->FindExhaustive(node, index))
            return found;
    return nullptr;
}

BSPCell* BSPCell::InternalFindCellContainingNode(Objects::ISpatialNode* node, int& index)
{
    if (!node)
        return nullptr;
    return InternalFindCellContainingNode(node, node->WorldBox(), index);
}

BSPCell* BSPCell::InternalFindCellContainingNode(Objects::ISpatialNode* node, const Objects::SBox3& box,
                                                 int& index)
{
    if (!node)
        return nullptr;
    // Every box contains an empty one, so the search by containment would
    // walk the whole tree before it asks this cell, where such nodes stay:
    // they go straight to the exhaustive search, which asks this cell first.
    if (box.IsEmpty())
        return FindExhaustive(node, index);
    if (BoxContains(mBox, box))
        return FindInContaining(node, box, index, true);
    return nullptr;
}

BSPCell* BSPCell::FindHolder(ARenderNode* node, const Objects::SBox3& box)
{
    if (!node)
        return nullptr;
    if (BoxIsEmpty(box))
        return IndexOfMember(node) >= 0 ? this : nullptr;
    if (!BoxContains(mBox, box))
        return nullptr;
    if (IsLeaf())
        return IndexOfMember(node) >= 0 ? this : nullptr;
    int index = -1;
    return FindInContaining(node, box, index, false);
}

ISpatialCell* BSPCell::FindCellContainingNode(Objects::ISpatialNode* node)
{
    int index = -1;
    return InternalFindCellContainingNode(node, index);
}

bool BSPCell::RemoveFromTree(Objects::ISpatialNode* node)
{
    int index = -1;
    BSPCell* cell = InternalFindCellContainingNode(node, index);
    if (!cell)
        return false;
    return cell->RemoveMember(index);
}

bool BSPCell::RemoveMember(int index)
{
    const int n = mMembers.Count();
    if (index < 0 || index >= n)
        return false;
    ARenderNode** d = mMembers.Data();
    ARenderNode* node = d[index];
    ARenderNode* moved = d[n - 1];
    d[index] = moved;
    d[n - 1] = nullptr;
    mMembers.SetCount(n - 1);
    if (mEntries.Kept() && mEntries.Count() == n)
        mEntries.RemoveAt(index);
    else
        DropEntries();
    if (mMemberIndex)
        mMemberIndex->Removed(node, index, moved, n);
    mFlags &= static_cast<unsigned char>(~eBoxValid);
    MemberRemoved(node);
    if (node)
        Counted(node)->ReleaseRef();
    return true;
}

bool BSPCell::RemoveMember(ARenderNode* node)
{
    if (!node)
        return false;
    const int i = IndexOfMember(node);
    if (i < 0)
        return false;
    return RemoveMember(i);
}

void BSPCell::RemoveAllMembers()
{
    DropMemberIndex();
    mFlags &= static_cast<unsigned char>(~eBoxValid);
    mMembers.Clear();
    mEntries.Clear();
}

// ---------------------------------------------------------------------------
// Iteration

void BSPCell::SplitPendingCells()
{
    if (mFlags & eSplitPending)
        SplitCell();
    for (BSPCell* child : {mChild0, mChild1})
        if (child)
            child->SplitPendingCells();
}

void BSPCell::PrepareIteration()
{
    if (!mSplitSettled.load(std::memory_order_acquire) || !mEntriesReady.load(std::memory_order_acquire))
        [[unlikely]]
    {
        Objects::Threads::Lock lock(SplitMutexes().ForAddress(this));
        if (!mSplitSettled.load(std::memory_order_relaxed))
        {
            SplitCell();
            mSplitSettled.store(true, std::memory_order_release);
        }
        if (!mEntriesReady.load(std::memory_order_relaxed))
        {
            RebuildEntries();
            mEntriesReady.store(true, std::memory_order_release);
        }
    }
    // The children are tested soon after the members: their memory is
    // requested now. The iterator requests the members as it goes.
    for (BSPCell* child : {mChild0, mChild1})
        if (child)
        {
            __builtin_prefetch(child);
            __builtin_prefetch(reinterpret_cast<const char*>(child) + 64);
        }
    // So is the list of members, which the iterator reads first.
    if (ARenderNode* const* d = mMembers.Data())
        __builtin_prefetch(d);
}

Objects::IWorldIterator* BSPCell::GetIterator(Objects::ESceneFilter)
{
    PrepareIteration();
    return new BSPCellIterator(this);
}

BSPCellIterator* BSPCell::IteratorIn(void* block)
{
    assert(block);
    PrepareIteration();
    return ::new (block) BSPCellIterator(this);
}

void CellIterator::MoveFirst(vec3<float> eye)
{
    mEye = eye;
    mIndex = -1;
}

Objects::ISpatialNode* CellIterator::MoveNext()
{
    ++mIndex;
    const int n = mCell->MemberCount();
    if (mIndex < n)
        return mCell->Member(mIndex);
    if (mCell->IsLeaf())
        return nullptr;
    return GetNextChild(mIndex - n);
}

void CellIterator::Delete()
{
    delete this;
}

ISpatialCell* CellIterator::GetNextChild(int index)
{
    if (index < mCell->ChildCount())
        return mCell->Child(index);
    return nullptr;
}

void BSPCellIterator::Prefetch()
{
    // The member list was requested when the iterator was made.
    const UnorderedListOfNodes& members = static_cast<BSPCell*>(mCell)->Members();
    ARenderNode* const* d = members.Data();
    for (int i = 0, n = std::min(members.Count(), kMemberLookahead); i < n; ++i)
        PrefetchNode(d[i]);
}

void BSPCellIterator::MoveFirst(vec3<float> eye)
{
    CellIterator::MoveFirst(eye);
    // The first members are handed out next, in an order unrelated to where
    // they live in memory: their memory is requested together.
    BSPCellIterator::Prefetch();
}

Objects::ISpatialNode* BSPCellIterator::MoveNext()
{
    // The cell is a BSP cell: its members are read directly, without the
    // virtual accessors, since this runs once per node of every pass.
    BSPCell* cell = static_cast<BSPCell*>(mCell);
    const UnorderedListOfNodes& members = cell->Members();
    const int n = members.Count();
    const int index = ++mIndex;
    if (index < n)
    {
        ARenderNode* const* d = members.Data();
        if (index + kMemberLookahead < n)
            PrefetchNode(d[index + kMemberLookahead]);
        if (index + kItemLookahead < n)
            PrefetchItemOf(d[index + kItemLookahead]);
        return d[index];
    }
    if (cell->BSPCell::IsLeaf())
        return nullptr;
    return BSPCellIterator::GetNextChild(index - n);
}

int BSPCellIterator::MoveNextRun(Objects::ISpatialNode** nodes, int most, CellMember* unpacked,
                                 const CellMember*& entries)
{
    const BSPCell* cell = static_cast<BSPCell*>(mCell);
    const UnorderedListOfNodes& members = cell->Members();
    const int n = members.Count();
    const int first = mIndex + 1;
    entries = nullptr;
    if (first >= n)
        return 0;
    const int count = std::min(most, n - first);
    ARenderNode* const* d = members.Data();
    const CellEntries* e = unpacked ? cell->MemberEntries() : nullptr;
    if (e)
    {
        e->Unpack(first, count, unpacked);
        entries = unpacked;
        const int end = first + count;
        for (int i = 0; i < count; ++i)
            nodes[i] = d[first + i];
        mIndex = end - 1;
        return count;
    }
    // The memory MoveNext would request for these members, requested at once.
    const int end = first + count;
    for (int i = first + kItemLookahead; i < end + kItemLookahead && i < n; ++i)
        PrefetchItemOf(d[i]);
    for (int i = first + kMemberLookahead; i < end + kMemberLookahead && i < n; ++i)
        PrefetchNode(d[i]);
    for (int i = 0; i < count; ++i)
        nodes[i] = d[first + i];
    mIndex = end - 1;
    return count;
}

int BSPCellIterator::MoveNextRun(Objects::ISpatialNode** nodes, int most)
{
    // A caller that does not read the entries reads the nodes.
    const CellMember* entries;
    return MoveNextRun(nodes, most, nullptr, entries);
}

ISpatialCell* BSPCellIterator::GetNextChild(int index)
{
    BSPCell* cell = static_cast<BSPCell*>(mCell);
    if (index == 0)
    {
        const int axis = cell->GetSplitAxis();
        const double eye = axis == 0 ? mEye.x : axis == 1 ? mEye.y : mEye.z;
        const double d = eye - cell->Split();
        if (d > 0.0)
        {
            mIndex = cell->MemberCount() + 19;
            return cell->Child(1);
        }
        mIndex = cell->MemberCount() + 9;
        return cell->Child(0);
    }
    if (index == 10)
        return cell->Child(1);
    if (index == 20)
        return cell->Child(0);
    return nullptr;
}

void CellMemberIterator::MoveFirst(vec3<float>)
{
    mIndex = mFirst - 1;
}

Objects::ISpatialNode* CellMemberIterator::MoveNext()
{
    ++mIndex;
    if (mIndex >= mFirst + mCount || mIndex >= mCell->MemberCount())
        return nullptr;
    return mCell->Member(mIndex);
}

void CellMemberIterator::Delete()
{
    delete this;
}
} // namespace Graphics
} // namespace Vyx
