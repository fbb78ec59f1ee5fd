// How a pending BSP cell chooses its split: the boundary cost sweeps (sorted,
// tight-sorted and binned), the spatial median and the vertex-count median.

#include "core/bsp/BSPCell.h"
#include "core/bsp/MemberBoxes.h"
#include "core/nodes/ARenderNode.h"

#include <algorithm>
#include <mutex>
#include <typeinfo>
#include <new>
#include <unordered_map>
#include <vector>

namespace Vyx
{
namespace Graphics
{
namespace
{
// Scratch arrays of one split call, from the foundation's default allocator.
template <class T> class Scratch
{
public:
    explicit Scratch(int n)
    {
        if (n > 0)
            mData =
                static_cast<T*>(::operator new(sizeof(T) * size_t(n), Objects::ObjModel::mDefaultAllocator));
    }
    ~Scratch() { Objects::VyxDelete(mData); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    T* Get() const { return mData; }
    T& operator[](int i) const { return mData[i]; }

private:
    T* mData = nullptr;
};

// Storage for the standard containers of a split, from the foundation's
// default allocator. This module's global operators answer a refusal with
// null; a container needs an exception, which the split catches and answers
// by staying as it is.
template <class T> struct SplitStorage
{
    using value_type = T;
    SplitStorage() = default;
    template <class U> SplitStorage(const SplitStorage<U>&) noexcept {}
    T* allocate(size_t n)
    {
        void* block = n <= size_t(-1) / sizeof(T)
                          ? ::operator new(sizeof(T) * n, Objects::ObjModel::mDefaultAllocator)
                          : nullptr;
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) noexcept { Objects::VyxDelete(block); }
    template <class U> bool operator==(const SplitStorage<U>&) const noexcept { return true; }
};

// A member of a cell split by vertex count, with its world box and vertex
// count read once.
struct KeyedMember
{
    ARenderNode* node;
    Objects::SBox3 box;
    double key;
    int count;
};
using KeyedMembers = std::vector<KeyedMember, SplitStorage<KeyedMember>>;

// The members a vertex-count split gave each new cell, in the cell's member
// order, kept for the cell's own split so that the boxes and counts are read
// once for the whole subtree, not again at every level. The cells of one
// split may split on other threads.
class SplitHandOver
{
public:
    void Give(const BSPCell* cell, KeyedMembers&& members)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mGiven[cell] = std::move(members);
    }
    KeyedMembers Take(const BSPCell* cell)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto it = mGiven.find(cell);
        if (it == mGiven.end())
            return {};
        KeyedMembers members = std::move(it->second);
        mGiven.erase(it);
        return members;
    }

private:
    std::mutex mMutex;
    std::unordered_map<const BSPCell*, KeyedMembers, std::hash<const BSPCell*>, std::equal_to<const BSPCell*>,
                       SplitStorage<std::pair<const BSPCell* const, KeyedMembers>>>
        mGiven;
};

SplitHandOver& HandOver()
{
    // Never destroyed: cells may split while statics go at exit. Made in
    // static storage, so that it stands even when the heap refuses the
    // first split's request.
    alignas(SplitHandOver) static unsigned char storage[sizeof(SplitHandOver)];
    static SplitHandOver* const handOver = new (storage) SplitHandOver();
    return *handOver;
}

// Sorts the members by key as std::sort on the members themselves would:
// the sort moves small key and place records instead (it compares the same
// keys in the same steps, so it leaves the same order, ties included), and
// the members follow in one pass.
void SortByKey(KeyedMembers& keyed)
{
    struct Place
    {
        double key;
        int index;
    };
    auto byKey = [](const auto& a, const auto& b) { return a.key < b.key; };
    try
    {
        std::vector<Place, SplitStorage<Place>> order(keyed.size());
        for (size_t i = 0; i < keyed.size(); ++i)
            order[i] = {keyed[i].key, static_cast<int>(i)};
        std::sort(order.begin(), order.end(), byKey);
        KeyedMembers sorted(keyed.size());
        for (size_t i = 0; i < order.size(); ++i)
            sorted[i] = keyed[size_t(order[i].index)];
        keyed.swap(sorted);
    }
    catch (const std::bad_alloc&)
    {
        // No room for the records: the members are sorted in place.
        std::sort(keyed.begin(), keyed.end(), byKey);
    }
}

inline double Extent(const Objects::SBox3& box, int axis)
{
    return box.mMax[axis] - box.mMin[axis];
}

// The sum of the box's extents along the two axes other than `axis`, in the
// order (axis + 1) mod 3, then (axis + 2) mod 3.
inline double OtherExtents(const Objects::SBox3& box, int axis)
{
    return Extent(box, (axis + 1) % 3) + Extent(box, (axis + 2) % 3);
}

// Ascending positions; at equal positions ends, then centres, then starts.
inline bool BoundaryBefore(const __NodeBoundary& a, const __NodeBoundary& b)
{
    if (a.position != b.position)
        return a.position < b.position;
    return a.kind > b.kind;
}

// A bin index: truncated toward zero and clamped to 0 ... bins - 1.
inline int BinOf(double v, int bins)
{
    if (!(v < double(bins)))
        return bins - 1;
    if (v < 1.0)
        return 0;
    return static_cast<int>(v);
}
} // namespace

// ---------------------------------------------------------------------------
// Boundary cost sweeps

bool BSPCell::SplitCellBoundaries(MemberBoxes* carried)
{
    const int n = MemberCount();
    if (n < MeanWidthMinCellCapacity() * int(mSplitAttempts))
        return false;
    RaiseSplitAttempts();
    // The members' boxes, read once for the sweep and the move: those the
    // split that made this cell handed down, else read from the nodes here.
    MemberBoxes read;
    const Objects::SBox3* boxes = nullptr;
    if (carried && carried->Count() == n)
        boxes = carried->Data();
    else if (n > 0 && read.Read(mMembers.Data(), n))
        boxes = read.Data();
    int axis = 0, upper = 0, lower = 0;
    double position = 0.0;
    const double cost =
        n > msMaxSortCount ? SplitCellBinnedBoundaries(msMinMemberRatio, axis, position, upper, lower, boxes)
                           : SplitCellSortedBoundaries(msMinMemberRatio, axis, position, upper, lower, boxes);
    if (cost > static_cast<double>(msMaxCost))
    {
        if (n <= 0)
        {
            RemoveAllMembers();
            ReleaseStorage();
        }
        return false;
    }
    MemberBoxes children[2];
    if (!SplitCellByPlane(axis, position, static_cast<double>(msMinMemberRatio), upper, lower, boxes,
                          children))
        return false;
    // This cell's boxes are done with before its children split.
    read.Release();
    if (carried)
        carried->Release();
    SplitChildren(children);
    return true;
}

double BSPCell::SplitCellSortedBoundaries(float minRatio, int& axis, double& position, int& upperCount,
                                          int& lowerCount, const Objects::SBox3* given)
{
    double best = 999999.0;
    const int n = MemberCount();
    if (n <= 0)
        return best;
    Scratch<__NodeBoundary> boundaries(2 * n);
    Scratch<double> extents(mStrategy == 4 ? 2 * n : 0);
    MemberBoxes read;
    ARenderNode* const* members = mMembers.Data();
    // Each member's box is read once for the three axes.
    const Objects::SBox3* boxes = given;
    if (!boxes && read.Read(members, n))
        boxes = read.Data();
    if (!boundaries.Get() || !boxes || (mStrategy == 4 && !extents.Get()))
        return best; // no memory: no split
    const Objects::SBox3 box = WorldBox();
    for (int a = 0; a < 3; ++a)
    {
        const double len = box.LengthByAxis(a);
        if (len <= 0.0)
            continue;
        const double lo = box.mMin[a];
        const double hi = box.mMax[a];
        int count = 0;
        for (int i = 0; i < n; ++i)
        {
            Objects::ISpatialNode* node = members[i];
            const Objects::SBox3& mb = boxes[i];
            const double mlo = mb.mMin[a];
            const double mhi = mb.mMax[a];
            const double w = mhi - mlo;
            if (w < 0.0)
            {
                boundaries[count++] = {node, lo, __NodeBoundary::eStart};
                boundaries[count++] = {node, hi, __NodeBoundary::eEnd};
            }
            else if (static_cast<double>(minRatio) * len >= w)
                boundaries[count++] = {node, (mhi + mlo) * 0.5, __NodeBoundary::eCentre};
            else
            {
                boundaries[count++] = {node, mlo, __NodeBoundary::eStart};
                boundaries[count++] = {node, mhi, __NodeBoundary::eEnd};
            }
        }
        std::sort(boundaries.Get(), boundaries.Get() + count, BoundaryBefore);
        double p = 0.0;
        int u = 0, l = 0;
        const float cost = mStrategy == 4
                               ? TestTightSortedAxis(a, boundaries.Get(), extents.Get(), count, p, u, l)
                               : TestSortedAxis(a, boundaries.Get(), count, p, u, l);
        if (best > static_cast<double>(cost))
        {
            best = cost;
            axis = a;
            position = p;
            upperCount = u;
            lowerCount = l;
        }
    }
    return best;
}

float BSPCell::TestSortedAxis(int axis, __NodeBoundary* boundaries, int count, double& position,
                              int& upperCount, int& lowerCount)
{
    const Objects::SBox3 box = WorldBox();
    const double lo = box.mMin[axis];
    const double hi = box.mMax[axis];
    const double e = OtherExtents(box, axis);
    const double inv = 1.0 / ((hi - lo) + e);
    const int n = MemberCount();

    double best = static_cast<double>(static_cast<float>(n));
    position = lo;
    upperCount = n;
    lowerCount = 0;
    int R = n, L = 0, S = 0;
    double leftMax = lo;
    for (int i = 0; i + 1 < count; ++i)
    {
        const __NodeBoundary& cur = boundaries[i];
        const __NodeBoundary& next = boundaries[i + 1];
        if (cur.kind == __NodeBoundary::eStart)
        {
            ++S;
            --R;
        }
        else if (cur.kind == __NodeBoundary::eCentre)
        {
            ++L;
            --R;
            leftMax = cur.position;
        }
        double p = cur.position;
        if (next.kind == __NodeBoundary::eEnd)
        {
            leftMax = p = next.position;
            ++L;
            --S;
        }
        const double cost = ((e - lo + leftMax) * L + (e + hi - next.position) * R) * inv + S;
        if (best > cost)
        {
            position = p == next.position ? next.position : (next.position + p) * 0.5;
            best = cost;
            upperCount = R;
            lowerCount = L;
        }
    }
    return static_cast<float>((best + 2.0) / n);
}

float BSPCell::TestTightSortedAxis(int axis, __NodeBoundary* boundaries, double* extents, int count,
                                   double& position, int& upperCount, int& lowerCount)
{
    const Objects::SBox3 box = WorldBox();
    const double lo = box.mMin[axis];
    const double hi = box.mMax[axis];
    const double e = OtherExtents(box, axis);
    const double inv = 1.0 / ((hi - lo) + e);
    const int n = MemberCount();

    double best = static_cast<double>(static_cast<float>(n));
    position = lo;
    upperCount = n;
    lowerCount = 0;
    if (count <= 0)
        return static_cast<float>((best + 2.0) / n);

    // The other-axis extents of what lies from each boundary on.
    Objects::SBox3 right = boundaries[count - 1].node->WorldBox();
    for (int j = count - 1; j >= 0; --j)
    {
        right.IncludeBox(boundaries[j].node->WorldBox());
        extents[j] = OtherExtents(right, axis);
    }

    Objects::SBox3 left = boundaries[0].node->WorldBox();
    int R = n, L = 0, S = 0;
    double leftMax = lo;
    for (int i = 0; i + 1 < count; ++i)
    {
        const __NodeBoundary& cur = boundaries[i];
        const __NodeBoundary& next = boundaries[i + 1];
        if (cur.kind == __NodeBoundary::eStart)
        {
            ++S;
            --R;
            left.IncludeBox(cur.node->WorldBox());
        }
        else if (cur.kind == __NodeBoundary::eCentre)
        {
            ++L;
            --R;
            left.IncludeBox(cur.node->WorldBox());
        }
        double p = cur.position;
        if (next.kind == __NodeBoundary::eEnd)
        {
            leftMax = p = next.position;
            ++L;
            --S;
        }
        const double leftExtent = OtherExtents(left, axis);
        const double cost =
            ((hi - next.position + extents[i + 1]) * R + (leftMax - lo + leftExtent) * L) * inv + S;
        if (best > cost)
        {
            position = p == next.position ? next.position : (next.position + p) * 0.5;
            best = cost;
            upperCount = R;
            lowerCount = L;
        }
    }
    return static_cast<float>((best + 2.0) / n);
}

double BSPCell::SplitCellBinnedBoundaries(float minRatio, int& axis, double& position, int& upperCount,
                                          int& lowerCount, const Objects::SBox3* given)
{
    double best = 999999.0;
    const int B = msMaxSortCount;
    if (B <= 0)
        return best;
    const int n = MemberCount();
    // The bins of the three axes, filled in one pass over the members.
    Scratch<vec2<int>> bins(3 * B);
    MemberBoxes read;
    const Objects::SBox3* boxes = given;
    if (!boxes && n > 0 && read.Read(mMembers.Data(), n))
        boxes = read.Data();
    if (!bins.Get() || (n > 0 && !boxes))
        return best;
    const Objects::SBox3 box = WorldBox();
    double lo[3], len[3];
    float scale[3];
    bool binned[3];
    for (int a = 0; a < 3; ++a)
    {
        lo[a] = box.mMin[a];
        len[a] = box.mMax[a] - lo[a];
        binned[a] = len[a] > 0.0;
        scale[a] = binned[a] ? static_cast<float>(B) / static_cast<float>(len[a]) : 0.0f;
        for (int i = 0; i < B; ++i)
            bins[a * B + i] = vec2<int>{0, 0};
    }
    for (int i = 0; i < n; ++i)
    {
        const Objects::SBox3& mb = boxes[i];
        for (int a = 0; a < 3; ++a)
        {
            if (!binned[a])
                continue;
            vec2<int>* axisBins = bins.Get() + a * B;
            const double mlo = mb.mMin[a];
            const double mhi = mb.mMax[a];
            const double w = mhi - mlo;
            if (w < 0.0)
            {
                ++axisBins[0].x;
                ++axisBins[B - 1].y;
            }
            else if (static_cast<double>(minRatio) * len[a] >= w)
            {
                const int b = BinOf(((mhi + mlo) * 0.5 - lo[a]) * scale[a], B);
                ++axisBins[b].x;
                ++axisBins[b].y;
            }
            else
            {
                const int s = BinOf((mlo - lo[a]) * scale[a], B);
                const int t = std::max(s, BinOf((mhi - lo[a]) * scale[a], B));
                ++axisBins[s].x;
                ++axisBins[t].y;
            }
        }
    }
    for (int a = 0; a < 3; ++a)
    {
        if (!binned[a])
            continue;
        double p = 0.0;
        int u = 0, l = 0;
        const float cost = TestBinnedAxis(a, bins.Get() + a * B, B, p, u, l);
        if (best > static_cast<double>(cost))
        {
            best = cost;
            axis = a;
            position = p;
            upperCount = u;
            lowerCount = l;
        }
    }
    return best;
}

float BSPCell::TestBinnedAxis(int axis, vec2<int>* bins, int binCount, double& position, int& upperCount,
                              int& lowerCount)
{
    const Objects::SBox3 box = WorldBox();
    const double lo = box.mMin[axis];
    const double hi = box.mMax[axis];
    const double e = OtherExtents(box, axis);
    const double inv = 1.0 / ((hi - lo) + e);
    const int n = MemberCount();
    const double width = (hi - lo) / static_cast<double>(msMaxSortCount);

    double best = static_cast<double>(static_cast<float>(n));
    position = lo;
    upperCount = n;
    lowerCount = 0;
    int starts = 0, ends = 0;
    double leftMax = lo;
    for (int i = 0; i < binCount; ++i)
    {
        starts += bins[i].x;
        ends += bins[i].y;
        const int S = starts - ends;
        const double plane = lo + static_cast<double>(static_cast<float>(i + 1)) * width;
        if (bins[i].y > 0)
            leftMax = plane;
        const int R = n - starts;
        const double cost = ((e + hi - plane) * R + (leftMax + e - lo) * ends) * inv + S;
        if (best > cost)
        {
            best = cost;
            position = plane;
            upperCount = R;
            lowerCount = ends;
        }
    }
    return static_cast<float>((best + 2.0) / n);
}

// ---------------------------------------------------------------------------
// Spatial median

bool BSPCell::SplitCellMedian()
{
    const int n = MemberCount();
    if (n < 24 * int(mSplitAttempts))
        return false;
    RaiseSplitAttempts();
    int axis;
    if (mStrategy != 0)
    {
        int axes[3];
        WorldBox().AxisByLength(axes);
        axis = axes[2];
    }
    else
        axis = GetSplitAxis();
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (SplitCellSpatialMedian(axis))
        {
            SplitChildren();
            return true;
        }
        axis = (axis + 1) % 3;
    }
    if (n <= 0)
    {
        RemoveAllMembers();
        ReleaseStorage();
    }
    return false;
}

bool BSPCell::SplitCellSpatialMedian(int axis)
{
    const Objects::SBox3 box = WorldBox();
    const double len = box.LengthByAxis(axis);
    if (len <= 0.0)
        return false;
    const double mid = box.mMin[axis] + len * 0.5;
    const int n = MemberCount();
    if (n < 1)
        return false;
    int below = 0, above = 0;
    ARenderNode* const* members = mMembers.Data();
    for (int i = 0; i < n; ++i)
    {
        const int fit = CheckNodeFit(members[i], axis, mid, 0.0);
        if (fit == 1)
            ++below;
        else if (fit == 0)
            ++above;
    }
    if (below + above < 3)
        return false;
    if (!SplitCellByPlane(axis, mid, 0.0, above, below))
        return false;
    const int next = (axis + 1) % 3;
    mChild0->SetAxisFlag(next);
    mChild1->SetAxisFlag(next);
    return true;
}

// ---------------------------------------------------------------------------
// Vertex-count median

int BSPCell::GetVertexCount(Objects::ISpatialNode* node)
{
    if (!node)
        return 0;
    ARenderNode* render = static_cast<ARenderNode*>(node->GetInterface(ARenderNode::InterfaceID()));
    if (!render)
        return 0;
    for (int lod = 15; lod >= 0; --lod)
    {
        const int v = render->VertexCountOfLOD(lod);
        if (v > 0)
            return v;
    }
    return render->VertexCountOfLOD(0);
}

bool BSPCell::SplitCellTriCount()
{
    const int n = MemberCount();
    if (n < 24 * int(mSplitAttempts))
        return false;
    // The members as the split that made this cell read them, when they are
    // still exactly its members; read here otherwise.
    KeyedMembers keyed = HandOver().Take(this);
    ARenderNode* const* members = mMembers.Data();
    bool handed = keyed.size() == size_t(n);
    for (int i = 0; handed && i < n; ++i)
        handed = keyed[size_t(i)].node == members[i];
    if (!handed)
    {
        try
        {
            keyed.resize(size_t(n));
        }
        catch (...)
        {
            // Out of memory: the cell stays a leaf.
            return false;
        }
        for (int i = 0; i < n; ++i)
        {
            keyed[size_t(i)].node = members[i];
            keyed[size_t(i)].count = GetVertexCount(members[i]);
            keyed[size_t(i)].box = members[i]->WorldBox();
        }
    }
    long long total = 0;
    for (const KeyedMember& k : keyed)
        total += k.count;
    if (total < 10000)
        return false;
    int axes[3];
    WorldBox().AxisByLength(axes);
    const int axis = axes[2];
    for (KeyedMember& k : keyed)
        k.key = k.box.mMin[axis] + k.box.mMax[axis];
    auto byKey = [](const KeyedMember& a, const KeyedMember& b) { return a.key < b.key; };
    // Cut along the axis its parent was cut along, the members are in order.
    if (!std::is_sorted(keyed.begin(), keyed.end(), byKey))
        SortByKey(keyed);

    const long long half = total / 2;
    long long sum = 0;
    int lowerCount = 0;
    for (int i = 0; i < n; ++i)
    {
        const long long c = keyed[i].count;
        sum += c;
        if (sum > half)
        {
            if ((sum - half) * 2 >= c)
            {
                sum -= c;
                lowerCount = i;
            }
            else
                lowerCount = i + 1;
            break;
        }
    }
    const long long lowerTotal = sum;
    if (lowerCount >= n || lowerCount < 1 || lowerTotal < 500 || total - lowerTotal < 500)
        return false;

    PreSplit();
    BSPCell* second = CreateBSPCell(this, mLevel + 1, lowerCount, mStrategy);
    BSPCell* first = second ? CreateBSPCell(this, mLevel + 1, n - lowerCount, mStrategy) : nullptr;
    if (!first || !second)
    {
        delete second;
        PostSplit();
        return false;
    }
    mChild1 = second;
    mChild0 = first;
    // Plain cells (no member hooks) hand their references down as they are:
    // no node is touched again. Derived cells add each member through their
    // hooks.
    const bool plain = typeid(*this) == typeid(BSPCell) && typeid(*first) == typeid(BSPCell) &&
                       typeid(*second) == typeid(BSPCell) &&
                       (second->mMembers.Capacity() >= lowerCount || second->mMembers.SetCapacity(lowerCount)) &&
                       (first->mMembers.Capacity() >= n - lowerCount || first->mMembers.SetCapacity(n - lowerCount));
    if (plain)
    {
        auto adopt = [&keyed](BSPCell* cell, int from, int to)
        {
            cell->mMembers.SetCount(to - from);
            ARenderNode** d = cell->mMembers.Data();
            for (int i = from; i < to; ++i)
            {
                d[i - from] = keyed[size_t(i)].node;
                Include(cell->mBox, keyed[size_t(i)].box);
            }
            cell->MarkSplitPending();
            // Their entries are made when they are first iterated.
            cell->DropEntries();
        };
        adopt(second, 0, lowerCount);
        adopt(first, lowerCount, n);
        // The references now belong to the children.
        ARenderNode** d = mMembers.Data();
        for (int i = 0; i < n; ++i)
            d[i] = nullptr;
    }
    int stayed = 0;
    if (!plain)
        for (int i = 0; i < n; ++i)
            // A member its child has no room for stays here, not lost (marked
            // by a count of -1).
            if (!(i < lowerCount ? second : first)
                     ->AddMemberWithBox(keyed[size_t(i)].node, keyed[size_t(i)].box, false))
            {
                keyed[size_t(i)].count = -1;
                ++stayed;
            }
    // The children's boxes hold exactly their new members.
    first->mFlags |= eBoxValid;
    second->mFlags |= eBoxValid;
    if (stayed > 0)
    {
        // The members that moved give up this list's reference; those that
        // stayed keep theirs and their order.
        DropMemberIndex();
        ARenderNode** d = mMembers.Data();
        int kept = 0;
        for (int i = 0; i < n; ++i)
        {
            ARenderNode* node = d[i];
            if (std::any_of(keyed.begin(), keyed.end(),
                            [node](const KeyedMember& k) { return k.count < 0 && k.node == node; }))
                d[kept++] = node;
            else
                Objects::RefCountedLifetime<ARenderNode*>::Give(node);
        }
        for (int i = kept; i < n; ++i)
            d[i] = nullptr;
        mMembers.SetCount(kept);
        mMembers.SetCapacity(kept);
    }
    else
    {
        RemoveAllMembers();
        ReleaseStorage();
    }
    mFlags |= eBoxValid; // refreshed above; the nodes only moved down
    PostSplit();
    mSplit = (keyed[size_t(lowerCount) - 1].key + keyed[size_t(lowerCount)].key) * 0.25;
    SetAxisFlag(axis);
    try
    {
        // The lower members are handed over in this list itself, the upper
        // ones copied out of it first.
        KeyedMembers upper(keyed.begin() + lowerCount, keyed.end());
        keyed.resize(size_t(lowerCount));
        HandOver().Give(second, std::move(keyed));
        HandOver().Give(first, std::move(upper));
    }
    catch (...)
    {
        // Out of memory: the children read their members themselves.
        HandOver().Take(second);
    }
    KeyedMembers().swap(keyed);
    SplitChildren();
    // What a child that did not split left.
    HandOver().Take(first);
    HandOver().Take(second);
    return true;
}
} // namespace Graphics
} // namespace Vyx
