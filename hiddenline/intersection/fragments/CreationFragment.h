#pragma once

#include <memory>

#include "foundation/Export.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/culling/FrustumAgent.h"
#include "platform/devices/effects/Renderer.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx::Graphics::IntersectionEdges
{
class KeptWorldVertices;
class OccurrenceNode;

// The fragment that computes the missing intersection edges: it traverses
// the world within "boundingBox", mirroring the visited occurrences in an
// occurrence tree, intersects the pairs of which one side has no stored
// result (serially or in parallel, "multiThreaded"), stores the results
// with the occurrences and adds the new result nodes to
// "intersectionEdgesWorld" when one is given. Output
// "intersectionEdgesCount": the number of pairs computed. An occurrence's
// world vertices and triangle hierarchy are kept from one run to the next
// while its meshes (their buffers' revisions) and item matrices stay the
// same; what a run does not use is freed at its end.
class VYX_GRAPHICS_API CreationFragment : public Devices::AProcFragment
{
public:
    class CullingAgent;
    class GeometryAgent;

    CreationFragment();
    // A copy draws with a clone of the source's own renderer.
    CreationFragment(const CreationFragment& other);
    CreationFragment& operator=(const CreationFragment&) = delete;
    ~CreationFragment() override;

    VYX_CLASS_IDENTITY(CreationFragment, u"IntersectionEdges.CreationFragment", AProcFragment)
    VYX_CLONE_COPY(CreationFragment)

    static const wchar* DefaultAgents();

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // `context` is the running ScriptInterpreter. False, with a warning and
    // no stored result changed, without world or camera, when the renderer
    // lacks the culling agent's inputs or when drawing fails.
    bool Run(void* context) override;

    Devices::ARenderer* OwnRenderer() const { return mRenderer.Get(); }

private:
    Objects::AutoPtr<Devices::ARenderer> mRenderer;
    std::unique_ptr<KeptWorldVertices> mKept;
};

// The culling agent of the creation pipeline: prunes what lies outside the
// box, refreshes the cull code as the frustum agent does (never pruning on
// it) and adds one occurrence-tree node per visited node below its parent's.
// Inputs "IntersectionEdgesRootNode" (the tree's root) and
// "IntersectionEdgesBoundingBox".
class VYX_GRAPHICS_API CreationFragment::CullingAgent : public FrustumAgent
{
public:
    CullingAgent();
    CullingAgent(const CullingAgent& other);
    CullingAgent& operator=(const CullingAgent&) = delete;

    VYX_CLASS_IDENTITY(CullingAgent, u"IntersectionEdges.CreationFragment.CullingAgent", FrustumAgent)
    VYX_CLONE_COPY(CullingAgent)

    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext& dc, Objects::IWorld* world) override;

protected:
    ~CullingAgent() override = default;

private:
    OccurrenceNode* mRoot = nullptr;
    Objects::SBox3 mBox;
};

// The last agent of the creation pipeline: records the visited node's
// triangle meshes in its occurrence-tree node.
class VYX_GRAPHICS_API CreationFragment::GeometryAgent : public AAgent
{
public:
    GeometryAgent() = default;
    GeometryAgent(const GeometryAgent&) : AAgent() {}

    VYX_CLASS_IDENTITY(GeometryAgent, u"IntersectionEdges.CreationFragment.GeometryAgent", AAgent)
    VYX_CLONE_COPY(GeometryAgent)

    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}

protected:
    ~GeometryAgent() override = default;
};
} // namespace Vyx::Graphics::IntersectionEdges
