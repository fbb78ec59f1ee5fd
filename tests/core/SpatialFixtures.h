#pragma once

// Nodes and helpers shared by the tests of cells and spatial worlds.

#include "core/bsp/BSPCell.h"
#include "core/nodes/ARenderNode.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/OS.h"

#include <string>
#include <vector>

namespace SpatialFixtures
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::SBox3;

inline SBox3 Box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    return SBox3(vec3<double>{x0, y0, z0}, vec3<double>{x1, y1, z1});
}

// A render node with a box of its own and a vertex count at one LOD.
class BoxNode : public ARenderNode
{
public:
    explicit BoxNode(const SBox3& box = SBox3(), int vertices = 0, int lod = 0)
        : mBox(box), mVertices(vertices), mLod(lod)
    {
    }
    SBox3 WorldBox() override { return mBox; }
    using ARenderNode::WorldBox;
    Objects::SharedMatrix* WorldMatrix() override { return nullptr; }
    using ARenderNode::WorldMatrix;
    void RealizeNode(Devices::ADrawContext&, TraversalState&, Objects::IWorldIterator**) override {}
    int VertexCountOfLOD(int lod) override { return lod == mLod ? mVertices : 0; }
    bool IsCell() override { return mIsCell; }

    SBox3 mBox;
    int mVertices;
    int mLod;
    bool mIsCell = false;
};

// Nodes kept alive for a test, one reference each.
class Nodes
{
public:
    Nodes() = default;
    Nodes(const Nodes&) = delete;
    Nodes& operator=(const Nodes&) = delete;
    ~Nodes()
    {
        for (BoxNode* n : mNodes)
            n->ReleaseRef();
    }
    BoxNode* Add(const SBox3& box, int vertices = 0, int lod = 0)
    {
        BoxNode* n = Objects::MakeShared<BoxNode>(box, vertices, lod).Detach();
        mNodes.push_back(n);
        return n;
    }
    BoxNode* operator[](size_t i) const { return mNodes[i]; }
    size_t size() const { return mNodes.size(); }
    std::vector<BoxNode*> mNodes;
};

// A BSP cell whose protected operations and tuning are open to the tests;
// its splits make cells of its own type.
class OpenCell : public BSPCell
{
public:
    using BSPCell::AddMember;
    using BSPCell::AddToMemberList;
    using BSPCell::BSPCell;
    using BSPCell::CheckNodeFit;
    using BSPCell::msMaxCost;
    using BSPCell::msMaxSortCount;
    using BSPCell::msMeanWidthMinCellCapacity;
    using BSPCell::msMinMemberRatio;
    using BSPCell::SplitCell;
    using BSPCell::SplitCellBinnedBoundaries;
    using BSPCell::SplitCellByPlane;
    using BSPCell::SplitCellSortedBoundaries;
    using BSPCell::SplitCellTriCount;

    OpenCell* First() { return static_cast<OpenCell*>(Child(0)); }
    OpenCell* Second() { return static_cast<OpenCell*>(Child(1)); }
    bool HasMember(ARenderNode* node) const { return Members().IndexOf(node) >= 0; }
    // Marks the cell pending, as a traversal finds it after new members.
    bool SplitNow()
    {
        SetFlags(eSplitPending);
        return SplitCell();
    }

protected:
    BSPCell* CreateBSPCell(BSPCell* parent, int level, int capacity, unsigned char strategy) override
    {
        return new OpenCell(parent, level, capacity, strategy);
    }
};

// Every node a traversal reaches below a spatial node, descending into cells
// through their iterators with the given eye.
inline void Walk(Objects::ISpatialNode* node, std::vector<Objects::ISpatialNode*>& out,
                 vec3<float> eye = {0.0f, 0.0f, 0.0f}, const SBox3* cull = nullptr)
{
    if (!node)
        return;
    if (cull && !node->WorldBox().Intersects(*cull))
        return;
    if (!node->IsCell())
    {
        out.push_back(node);
        return;
    }
    Objects::IWorldIterator* it = node->GetIterator(Objects::eSceneFilterOriginal);
    it->MoveFirst(eye);
    while (Objects::ISpatialNode* child = it->MoveNext())
        Walk(child, out, eye, cull);
    it->Delete();
}

// Collects the debug output while it lives.
class DebugCapture
{
public:
    DebugCapture() { mPrevious = OS::SetDebugSink(&Sink, this); }
    ~DebugCapture() { OS::SetDebugSink(mPrevious, nullptr); }
    std::vector<std::string> mLines;

private:
    static void Sink(const wchar* text, void* context)
    {
        static_cast<DebugCapture*>(context)->mLines.push_back(OS::Utf16ToUtf8(text));
    }
    OS::DebugSink mPrevious;
};
} // namespace SpatialFixtures
