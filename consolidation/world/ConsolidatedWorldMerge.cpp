// Cell consolidation: merging the candidates and partly filled merged nodes
// of a bucket's cells into merged meshes.

#include "consolidation/bins/ConsolidationBinSupport.h"
#include "consolidation/keys/BaseBucketKey.h"
#include "consolidation/world/CandidateItemNode.h"
#include "consolidation/world/ConsolidatedWorld.h"

#include "consolidation/bins/ConsolidationBinSupport.h"
#include "consolidation/world/ConsolidationBucket.h"
#include "consolidation/world/ConsolidationItem.h"
#include "consolidation/world/ConsolidationNode.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/ListOfRenderables.h"
#include "platform/devices/meshes/ConsolidateableGeom.h"
#include "platform/devices/meshes/LODMesh.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/model/ObjModel.h"

#include <algorithm>
#include <new>
#include <vector>

namespace Vyx
{
namespace Graphics
{
using Devices::IndexBufferBuilder;
using Devices::IRenderGeom;
using Devices::VertexBufferBuilder;

namespace
{
// The pointer GetInterface hands back is cast straight to T, so the id passed must be T's own
// InterfaceID. A null object gives null, which lets callers chain lookups without testing first.
template <class T, class O> T* As(O* object, Objects::UString* id)
{
    return object ? static_cast<T*>(object->GetInterface(id)) : nullptr;
}

Devices::IConsolidateableGeom* Consolidateable(IRenderGeom* geometry)
{
    return As<Devices::IConsolidateableGeom>(geometry, Devices::IConsolidateableGeom::InterfaceID());
}

bool IsFull(ARenderNode* node)
{
    return node->Test(ItemFlag::AlreadyConsolidated);
}

// The merged primitive type of a key's type: strips become lists; 0 for a
// type that cannot be merged.
int MergedType(unsigned type)
{
    // Only the low 12 bits select the type. A line strip (3) comes back as a line list (2) and a
    // triangle strip (5) as a triangle list (4), because separate strips can't share one index run
    // without joining up.
    switch (type & 0xFFF)
    {
    case 1:
    case 2:
    case 4:
    case 14:
        return static_cast<int>(type & 0xFFF);
    case 3:
        return 2;
    case 5:
        return 4;
    default:
        return 0;
    }
}

// How many members ahead the merge asks for a candidate's item and node, and
// for its geometry and matrix.
constexpr int kItemsAhead = 8;
// Must stay below kItemsAhead: asking for the geometry and matrix reads the item and node, which
// were asked for four members earlier.
constexpr int kGeometryAhead = 4;

void Append(ListOfNodes& list, ARenderNode* node)
{
    // A list that cannot grow leaves the entry out.
    (void)list.Add(node);
}
} // namespace

// Adds up the bytes of one vertex over its streams, so a format with streams of 12 and 8 bytes
// gives 20. A null format gives 0.
int ConsolidatedWorld::StrideOf(Devices::AVertexFormat* format)
{
    if (!format)
        return 0;
    int stride = 0;
    for (int s = 0; s < format->StreamCount(); ++s)
        stride += format->Stride(s);
    return stride;
}

void ConsolidatedWorld::PageToDisk(IRenderGeom* geometry)
{
    if (!geometry)
        return;
    (void)geometry->ModelBox();
    geometry->StampSubResource(15, 0xC0000000u);
}

// Makes indices for a geometry that has no index buffer. Here count is a number of primitives, not
// of vertices, and strips are written out as lists to agree with MergedType. The indices are
// gathered in a local vector and handed over in one call, so a failed allocation leaves the
// builder as it was.
void ConsolidatedWorld::ConstructIndexBuffer(IndexBufferBuilder& ib, int firstVertex, int count,
                                             Objects::EPrimitiveType type)
{
    if (count <= 0)
        return;
    std::vector<uint32_t> indices;
    const uint32_t f = static_cast<uint32_t>(firstVertex);
    try
    {
        switch (static_cast<unsigned>(type) & 0xFFF)
        {
        case 1: // points: one index per point, so that they join an indexed mesh
            for (int k = 0; k < count; ++k)
                indices.push_back(f + static_cast<uint32_t>(k));
            break;
        case 2:
            for (int k = 0; k < 2 * count; ++k)
                indices.push_back(f + static_cast<uint32_t>(k));
            break;
        case 3:
            // Segment k joins vertices k and k + 1: with firstVertex 10 and count 3 this gives
            // (10,11), (11,12), (12,13).
            for (int k = 0; k < count; ++k)
            {
                indices.push_back(f + static_cast<uint32_t>(k));
                indices.push_back(f + static_cast<uint32_t>(k) + 1);
            }
            break;
        case 4:
            for (int k = 0; k < 3 * count; ++k)
                indices.push_back(f + static_cast<uint32_t>(k));
            break;
        case 5:
            for (int k = 0; k < count; ++k)
            {
                const uint32_t a = f + static_cast<uint32_t>(k);
                // Every second triangle of a strip has the opposite winding, so odd ones are
                // written in reverse. With firstVertex 10 and count 2 the result is (10,11,12) and
                // (13,12,11).
                if (k % 2 == 0)
                    indices.insert(indices.end(), {a, a + 1, a + 2});
                else
                    indices.insert(indices.end(), {a + 2, a + 1, a});
            }
            break;
        default:
            return;
        }
    }
    catch (...)
    {
        // Out of memory: no index is added.
        return;
    }
    ib.AddIndices(static_cast<int>(indices.size()), indices.data(), 0);
}

// Appends a geometry's own indices, shifted by baseVertex so that they point at its vertices
// inside the merged buffer: index 5 with a base of 200 becomes 205. Strips are expanded into
// lists, and the base has to be the vertex count from before this geometry's vertices are
// appended.
void ConsolidatedWorld::AddIndices(IndexBufferBuilder& ib, Devices::AIndexBuffer* buffer, int baseVertex,
                                   Objects::EPrimitiveType type)
{
    if (!buffer)
        return;
    const int n = buffer->ElementCount();
    const uint32_t b = static_cast<uint32_t>(baseVertex);
    const unsigned kind = static_cast<unsigned>(type) & 0xFFF;
    // Lists are appended as they are, straight from the buffer's data.
    if (kind != 3 && kind != 5 && buffer->Data())
    {
        // Any element size other than 4 is read as 16-bit indices.
        if (buffer->ElementSize() == 4)
            ib.AddIndices(n, reinterpret_cast<const uint32_t*>(buffer->Data()), b);
        else
            ib.AddIndices16(n, reinterpret_cast<const uint16_t*>(buffer->Data()), b);
        return;
    }
    std::vector<uint32_t> indices;
    try
    {
        switch (static_cast<unsigned>(type) & 0xFFF)
        {
        case 3: // line strip: one pair per segment
            // Testing k + 1 < n makes a strip of fewer than two indices yield nothing. Four
            // indices give three segments, hence six list indices.
            for (int k = 0; k + 1 < n; ++k)
                indices.insert(indices.end(), {buffer->Index(k) + b, buffer->Index(k + 1) + b});
            break;
        case 5: // triangle strip: one triple per triangle, keeping the winding
            for (int k = 0; k + 2 < n; ++k)
            {
                const uint32_t i0 = buffer->Index(k) + b, i1 = buffer->Index(k + 1) + b,
                               i2 = buffer->Index(k + 2) + b;
                // Odd triangles are reversed to keep their facing. Indices 7, 8, 9, 10 with a base
                // of 100 become (107,108,109) and (110,109,108).
                if (k % 2 == 0)
                    indices.insert(indices.end(), {i0, i1, i2});
                else
                    indices.insert(indices.end(), {i2, i1, i0});
            }
            break;
        default:
            for (int k = 0; k < n; ++k)
                indices.push_back(buffer->Index(k) + b);
            break;
        }
    }
    catch (...)
    {
        return;
    }
    ib.AddIndices(static_cast<int>(indices.size()), indices.data(), 0);
}

// Appends one geometry to both builders, with its vertices moved by the item's and node's
// matrices. Null for both node and item means the vertices are taken as they are, which is how
// already merged meshes are passed in. The geometry is left out whole if it can't be consolidated
// or its vertex format differs from the builder's.
void ConsolidatedWorld::AddToConsolidationMesh(IRenderGeom* geometry, ARenderNode* node,
                                               Devices::IRenderItem* item, IndexBufferBuilder& ib,
                                               VertexBufferBuilder& vb, bool pageToDisk)
{
    Devices::IConsolidateableGeom* geom = Consolidateable(geometry);
    if (!geom)
        return;
    Devices::AVertexBuffer* vertices = geom->SafeVertexBuffer();
    // Vertices the builder cannot take would leave their indices pointing
    // past the merged vertices: nothing of such a geometry is appended.
    if (!vertices || !vertices->VertexFormat() || !vb.VertexFormat() ||
        !vertices->VertexFormat()->ValueEquals(*vb.VertexFormat()))
        return;
    // Both counts are read before anything is appended: base is where this geometry's vertices
    // will start, and indicesBefore is the point to go back to if the vertices fail.
    const int base = vb.VertexCount();
    const int indicesBefore = ib.Count();
    if (Devices::AIndexBuffer* indices = geom->SafeIndexBuffer())
        AddIndices(ib, indices, base, geometry->PrimitiveType());
    else
        ConstructIndexBuffer(ib, base, geometry->PrimitiveCount(), geometry->PrimitiveType());

    Objects::ADevMatrix product;
    const Objects::ADevMatrix* matrix = nullptr;
    Objects::SharedMatrix* itemMatrix = item ? item->WorldMatrix() : nullptr;
    // An item that ignores its parent's transform uses its own matrix alone, or none if it has no
    // matrix, and the node's is not looked at.
    if (item && item->IgnoreParentTransform())
        matrix = itemMatrix ? &itemMatrix->Matrix() : nullptr;
    else if (node)
    {
        Objects::SharedMatrix* nodeMatrix = node->WorldMatrix();
        // The two matrices are multiplied, item first, only when they are different objects. If
        // item and node share one matrix object, it is applied once, through the nodeMatrix branch
        // below.
        if (nodeMatrix && itemMatrix && itemMatrix != nodeMatrix)
        {
            product = Objects::ADevMatrix::Multiply(itemMatrix->Matrix(), nodeMatrix->Matrix());
            matrix = &product;
        }
        else if (nodeMatrix)
            matrix = &nodeMatrix->Matrix();
        else if (itemMatrix)
            matrix = &itemMatrix->Matrix();
    }
    // The shared identity is recognised by address, and a null matrix then stands for no
    // transform. Another matrix that merely holds identity values is still applied.
    if (matrix && Objects::SharedMatrix::Identity() && matrix == &Objects::SharedMatrix::Identity()->Matrix())
        matrix = nullptr;
    // The indices went in first, so if the vertices can't be appended they are cut off again.
    // Otherwise they would refer to vertices that belong to whatever is appended next.
    if (vb.AppendVertexBuffer(vertices, matrix) < 0)
    {
        ib.SetCount(indicesBefore);
        return;
    }
    // Done last, after both of the geometry's buffers have been read.
    if (pageToDisk)
        PageToDisk(geometry);
}

void ConsolidatedWorld::AddToConsolidationMesh(ConsolidationSource& source, ConsolidationNode*,
                                               IndexBufferBuilder& ib, VertexBufferBuilder& vb,
                                               bool pageToDisk)
{
    Devices::IRenderItem* item = source.item.Get();
    IRenderGeom* geometry = item ? item->RenderGeometry() : nullptr;
    if (geometry && Consolidateable(geometry))
        AddToConsolidationMesh(geometry, source.node.Get(), item, ib, vb, pageToDisk);
}

// Gives the geometry from which a member can be merged, or null if there is none. A merged node
// flagged AlreadyConsolidated yields null because it takes no further members. For a merged node
// that holds an LODMesh, the mesh inside it is returned rather than the wrapper, so merging
// doesn't start from the reduced one.
IRenderGeom* ConsolidatedWorld::MemberGeometry(ARenderNode* member)
{
    // Candidates are most members: they are asked for first.
    if (auto* candidate = As<CandidateItemNode>(member, CandidateItemNode::InterfaceID()))
        return candidate->RenderGeometry();
    if (auto* merged = As<ConsolidationNode>(member, ConsolidationNode::InterfaceID()))
    {
        if (IsFull(merged))
            return nullptr;
        IRenderGeom* geometry = merged->RenderGeometry();
        if (auto* lod = As<Devices::LODMesh>(geometry, Devices::LODMesh::InterfaceID()))
            return lod->BestMesh();
        return geometry;
    }
    return nullptr;
}

void ConsolidatedWorld::ReplaceMembers(BSPCell* cell, const ListOfNodes& members)
{
    cell->RemoveAllMembers();
    cell->AddMembers(members);
}

// Dissolves merged nodes that need rebuilding and tells ConsolidateCell whether the cell has
// anything to merge. The result is true if some member is not a merged node, or if a dissolved
// node gave back at least one candidate. For example, two merged nodes of which one is dissolved
// with three surviving sources leave one kept member, three new candidates and a result of true.
bool ConsolidatedWorld::HandleDeletedItems(BSPCell* cell)
{
    bool work = false;
    bool anyDeleted = false;
    const int count = cell->MemberCount();
    for (int i = 0; i < count; ++i)
    {
        ARenderNode* member = cell->Member(i);
        auto* merged = As<CandidateItemNode>(member, CandidateItemNode::InterfaceID())
                           ? nullptr
                           : As<ConsolidationNode>(member, ConsolidationNode::InterfaceID());
        if (!merged)
            work = true;
        else if (merged->NeedsReconsolidate())
            anyDeleted = true;
    }
    if (!anyDeleted)
        return work;
    // Dissolve the merged nodes whose sources changed: the members that stay
    // keep their order, the surviving sources come back as candidates.
    ListOfNodes kept;
    ListOfNodes candidates;
    for (int i = 0; i < count; ++i)
    {
        ARenderNode* member = cell->Member(i);
        auto* merged = As<ConsolidationNode>(member, ConsolidationNode::InterfaceID());
        if (!merged || !merged->NeedsReconsolidate())
        {
            Append(kept, member);
            continue;
        }
        for (ConsolidationSource& source : merged->RenderItem()->Sources())
        {
            // A source that has lost its node or its item is dropped here, which is how deleted
            // objects leave the merged data.
            if (!source.node.Get() || !source.item.Get())
                continue;
            // Cuts the item's link to the merged item being dissolved. ConsolidateCell sets it
            // again when the new candidate is merged.
            source.item->ConsolidatedGeom(nullptr);
            Objects::AutoPtr<CandidateItemNode> candidate =
                new CandidateItemNode(source.item.Get(), source.node.Get());
            if (candidate.Get())
            {
                Append(candidates, candidate.Get());
                work = true;
            }
        }
        merged->RenderItem()->Sources().clear();
    }
    ReplaceMembers(cell, kept);
    // The dissolved nodes no longer count towards the cell's box, so a box worked out with them
    // can't be kept.
    cell->ClearFlags(BSPCell::eBoxValid);
    if (candidates.Count() > 0)
        cell->AddMembers(candidates);
    return work;
}

// Makes an empty merged node that carries the key's drawing state, so that the merged mesh is
// drawn with the settings shared by the bucket. Mesh and sources are filled in later by
// ConsolidateCell.
ConsolidationNode* ConsolidatedWorld::ConstructConsolidationNode(ConsolidationBucket* bucket,
                                                                 BaseBucketKey* key)
{
    auto* node = new ConsolidationNode(bucket, key);
    if (!node)
        return nullptr;
    node->VertexFormat(key->VertexFormat());
    node->EffectInst(key->EffectInst());
    node->LocalGraphicScheme(key->LocalGraphicScheme());
    // The sources' matrices are applied to the vertices as they are appended, so the node itself
    // must add no transform.
    node->WorldMatrix(Objects::SharedMatrix::Identity(), true);
    node->Priority(key->Priority());
    // The key states what is allowed while the flags state what is not, hence the negated tests
    // here and in the next two steps.
    if (!key->CastShadow())
        node->SetFlags(ItemFlag::NoCastShadow, true);
    if (!key->ReceiveShadow())
        node->SetFlags(ItemFlag::NoReceiveShadow, true);
    if (!key->RasterOcclusion())
        node->SetFlags(ItemFlag::NoRasterOcclusion, true);
    node->ClippingPlanes(key->ClippingPlanes());
    if (ConsolidationItem* item = node->RenderItem())
    {
        item->DrawMethodCB(key->DrawMethodCB());
        item->DrawPassCB(key->DrawPassCB());
        item->StyleID(key->StyleID());
        item->ClippingPlanes(key->ClippingPlanes());
        item->IgnoreDCClippingPlanes(key->IgnoreDCClippingPlanes());
    }
    return node;
}

// Turns the builders' contents into a mesh, or returns null if there are no vertices or a buffer
// or the mesh can't be made. With no indices the mesh is built without an index buffer.
IRenderGeom* ConsolidatedWorld::ConstructMesh(IndexBufferBuilder& ib, VertexBufferBuilder& vb,
                                              Objects::EPrimitiveType type, Devices::AVirtualDevice* device,
                                              bool pageToDisk)
{
    if (vb.VertexCount() < 1)
        return nullptr;
    // The box is worked out from the positions still held in the builder, so the finished vertex
    // buffer need not be read back.
    const Objects::Box3 box = ConsolidationBinSupport::PositionBox(vb);
    Devices::AVertexBuffer* vertices = vb.ToVertexBuffer(device, 0, 3, 2, true);
    if (!vertices)
        return nullptr;
    Devices::AIndexBuffer* indices =
        ib.Count() > 0 ? ib.ToIndexBuffer(device, false, 0, 3, 2, true) : nullptr;
    auto* mesh = new (std::nothrow) Devices::SimpleMesh(type, vertices, indices, &box);
    if (!mesh)
    {
        // No mesh exists to take the buffers over, so their references are given up here.
        vertices->ReleaseRef();
        if (indices)
            indices->ReleaseRef();
        return nullptr;
    }
    if (pageToDisk)
        PageToDisk(mesh);
    return mesh;
}

// Brings an earlier merged mesh into a new group. If its format matches the builder's, the whole
// buffer is appended without a matrix, since its vertices were transformed when first merged.
// Otherwise it is put together again from the node's sources, each with its own matrices, so the
// source list must still be filled when this is called.
void ConsolidatedWorld::AddOldConsolidation(ConsolidationNode* node, IRenderGeom* geometry,
                                            IndexBufferBuilder& ib, VertexBufferBuilder& vb)
{
    Devices::IConsolidateableGeom* geom = Consolidateable(geometry);
    Devices::AVertexBuffer* vertices = geom ? geom->SafeVertexBuffer() : nullptr;
    if (!vertices)
        return;
    if (vertices->VertexFormat() && vb.VertexFormat() &&
        vertices->VertexFormat()->ValueEquals(*vb.VertexFormat()))
    {
        AddToConsolidationMesh(geometry, nullptr, nullptr, ib, vb, false);
        return;
    }
    if (node && node->RenderItem())
        for (ConsolidationSource& source : node->RenderItem()->Sources())
            AddToConsolidationMesh(source, node, ib, vb, true);
}

// Builds a reduced mesh from the larger members of the range first to last and wraps it with the
// full mesh in an LODMesh. The full mesh is returned unchanged if the range is a single member, a
// member lacks geometry, or the reduction would save too little. The indices refer to the cell's
// current members, so these must not be replaced before the call.
IRenderGeom* ConsolidatedWorld::GenerateLODMesh(BSPCell* cell, int first, int last,
                                                Devices::AVirtualDevice* device, IRenderGeom* full)
{
    if (!full || first == last)
        return full;
    VertexBufferBuilder vb(full->VertexFormat());
    IndexBufferBuilder ib(64, false);
    const Objects::SBox3 fullBox = BoxOfModel(full->ModelBox());
    double sx = 0, sy = 0, sz = 0;
    // For an infinite box the extents stay 0, so a member with any positive extent counts as
    // large.
    if (!IsInfiniteBox(fullBox))
    {
        sx = fullBox.mMax.x - fullBox.mMin.x;
        sy = fullBox.mMax.y - fullBox.mMin.y;
        sz = fullBox.mMax.z - fullBox.mMin.z;
    }
    double largest = -1.0;
    IRenderGeom* largestGeometry = nullptr;
    CandidateItemNode* largestCandidate = nullptr;
    for (int i = first; i <= last && i < cell->MemberCount(); ++i)
    {
        ARenderNode* member = cell->Member(i);
        const Objects::SBox3 box = member->WorldBox();
        const double lx = box.mMax.x - box.mMin.x, ly = box.mMax.y - box.mMin.y, lz = box.mMax.z - box.mMin.z;
        auto* candidate = As<CandidateItemNode>(member, CandidateItemNode::InterfaceID());
        auto* merged = candidate ? nullptr : As<ConsolidationNode>(member, ConsolidationNode::InterfaceID());
        // Full merged nodes can lie inside the range because ConsolidateCell passes them through,
        // but they are not part of this group.
        if (merged && IsFull(merged))
            continue;
        IRenderGeom* geometry = candidate ? candidate->RenderGeometry() : MemberGeometry(member);
        if (!geometry)
            return full;
        // A member is kept if it exceeds a tenth of the full mesh's extent on at least one axis.
        // If the full mesh is 50 wide, a member 6 wide passes (60 > 50), while one 5 wide does not
        // pass on that axis (50 > 50 is false).
        if (lx * 10 > sx || ly * 10 > sy || lz * 10 > sz)
        {
            if (merged)
                AddOldConsolidation(merged, geometry, ib, vb);
            else if (candidate)
                AddToConsolidationMesh(geometry, candidate->Node(), candidate->RenderItem(), ib, vb, false);
        }
        else if (vb.VertexCount() == 0)
        {
            // While nothing has been large enough, the member with the longest side is remembered,
            // so that the reduced mesh has something to show if no member passes the test.
            double m = largest;
            m = lx > m ? lx : m;
            m = ly > m ? ly : m;
            m = lz > m ? lz : m;
            if (m > largest)
            {
                largest = m;
                largestGeometry = geometry;
                largestCandidate = candidate;
            }
        }
        // The largest geometry so far is held back because it may still be read after the loop.
        if (candidate && geometry != largestGeometry)
            PageToDisk(geometry);
    }
    // At three quarters of the vertices or more the reduced mesh isn't worth having. With 1000
    // vertices in the full mesh, 750 returns it as it is and 749 goes on.
    if (vb.VertexCount() * 4 >= full->VertexCount() * 3)
        return full;
    auto* lodMesh = new (std::nothrow) Devices::LODMesh();
    if (!lodMesh)
        return full;
    lodMesh->AddMesh(15, full, nullptr);
    lodMesh->AddMesh(5, full, nullptr);
    if (vb.VertexCount() == 0 && largestGeometry)
    {
        // A candidate's geometry needs its node and item for the transform. A merged one is
        // already transformed and gets neither.
        if (largestCandidate)
            AddToConsolidationMesh(largestGeometry, largestCandidate->Node(), largestCandidate->RenderItem(),
                                   ib, vb, true);
        else
            AddToConsolidationMesh(largestGeometry, nullptr, nullptr, ib, vb, false);
    }
    IRenderGeom* reduced = ConstructMesh(ib, vb, full->PrimitiveType(), device, true);
    lodMesh->AddMesh(4, reduced, nullptr);
    PageToDisk(full);
    return lodMesh;
}

// Calls each registered callback with the merged mesh and the items it was made from. The count is
// taken at the start and checked again on every round, so callbacks added meanwhile are not
// called, and a set that shrinks is not read past its end.
void ConsolidatedWorld::RunAttachmentCallbacks(Devices::AVirtualDevice& device, IRenderGeom& geometry,
                                               Devices::ListOfRenderables& sources)
{
    AttachmentConsolidationCBSet& callbacks = ARenderNode::AttachmentConsolidationCallbackSet();
    const int n = callbacks.Count();
    for (int k = 0; k < n && k < callbacks.Count(); ++k)
        if (auto fn = callbacks[k].mFunction)
            fn(device, geometry, sources);
}

// Merges the members of a cell and, through recursion, of the cells below it into groups limited
// by mMaxPrimitiveCount. It returns true only if neither the cell nor the cells below it have
// members. With a pending list the attachment callbacks are queued for the caller instead of being
// run here.
bool ConsolidatedWorld::ConsolidateCell(BSPCell* cell, Devices::AVirtualDevice& device,
                                        ConsolidationBucket* bucket, BaseBucketKey* key,
                                        std::vector<PendingCallback>* pending)
{
    // Must precede the member count, since dissolving merged nodes changes the members.
    const bool changed = HandleDeletedItems(cell);
    bool empty = cell->MemberCount() < 1;
    if (!cell->IsLeaf())
        for (int c = 0; c < cell->ChildCount(); ++c)
            if (auto* child = static_cast<BSPCell*>(cell->Child(c)))
                empty = ConsolidateCell(child, device, bucket, key, pending) && empty;
    // Without changes the existing merged nodes stay as they are. The children have been handled
    // by now, so leaving here skips only this cell.
    if (!changed || cell->MemberCount() < 1)
        return empty;
    const int merged = MergedType(static_cast<unsigned>(key->PrimitiveType()));
    if (!merged)
    {
        Objects::ObjModel::Error(u"Unsupported primitive type for consolidation.");
        return false;
    }
    const auto type = static_cast<Objects::EPrimitiveType>(merged);

    Objects::AutoPtr<ConsolidationNode> current = ConstructConsolidationNode(bucket, key);
    if (!current.Get())
        return false;
    IndexBufferBuilder ib(64, false);
    VertexBufferBuilder vb(key->VertexFormat());
    const int stride = StrideOf(key->VertexFormat());
    ListOfNodes newMembers;
    Devices::ListOfRenderables sources;
    int accumulated = 0;
    int groupFirst = 0;

    // Closes the current group: builds its mesh, gives it to the current node, adds the node to
    // the new members and sees to the callbacks. The parameter last is the cell index of the
    // group's last member, and full marks the node so that later passes leave it alone.
    auto flush = [&](int last, bool full)
    {
        // With LOD in use the full mesh is not paged out yet, because GenerateLODMesh still has to
        // read its box and may return it unchanged.
        IRenderGeom* mesh = ConstructMesh(ib, vb, type, &device, !mUseLOD);
        if (mUseLOD)
            mesh = GenerateLODMesh(cell, groupFirst, last, &device, mesh);
        current->RenderGeometry(mesh);
        if (full)
            current->SetFlags(ItemFlag::AlreadyConsolidated, true);
        Append(newMembers, current.Get());
        if (mesh && pending)
        {
            try
            {
                pending->push_back(PendingCallback{Objects::AutoPtr<IRenderGeom>(mesh), sources});
            }
            catch (...)
            {
                // Out of memory: the callbacks of this group are run at once.
                RunAttachmentCallbacks(device, *mesh, sources);
            }
        }
        else if (mesh)
            RunAttachmentCallbacks(device, *mesh, sources);
        // The next group must report only its own items to the callbacks.
        sources.Clear();
    };

    // The members as they are now (the cell keeps its references until the
    // members are replaced at the end), and which of them are candidates.
    std::vector<ARenderNode*> members;
    std::vector<CandidateItemNode*> candidates;
    try
    {
        members.reserve(static_cast<size_t>(cell->MemberCount()));
        for (int i = 0; i < cell->MemberCount(); ++i)
            members.push_back(cell->Member(i));
        candidates.resize(members.size());
    }
    catch (...)
    {
        return false;
    }
    // The candidates' records give the room the cell's merged data takes:
    // the builders grow once instead of doubling through the cell.
    long long vertexRoom = 0, indexRoom = 0;
    // Indices per primitive in list form: one for points, two for lines, three otherwise.
    const int perPrimitive = merged == 1 ? 1 : merged == 2 ? 2 : 3;
    for (size_t k = 0; k < members.size(); ++k)
        if (CandidateItemNode* c = As<CandidateItemNode>(members[k], CandidateItemNode::InterfaceID()))
        {
            candidates[k] = c;
            vertexRoom += c->VertexCount();
            indexRoom += static_cast<long long>(c->PrimitiveCount()) * perPrimitive;
        }
    // One group rarely needs more indices than the limit allows: 1000 triangles need 3000. The
    // smaller of this and the candidates' total is reserved, and the cap applied below keeps the
    // value within an int.
    const long long groupIndices = static_cast<long long>(mMaxPrimitiveCount) * perPrimitive;
    if (vertexRoom < 0x1000000)
        (void)vb.SetVertexCapacity(static_cast<int>(vertexRoom));
    (void)ib.SetCapacity(static_cast<int>(std::min<long long>(std::min(indexRoom, groupIndices), 0x4000000)));
    const int memberCount = static_cast<int>(members.size());
    for (int i = 0; i < memberCount; ++i)
    {
        // What later candidates read is asked for ahead (their items and
        // nodes, then their geometries and matrices), so that the loads of
        // several members overlap.
        if (i + kItemsAhead < memberCount)
            if (CandidateItemNode* c = candidates[static_cast<size_t>(i + kItemsAhead)])
            {
                // A prefetch is only a hint and doesn't fault on a bad address, so null needs no
                // test here. The step below follows the pointers and therefore tests them.
                __builtin_prefetch(c->RenderItem());
                __builtin_prefetch(c->Node());
            }
        if (i + kGeometryAhead < memberCount)
            if (CandidateItemNode* c = candidates[static_cast<size_t>(i + kGeometryAhead)])
            {
                if (Devices::IRenderItem* item = c->RenderItem())
                    __builtin_prefetch(item->RenderGeometry());
                if (ARenderNode* node = c->Node())
                    __builtin_prefetch(node->WorldMatrix());
            }
        ARenderNode* member = members[static_cast<size_t>(i)];
        CandidateItemNode* candidate = candidates[static_cast<size_t>(i)];
        auto* old = candidate ? nullptr : As<ConsolidationNode>(member, ConsolidationNode::InterfaceID());
        // A full merged node is carried over untouched and at once, so it can come before the node
        // of a group that was begun earlier but is flushed later.
        if (old && IsFull(old))
        {
            Append(newMembers, member);
            continue;
        }
        IRenderGeom* geometry = candidate ? candidate->RenderGeometry() : MemberGeometry(member);
        // A candidate's count was read when it was made.
        const int n = candidate ? (geometry ? candidate->PrimitiveCount() : 0)
                                : (geometry ? geometry->PrimitiveCount() : 0);
        // The group is closed before the member that would push it over the limit. With a limit of
        // 1000, a group of 900 is flushed when a member of 200 arrives, and the next group starts
        // at 200. Requiring accumulated >= 1 lets a single member of 5000 form a group by itself
        // instead of flushing an empty one.
        if (accumulated + n > mMaxPrimitiveCount && accumulated >= 1)
        {
            // Member i belongs to the next group, so this one ends at i - 1. The builders may be
            // cleared only after the flush has made the mesh from them.
            flush(i - 1, true);
            ib.Clear();
            vb.Clear();
            current = ConstructConsolidationNode(bucket, key);
            if (!current.Get())
                break;
            groupFirst = i;
            accumulated = n;
        }
        else
            accumulated += n;
        if (candidate)
            sources.Add(candidate->RenderItem());
        else if (old)
            sources.Add(old->RenderItem());

        ConsolidationItem* target = current->RenderItem();
        if (!target)
            continue;
        if (candidate)
        {
            Devices::IRenderItem* item = candidate->RenderItem();
            ConsolidationSource source;
            // The starts are the builder counts before the append, which makes them the position
            // of this source in the merged buffers.
            source.indexStart = ib.Count();
            source.vertexStart = vb.VertexCount();
            // The length is in bytes: 100 vertices with a stride of 32 give 3200.
            source.vertexDataLength = (geometry ? geometry->VertexCount() : 0) * stride;
            source.slotIndex = -1;
            source.node = candidate->Node();
            source.item = item;
            if (item)
                item->ConsolidatedGeom(target);
            // With LOD in use the source geometry is not paged out here, because GenerateLODMesh
            // reads it a second time during the flush.
            AddToConsolidationMesh(geometry, candidate->Node(), item, ib, vb, !mUseLOD);
            // What the builder grew by, whatever the source buffer holds.
            source.indexCount = ib.Count() - source.indexStart;
            try
            {
                target->Sources().push_back(source);
            }
            catch (...)
            {
                // A list that cannot grow leaves the entry out.
            }
        }
        else if (old && old->RenderItem())
        {
            // The old node's sources move to the new one, shifted by what the builders already
            // hold. With 600 indices and 200 vertices present, a source at index 30 and vertex 10
            // moves to 630 and 210. The offsets must be read before the old mesh is appended.
            const int indexOffset = ib.Count();
            const int vertexOffset = vb.VertexCount();
            for (const ConsolidationSource& s : old->RenderItem()->Sources())
            {
                ConsolidationSource moved = s;
                moved.indexStart += indexOffset;
                moved.vertexStart += vertexOffset;
                moved.slotIndex = -1;
                if (Devices::IRenderItem* item = moved.item.Get())
                    item->ConsolidatedGeom(target);
                try
                {
                    target->Sources().push_back(moved);
                }
                catch (...)
                {
                    // A list that cannot grow leaves the entry out.
                }
            }
            // The old source list is cleared only after this call, which falls back on it when the
            // vertex formats differ.
            AddOldConsolidation(old, geometry, ib, vb);
            old->RenderItem()->Sources().clear();
        }
    }
    // The last group is not flagged as full, so a later pass can merge new candidates into it. The
    // node is null here if a new one could not be made in the loop.
    if (current.Get() && vb.VertexCount() >= 1)
        flush(memberCount - 1, false);
    // Replaced only now: the flushes look up the cell's members by index, and the local members
    // list holds plain pointers that rely on the cell's references.
    ReplaceMembers(cell, newMembers);
    return false;
}
} // namespace Graphics
} // namespace Vyx
