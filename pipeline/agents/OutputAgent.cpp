/*
 * Moves the render items of original nodes into one-item states in the list found in the output.
 * BeginPass has to run before the visits, since it decides which list they fill and whether older
 * results are dropped. Without a list, visits leave their states untouched.
 */
#include "pipeline/agents/OutputAgent.h"

#include <new>

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "pipeline/agents/AgentLists.h"
#include "pipeline/lists/TraversalStateList.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
Objects::UString* OutputName()
{
    static Objects::UString* const id = Intern(u"Output");
    return id;
}
Objects::UString* ClearOutputsName()
{
    static Objects::UString* const id = Intern(u"ClearOutputs");
    return id;
}
} // namespace

OutputAgent::OutputAgent() : mList(new (std::nothrow) TraversalStateList())
{
    AgentLists::AddBoolInput(*this, ClearOutputsName(), true);
    AgentLists::AddListOutput(*this, OutputName(), mList.Get());
}

OutputAgent::~OutputAgent() = default;

bool OutputAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    // Looked up again for each pass, so an output set in between takes effect; an object without
    // the list interface leaves mList null.
    Devices::AParameter* p = Outputs()[OutputName()];
    Objects::ARefCounted* object = p ? p->AsCountedObject() : nullptr;
    mList = object ? static_cast<TraversalStateList*>(object->GetInterface(TraversalStateList::InterfaceID()))
                   : nullptr;
    // With the input false, results pile up: 3 states added to a list of 5 leave 8.
    if (mList && AgentLists::BoolInput(*this, ClearOutputsName(), true))
        mList->Clear();
    return false;
}

EAgentControl OutputAgent::Visit(Devices::ADrawContext&, TraversalState* state, Objects::IWorldIterator**)
{
    ARenderNode* node = state->RenderNode();
    if (!node || !node->IsOriginal() || !mList)
        return eContinue;
    Devices::ListOfRenderables& items = state->RenderItems();
    const int n = items.Count();
    for (int i = 0; i < n; ++i)
        if (items[i])
            if (TraversalState* single = state->CreateItemState(i))
                mList->Add(single);
    items.Clear();
    return eContinue;
}
} // namespace Graphics
} // namespace Vyx
