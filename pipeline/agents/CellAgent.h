#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
// A debugging agent for spatial trees: draws the boxes of the cells and nodes
// a pass visits, coloured by drawing order or by node identity, and can keep
// the geometry from the agents after it.
class VYX_GRAPHICS_API CellAgent : public AAgent
{
public:
    CellAgent();

    VYX_CLASS_IDENTITY(CellAgent, u"CellAgent", AAgent)
    VYX_CLONE_NEW(CellAgent)

    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    using AAgent::EndPass;
    void EndPass(Devices::ADrawContext& dc, Objects::IWorld* world) override;

    float DrawnCount() const { return mDrawnCount; }
    float PreviousTotal() const { return mPreviousTotal; }

protected:
    ~CellAgent() override = default;

private:
    Objects::Threads::SpinMutex mCountLock;
    float mDrawnCount = 0.0f;
    float mPreviousTotal = 1.0f;
    bool mDrawInteriorCells = true;
    bool mDrawLeafCells = true;
    bool mDrawObjectBoxes = false;
    bool mDrawOriginalBoxes = false;
    bool mActive = false;
    bool mSkipGeometry = false;
    bool mConsistentBoxColor = false;
};
} // namespace Graphics
} // namespace Vyx
