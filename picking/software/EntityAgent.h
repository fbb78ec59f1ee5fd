#pragma once

#include "pipeline/agents/AAgent.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Devices
{
class IIntersectionList;
class SelectionContext;
} // namespace Devices
namespace Graphics
{
class ARenderNode;

// Tests whole nodes before they are realized: point, point-array and symbol
// nodes through their own select test always, other nodes at object level;
// a node wholly inside the region is recorded at once and its subtree
// pruned. Nodes it leaves undecided go on to the item tests of SWPickAgent.
class VYX_GRAPHICS_API EntityAgent : public AAgent
{
public:
    EntityAgent();
    EntityAgent(const EntityAgent& other);
    EntityAgent& operator=(const EntityAgent& other);

    VYX_CLASS_IDENTITY(EntityAgent, u"EntityAgent", AAgent)
    VYX_CLONE_NEW(EntityAgent)

    // Takes the inputs; false, so that cells are not visited.
    bool BeginPass(Devices::ADrawContext& dc, Objects::IWorld* world, bool parallel) override;
    EAgentControl Visit(Devices::ADrawContext& dc, TraversalState* state,
                        Objects::IWorldIterator** subIterator) override;

    static Objects::UString* IntersectionListName();
    static Objects::UString* ViewportIndexName();

    // The viewport mask of a symbol node (bit n: shown in viewport n), read
    // through the reader the symbol nodes install; false when no reader is
    // installed or the node is not one of its symbol nodes.
    using ViewportMaskReader = bool (*)(ARenderNode* node, unsigned& mask);
    static void SymbolViewportMaskReader(ViewportMaskReader reader);
    static Objects::UString* SymbolNodeID();

protected:
    ~EntityAgent() override = default;

private:
    EAgentControl Tested(int result, TraversalState* state) const;
    int SelectAgainstCopy(ARenderNode* node, Devices::ADrawContext& dc, TraversalState* state) const;

    Devices::SelectionContext* mContext = nullptr;
    Devices::IIntersectionList* mList = nullptr;
    int mViewportIndex = 0;
};
} // namespace Graphics
} // namespace Vyx
