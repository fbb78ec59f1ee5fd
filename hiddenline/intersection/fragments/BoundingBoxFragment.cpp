/*
 * Finds the region in which intersection edges are still to be computed. Run has a renderer
 * traverse the world; its last agent, Agent, unites the boxes of occurrences without a stored
 * entry in mBox, and Run copies the renderer's "boundingBox" value to the fragment's own output.
 * Within a pass the order matters: BeginPass empties mBox, Visit grows it under mLock, and EndPass
 * publishes it, so the value is current once Render has returned.
 */
#include "hiddenline/intersection/fragments/BoundingBoxFragment.h"

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "hiddenline/intersection/IEAttribute.h"
#include "hiddenline/intersection/OccurrenceNode.h"
#include "hiddenline/intersection/fragments/FragmentSupport.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/threads/SpinLock.h"
#include "script/system/SystemFragmentSupport.h"

namespace Vyx::Graphics::IntersectionEdges
{
using Devices::AParameter;
using namespace FragmentSupport;

namespace
{
Objects::UString* BoxName()
{
    static Objects::UString* const name = Objects::Intern(u"boundingBox");
    return name;
}
} // namespace

// The last name in the list has to equal the class identity of Agent. It stands at the end so that
// it sees what the agents before it let through.
const wchar* BoundingBoxFragment::DefaultAgents()
{
    // No LOD agent: an occurrence's size on screen does not decide whether
    // its intersection edges exist (a host that wants that lists its own).
    return u"DrawFilterAgent,RealizeBoxAgent,FrustumAgent,SwapAgent,"
           u"IntersectionEdges.BoundingBoxFragment.Agent";
}

BoundingBoxFragment::BoundingBoxFragment() : AProcFragment(eCreatedInCode)
{
    Name(InterfaceID());
    FragmentType(kProceduralFragmentType);
    FeatureLevel(5);
    SystemFragments::AddInput(*this, u"world", AParameter::eWorld);
    SystemFragments::AddInput(*this, u"camera", AParameter::eCamera);
    SystemFragments::AddInput(*this, u"intersectEdgesBoundsRenderer", AParameter::eRenderer);
    if (AParameter* p = SystemFragments::AddInput(*this, u"multiThreaded", AParameter::eBool))
        p->AsBool(false);
    if (AParameter* p = SystemFragments::AddInput(*this, u"intersectEdgesBoundsAgents", AParameter::eString))
        p->AsString(u"");
    if (AParameter* p = SystemFragments::AddOutput(*this, u"boundingBox", AParameter::eBox3))
        WriteBox(p, Objects::SBox3());
}

BoundingBoxFragment::BoundingBoxFragment(const BoundingBoxFragment& other)
    : AProcFragment(other), mRenderer(CloneRenderer(other.mRenderer.Get()))
{
}

BoundingBoxFragment::~BoundingBoxFragment() = default;

// The parameter is looked up before the traversal so that an unsuitable renderer is refused early,
// but its value is read after Render, because EndPass writes it. Each refusal comes before output
// 0 is written and so leaves the box of the previous run there.
bool BoundingBoxFragment::Run(void* context)
{
    RunInputs in;
    if (!ReadRunInputs(*this, context, in))
        return false;
    Devices::ARenderer* renderer =
        TakeRenderer(*this, mRenderer, u"intersectEdgesBoundsRenderer", u"intersectEdgesBoundsAgents",
                     DefaultAgents(), in.multiThreaded);
    AParameter* box = renderer ? renderer->GetParameter(BoxName()) : nullptr;
    if (!box)
        return Refuse(Name()->Text(), u"The renderer has no \"boundingBox\" output.");
    in.camera->Activate(*in.context);
    if (!renderer->Render(*in.context, in.world))
        return Refuse(Name()->Text(), u"The world could not be traversed.");
    if (AParameter* out = Output(0))
        WriteBox(out, ReadBox(box));
    return true;
}

BoundingBoxFragment::Agent::Agent()
{
    if (AParameter* p = AddAgentParameter(Outputs(), u"boundingBox", AParameter::eBox3))
        WriteBox(p, Objects::SBox3());
}

// Delegating to the default constructor gives the copy a "boundingBox" parameter of its own. That
// parameter holds a default box until the copy's first EndPass, even though mBox already has the
// source's value.
BoundingBoxFragment::Agent::Agent(const Agent& other) : Agent()
{
    mBox = other.mBox;
}

bool BoundingBoxFragment::Agent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    mBox.Clear();
    return false;
}

EAgentControl BoundingBoxFragment::Agent::Visit(Devices::ADrawContext&, TraversalState* state,
                                                Objects::IWorldIterator**)
{
    ARenderNode* node = OccurrenceNode::GetGeometryNode(*state);
    if (!node)
        return eContinue;
    const int lod = node->HasLODs() ? state->LOD() : 15;
    IEAttribute* attribute = IEAttribute::FindIEAttribute(node, lod);
    if (IEAttribute::FindOccurrenceEntry(attribute, node, state->Path()))
        return eContinue;
    const Objects::SBox3& box = state->CurrentBox();
    // With "multiThreaded" on, several threads may grow the one mBox. The lock is taken after the
    // attribute lookups, so occurrences that already have an entry never wait for it.
    Objects::Threads::SpinLock lock(mLock);
    mBox.IncludeBox(box);
    return eContinue;
}

void BoundingBoxFragment::Agent::EndPass(Devices::ADrawContext&, Objects::IWorld*)
{
    WriteBox(Outputs()[BoxName()], mBox);
}
} // namespace Vyx::Graphics::IntersectionEdges
