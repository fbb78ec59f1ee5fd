#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "hiddenline/intersection/CheckedAllocator.h"
#include "hiddenline/intersection/WorldVertices.h"

namespace Vyx::Graphics::IntersectionEdges
{
struct IntersectionContext;

// Bounding-volume hierarchy over the triangles of one occurrence. Every node
// splits in two along one axis and keeps the triangles that straddle its
// split, so each triangle lives in exactly one node. Built once by one
// thread; afterwards read-only and shared by every pair task.
class OccurrenceNode::WorldVertices::TriangleBVH
{
public:
    struct Triangle
    {
        uint32_t mVertex[3];
        float mBox[6]; // minimum x, y, z, maximum x, y, z
    };

    // A node's own triangles: a range of the tree's triangle order.
    using TriangleList = std::span<Triangle* const>;

    struct Node
    {
        static constexpr uint8_t kAxisMask = 7;
        static constexpr uint8_t kNeedsSplit = 8;
        static constexpr uint8_t kBoundsValid = 16;

        uint8_t mDepth = 0;
        uint8_t mFlags = 1; // axis x
        uint8_t mAttempts = 1;
        float mBounds[6] = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
        TriangleList mOwn;
        Node* mUpper = nullptr;
        Node* mLower = nullptr;
        double mSplit = 0.0;

        int Axis() const { return (mFlags & 1) ? 0 : (mFlags & 2) ? 1 : 2; }
    };

    // Builds the tree over the owner's final positions and indices (only
    // the triangles listed in `subset`, when given); null, with a report,
    // when memory runs out on the way.
    static std::unique_ptr<TriangleBVH> Create(const WorldVertices& owner,
                                               const std::vector<uint32_t>* subset = nullptr);
    // Trees built since the process started (for inspection).
    static uint64_t BuiltCount();
    ~TriangleBVH();
    TriangleBVH(const TriangleBVH&) = delete;
    TriangleBVH& operator=(const TriangleBVH&) = delete;

    const Node& Root() const { return mRoot; }
    const std::vector<Triangle, CheckedAllocator<Triangle>>& Triangles() const { return mTriangles; }

    // Boxes overlap when neither is empty and, with the second shifted by the
    // offset, they meet on every axis (touching counts).
    static bool Overlap(const float* a, const float* b, const float* offset);

    // One triangle of another occurrence (positions and box in the tree's
    // frame) against the whole tree; the tree's triangle is the first of
    // each test. `treeIsB` says which of the context's position arrays the
    // tree's triangles read.
    static void QueryTriangle(const Node& root, const uint32_t* query, const float* queryBox, bool treeIsB,
                              IntersectionContext& ctx);
    // One triangle against a subtree; `subtreeIsB` says which side the
    // subtree belongs to (the given triangle is of the other).
    static void TriangleVsSubtree(const Node& node, const Triangle& triangle, bool subtreeIsB,
                                  IntersectionContext& ctx);
    // Two trees against each other, the descent alternating between them.
    static void CrossTraverse(const Node* a, const Node* b, int flag, IntersectionContext& ctx);
    // One tree against itself: triangles sharing a vertex index are skipped.
    static void SelfTraverse(const Node& node, IntersectionContext& ctx);

private:
    template <class T> using Array = std::vector<T, CheckedAllocator<T>>;

    explicit TriangleBVH(const WorldVertices& owner);
    // False when an allocation failed (the tree is then partly built).
    bool Build(const std::vector<uint32_t>* subset);
    const float* Bounds(Node& node);
    // Splits the node and its new children (a refused allocation throws
    // std::bad_alloc).
    void Split(Node& node);
    double EvaluateExact(Node& node, int axis, float r, double& split, int& upper, int& lower);
    double EvaluateBinned(Node& node, int axis, float r, double& split, int& upper, int& lower) const;
    Node* NewNode();
    // Makes the children (a refused allocation throws std::bad_alloc).
    void PerformSplit(Node& node, int axis, double position, float r);
    void ComputeAllBounds(Node& node);
    size_t Offset(const Node& node) const { return static_cast<size_t>(node.mOwn.data() - mOrder.data()); }
    uint32_t Index(const Triangle* t) const { return static_cast<uint32_t>(t - mTriangles.data()); }

    const WorldVertices& mOwner;
    std::vector<Triangle, CheckedAllocator<Triangle>> mTriangles;
    // Every node's own triangles, each node's a range: a split reorders its
    // node's range into the triangles it keeps, then the lower child's, then
    // the upper child's, each in the order they had.
    Array<Triangle*> mOrder;
    Node mRoot;
    // Every node but the root, made in blocks.
    Array<std::unique_ptr<Node[]>> mNodeBlocks;
    size_t mNodesLeft = 0; // unused nodes of the last block
    bool mAlternate = true; // tie rule of midpoint placement, per build

    // Scratch of one build, reused from node to node and released when the
    // build ends.
    Array<Triangle*> mMoved;
    Array<float> mStarts, mEnds;
    Array<double> mPlanars;
};
} // namespace Vyx::Graphics::IntersectionEdges
