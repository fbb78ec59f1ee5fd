/*
 * Numbers the nodes of a pass and prunes those outside a range, so that narrowing the range
 * isolates one drawn object. The constructor adds the three inputs, BeginPass reads them and
 * restarts the numbering, and Visit takes a number for each counted node.
 */
#include "pipeline/agents/DebugRangeAgent.h"

#include <new>

#include "core/states/TraversalState.h"

namespace Vyx
{
namespace Graphics
{
DebugRangeAgent::DebugRangeAgent()
{
    auto add = [this](const wchar* name, int type, int i, bool b)
    {
        auto* p = new (std::nothrow) Devices::AParameter(Intern(name), type, 0, 0);
        if (!p)
            return;
        if (type == Devices::AParameter::eBool)
            p->AsBool(b);
        else
            p->AsInt(i);
        p->Flags(p->Flags() | Devices::AParameter::kFlagSetAndChanged);
        if (!Inputs().Add(p))
            p->Delete();
    };
    add(u"First Object Drawn", Devices::AParameter::eInt, 0, false);
    add(u"Last Object Drawn", Devices::AParameter::eInt, 999999999, false);
    add(u"Count Cells in Range", Devices::AParameter::eBool, 0, false);
}

bool DebugRangeAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    mCounter.store(0);
    Devices::AParameterSet& in = Inputs();
    // Inputs are read by position, so these indices depend on the order of the add calls in the
    // constructor. A missing input keeps the member's value.
    if (in.Count() > 0 && in[0])
        mFirst = in[0]->AsInt();
    if (in.Count() > 1 && in[1])
        mLast = in[1]->AsInt();
    if (in.Count() > 2 && in[2])
        mCountCells = in[2]->AsBool();
    return true;
}

EAgentControl DebugRangeAgent::Visit(Devices::ADrawContext&, TraversalState* state, Objects::IWorldIterator**)
{
    Objects::ISpatialNode* node = state->SpatialNode();
    // Unless cells are counted, nodes with children pass without using up a number.
    if (!mCountCells && node && node->HasChildren())
        return eContinue;
    // Numbers start at 0 and both ends are included: 10 to 19 lets ten nodes through. Pruned nodes
    // use up numbers too.
    const int k = mCounter.fetch_add(1);
    return (mFirst <= k && k <= mLast) ? eContinue : ePrune;
}
} // namespace Graphics
} // namespace Vyx
