/*
 * Prunes geometry nodes by style id, which BeginPass copies from the input parameter so that the
 * whole pass compares against one value.
 */
#include "stylization/agents/StyleIDFilterAgent.h"

#include <new>

#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
StyleIDFilterAgent::StyleIDFilterAgent()
{
    auto* p = new (std::nothrow) Devices::AParameter(Intern(u"SceneStyleID"), Devices::AParameter::eInt, 0, 0);
    if (!p)
        return;
    p->AsInt(kNoFilter);
    p->Flags(p->Flags() | Devices::AParameter::kFlagSetAndChanged);
    if (!Inputs().Add(p))
        p->Delete();
}

bool StyleIDFilterAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    Devices::AParameterSet& in = Inputs();
    // The parameter is read by position, so it has to stay the first input. If it could not be
    // created, the member keeps its initial kNoFilter and every node passes.
    if (in.Count() > 0 && in[0])
        mStyleID = in[0]->AsInt();
    return false;
}

EAgentControl StyleIDFilterAgent::Visit(Devices::ADrawContext&, TraversalState* state, Objects::IWorldIterator**)
{
    if (mStyleID == kNoFilter)
        return eContinue;
    Objects::ISpatialNode* node = state ? state->SpatialNode() : nullptr;
    if (!node || node->SpatialCell())
        return eContinue;
    auto* geometry = static_cast<GeometryNode*>(node->GetInterface(GeometryNode::InterfaceID()));
    if (!geometry)
        return eContinue;
    // A geometry node without an item carries no style id to match.
    Devices::IRenderItem* item = geometry->RenderItem();
    if (!item)
        return ePrune;
    // The item's id is converted to a signed 32-bit value to match the type read from the integer
    // parameter.
    return static_cast<int32_t>(item->StyleID()) == mStyleID ? eContinue : ePrune;
}
} // namespace Graphics
} // namespace Vyx
