#pragma once

#include "foundation/Export.h"
#include "pipeline/agents/AAgent.h"
#include "platform/devices/effects/Renderer.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ClassIdentity.h"
#include "platform/objects/threads/SpinMutex.h"

namespace Vyx::Graphics::IntersectionEdges
{
// The fragment that finds where intersection edges are missing: it
// traverses the world with a frustum-culling pipeline and outputs
// "boundingBox", the box of every visible occurrence that has no stored
// result. Inputs: "world", "camera", "intersectEdgesBoundsRenderer",
// "multiThreaded", "intersectEdgesBoundsAgents".
class VYX_GRAPHICS_API BoundingBoxFragment : public Devices::AProcFragment
{
public:
    class Agent;

    BoundingBoxFragment();
    // A copy draws with a clone of the source's own renderer.
    BoundingBoxFragment(const BoundingBoxFragment& other);
    BoundingBoxFragment& operator=(const BoundingBoxFragment&) = delete;
    ~BoundingBoxFragment() override;

    VYX_CLASS_IDENTITY(BoundingBoxFragment, u"IntersectionEdges.BoundingBoxFragment", AProcFragment)
    VYX_CLONE_COPY(BoundingBoxFragment)

    static const wchar* DefaultAgents();

    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }
    // `context` is the running ScriptInterpreter. False, with a warning,
    // without world or camera, when the renderer has no "boundingBox" or
    // when drawing fails.
    bool Run(void* context) override;

    Devices::ARenderer* OwnRenderer() const { return mRenderer.Get(); }

private:
    Objects::AutoPtr<Devices::ARenderer> mRenderer;
};

// The last agent of the bounding-box pipeline: unites the world boxes of the
// visited occurrences that have no stored result into its output
// "boundingBox".
class VYX_GRAPHICS_API BoundingBoxFragment::Agent : public AAgent
{
public:
    Agent();
    // A copy has its own output and lock, and the source's box.
    Agent(const Agent& other);
    Agent& operator=(const Agent&) = delete;

    VYX_CLASS_IDENTITY(Agent, u"IntersectionEdges.BoundingBoxFragment.Agent", AAgent)
    VYX_CLONE_COPY(Agent)

    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext& dc, Objects::IWorld* world) override;

    const Objects::SBox3& Box() const { return mBox; }

protected:
    ~Agent() override = default;

private:
    Objects::SBox3 mBox;
    Objects::Threads::SpinMutex mLock;
};
} // namespace Vyx::Graphics::IntersectionEdges
