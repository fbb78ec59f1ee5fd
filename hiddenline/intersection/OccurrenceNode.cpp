/*
 * Builds a tree of world boxes over a traversed scene and draws from it the list of occurrence
 * pairs to intersect. AddGeometry and AddChildNode fill the tree, publishing data and children
 * through atomics. Data found on a node that also has children is pushed down into a new leaf,
 * because BuildPairList takes a node with data for a leaf. CollectPairs descends two subtrees at
 * once, and SortPairs orders what was found. The pairs point into the nodes, so DestroyTree has to
 * come last.
 */
#include "hiddenline/intersection/OccurrenceNode.h"

#include <algorithm>

#include "core/nodes/ItemFlags.h"
#include "core/states/TraversalState.h"
#include "hiddenline/intersection/IEAttribute.h"
#include "hiddenline/intersection/IERenderNode.h"
#include "hiddenline/intersection/OccurrenceData.h"
#include "hiddenline/intersection/OccurrencePair.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/LODMesh.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/math/ALocaleStrategy.h"

namespace Vyx::Graphics::IntersectionEdges
{
namespace
{
double VolumeOf(const Objects::SBox3& box)
{
    if (box.IsEmpty())
        return 0.0;
    return (box.mMax.x - box.mMin.x) * (box.mMax.y - box.mMin.y) * (box.mMax.z - box.mMin.z);
}

int LODOf(ARenderNode* node, TraversalState& state) { return node->HasLODs() ? state.LOD() : 15; }

bool HasEntry(const OccurrenceNode::OccurrenceData& data)
{
    IEAttribute* attribute = IEAttribute::FindIEAttribute(data.mRenderNode.Get(), data.mLOD);
    return IEAttribute::FindOccurrenceEntry(attribute, data.mRenderNode.Get(), data.mOccurrence.Get()) != nullptr;
}
} // namespace

void OccurrenceNode::AddChildNode(OccurrenceNode* parent, OccurrenceNode* child)
{
    child->mParent = parent;
    // The parent's data goes first into a leaf of its own. PushGeometryDown calls back here, but
    // it has set mData to null by then, so the recursion stops after one level.
    if (parent->mData.load())
        PushGeometryDown(parent);
    // mNext is set before the exchange makes the child reachable. When another thread linked a
    // child in between, the exchange fails and reloads `first`, and the loop sets mNext again.
    OccurrenceNode* first = parent->mFirstChild.load();
    do
        child->mNext = first;
    while (!parent->mFirstChild.compare_exchange_weak(first, child));
}

void OccurrenceNode::PushGeometryDown(OccurrenceNode* node)
{
    OccurrenceData* data = node->mData.load();
    // Only the thread whose exchange succeeds goes on, so the data ends up in one child.
    if (!data || !node->mData.compare_exchange_strong(data, nullptr))
        return;
    Objects::SBox3 box;
    for (size_t i = 0; i < data->mMeshes.size(); ++i)
    {
        Objects::SBox3 meshBox(data->mMeshes[i]->ModelBox());
        if (i < data->mMatrices.size() && data->mMatrices[i])
        {
            meshBox.TransformAndRebox(data->mMatrices[i].Get());
            Objects::ALocaleStrategy::TransformBox(meshBox, data->mLocale.Get(), nullptr);
        }
        if (!meshBox.IsEmpty())
        {
            box.mMin = {std::min(box.mMin.x, meshBox.mMin.x), std::min(box.mMin.y, meshBox.mMin.y),
                        std::min(box.mMin.z, meshBox.mMin.z)};
            box.mMax = {std::max(box.mMax.x, meshBox.mMax.x), std::max(box.mMax.y, meshBox.mMax.y),
                        std::max(box.mMax.z, meshBox.mMax.z)};
            box.mRadius = -1.0;
        }
    }
    auto* child = new OccurrenceNode;
    child->mBox = box;
    child->mVolume = VolumeOf(box);
    child->mData = data;
    child->mDirty = node->mDirty;
    AddChildNode(node, child);
}

Devices::IRenderGeom* OccurrenceNode::GetTriangleMesh(Devices::IRenderItem* item, int lod, uint32_t& vertexTotal)
{
    Devices::IRenderGeom* geometry = item ? item->RenderGeometry() : nullptr;
    // An LOD mesh may answer with another LOD mesh, so the choice repeats until a plain mesh or
    // none is left.
    while (geometry)
    {
        auto* lodMesh = static_cast<Devices::LODMesh*>(geometry->GetInterface(Devices::LODMesh::InterfaceID()));
        if (!lodMesh)
            break;
        geometry = lodMesh->MeshByLOD(static_cast<float>(lod));
    }
    if (!geometry)
        return nullptr;
    auto* mesh = static_cast<Devices::SimpleMesh*>(geometry->GetInterface(Devices::SimpleMesh::InterfaceID()));
    if (!mesh || mesh->PrimitiveCount() == 0)
        return nullptr;
    const int type = mesh->PrimitiveType() & 0xFFF;
    if (type != Objects::EPRIMITIVE_TRIANGLELIST && type != Objects::EPRIMITIVE_TRIANGLESTRIP)
        return nullptr;
    // Added only for an accepted mesh, so AddGeometry's total covers just the meshes it stores; a
    // negative count adds nothing.
    vertexTotal += static_cast<uint32_t>(std::max(mesh->VertexCount(), 0));
    return geometry;
}

ARenderNode* OccurrenceNode::GetGeometryNode(TraversalState& state)
{
    ARenderNode* node = state.RenderNode();
    // Nodes that offer the IERenderNode interface hold results of this computation and must not
    // become its input.
    if (!node || node->SpatialCell() || !node->Attributes() || node->GetInterface(IERenderNode::InterfaceID()))
        return nullptr;
    if (node->Test(ItemFlag::NoIntersectionEdges))
        return nullptr;
    const int lod = LODOf(node, state);
    uint32_t total = 0;
    Devices::ListOfRenderables& items = state.RenderItems();
    for (int i = 0; i < items.Count(); ++i)
        if (GetTriangleMesh(items[i], lod, total))
            return node;
    return nullptr;
}

void OccurrenceNode::AddGeometry(OccurrenceNode* node, TraversalState& state)
{
    node->mBox = state.CurrentBox();
    node->mVolume = VolumeOf(node->mBox);
    ARenderNode* renderNode = state.RenderNode();
    if (!renderNode || renderNode->SpatialCell())
        return;
    const int lod = LODOf(renderNode, state);
    auto data = std::make_unique<OccurrenceData>();
    Devices::ListOfRenderables& items = state.RenderItems();
    for (int i = 0; i < items.Count(); ++i)
        if (Devices::IRenderGeom* mesh = GetTriangleMesh(items[i], lod, data->mVertexTotal))
        {
            // Both lists grow together, so index i means the same item in each; the matrix may be
            // null.
            data->mMeshes.push_back(Objects::AutoPtr<Devices::IRenderGeom>(mesh));
            data->mMatrices.push_back(Objects::AutoPtr<Objects::SharedMatrix>(state.GetItemMatrix(*items[i])));
        }
    if (data->mMeshes.empty())
        return;
    data->mRenderNode = renderNode;
    data->mOccurrence = state.Path();
    data->mLocale = state.WorldLocale();
    data->mLOD = static_cast<uint8_t>(lod);
    // mDirty is set before mData is published, because PushGeometryDown copies it to the new
    // child.
    node->mDirty = !HasEntry(*data);
    node->mData = data.release();
    // Children linked before the data was there found nothing to push down, so it is done here.
    if (node->mFirstChild.load())
        PushGeometryDown(node);
}

void OccurrenceNode::BuildPairList(OccurrenceNode* node, std::vector<OccurrencePair>& pairs)
{
    OccurrenceData* data = node->mData.load();
    if (!data)
    {
        for (OccurrenceNode* c = node->mFirstChild.load(); c; c = c->mNext)
        {
            // Stopping at s == c takes each pair of siblings once: children c1, c2, c3 give (c2,
            // c1), (c3, c1) and (c3, c2).
            for (OccurrenceNode* s = node->mFirstChild.load(); s != c; s = s->mNext)
                CollectPairs(c, s, pairs);
            BuildPairList(c, pairs);
        }
        return;
    }
    if (node->mDirty)
        pairs.push_back({node, node, nullptr});
    IEAttribute* attribute = IEAttribute::FindIEAttribute(data->mRenderNode.Get(), data->mLOD);
    if (auto* entry = IEAttribute::FindOccurrenceEntry(attribute, data->mRenderNode.Get(), data->mOccurrence.Get()))
        IEAttribute::CompactEdges(*entry);
}

void OccurrenceNode::CollectPairs(OccurrenceNode* a, OccurrenceNode* b, std::vector<OccurrencePair>& pairs)
{
    if (!a->mBox.Intersects(b->mBox))
        return;
    if (a->mData.load() && b->mData.load())
    {
        if (a->mDirty || b->mDirty)
            pairs.push_back({a, b, nullptr});
        return;
    }
    OccurrenceNode* aFirst = a->mFirstChild.load();
    OccurrenceNode* bFirst = b->mFirstChild.load();
    // The larger box is opened first, since its children are more likely to miss the other box.
    // With volumes 8 for a and 2 for b, a's children are tested against b; if a has no children, b
    // is opened whatever its size.
    if (aFirst && (!bFirst || b->mVolume <= a->mVolume))
    {
        for (OccurrenceNode* c = aFirst; c; c = c->mNext)
            CollectPairs(c, b, pairs);
    }
    else if (bFirst)
    {
        for (OccurrenceNode* c = bFirst; c; c = c->mNext)
            CollectPairs(a, c, pairs);
    }
}

void OccurrenceNode::SortPairs(std::vector<OccurrencePair>& pairs)
{
    auto total = [](const OccurrencePair& p) {
        // Summed in 64 bits, as two 32-bit totals can overflow; both nodes must have data. A self
        // pair counts its occurrence twice: 500 vertices sort as 1000, level with a pair of 400
        // and 600.
        return static_cast<uint64_t>(p.mA->mData.load()->mVertexTotal) + p.mB->mData.load()->mVertexTotal;
    };
    // Among equal totals, pairs with the same lower data address end up side by side.
    auto smaller = [](const OccurrencePair& p) {
        return std::min(reinterpret_cast<uintptr_t>(p.mA->mData.load()), reinterpret_cast<uintptr_t>(p.mB->mData.load()));
    };
    std::sort(pairs.begin(), pairs.end(), [&](const OccurrencePair& x, const OccurrencePair& y) {
        const uint64_t tx = total(x), ty = total(y);
        return tx != ty ? tx > ty : smaller(x) < smaller(y);
    });
}

void OccurrenceNode::DestroyTree(OccurrenceNode* node)
{
    // mWorldVertices is a plain pointer and is not freed with the data.
    delete node->mData.exchange(nullptr);
    OccurrenceNode* child = node->mFirstChild.exchange(nullptr);
    while (child)
    {
        OccurrenceNode* next = child->mNext;
        DestroyTree(child);
        delete child;
        child = next;
    }
}
} // namespace Vyx::Graphics::IntersectionEdges
