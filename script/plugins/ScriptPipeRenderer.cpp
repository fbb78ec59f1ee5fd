/*
 * Renders a world through a pipeline of agents named in a configuration text. Configuration
 * creates the agents through the class factory and gives them to the pipeline; Render copies the
 * renderer's parameters to the pipeline, builds a root traversal state and runs it. Scripts reach
 * those parameters, and the inputs and outputs of the agents, through GetParameter and
 * SetParameter. Init has to come before Configuration, which creates no agents without a pipeline.
 */
#include "script/plugins/ScriptPipeRenderer.h"

#include <vector>

#include "core/states/TraversalState.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/ParameterSet.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/KString.h"
#include "platform/objects/strings/UString.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using Objects::UString;

namespace
{
bool gInitialized = false;

// Strips spaces and tabs from both ends. A name with nothing to strip is returned as it is;
// otherwise the rest is interned, so " A" followed by a tab gives begin 1 and end 2 and yields the
// interned "A".
UString* Trimmed(UString* name)
{
    const wchar* t = name ? name->Text() : nullptr;
    if (!t)
        return name;
    int begin = 0, end = name->Length();
    while (begin < end && (t[begin] == u' ' || t[begin] == u'\t'))
        ++begin;
    while (end > begin && (t[end - 1] == u' ' || t[end - 1] == u'\t'))
        --end;
    return begin == 0 && end == name->Length() ? name : Objects::Intern(t + begin, size_t(end - begin));
}
} // namespace

ScriptPipeRenderer::ScriptPipeRenderer()
{
    Name(Objects::Intern(u"ScriptPipeRenderer"));
    Init();
}

ScriptPipeRenderer::ScriptPipeRenderer(UString* configuration) : ScriptPipeRenderer()
{
    Configuration(configuration);
}

// The copy shares neither pipeline nor parameters with the other renderer. Init makes new ones at
// their default values, and the agents are created afresh from the configuration text.
ScriptPipeRenderer::ScriptPipeRenderer(const ScriptPipeRenderer& other)
    : ARenderer(other), Objects::NetObjectCountImpl<ScriptPipeRenderer>(other)
{
    Name(other.Name());
    Init();
    if (other.mConfiguration)
        Configuration(other.mConfiguration);
}

ScriptPipeRenderer::~ScriptPipeRenderer()
{
    delete mPipeline;
    // Gives back the one reference Init took on each parameter.
    for (AParameter* p : {mMultiThreaded, mStateList, mInputType, mOccurrencePath})
        if (p)
            p->ReleaseRef();
}

void ScriptPipeRenderer::Init()
{
    mPipeline = new APipeline();
    if (mPipeline)
    {
        mPipeline->MultiThreaded(false);
        mPipeline->EnableOccurrencePath(true);
    }
    // The reference taken here is the renderer's own and is paired with the release in the
    // destructor.
    auto make = [](const wchar* name, int type) -> AParameter*
    {
        AParameter* p = new AParameter(Objects::Intern(name), type);
        if (p)
            p->AddRef();
        return p;
    };
    // The names are what scripts use to find these through GetParameter. The values set below
    // repeat the pipeline's settings above; StateList is given no value.
    mMultiThreaded = make(u"MultiThreaded", AParameter::eBool);
    mStateList = make(u"StateList", AParameter::eStringArray);
    mInputType = make(u"InputType", AParameter::eString);
    mOccurrencePath = make(u"OccurrencePath", AParameter::eBool);
    if (mMultiThreaded)
        mMultiThreaded->AsBool(false);
    if (mInputType)
        mInputType->AsString(u"BaseData");
    if (mOccurrencePath)
        mOccurrencePath->AsBool(true);
}

bool ScriptPipeRenderer::Initialize()
{
    gInitialized = true;
    return true;
}

bool ScriptPipeRenderer::IsInitialized()
{
    return gInitialized;
}

// Replaces the agents with those named in a comma-separated list, in the order of the text, which
// is also the order GetParameter searches them.
void ScriptPipeRenderer::Configuration(UString* configuration)
{
    mConfiguration = configuration;
    if (!configuration || !mPipeline)
        return;
    Objects::ListOfPUStrings names;
    ScriptInterpreter::ConvertStringCSL(configuration->Text(), &names);
    auto* list = new ListOfAgents();
    if (!list)
        return;
    for (int i = 0; i < names.Count(); ++i)
    {
        // Names are trimmed: "A, B" names the agents A and B.
        UString* name = Trimmed(names[i]);
        Objects::IClone* clone = name ? Objects::ObjModel::Factory()->Create(name) : nullptr;
        AAgent* agent = ListOfAgents::FromClone(clone);
        // Either the factory made nothing or it made an object that is not an agent. Such an
        // object is deleted here, as no list will hold it, and the remaining names are still
        // tried.
        if (!agent)
        {
            delete clone;
            continue;
        }
        // An agent the list did not take has no other holder, so it is deleted at once.
        if (!list->Add(agent))
            agent->Delete();
    }
    mPipeline->Agents(list);
    mAgents = list;
}

// Returns false when there is no world, no configured agents or no root state, and true once the
// pipeline has run; true says nothing about what was drawn.
bool ScriptPipeRenderer::Render(Devices::ADrawContext& context, Objects::IWorld* world)
{
    if (!world || !mAgents || !mPipeline)
        return false;
    // Read again on each render, so a value a script has set takes effect at the next one. A
    // missing parameter counts as false.
    mPipeline->MultiThreaded(mMultiThreaded && mMultiThreaded->AsBool());
    mPipeline->EnableOccurrencePath(mOccurrencePath && mOccurrencePath->AsBool());
    Objects::_ListBase<UString*> states;
    if (mStateList)
        for (UString* name : mStateList->AsUStringArray())
            states.Add(name);
    // An empty state list is passed as null, not as a list of no states.
    TraversalState* root = TraversalState::NewTraversalState(states.Count() > 0 ? &states : nullptr);
    if (!root)
        return false; // a client state that no prototype stands for: nothing can be traversed
    root->InputType(Objects::Intern(mInputType ? mInputType->AsString() : u"BaseData"));
    mPipeline->Run(context, root, world);
    return true;
}

// Searches the renderer's own four parameters first, then each agent's inputs and outputs in list
// order. The first match wins, so an agent's parameter that shares a name with an earlier one
// cannot be reached from here.
AParameter* ScriptPipeRenderer::GetParameter(UString* name)
{
    if (!name)
        return nullptr;
    for (AParameter* p : {mMultiThreaded, mStateList, mInputType, mOccurrencePath})
        if (p && p->Name() == name)
            return p;
    ListOfAgents* agents = mPipeline && mPipeline->Agents() ? mPipeline->Agents() : mAgents;
    if (!agents)
        return nullptr;
    for (int i = 0; i < agents->Count(); ++i)
    {
        AAgent* agent = (*agents)[i];
        if (!agent)
            return nullptr;
        if (AParameter* p = agent->Inputs()[name])
            return p;
        if (AParameter* p = agent->Outputs()[name])
            return p;
    }
    return nullptr;
}

// Finds the target here and leaves the assignment to the interpreter, with no text to parse. The
// unnamed flag is ignored.
bool ScriptPipeRenderer::SetParameter(ScriptInterpreter* interpreter, UString* name, AParameter* value, bool)
{
    AParameter* p = GetParameter(name);
    if (!p || !interpreter)
        return false;
    return interpreter->SetParameter(p, nullptr, value);
}

bool ScriptPipeRenderer::SetParameter(ScriptInterpreter* interpreter, UString* name, UString* text)
{
    AParameter* p = GetParameter(name);
    if (!p || !interpreter)
        return false;
    // The text is passed twice over, as a literal and as the possible name of a script parameter,
    // and the interpreter's SetParameter receives both.
    return interpreter->SetParameter(p, text, interpreter->FindParam(text));
}
} // namespace Graphics
} // namespace Vyx
