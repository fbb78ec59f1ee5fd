/*
 * Supplies what the edge tests share: a view on a recording device, a cube with normals, helpers
 * that wire style fragments together, and a rig that runs a node's style graph without drawing.
 * With NodeRig a test connects its fragments, hands the last one to Graph, and calls Visit. The
 * items that come out stay in the traversal state, where Drawn, Item and Lines read them until the
 * next Visit clears them.
 */
#pragma once

#include <vector>

#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "core/style/StyleFragment.h"
#include "core/style/StyleGraph.h"
#include "pipeline/agents/SwapAgent.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/objects/math/SharedMatrix.h"
#include "stylization/fragments/ModelToScreenLineFragment.h"
#include "stylization/fragments/ScreenToModelLineFragment.h"
#include "stylization/fragments/ToStylizationDataTypeFragment.h"
#include "tests/platform/devices/meshes/analysis/TriangleShapes.h"

namespace Vyx::Graphics::Testing
{
using Devices::Testing::Shape;

// A draw context looking from `eye` at the origin, perspective or parallel.
struct EdgeView
{
    // Declared before dc, so it is destroyed after the context that was made from it.
    Objects::AutoPtr<Devices::RecordingDevice> device{new Devices::RecordingDevice(u"RecordingDevice", false, 200, 200)};
    Objects::AutoPtr<Devices::ADrawContext> dc;

    explicit EdgeView(vec3<float> eye = vec3<float>(0, 0, 5), bool perspective = true, float fov = 0.8f,
                      vec3<float> target = vec3<float>(0, 0, 0))
    {
        dc = Objects::MakeShared<Devices::ADrawContext>(device.Get()).Detach();
        // Detach leaves one counted reference behind and the AutoPtr holds its own; without this
        // release the context would outlive the view.
        dc->ReleaseRef();
        Look(eye, perspective, fov, target);
    }
    // May be called again to move the view between visits, as it replaces both matrices. A
    // parallel view ignores fov and shows a fixed 6 by 6 window.
    void Look(vec3<float> eye, bool perspective = true, float fov = 0.8f, vec3<float> target = vec3<float>(0, 0, 0))
    {
        Objects::AutoPtr<Objects::SharedMatrix> view(
            new Objects::SharedMatrix(Objects::ADevMatrix::LookAtMatrix(eye, target, vec3<float>(0, 1, 0))));
        Objects::AutoPtr<Objects::SharedMatrix> projection(new Objects::SharedMatrix(
            perspective ? Objects::ADevMatrix::ComputeFOVProjection(fov, 1.0f, 0.5f, 50.0f, true)
                        : Objects::ADevMatrix::ComputeOrthoProjection(6.0f, 6.0f, 0.5f, 50.0f, true)));
        dc->ViewMatrix(view.Get());
        dc->ProjMatrix(projection.Get());
    }
};

// The cube with a vertex of its own per face corner, carrying the face's normal.
inline Shape NormalCube(std::vector<float>& normals)
{
    // Six faces of four corners give 24 vertices, so that corners which share a position can
    // differ in normal. The triangle count stays at 12.
    Shape cube = Devices::Testing::Cube(), out;
    normals.clear();
    for (size_t t = 0; t < cube.triangles.size(); t += 6)
    {
        // The quad a b c d is triangles (a b c) (a c d).
        const uint32_t q[4] = {cube.triangles[t], cube.triangles[t + 1], cube.triangles[t + 2], cube.triangles[t + 5]};
        const float* p[4];
        for (int k = 0; k < 4; ++k)
            p[k] = &cube.xyz[q[k] * 3];
        float n[3];
        // The coordinate that three corners of a face have in common is the face's plane, and the
        // others become 0: (1, -1, -1), (1, 1, -1), (1, 1, 1) give (1, 0, 0). This needs an
        // axis-aligned cube around the origin, and the length is 1 only if its corners lie at plus
        // and minus 1.
        for (int k = 0; k < 3; ++k)
            n[k] = p[0][k] == p[1][k] && p[1][k] == p[2][k] ? p[0][k] : 0.0f;
        // Taken before the face's corners are appended: the second face starts at vertex 4 and
        // gets indices 4 5 6 and 4 6 7, split and wound like the source.
        const uint32_t base = uint32_t(out.xyz.size() / 3);
        for (int k = 0; k < 4; ++k)
        {
            out.xyz.insert(out.xyz.end(), p[k], p[k] + 3);
            normals.insert(normals.end(), n, n + 3);
        }
        out.triangles.insert(out.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return out;
}

// Vertices of position and normal, interleaved.
inline Objects::AutoPtr<Devices::AVertexBuffer> NormalVertices(const Shape& s, const std::vector<float>& normals)
{
    // Six floats per vertex, position first, to match the format requested below. normals must
    // hold as many floats as s.xyz, since it is indexed by the same vertex number.
    std::vector<float> data;
    for (size_t v = 0; v < s.xyz.size() / 3; ++v)
    {
        data.insert(data.end(), &s.xyz[v * 3], &s.xyz[v * 3] + 3);
        data.insert(data.end(), &normals[v * 3], &normals[v * 3] + 3);
    }
    return Objects::AutoPtr<Devices::AVertexBuffer>(new Devices::AVertexBuffer(
        Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFNormal), int(s.xyz.size() / 3), data.data()));
}

inline Devices::OutParameter* CacheOut(StyleFragment& f)
{
    return static_cast<Devices::OutParameter*>(
        f.Output(StyleFragment::OutputCacheID())->GetInterface(Devices::OutParameter::InterfaceID()));
}

// Data flows from the cache output of `from` into the cache input of `to`, so chains are wired
// from the source onwards.
inline void Connect(StyleFragment& from, StyleFragment& to)
{
    Devices::FragmentGraph::Connect(
        CacheOut(from),
        static_cast<Devices::InParameter*>(
            to.Input(StyleFragment::InputCacheID())->GetInterface(Devices::InParameter::InterfaceID())));
}

// A graph that takes a node's lines to the screen and back: their segments
// then carry the line mappings of the stylized line buffer.
inline Objects::AutoPtr<StyleGraph> ScreenRoundTripGraph()
{
    auto* first = new ToStylizationDataTypeFragment();
    auto* toScreen = new ModelToScreenLineFragment();
    auto* back = new ScreenToModelLineFragment();
    Connect(*first, *toScreen);
    Connect(*toScreen, *back);
    Objects::AutoPtr<StyleGraph> graph(new StyleGraph());
    // Naming the last output is enough, as the two fragments before it are reached through their
    // connections.
    graph->AddGraph(CacheOut(*back), false);
    EXPECT_TRUE(StyleFragment::BuildCacheDependency(graph.Get()));
    return graph;
}

// A node of one mesh item whose style graph a swap agent runs.
struct NodeRig
{
    EdgeView view{vec3<float>(0.3f, 0.4f, 6)};
    Objects::AutoPtr<Devices::EffectInstance> effect{new Devices::EffectInstance(nullptr)};
    Objects::AutoPtr<GeometryNode> node;
    Objects::AutoPtr<StyleGraph> graph{new StyleGraph()};
    // The agent and the state are plain pointers, freed through their own Delete in the
    // destructor.
    SwapAgent* agent = new SwapAgent();
    TraversalState* state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    // Further items for the next Visit, which puts them in the state ahead of the node's visit.
    // The rig keeps them alive between visits.
    std::vector<Objects::AutoPtr<Devices::IRenderItem>> extra;

    // Starts the device system, which the destructor shuts down again. The state must know its
    // node before the first Visit, because the agent receives the state and not the node.
    explicit NodeRig(Objects::AutoPtr<Devices::SimpleMesh> mesh)
    {
        Devices::Sys::Initialize();
        node = Objects::MakeShared<GeometryNode>().Detach();
        node->ReleaseRef();
        node->RenderItem(new Devices::RenderItem(effect.Get(), mesh.Get()));
        state->SpatialNode(node.Get());
    }
    // The graph ends in `last` (the fragments connected before it come with it).
    void Graph(StyleFragment& last)
    {
        graph->AddGraph(CacheOut(last), false);
        EXPECT_TRUE(StyleFragment::BuildCacheDependency(graph.Get()));
        node->Style(graph.Get());
    }
    ~NodeRig()
    {
        state->Delete();
        agent->Delete();
        // Released by hand because members are otherwise destroyed after this body, which would be
        // after Shutdown.
        node = nullptr;
        graph = nullptr;
        Devices::Sys::Shutdown();
    }
    void Visit()
    {
        // Without the clearing, output of the last visit would be fed in again as input and the
        // counts would grow.
        state->RenderItems().Clear();
        for (auto& item : extra)
            state->RenderItems().Add(item.Get());
        agent->BeginPass(*view.dc, nullptr, false);
        agent->Visit(*view.dc, state, nullptr);
        agent->EndPass(*view.dc, nullptr);
    }
    int Drawn() const { return state->RenderItems().Count(); }
    // Null when the slot is empty or holds another kind of item. The index is not checked, so test
    // Drawn first.
    Devices::RenderItem* Item(int i) const
    {
        Devices::IRenderItem* item = state->RenderItems()[i];
        return item ? static_cast<Devices::RenderItem*>(item->GetInterface(Devices::RenderItem::InterfaceID()))
                    : nullptr;
    }
    // Null when the item, its geometry or the SimpleMesh interface is absent, so a test can use it
    // to tell meshes from other items.
    Devices::SimpleMesh* Lines(int i) const
    {
        Devices::RenderItem* item = Item(i);
        return item && item->RenderGeometry() ? static_cast<Devices::SimpleMesh*>(item->RenderGeometry()->GetInterface(
                                                    Devices::SimpleMesh::InterfaceID()))
                                              : nullptr;
    }
};

} // namespace Vyx::Graphics::Testing
