/*
 * Puts the prototypes of the intersection-edge classes into the class factory and takes them out
 * again. RegisterClasses adds the plain classes first, then the two composed objects: a script
 * fragment that reports validity, and a graph that links the bounding-box fragment to the creation
 * fragment. The graph is built from clones that the factory makes, so both fragment classes must
 * be registered before it. The builders return a reference that the caller has to release.
 */
#include "hiddenline/intersection/registration/IntersectionEdgesClasses.h"

#include <new>

#include "hiddenline/intersection/display/DisplayAgent.h"
#include "hiddenline/intersection/fragments/BoundingBoxFragment.h"
#include "hiddenline/intersection/fragments/ClientState.h"
#include "hiddenline/intersection/fragments/CreationFragment.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/fragments/ProcFragment.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "script/fragments/ScriptFragment.h"
#include "script/system/SystemFragmentSupport.h"

namespace Vyx::Graphics::IntersectionEdges
{
using Devices::AParameter;

namespace
{
// These two names serve both as the name of the built object and as its factory key, and
// UnregisterClasses looks them up again.
const wchar* const kGraphName = u"IntersectionEdgesFragmentGraph";
const wchar* const kValidityName = u"IntersectionEdgesValidityFragment";
constexpr int kScriptFragmentType = 16;

// Hands a new prototype to the factory under its name, unless the name is
// taken; a refused prototype is destroyed. Counted prototypes are held by
// the caller's holder, which the factory adds to.
void AddPrototype(const wchar* name, Objects::IClone* prototype)
{
    if (!prototype)
        return;
    Objects::UString* id = Objects::Intern(name);
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    if (auto* counted = dynamic_cast<Objects::ARefCounted*>(prototype))
    {
        // Holding the prototype for the length of this block means that one whose name is taken is
        // released here, while an added one lives on through the factory's reference.
        Objects::AutoPtr<Objects::ARefCounted> held(counted);
        if (!factory->Contains(id))
            factory->AddObject(id, prototype);
        return;
    }
    // The name is tested first, so AddObject is not tried for a taken one. In either case the
    // prototype still belongs to this function, which has to destroy it, through IDelete where the
    // class offers that.
    if (factory->Contains(id) || !factory->AddObject(id, prototype))
    {
        if (auto* deletable = dynamic_cast<Objects::IDelete*>(prototype))
            deletable->Delete();
        else
            delete prototype;
    }
}

template <class T> void AddNew(const wchar* name)
{
    // Nothing is made for a name the factory already holds.
    if (!Objects::ObjModel::Factory()->Contains(Objects::Intern(name)))
        AddPrototype(name, new (std::nothrow) T());
}

// Makes a fragment by cloning the prototype registered under the name. A clone that is no
// procedural fragment is deleted here and the result is null, as it is when the factory returns
// nothing.
Devices::AProcFragment* CreateFragment(const wchar* name)
{
    Objects::IClone* clone = Objects::ObjModel::Factory()->Create(Objects::Intern(name));
    auto* fragment = dynamic_cast<Devices::AProcFragment*>(clone);
    if (!fragment)
        delete clone;
    return fragment;
}

// Null when the set has no such parameter or the parameter does not offer the port interface P.
// The port is borrowed from the set and is valid as long as the fragment that owns it.
template <class P> P* PortOf(Devices::AParameterSet& set, const wchar* name)
{
    AParameter* p = set[Objects::Intern(name)];
    return p ? static_cast<P*>(p->GetInterface(P::InterfaceID())) : nullptr;
}
} // namespace

// Clones both fragments, connects the "boundingBox" output of the first to the input of the same
// name on the second, and wraps them in a graph. Null when a step fails; the holders then release
// whatever was made so far.
Devices::FragmentGraph* BuildIntersectionEdgesFragmentGraph()
{
    Objects::AutoPtr<Devices::AProcFragment> bounds =
        CreateFragment(BoundingBoxFragment::InterfaceID()->Text());
    Objects::AutoPtr<Devices::AProcFragment> creation =
        CreateFragment(CreationFragment::InterfaceID()->Text());
    if (!bounds || !creation)
        return nullptr;
    auto* box = PortOf<Devices::OutParameter>(bounds->Outputs(), u"boundingBox");
    auto* boxInput = PortOf<Devices::InParameter>(creation->Inputs(), u"boundingBox");
    auto* count = PortOf<Devices::OutParameter>(creation->Outputs(), u"intersectionEdgesCount");
    if (!box || !boxInput || !count || !Devices::FragmentGraph::Connect(box, boxInput))
        return nullptr;
    Objects::AutoPtr<Devices::FragmentGraph> graph = new (std::nothrow) Devices::FragmentGraph();
    // The connection must exist by now, because the graph is gathered from the creation fragment's
    // count output alone. The expected 2 are the creation fragment and the bounding-box fragment
    // that feeds it; with any other number the build fails.
    if (!graph || !graph->AddGraph(count, false) || graph->FragmentCount() != 2)
        return nullptr;
    graph->Name(Objects::Intern(kGraphName));
    graph->FeatureLevel(5);
    // The reference goes to the caller.
    graph->AddRef();
    return graph.Get();
}

// Builds a fragment that passes its target and renderer through unchanged and reports the
// renderer's "intersectionEdgesValidity" as a bool. The caller owns one reference.
Devices::AFragment* BuildIntersectionEdgesValidityFragment()
{
    Objects::AutoPtr<ScriptFragment> f =
        new (std::nothrow) ScriptFragment(Devices::AProcFragment::eCreatedInCode);
    if (!f)
        return nullptr;
    f->Name(Objects::Intern(kValidityName));
    f->Description(Objects::Intern(u"Get intersection edges validity"));
    f->FragmentType(kScriptFragmentType);
    f->FeatureLevel(20);
    SystemFragments::AddInput(*f, u"final", AParameter::eTarget);
    SystemFragments::AddInput(*f, u"renderer", AParameter::eRenderer);
    SystemFragments::AddOutput(*f, u"output", AParameter::eTarget);
    SystemFragments::AddOutput(*f, u"rendererOut", AParameter::eRenderer);
    SystemFragments::AddOutput(*f, u"intersectionEdgesValid", AParameter::eBool);
    f->InsertCommand(-1, u"SetParameter", u"@output", u"@final");
    f->InsertCommand(-1, u"SetParameter", u"@rendererOut", u"@renderer");
    // Set before the renderer is asked, so that the output already holds true if the query below
    // writes nothing.
    f->InsertCommand(-1, u"SetParameter", u"@intersectionEdgesValid", u"true");
    f->InsertCommand(-1, u"GetRenderParameter", u"@renderer", u"intersectionEdgesValidity",
                     u"@intersectionEdgesValid");
    f->AddRef();
    return f.Get();
}

// Can be called again without effect on names that are already registered, since each one is
// looked up before anything is made for it.
void RegisterClasses()
{
    AddNew<BoundingBoxFragment>(BoundingBoxFragment::InterfaceID()->Text());
    AddNew<BoundingBoxFragment::Agent>(BoundingBoxFragment::Agent::InterfaceID()->Text());
    AddNew<CreationFragment>(CreationFragment::InterfaceID()->Text());
    AddNew<CreationFragment::CullingAgent>(CreationFragment::CullingAgent::InterfaceID()->Text());
    AddNew<CreationFragment::GeometryAgent>(CreationFragment::GeometryAgent::InterfaceID()->Text());
    AddNew<DisplayAgent>(DisplayAgent::InterfaceID()->Text());
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    if (!factory->Contains(Objects::Intern(kValidityName)))
        if (Devices::AFragment* validity = BuildIntersectionEdgesValidityFragment())
        {
            AddPrototype(kValidityName, validity);
            validity->ReleaseRef(); // the builder's reference
        }
    AddNew<ClientState>(ClientState::InterfaceID()->Text());
    // Comes after both fragment classes, which the builder clones from the factory. If the graph
    // cannot be built, its name stays unregistered and the other classes remain usable.
    if (!factory->Contains(Objects::Intern(kGraphName)))
        if (Devices::FragmentGraph* graph = BuildIntersectionEdgesFragmentGraph())
        {
            AddPrototype(kGraphName, graph);
            // The builder's reference, as with the validity fragment; keeping it would hold the
            // graph in memory after UnregisterClasses.
            graph->ReleaseRef();
        }
}

// Removes the graph before the fragment classes it was built from. Each name is checked first, so
// this also works after a registration that added just some of them. A class added to
// RegisterClasses needs its name here too.
void UnregisterClasses()
{
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    for (Objects::UString* name :
         {Objects::Intern(kGraphName), BoundingBoxFragment::InterfaceID(),
          BoundingBoxFragment::Agent::InterfaceID(), CreationFragment::InterfaceID(),
          CreationFragment::CullingAgent::InterfaceID(), CreationFragment::GeometryAgent::InterfaceID(),
          DisplayAgent::InterfaceID(), Objects::Intern(kValidityName)})
        if (factory->Contains(name))
            factory->RemoveObject(name);
    DisplayAgent::ReleaseDefaultEffect();
    if (factory->Contains(ClientState::InterfaceID()))
        factory->RemoveObject(ClientState::InterfaceID());
}
} // namespace Vyx::Graphics::IntersectionEdges
