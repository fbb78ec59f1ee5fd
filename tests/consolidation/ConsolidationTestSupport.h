/*
 * Gives the consolidation tests their common ground: a fixture that holds a device and the nodes
 * made in a test, builders for small predictable meshes, and readers that bring merged results
 * back as plain vectors. A test builds geometry with Mesh, wraps it with Node, puts it in a world
 * and asks Merged for what came out, then looks at it through MeshOf and IndicesOf. SetUp must
 * have run before Solid or World is called, since both use the device. Nodes handed out are
 * borrowed; the fixture releases them in TearDown.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "consolidation/keys/BaseBucketKey.h"
#include "consolidation/world/CandidateItemNode.h"
#include "consolidation/world/ConsolidatedWorld.h"
#include "consolidation/world/ConsolidationBucket.h"
#include "consolidation/world/ConsolidationItem.h"
#include "consolidation/world/ConsolidationNode.h"
#include "core/nodes/AttributeCache.h"
#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "library/GFXToolkit.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/meshes/LODMesh.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/os/OS.h"

namespace ConsolidationTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::AutoPtr;

// Collects the foundation's error reports while it lives.
class ErrorCapture
{
public:
    // The sink is a plain function with a context pointer, so this object passes itself and must
    // stay at its address while registered. The sink it replaces is kept for the destructor to put
    // back.
    ErrorCapture() { mOld = Objects::ObjModel::SetReportSink(&Collect, this); }
    ~ErrorCapture() { Objects::ObjModel::SetReportSink(mOld, nullptr); }
    std::vector<std::string> messages;
    bool Has(const char* text) const
    {
        for (const std::string& m : messages)
            if (m == text)
                return true;
        return false;
    }

private:
    static void Collect(const Objects::ErrorReport& r, void* self)
    {
        static_cast<ErrorCapture*>(self)->messages.push_back(OS::Utf16ToUtf8(r.message));
    }
    Objects::ObjModel::ReportSink mOld = nullptr;
};

// The library started and a recording device; helpers that make meshes,
// effect instances and geometry nodes.
class ConsolidationTest : public ::testing::Test
{
public:
    static void SetUpTestSuite() { GFXToolkit::Initialize(); }
    static void TearDownTestSuite() { GFXToolkit::Shutdown(); }

    void SetUp() override
    {
        device = new Devices::RecordingDevice(u"RecordingDevice", false, 64, 64);
        device->AddRef();
    }
    void TearDown() override
    {
        // Node left one reference to each entry with this list. They are released while the device
        // is still held.
        for (ARenderNode* n : nodes)
            n->ReleaseRef();
        nodes.clear();
        device->ReleaseRef();
    }

    Devices::SolidEffectInstance* Solid(float r, float g, float b)
    {
        // The effect comes from the device's cache by interned name, but a new instance is made
        // per call, so two calls with equal colours still give separate instances.
        Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
        auto* s = static_cast<Devices::SolidEffectInstance*>(
            effect->NewInstance()->GetInterface(Devices::SolidEffectInstance::InterfaceID()));
        s->Color({r, g, b});
        return s;
    }

    // A mesh of `count` primitives of the type: triangles side by side in x
    // from `x`, lines or points on a row; with indices when asked.
    static Devices::SimpleMesh* Mesh(Objects::EPrimitiveType type, int count, float x = 0.0f,
                                     bool indexed = true)
    {
        Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(Devices::eVFPosition));
        Devices::IndexBufferBuilder ib(64, false);
        // The low twelve bits of the type pick the vertex count. For three primitives that is 3
        // for type 1, 6 for type 2, 4 for type 3, 5 for type 5 and 9 for the others: types 3 and 5
        // share vertices between neighbours.
        const unsigned t = static_cast<unsigned>(type) & 0xFFF;
        const int vertices = t == 1   ? count
                             : t == 2 ? 2 * count
                             : t == 3 ? count + 1
                             : t == 5 ? count + 2
                                      : 3 * count;
        // Vertices step 0.1 in x while y switches between 0 and 1. Two listed triangles from x = 0
        // use x from 0 to 0.5, so meshes started well apart hold different positions and can be
        // told apart after a merge.
        for (int v = 0; v < vertices; ++v)
            vb.AddPosition(x + 0.1f * static_cast<float>(v), static_cast<float>(v % 2), 0.0f);
        if (indexed)
            for (int v = 0; v < vertices; ++v)
                ib.AddIndex(static_cast<uint32_t>(v));
        return new Devices::SimpleMesh(type, vb.ToVertexBuffer(),
                                       indexed ? ib.ToIndexBuffer(nullptr, false) : nullptr);
    }

    // A geometry node over the geometry, drawn with the effect, moved by t.
    GeometryNode* Node(Devices::IRenderGeom* geometry, Devices::EffectInstance* effect,
                       const vec3<float>& t = {0, 0, 0})
    {
        // Detach takes the reference out of the smart pointer; the push into nodes below makes
        // TearDown responsible for it.
        GeometryNode* node = Objects::MakeShared<GeometryNode>().Detach();
        node->RenderItem(new Devices::RenderItem(effect, geometry));
        // A zero offset sets no matrix at all, not an identity one.
        if (t.x != 0 || t.y != 0 || t.z != 0)
            node->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation(t)), true);
        nodes.push_back(node);
        return node;
    }

    AutoPtr<ConsolidatedWorld> World() { return new ConsolidatedWorld(device); }

    // The merged nodes of every bucket's cell tree, after merging.
    static std::vector<ConsolidationNode*> Merged(ConsolidatedWorld& world)
    {
        // The iterator is requested for the merging the world does on that call, not to be walked,
        // so it is deleted at once.
        Objects::IWorldIterator* it = world.GetIterator(Objects::eSceneFilterDrawing);
        if (it)
            it->Delete();
        std::vector<ConsolidationNode*> out;
        for (int i = 0; i < world.Buckets().Count(); ++i)
            Collect(static_cast<BSPCell*>(world.Buckets().EntryAt(i).bucket->Cell()), out);
        return out;
    }
    static void Collect(BSPCell* cell, std::vector<ConsolidationNode*>& out)
    {
        // Covers a bucket without a cell as well as a missing child.
        if (!cell)
            return;
        // Members that do not answer to the ConsolidationNode interface are passed over. A cell's
        // own members come before those of its children.
        for (int i = 0; i < cell->MemberCount(); ++i)
            if (auto* n = static_cast<ConsolidationNode*>(
                    cell->Member(i)->GetInterface(ConsolidationNode::InterfaceID())))
                out.push_back(n);
        if (!cell->IsLeaf())
            for (int c = 0; c < 2; ++c)
                Collect(static_cast<BSPCell*>(cell->Child(c)), out);
    }
    static Devices::SimpleMesh* MeshOf(ConsolidationNode* node)
    {
        // A mesh with levels of detail is replaced by its best one first. The result is null for a
        // node without geometry or with geometry of another kind.
        Devices::IRenderGeom* g = node->RenderGeometry();
        if (auto* lod = static_cast<Devices::LODMesh*>(g ? g->GetInterface(Devices::LODMesh::InterfaceID())
                                                         : nullptr))
            g = lod->BestMesh();
        return g ? static_cast<Devices::SimpleMesh*>(g->GetInterface(Devices::SimpleMesh::InterfaceID()))
                 : nullptr;
    }
    // The mesh's box is exactly the one a mesh of the same buffers computes
    // from its vertices.
    static void ExpectBoxOfItsVertices(Devices::IRenderGeom* geometry)
    {
        auto* mesh = geometry ? static_cast<Devices::SimpleMesh*>(
                                    geometry->GetInterface(Devices::SimpleMesh::InterfaceID()))
                              : nullptr;
        // A failed assertion leaves this helper, not the test that called it.
        ASSERT_NE(mesh, nullptr);
        AutoPtr<Devices::SimpleMesh> fresh = new Devices::SimpleMesh(
            mesh->PrimitiveType(), mesh->VertexBuffer(), mesh->IndexBuffer(), nullptr);
        const Objects::Box3& own = mesh->ModelBox();
        const Objects::Box3& computed = fresh->ModelBox();
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_EQ(own.mMin[a], computed.mMin[a]) << "axis " << a;
            EXPECT_EQ(own.mMax[a], computed.mMax[a]) << "axis " << a;
        }
        // Two empty boxes could agree above, so emptiness is ruled out separately.
        EXPECT_FALSE(own.IsEmpty());
    }
    static std::vector<uint32_t> IndicesOf(Devices::SimpleMesh* mesh)
    {
        std::vector<uint32_t> out;
        if (mesh && mesh->IndexBuffer())
            for (int i = 0; i < mesh->IndexBuffer()->ElementCount(); ++i)
                out.push_back(mesh->IndexBuffer()->Index(i));
        return out;
    }

    Devices::RecordingDevice* device = nullptr;
    std::vector<ARenderNode*> nodes;
};

// A node with levels of detail: realized at LOD l (up to 10) it caches one
// item of l + 1 triangles for that LOD. Its box holds the items of every LOD.
class LODNode : public GeometryNode
{
public:
    // The setter belongs to the base class and is visible here through the using-declaration
    // below; the override alone would hide it.
    LODNode(Devices::EffectInstance* effect, float x) : mEffect(effect), mX(x) { HasLODs(true); }
    bool HasLODs() override { return true; }
    using ARenderNode::HasLODs;
    Objects::SBox3 WorldBox() override
    {
        Objects::SBox3 box({mX, 0.0, 0.0}, {mX + 1.2, 1.0, 0.0});
        if (Objects::SharedMatrix* matrix = WorldMatrix())
            box.TransformAndRebox(matrix);
        return box;
    }
    using ARenderNode::WorldBox;
    void RealizeNode(Devices::ADrawContext&, TraversalState& state, Objects::IWorldIterator**) override
    {
        const int lod = state.LOD();
        AttributeCache* cache = Attributes();
        CacheContainer existing;
        // Nothing is built above LOD 10, without an attribute cache, or when the cache already has
        // an entry for this LOD. Realizing LOD 3 twice therefore adds one item of four triangles
        // and counts once.
        if (lod > 10 || !cache ||
            cache->GetCacheContainer(existing, AttributeLODList::BaseDataID(),
                                     AttributeLODList::UnstylizedID(), lod, 0))
            return;
        AutoPtr<Devices::RenderItem> item = new Devices::RenderItem(
            mEffect.Get(), ConsolidationTest::Mesh(Objects::EPRIMITIVE_TRIANGLELIST, lod + 1, mX));
        cache->AddCache(AttributeLODList::BaseDataID(), AttributeLODList::UnstylizedID(),
                        AsRefCounted(item.Get()), lod, false, 1);
        ++realized;
    }
    int realized = 0;

private:
    AutoPtr<Devices::EffectInstance> mEffect;
    float mX;
};
} // namespace ConsolidationTests
