#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Devices
{
class IIntersectionList;
class IRenderGeom;
class IIntersection;
class SelectionContext;
} // namespace Devices
namespace Graphics
{
// The last agent of software selection: tests every selectable render item
// of the realized node through its geometry's select test. Items of a node
// wholly inside the region are recorded without a test at object level
// (one record per instance of instanced geometry); segments cut from source
// lines are reported per source line.
class VYX_GRAPHICS_API SWPickAgent : public AAgent
{
public:
    SWPickAgent();
    SWPickAgent(const SWPickAgent& other);
    SWPickAgent& operator=(const SWPickAgent& other);

    VYX_CLASS_IDENTITY(SWPickAgent, u"SWPickAgent", AAgent)
    VYX_CLONE_NEW(SWPickAgent)

    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;

protected:
    ~SWPickAgent() override = default;

private:
    EAgentControl VisitItems(Devices::ADrawContext& dc, TraversalState* state, Devices::NodeState& record);
    void WholeItem(Devices::ADrawContext& dc, TraversalState* state, Devices::NodeState& record,
                   Devices::IRenderItem* item, Devices::IRenderGeom* geometry);
    void SetIntersectionPoint(Devices::ADrawContext& dc, Devices::NodeState& record,
                              Devices::IRenderGeom* geometry, Devices::IIntersection& hit) const;
    void ReportMappedLines(TraversalState* state, Devices::NodeState& record, Devices::IRenderItem* item,
                           Devices::IRenderGeom* geometry);
    bool Stops(const Devices::NodeState& record) const;

    Devices::SelectionContext* mContext = nullptr;
    Devices::IIntersectionList* mList = nullptr;
};
} // namespace Graphics
} // namespace Vyx
