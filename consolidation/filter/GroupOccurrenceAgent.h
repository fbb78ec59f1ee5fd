#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Graphics
{
namespace Occurrences
{
class OccurrenceFilterWorld;

// The agent of a filter world's creation pipeline that hangs one
// GroupOccurrenceNotifier on every group node of the subtree being filed, so
// that a group leaving its world flushes its occurrences from the fed
// worlds. A group already carrying one for the same filter and notified
// world gets no second one.
class VYX_GRAPHICS_API GroupOccurrenceAgent : public AAgent
{
public:
    GroupOccurrenceAgent() = default;
    GroupOccurrenceAgent(const GroupOccurrenceAgent& other) : AAgent(other), mFilterWorld(other.mFilterWorld)
    {
    }
    GroupOccurrenceAgent& operator=(const GroupOccurrenceAgent& other)
    {
        AAgent::operator=(other);
        mFilterWorld = other.mFilterWorld;
        return *this;
    }

    VYX_CLASS_IDENTITY(GroupOccurrenceAgent, u"Occurrences.GroupOccurrenceAgent", IBaseInterface)
    VYX_CLONE_NEW(GroupOccurrenceAgent)

    OccurrenceFilterWorld* FilterWorld() const { return mFilterWorld; }
    void FilterWorld(OccurrenceFilterWorld* world) { mFilterWorld = world; }

    bool BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool) override { return false; }
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;
    void EndPass(Devices::ADrawContext&, Objects::IWorld*) override {}
    using AAgent::EndPass;

protected:
    ~GroupOccurrenceAgent() override = default;

private:
    OccurrenceFilterWorld* mFilterWorld = nullptr;
};
} // namespace Occurrences
} // namespace Graphics
} // namespace Vyx
