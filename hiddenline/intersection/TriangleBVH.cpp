/*
 * Builds a bounding-volume tree over an occurrence's triangles and walks it to find those worth an
 * exact intersection test. Create runs Build, whose Split prices a plane on each axis with
 * EvaluateExact or EvaluateBinned and lets PerformSplit divide the triangles at the best one. A
 * triangle that straddles the plane may stay in the inner node, so the walks look at own triangles
 * on each level, not just in leaves. The nodes' lists are ranges of the one array mOrder.
 * QueryTriangle, CrossTraverse and SelfTraverse read the finished boxes and send candidates to
 * IntersectionContext::Test, which collects the segments.
 */
#include "hiddenline/intersection/TriangleBVH.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <limits>
#include <new>
#include <tuple>

#include "hiddenline/intersection/IntersectionContext.h"
#include "platform/objects/model/ObjModel.h"

namespace Vyx::Graphics::IntersectionEdges
{
using BVH = OccurrenceNode::WorldVertices::TriangleBVH;

namespace
{
// An empty box has this as its minimum and its negative as its maximum, so the first GrowBox
// replaces both. Overlap recognises an empty box by it.
constexpr float kEmptyMin = 1e30f;
constexpr float kSplitRatio = 0.3f;
constexpr int kLeafSize = 12;
// Nodes up to this size are swept exactly and larger ones use bins, so the sorting buffers need
// just this many places and a sentinel.
constexpr int kExactLimit = 256;
constexpr int kBins = 256;

void ResetBox(float* b)
{
    for (int k = 0; k < 3; ++k)
    {
        b[k] = kEmptyMin;
        b[k + 3] = -kEmptyMin;
    }
}

void GrowBox(float* b, const float* by)
{
    for (int k = 0; k < 3; ++k)
    {
        b[k] = std::min(b[k], by[k]);
        b[k + 3] = std::max(b[k + 3], by[k + 3]);
    }
}

// Compares indices, not positions, so it has meaning only for triangles of the same vertex array.
bool ShareVertex(const uint32_t* a, const uint32_t* b)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (a[i] == b[j])
                return true;
    return false;
}
} // namespace

namespace
{
std::atomic<uint64_t> gBuilt{0};
} // namespace

BVH::TriangleBVH(const WorldVertices& owner) : mOwner(owner) {}

uint64_t BVH::BuiltCount()
{
    return gBuilt.load(std::memory_order_relaxed);
}

std::unique_ptr<BVH> BVH::Create(const WorldVertices& owner, const std::vector<uint32_t>* subset)
{
    gBuilt.fetch_add(1, std::memory_order_relaxed);
    std::unique_ptr<TriangleBVH> tree(new (std::nothrow) TriangleBVH(owner));
    if (tree && tree->Build(subset))
        return tree;
    Objects::ObjModel::Error(u"The triangle hierarchy of an occurrence could not be built: out of memory", nullptr,
                             nullptr, nullptr, owner.TriangleCount());
    return nullptr;
}

bool BVH::Build(const std::vector<uint32_t>* subset)
{
    const int count = subset ? static_cast<int>(subset->size()) : mOwner.TriangleCount();
    const size_t n = static_cast<size_t>(std::max(count, 0));
    try
    {
        mTriangles.resize(n);
        mOrder.resize(n);
        mMoved.resize(n);
        // The sorted runs end in a sentinel each.
        mStarts.resize(static_cast<size_t>(kExactLimit) + 1);
        mPlanars.resize(static_cast<size_t>(kExactLimit) + 1);
        mEnds.resize(static_cast<size_t>(kExactLimit) + 1);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    for (int t = 0; t < count; ++t)
    {
        Triangle& tri = mTriangles[static_cast<size_t>(t)];
        // A subset only chooses triangles: with subset {7, 9}, t = 1 reads triangle 9. The corners
        // stay indices into the owner's vertices.
        mOwner.TriangleCorners(subset ? static_cast<int>((*subset)[static_cast<size_t>(t)]) : t, tri.mVertex);
        ResetBox(tri.mBox);
        for (uint32_t v : tri.mVertex)
        {
            const float* p = mOwner.Position(v);
            const float pb[6] = {p[0], p[1], p[2], p[0], p[1], p[2]};
            GrowBox(tri.mBox, pb);
        }
        GrowBox(mRoot.mBounds, tri.mBox);
        // The splits rearrange mOrder and not mTriangles, so these pointers stay good as long as
        // mTriangles is not resized.
        mOrder[static_cast<size_t>(t)] = &tri;
    }
    mRoot.mOwn = TriangleList(mOrder.data(), n);
    // The cache leaves out every triangle with a vertex that is not finite
    // before a tree is built; the sweeps rely on finite positions.
    assert(count == 0 || std::all_of(mRoot.mBounds, mRoot.mBounds + 6, [](float v) { return std::isfinite(v); }));
    mRoot.mFlags |= Node::kNeedsSplit;
    // Nodes are allocated as they are made; a refusal leaves a partial tree,
    // which the destructor frees.
    try
    {
        Split(mRoot);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // The walks read mBounds directly from const nodes, so each box must be final before the tree
    // is handed out.
    ComputeAllBounds(mRoot);
    // Only the scratch arrays are released; mOrder stays, as the nodes' lists point into it.
    Array<Triangle*>().swap(mMoved);
    Array<float>().swap(mStarts);
    Array<float>().swap(mEnds);
    Array<double>().swap(mPlanars);
    return true;
}

BVH::~TriangleBVH() = default;

const float* BVH::Bounds(Node& node)
{
    if (!(node.mFlags & Node::kBoundsValid))
    {
        ResetBox(node.mBounds);
        for (const Triangle* t : node.mOwn)
            GrowBox(node.mBounds, t->mBox);
        if (node.mLower)
            GrowBox(node.mBounds, Bounds(*node.mLower));
        if (node.mUpper)
            GrowBox(node.mBounds, Bounds(*node.mUpper));
        node.mFlags |= Node::kBoundsValid;
    }
    return node.mBounds;
}

void BVH::ComputeAllBounds(Node& node)
{
    // Visits the children itself, because Bounds stops at a node already marked valid and would
    // not reach unmarked nodes below it.
    if (node.mLower)
        ComputeAllBounds(*node.mLower);
    if (node.mUpper)
        ComputeAllBounds(*node.mUpper);
    Bounds(node);
}

void BVH::Split(Node& node)
{
    if (!(node.mFlags & Node::kNeedsSplit))
        return;
    node.mFlags &= static_cast<uint8_t>(~Node::kNeedsSplit);
    // mDepth is stored in eight bits, so a child at 256 would wrap to 0; a node at 255 is not
    // split.
    if (node.mDepth >= 255)
    {
        if (node.mOwn.empty())
        {
            node.mOwn = TriangleList();
            node.mFlags &= static_cast<uint8_t>(~Node::kBoundsValid);
        }
        return;
    }
    // At mAttempts 1 a node with fewer than 12 triangles stays a leaf, at 2 one with fewer than
    // 24.
    if (static_cast<int>(node.mOwn.size()) < kLeafSize * node.mAttempts)
        return;
    if (node.mAttempts < 255)
        ++node.mAttempts;

    // The node has no children yet, and its bounds grew by exactly the boxes
    // of its triangles as they came in: they are already what recomputing
    // them would give.
    node.mFlags |= Node::kBoundsValid;

    const bool exact = static_cast<int>(node.mOwn.size()) <= kExactLimit;

    double best = 999999.0, bestSplit = 0.0;
    int bestAxis = -1;
    for (int axis = 0; axis < 3; ++axis)
    {
        // Nothing can be divided along a flat axis, and EvaluateBinned would divide by its zero
        // extent.
        if (node.mBounds[axis + 3] - node.mBounds[axis] <= 0.0f)
            continue;
        double split = 0.0;
        int upper = 0, lower = 0;
        const double result = exact ? EvaluateExact(node, axis, kSplitRatio, split, upper, lower)
                                    : EvaluateBinned(node, axis, kSplitRatio, split, upper, lower);
        if (result < best)
        {
            best = result;
            bestAxis = axis;
            bestSplit = split;
        }
    }
    // The result is a cost per triangle, and a split has to bring it to 0.9 or less. The fixed 2
    // added by the evaluators weighs on small nodes: 12 triangles at cost 9 give 11 / 12 = 0.92
    // and stay, 120 at cost 90 give 92 / 120 = 0.77 and split.
    if (bestAxis < 0 || best > static_cast<double>(0.9f))
        return;
    PerformSplit(node, bestAxis, bestSplit, kSplitRatio);
    // mAlternate carries over from split to split, so swapping these two calls can change the
    // tree.
    Split(*node.mUpper);
    Split(*node.mLower);
}

double BVH::EvaluateExact(Node& node, int axis, float r, double& split, int& upperCount, int& lowerCount)
{
    const int n = static_cast<int>(node.mOwn.size());
    const double lo = node.mBounds[axis], hi = node.mBounds[axis + 3], ext = hi - lo;
    const float s = (node.mBounds[(axis + 1) % 3 + 3] - node.mBounds[(axis + 1) % 3]) +
                    (node.mBounds[(axis + 2) % 3 + 3] - node.mBounds[(axis + 2) % 3]);
    // Each kind of event sorted on its own and then merged: the sweep sees
    // only positions and kinds, so this is the order of one sort by position
    // with the larger kind first at equal positions, at a fraction of the
    // comparisons.
    // Starts and ends are box coordinates, so they sort as floats.
    float* start = mStarts.data();
    double* planar = mPlanars.data();
    float* end = mEnds.data();
    const double flat = static_cast<double>(r) * ext;
    for (const Triangle* t : node.mOwn)
    {
        const float mn = t->mBox[axis], mx = t->mBox[axis + 3];
        assert(mx >= mn);
        // Small triangles give one event at their centre, others a start and an end. On an extent
        // of 10 the limit is 3: a triangle from 4 to 6 gives 5, one from 1 to 8 gives 1 and 8.
        if (static_cast<double>(mx) - mn <= flat)
            *planar++ = (static_cast<double>(mn) + mx) / 2;
        else
        {
            *start++ = mn;
            *end++ = mx;
        }
    }
    std::sort(mStarts.data(), start);
    std::sort(mPlanars.data(), planar);
    std::sort(mEnds.data(), end);
    const size_t total = static_cast<size_t>(2 * (start - mStarts.data()) + (planar - mPlanars.data()));
    // Positions are finite: an infinite sentinel ends each run.
    *start = *end = std::numeric_limits<float>::infinity();
    *planar = std::numeric_limits<double>::infinity();
    start = mStarts.data();
    planar = mPlanars.data();
    end = mEnds.data();
    // The merged events are taken one at a time as the sweep needs them.
    auto take = [&](double& position, int& kind)
    {
        const double e = *end, p = *planar, b = *start;
        // At equal positions an end comes before a centre and a centre before a start, so
        // triangles that merely touch are not counted as open together.
        if (e <= p && e <= b)
        {
            position = e;
            ++end;
            kind = 4;
        }
        else if (p <= b)
        {
            position = p;
            ++planar;
            kind = 2;
        }
        else
        {
            position = b;
            ++start;
            kind = 1;
        }
    };

    double best = n;
    split = lo;
    upperCount = n;
    lowerCount = 0;
    int upper = n, open = 0, lower = 0;
    double lastLow = lo;
    double ePosition = lo;
    int eKind = 0;
    if (total > 0)
        take(ePosition, eKind);
    for (size_t i = 0; i + 1 < total; ++i)
    {
        double nextPosition;
        int nextKind;
        take(nextPosition, nextKind);
        // A start or centre is counted once the sweep has passed it, an end as soon as it is next:
        // the plane lies between the two events, and a triangle that ends on it is already below.
        if (eKind == 1)
        {
            ++open;
            --upper;
        }
        else if (eKind == 2)
        {
            ++lower;
            --upper;
            lastLow = ePosition;
        }
        double c;
        if (nextKind == 4)
        {
            ++lower;
            --open;
            lastLow = nextPosition;
            c = nextPosition;
        }
        else
            c = ePosition == nextPosition ? nextPosition : (ePosition + nextPosition) / 2;
        // Each side costs its count times its box's share of the node, measured by summed extents;
        // open triangles stay in the node and cost 1 each. With lo 0, hi 10, s 10, ten triangles
        // below 4 and ten above 6, the cost is (14 * 10 + 14 * 10) / 20 = 14 and the result (14 +
        // 2) / 20 = 0.8.
        const double cost = ((s + lastLow - lo) * lower + (s + hi - nextPosition) * upper) / (s + ext) + open;
        if (cost < best)
        {
            best = cost;
            split = c;
            upperCount = upper;
            lowerCount = lower;
        }
        ePosition = nextPosition;
        eKind = nextKind;
    }
    return static_cast<float>((best + 2) / n);
}

double BVH::EvaluateBinned(Node& node, int axis, float r, double& split, int& upperCount, int& lowerCount) const
{
    const int n = static_cast<int>(node.mOwn.size());
    const double lo = node.mBounds[axis], hi = node.mBounds[axis + 3], ext = hi - lo;
    const float s = (node.mBounds[(axis + 1) % 3 + 3] - node.mBounds[(axis + 1) % 3]) +
                    (node.mBounds[(axis + 2) % 3 + 3] - node.mBounds[(axis + 2) % 3]);
    const float scale = 256.0f / static_cast<float>(ext);
    int starts[kBins] = {}, ends[kBins] = {};
    // Clamped, because a coordinate at the upper bound gives 256, one past the last bin.
    auto bin = [](double v) { return v <= 0 ? 0 : v >= kBins - 1 ? kBins - 1 : static_cast<int>(v); };
    const double flat = static_cast<double>(r) * ext;
    for (const Triangle* t : node.mOwn)
    {
        const double mn = t->mBox[axis], mx = t->mBox[axis + 3], size = mx - mn;
        assert(size >= 0);
        if (size <= flat)
        {
            const int b = bin(((mn + mx) / 2 - lo) * scale);
            ++starts[b];
            ++ends[b];
        }
        else
        {
            // For a node from 0 to 10 the scale is 25.6, and a triangle from 1 to 8 starts in bin
            // 25 and ends in bin 204.
            const int b0 = bin((mn - lo) * scale);
            const int b1 = std::max(b0, bin((mx - lo) * scale));
            ++starts[b0];
            ++ends[b1];
        }
    }
    double best = n;
    split = lo;
    upperCount = n;
    lowerCount = 0;
    int started = 0, lower = 0;
    double lastLow = lo;
    for (int k = 1; k <= kBins; ++k)
    {
        const double x = lo + static_cast<double>(k) * (ext / kBins);
        started += starts[k - 1];
        lower += ends[k - 1];
        // The last end lies somewhere in this bin, so the bin's upper edge is taken as the limit
        // of the lower side.
        if (ends[k - 1] > 0)
            lastLow = x;
        const int upper = n - started;
        const double cost = ((s + hi - x) * upper + (lastLow + s - lo) * lower) / (s + ext) + (started - lower);
        if (cost < best)
        {
            best = cost;
            split = x;
            upperCount = upper;
            lowerCount = lower;
        }
    }
    return static_cast<float>((best + 2) / n);
}

BVH::Node* BVH::NewNode()
{
    // Nodes come in blocks whose addresses stay fixed when mNodeBlocks grows, so mLower and mUpper
    // remain valid.
    constexpr size_t kBlock = 32;
    if (mNodesLeft == 0)
    {
        mNodeBlocks.emplace_back();
        mNodeBlocks.back().reset(new (std::nothrow) Node[kBlock]);
        if (!mNodeBlocks.back())
            throw std::bad_alloc();
        mNodesLeft = kBlock;
    }
    return &mNodeBlocks.back()[kBlock - mNodesLeft--];
}

void BVH::PerformSplit(Node& node, int axis, double position, float r)
{
    node.mFlags = static_cast<uint8_t>((node.mFlags & ~Node::kAxisMask) | (1u << axis));
    node.mSplit = position;
    // Both children or none: a node without them is a leaf.
    Node* lowerChild = NewNode();
    Node* upperChild = NewNode();
    node.mLower = lowerChild;
    node.mUpper = upperChild;
    for (Node* child : {node.mLower, node.mUpper})
        child->mDepth = static_cast<uint8_t>(node.mDepth + 1);

    // Split has marked the node valid, so this is still the box over all its triangles and not one
    // made from the new, empty children.
    const float* b = Bounds(node);
    const double t = (static_cast<double>(b[axis + 3]) - b[axis]) * r;
    // One pass: kept triangles move down the node's range in their order,
    // the lower child's go to the front of the scratch and the upper
    // child's to its back, backwards.
    Triangle** range = mOrder.data() + Offset(node);
    Triangle** moved = mMoved.data();
    const size_t n = node.mOwn.size();
    size_t stay = 0, lower = 0, upper = 0;
    float lowerBox[6], upperBox[6];
    ResetBox(lowerBox);
    ResetBox(upperBox);
    for (size_t i = 0; i < n; ++i)
    {
        Triangle* tri = range[i];
        const double mn = tri->mBox[axis], mx = tri->mBox[axis + 3], size = mx - mn;
        bool toLower = position > mx, toUpper = !toLower && mn > position;
        // A small straddling triangle goes to the side of its centre. With the plane at 5 and t at
        // 3, one from 4 to 5.5 has sum 9.5 against 10 and goes down, while one from 1 to 8 is too
        // long and stays. A centre right on the plane takes the side mAlternate names, which flips
        // for each small straddler, tied or not.
        if (!toLower && !toUpper && t > 0 && size < t)
        {
            const double twice = 2 * position, sum = mn + mx;
            toLower = mAlternate ? twice >= sum : twice > sum;
            toUpper = !toLower;
            mAlternate = !mAlternate;
        }
        // Every slot is written, only the chosen cursor moves.
        range[stay] = tri;
        // lower + upper is at most i, so neither cursor overwrites an entry the other has chosen;
        // likewise stay is at most i, and range[stay] holds nothing unread.
        moved[lower] = tri;
        moved[n - 1 - upper] = tri;
        stay += !toLower && !toUpper;
        lower += toLower;
        upper += toUpper;
        if (toLower)
            GrowBox(lowerBox, tri->mBox);
        else if (toUpper)
            GrowBox(upperBox, tri->mBox);
    }
    // The node's range now reads stay, lower, upper, so each child's list is a sub-range of its
    // parent's. The reversed copy brings the upper triangles back to their former order.
    std::copy(moved, moved + lower, range + stay);
    std::reverse_copy(moved + n - upper, moved + n, range + stay + lower);
    for (auto [child, box, count] : {std::tuple(node.mLower, lowerBox, lower), std::tuple(node.mUpper, upperBox, upper)})
    {
        std::copy(box, box + 6, child->mBounds);
        if (count > 0)
            child->mFlags |= Node::kNeedsSplit;
    }
    node.mLower->mOwn = TriangleList(range + stay, lower);
    node.mUpper->mOwn = TriangleList(range + stay + lower, upper);

    node.mOwn = TriangleList(range, stay);
    if (node.mOwn.empty())
    {
        node.mOwn = TriangleList();
        // With nothing of its own, the node has its box made again from its children by
        // ComputeAllBounds.
        node.mFlags &= static_cast<uint8_t>(~Node::kBoundsValid);
    }
}

bool BVH::Overlap(const float* a, const float* b, const float* offset)
{
    if (a[0] == kEmptyMin || b[0] == kEmptyMin)
        return false;
    for (int k = 0; k < 3; ++k)
    {
        const float o = offset ? offset[k] : 0.0f;
        // Touching boxes overlap: a from 0 to 1 and b from 3 to 4 with offset -2 meet at 1. A NaN
        // fails the comparison and counts as no overlap.
        if (!(a[k + 3] >= b[k] + o && b[k + 3] + o >= a[k]))
            return false;
    }
    return true;
}

void BVH::QueryTriangle(const Node& root, const uint32_t* query, const float* queryBox, bool treeIsB,
                        IntersectionContext& ctx)
{
    // The tree's triangle is the first of each test, read from the tree's
    // own positions; the query triangle reads the other array.
    const float* savedA = ctx.mPositionsA;
    const float* savedB = ctx.mPositionsB;
    if (treeIsB)
        std::swap(ctx.mPositionsA, ctx.mPositionsB);
    const Node* node = &root;
    while (node && Overlap(node->mBounds, queryBox, nullptr))
    {
        for (const Triangle* t : node->mOwn)
            ctx.Test(t->mVertex, query);
        // The position arrays are already in the tree's order by now, so false is passed; true
        // would swap them again.
        if (node->mLower)
            QueryTriangle(*node->mLower, query, queryBox, false, ctx);
        node = node->mUpper;
    }
    ctx.mPositionsA = savedA;
    ctx.mPositionsB = savedB;
}

void BVH::TriangleVsSubtree(const Node& node, const Triangle& triangle, bool subtreeIsB, IntersectionContext& ctx)
{
    // Boxes of B are shifted by the offset: the given triangle's when the
    // subtree is A's, the subtree's when it is B's.
    auto overlaps = [&](const float* subtreeBox) {
        return subtreeIsB ? Overlap(triangle.mBox, subtreeBox, ctx.mOffset)
                          : Overlap(subtreeBox, triangle.mBox, ctx.mOffset);
    };
    if (!overlaps(node.mBounds))
        return;
    const Node* cur = &node;
    while (cur && overlaps(cur->mBounds))
    {
        for (const Triangle* t : cur->mOwn)
        {
            if (t == &triangle || !overlaps(t->mBox))
                continue;
            // Triangles of one occurrence that share a vertex meet there anyway, and that contact
            // is not a crossing to report.
            if (ctx.mSameOccurrence && ShareVertex(t->mVertex, triangle.mVertex))
                continue;
            // Test reads its first argument from mPositionsA and its second from mPositionsB, so
            // A's triangle goes first.
            if (subtreeIsB)
                ctx.Test(triangle.mVertex, t->mVertex);
            else
                ctx.Test(t->mVertex, triangle.mVertex);
        }
        if (cur->mLower)
            TriangleVsSubtree(*cur->mLower, triangle, subtreeIsB, ctx);
        cur = cur->mUpper;
    }
}

void BVH::CrossTraverse(const Node* a, const Node* b, int flag, IntersectionContext& ctx)
{
    if (!Overlap(a->mBounds, b->mBounds, ctx.mOffset))
        return;
    for (;;)
    {
        // The flag is flipped before use, so 1 starts with a's own triangles and 0 with b's. The
        // chosen node's own triangles meet the whole other subtree, its lower child is left to a
        // recursive call and its upper child takes its place in the loop, so no pair comes up
        // twice.
        flag ^= 1;
        if (flag == 1)
        {
            for (const Triangle* t : b->mOwn)
                TriangleVsSubtree(*a, *t, false, ctx);
            if (b->mLower)
                CrossTraverse(a, b->mLower, 1, ctx);
            b = b->mUpper;
        }
        else
        {
            for (const Triangle* t : a->mOwn)
                TriangleVsSubtree(*b, *t, true, ctx);
            if (a->mLower)
                CrossTraverse(a->mLower, b, 0, ctx);
            a = a->mUpper;
        }
        if (!a || !b || !Overlap(a->mBounds, b->mBounds, ctx.mOffset))
            return;
    }
}

void BVH::SelfTraverse(const Node& node, IntersectionContext& ctx)
{
    // Needs both position arrays of ctx to be the occurrence's own and mSameOccurrence set, or the
    // calls below would test neighbours that share a vertex.
    const size_t count = node.mOwn.size();
    for (size_t i = 0; i < count; ++i)
    {
        const Triangle* ti = node.mOwn[i];
        // Running j below i takes each pair once and leaves out a triangle against itself.
        for (size_t j = 0; j < i; ++j)
        {
            const Triangle* tj = node.mOwn[j];
            if (Overlap(ti->mBox, tj->mBox, nullptr) && !ShareVertex(ti->mVertex, tj->mVertex))
                ctx.Test(ti->mVertex, tj->mVertex);
        }
        if (node.mLower)
            TriangleVsSubtree(*node.mLower, *ti, true, ctx);
        if (node.mUpper)
            TriangleVsSubtree(*node.mUpper, *ti, true, ctx);
    }
    // PerformSplit makes both children or none. Pairs within one child are found by the self
    // walks, pairs across the two by CrossTraverse.
    if (node.mLower && node.mUpper)
    {
        SelfTraverse(*node.mLower, ctx);
        SelfTraverse(*node.mUpper, ctx);
        CrossTraverse(node.mLower, node.mUpper, 1, ctx);
    }
}
} // namespace Vyx::Graphics::IntersectionEdges
