/*
 * Builds small LOD-consolidated worlds with multi-draw switched on and reads back what the merged
 * draws contain. Uber makes a material, Host wraps a mesh and that material in a node mapped to
 * the world, Bin makes a bin with that node's key, and File adds the node's item to the bin. The
 * static readers then look inside the resulting batch: NodeAt, MeshOf and MaterialOf reach the
 * typed objects, while DrawnX and RecordOf decode a single draw so that it can be compared with
 * OwnX of the hosts, joined by Joined. SetUp must have run before the helpers that use the world
 * or the device.
 */
#pragma once

#include <vector>

#include "consolidation/bins/ConsolidationBin.h"
#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "consolidation/mapping/ConsolidationMapping.h"
#include "consolidation/members/SourceMapping.h"
#include "consolidation/multidraw/MultiDrawBatch.h"
#include "consolidation/multidraw/MultiDrawNode.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/MultiDrawCorvelMaterialEffectInstance.h"
#include "platform/devices/effects/UberAdvancedMaterialEffectInstance.h"
#include "platform/devices/meshes/MultiDrawIndirectMesh.h"
#include "tests/consolidation/ConsolidationTestSupport.h"

namespace ConsolidationTests
{
// Bins of uber-advanced triangle items of a LOD-consolidated world with
// multi-draw on, fed states as the LOD consolidation agent feeds them.
class MultiDrawTest : public ConsolidationTest
{
public:
    void SetUp() override
    {
        // The base fixture goes first because the draw context below is built on its device.
        ConsolidationTest::SetUp();
        world = new LODConsolidatedWorld();
        world->ConsolidationOption()->EnableMultiDraw(true);
        dc = new Devices::ADrawContext(device);
    }
    void TearDown() override
    {
        // The order matters: bins are dropped first, then each host loses its mapping, which is
        // looked up by the world's id. That lookup needs the world, so the world is released only
        // after the loop, and the base fixture is torn down last.
        bins.clear();
        for (GeometryNode* n : hosts)
            ConsolidationMapping::RemoveFromNode(n, ConsolidationMapping::IdOf(world.Get()));
        hosts.clear();
        materials.clear();
        dc = nullptr;
        world = nullptr;
        ConsolidationTest::TearDown();
    }

    // Returns null when the effect cannot be acquired, yields no instance or does not offer the
    // uber-advanced interface, so a caller can assert on this one pointer. With black ambient the
    // colors passed in are the only ones that set two materials apart here.
    Devices::UberAdvancedMaterialEffectInstance* Uber(float r, float g, float b)
    {
        Devices::ARenderEffect* effect =
            device->Caches().Effects().Acquire(Objects::Intern(u"Stock_UberAdvancedMaterial"));
        Devices::EffectInstance* instance = effect ? effect->NewInstance() : nullptr;
        auto* uber =
            instance ? static_cast<Devices::UberAdvancedMaterialEffectInstance*>(
                           instance->GetInterface(Devices::UberAdvancedMaterialEffectInstance::InterfaceID()))
                     : nullptr;
        if (uber)
        {
            uber->AmbientColor({0, 0, 0});
            uber->DiffuseColor({r, g, b});
            // The list holds a reference, so the raw pointer returned stays usable until TearDown
            // clears the list.
            materials.emplace_back(uber);
        }
        return uber;
    }

    // `triangles` triangles in the uber-advanced layout, x from `x` on in
    // steps of 0.1 per vertex, facing the viewer.
    static Devices::SimpleMesh* UberMesh(int triangles, float x, float y = 0.0f)
    {
        Devices::VertexBufferBuilder vb(Devices::UberAdvancedMaterialEffectInstance::VertexLayout());
        Devices::IndexBufferBuilder ib(64, false);
        for (int v = 0; v < 3 * triangles; ++v)
        {
            // The x value identifies a vertex, which is what DrawnX and OwnX compare. With x = 2,
            // vertex 4 is corner 1 of triangle 1 and gets 2 + 0.1 + 0.001 = 2.101. The third
            // corner of each triangle is raised by 1 in y. The 14 floats have to fill exactly one
            // vertex of the layout given to the builder.
            const float data[14] = {x + 0.1f * static_cast<float>(v % 3) + 0.001f * static_cast<float>(v / 3),
                                    y + static_cast<float>(v % 3 == 2),
                                    0.5f,
                                    0,
                                    0,
                                    -1,
                                    1,
                                    1,
                                    1,
                                    1,
                                    0,
                                    0,
                                    0,
                                    0};
            vb.AddVertices(1, data);
            // Vertices are not shared: index v names vertex v, so two triangles give the indices 0
            // to 5.
            ib.AddIndex(static_cast<uint32_t>(v));
        }
        return new Devices::SimpleMesh(Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(),
                                       ib.ToIndexBuffer(nullptr, false));
    }

    // A host node of the world, as a cell files it.
    GeometryNode* Host(int triangles, float x, Devices::EffectInstance* effect)
    {
        GeometryNode* node = Node(UberMesh(triangles, x), effect);
        ConsolidationMapping* mapping =
            ConsolidationMapping::FindOrCreate(node, ConsolidationMapping::IdOf(world.Get()));
        mapping->IsConsolidated(true);
        // Remembered so that TearDown can take the mapping off again; the list itself holds plain
        // pointers and keeps no node alive.
        hosts.push_back(node);
        return node;
    }

    // A bin whose key is that of the node's item.
    ConsolidationBin* Bin(GeometryNode* like)
    {
        AutoPtr<ConsolidationBin> bin = new ConsolidationBin(world.Get());
        BaseBucketKey prototype;
        bin->Key(prototype.GenerateKey(like, like->RenderItem()));
        // The fixture's list keeps the bin alive after the local pointer goes, so the returned raw
        // pointer is good until TearDown.
        bins.push_back(bin);
        return bin.Get();
    }

    // Files the node's item into the bin with a state of its own.
    bool File(ConsolidationBin* bin, GeometryNode* node)
    {
        TraversalState* state =
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
        state->SpatialNode(node);
        state->RenderItems().Add(node->RenderItem());
        state->WorldMatrix(node->WorldMatrix());
        return bin->Add(*dc, state,
                        ConsolidationMapping::GetFromNode(node, ConsolidationMapping::IdOf(world.Get())));
    }

    // Neither the index nor the entry is checked, so i must name an existing node of the batch.
    static MultiDraw::MultiDrawNode* NodeAt(MultiDrawBatch& batch, int i)
    {
        return static_cast<MultiDraw::MultiDrawNode*>(
            batch.Nodes()[i]->GetInterface(MultiDraw::MultiDrawNode::InterfaceID()));
    }
    // Hides the base fixture's MeshOf, which returns a SimpleMesh. A null node or a node without
    // geometry gives null.
    static Devices::MultiDrawIndirectMesh* MeshOf(GeometryNode* node)
    {
        Devices::IRenderGeom* g = node ? node->RenderGeometry() : nullptr;
        return g ? static_cast<Devices::MultiDrawIndirectMesh*>(
                       g->GetInterface(Devices::MultiDrawIndirectMesh::InterfaceID()))
                 : nullptr;
    }
    static Devices::MultiDrawCorvelMaterialEffectInstance* MaterialOf(GeometryNode* node)
    {
        Devices::EffectInstance* e = node ? node->EffectInst() : nullptr;
        return e ? static_cast<Devices::MultiDrawCorvelMaterialEffectInstance*>(
                       e->GetInterface(Devices::MultiDrawCorvelMaterialEffectInstance::InterfaceID()))
                 : nullptr;
    }

    // The x of every vertex a draw of the mesh reaches, in index order.
    static std::vector<float> DrawnX(Devices::MultiDrawIndirectMesh& mesh, int draw)
    {
        std::vector<float> out;
        Devices::IndexedDraw d;
        // A draw the inventory does not know gives an empty list, which no comparison with a
        // host's vertices can match.
        if (!mesh.Inventory().GetIndexedDraw(draw, d))
            return out;
        const auto* data = reinterpret_cast<const float*>(mesh.VertexBuffer()->StreamData(0));
        const int stride = mesh.VertexBuffer()->Stride(0);
        // Follows the path of an indexed draw: index position, then index value plus base vertex,
        // then vertex data. With startIndex 6, baseVertex 3 and an index value of 1 at position 6,
        // the first x is read at float 4 * stride. The stride is applied in floats because the
        // data pointer is a float pointer.
        for (uint32_t k = 0; k < d.indexCount; ++k)
            out.push_back(
                data[(static_cast<size_t>(mesh.IndexBuffer()->Index(static_cast<int>(d.startIndex + k))) +
                      static_cast<size_t>(d.baseVertex)) *
                     static_cast<size_t>(stride)]);
        return out;
    }
    // The x of the host's own vertices in index order.
    static std::vector<float> OwnX(GeometryNode* host)
    {
        std::vector<float> out;
        // The cast is unchecked: the host must carry a SimpleMesh, as UberMesh makes. The node's
        // world matrix is not applied to the values.
        auto* mesh = static_cast<Devices::SimpleMesh*>(host->RenderGeometry());
        const auto* data = reinterpret_cast<const float*>(mesh->VertexBuffer()->StreamData(0));
        const int stride = mesh->VertexBuffer()->Stride(0);
        for (int k = 0; k < mesh->IndexBuffer()->ElementCount(); ++k)
            out.push_back(
                data[static_cast<size_t>(mesh->IndexBuffer()->Index(k)) * static_cast<size_t>(stride)]);
        return out;
    }
    // Keeps the order of the parts, so they must be listed in the order in which the draw is
    // expected to hold its hosts.
    static std::vector<float> Joined(std::initializer_list<std::vector<float>> parts)
    {
        std::vector<float> out;
        for (const std::vector<float>& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    // The material index the instance record of a draw holds.
    static int RecordOf(Devices::MultiDrawIndirectMesh& mesh, int draw)
    {
        Devices::IndexedDraw d;
        if (!mesh.Inventory().GetIndexedDraw(draw, d))
            return -1;
        const auto* data = reinterpret_cast<const int*>(mesh.SafeInstanceBuffer()->Buffer()->StreamData(0));
        // The draw's startInstance selects the record, and the buffer is read as one int per
        // record. The -1 above marks an unknown draw.
        return data[d.startInstance];
    }

    AutoPtr<LODConsolidatedWorld> world;
    AutoPtr<Devices::ADrawContext> dc;
    std::vector<AutoPtr<ConsolidationBin>> bins;
    std::vector<GeometryNode*> hosts;
    std::vector<AutoPtr<Devices::EffectInstance>> materials;
};
} // namespace ConsolidationTests
