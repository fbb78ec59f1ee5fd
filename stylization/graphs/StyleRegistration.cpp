/*
 * Fills the class factory with fragment prototypes and with style graphs wired together from them.
 * Two tables drive the work: kPrototypes lists the fragment classes, and GraphTable describes each
 * graph as a chain of registered names. Fragments must come first, because BuildGraph creates each
 * link of a chain through the factory by name. Chains that use names absent from kPrototypes, such
 * as SymbolizationFragment or LineWeightFragment, can be built only after those have been
 * registered elsewhere; calling InitStyleGraphs again then adds the graphs that were skipped.
 */
#include "stylization/graphs/StyleRegistration.h"

#include <new>
#include <vector>

#include "core/style/StyleFragment.h"
#include "core/style/StyleGraph.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/KString.h"
#include "platform/objects/strings/UString.h"
#include "stylization/clipping/ClippingGeometryFragment.h"
#include "stylization/edges/GetEdgeFragment.h"
#include "stylization/edges/SilhouetteDataFragment.h"
#include "stylization/edges/SilhouetteFilterFragment.h"
#include "stylization/fragments/ModelToScreenLineFragment.h"
#include "stylization/fragments/ScreenToModelLineFragment.h"
#include "stylization/fragments/ToStylizationDataTypeFragment.h"
#include "stylization/graphs/StyleGraphs.h"
#include "stylization/sketch/JitterFragment.h"
#include "stylization/sketch/LineExtensionFragment.h"
#include "stylization/sketch/OvershootFragment.h"
#include "stylization/sketch/SausageFragment.h"
#include "stylization/sketch/WiggleFragment.h"

namespace Vyx::Graphics
{

namespace
{
// Gives each class a factory function of one signature, so that the table can hold plain function
// pointers. Returns null when the allocation fails.
template <class T> StyleFragment* Make()
{
    return new (std::nothrow) T();
}

// The style-fragment classes of line stylization, in registration order, and
// whether a "Cacheable" variant follows each. The symbolization fragments,
// a layer above, are registered by symbolization's start-up.
struct PrototypeRow
{
    // The factory key; the chains in GraphTable must spell it in exactly the same way.
    const char16_t* name;
    StyleFragment* (*make)();
    // True adds a second entry under the prefixed name, for example "CacheableWiggleFragment"
    // beside "WiggleFragment".
    bool cacheable;
};
// The first row also serves as the marker for "already registered": both Init functions test its
// name. A chain may use a "Cacheable" name only if the row here says true; JitterFragment says
// false, so a chain asking for "CacheableJitterFragment" would not be built.
const PrototypeRow kPrototypes[] = {
    {u"ToStylizationDataTypeFragment", &Make<ToStylizationDataTypeFragment>, false},
    {u"ModelToScreenLineFragment", &Make<ModelToScreenLineFragment>, true},
    {u"ScreenToModelLineFragment", &Make<ScreenToModelLineFragment>, true},
    {u"JitterFragment", &Make<JitterFragment>, false},
    {u"LineExtensionFragment", &Make<LineExtensionFragment>, false},
    {u"WiggleFragment", &Make<WiggleFragment>, true},
    {u"GetEdgeFragment", &Make<GetEdgeFragment>, true},
    {u"SausageFragment", &Make<SausageFragment>, true},
    {u"OvershootFragment", &Make<OvershootFragment>, true},
    {u"SilhouetteFilterFragment", &Make<SilhouetteFilterFragment>, true},
    {u"SilhouetteDataFragment", &Make<SilhouetteDataFragment>, true},
    {u"Vyx.Graphics.ClippingGeometryFragment", &Make<ClippingGeometryFragment<float>>, true},
    {u"Vyx.Graphics.ClippingGeometryFragmentDouble", &Make<ClippingGeometryFragment<double>>, true},
};

// One predefined graph: its chain of registered names, first to last.
struct GraphRow
{
    // An accessor instead of a string: calling it gives the graph's name, and comparing its
    // address identifies the row in BuildGraph.
    Objects::UString* (*name)();
    std::vector<const char16_t*> chain;
    // True makes the output cache of the last fragment non-persistent once the graph is assembled.
    bool resultTemporary;
};
// Sketch effects such as jitter, line extension and wiggle sit between a model-to-screen and a
// screen-to-model step, since they work on screen positions. Their symbol variants then symbolize
// in model space and go to the screen a second time, which is why BuildGraph has to tell two
// model-to-screen steps apart. Each chain needs at least one name, because BuildGraph uses its
// last element unchecked.
const std::vector<GraphRow>& GraphTable()
{
    static const std::vector<GraphRow> rows = {
        {&StyleGraphs::Symbolize,
         {u"ToStylizationDataTypeFragment", u"SymbolizationFragment", u"CacheableModelToScreenLineFragment",
          u"LineWeightFragment"},
         false},
        {&StyleGraphs::ScreenSymbolizationGraph,
         {u"ToStylizationDataTypeFragment", u"CacheableModelToScreenLineFragment", u"SymbolizationFragment",
          u"LineWeightFragment"},
         false},
        {&StyleGraphs::ModelSymbolizationGraph,
         {u"ToStylizationDataTypeFragment", u"SymbolizationFragment", u"LineWeightFragment"},
         false},
        {&StyleGraphs::SymbolPatternGraph,
         {u"ToStylizationDataTypeFragment", u"SymbolizationFragment", u"CacheableModelToScreenLineFragment",
          u"LinePatternFragment", u"LineWeightFragment"},
         false},
        {&StyleGraphs::JitterGraph,
         {u"ToStylizationDataTypeFragment", u"ModelToScreenLineFragment", u"JitterFragment",
          u"ScreenToModelLineFragment"},
         true},
        {&StyleGraphs::JitterSymbolGraph,
         {u"ToStylizationDataTypeFragment", u"CacheableModelToScreenLineFragment", u"JitterFragment",
          u"CacheableScreenToModelLineFragment", u"SymbolizationFragment", u"CacheableModelToScreenLineFragment",
          u"LineWeightFragment"},
         true},
        {&StyleGraphs::LineExtGraph,
         {u"ToStylizationDataTypeFragment", u"ModelToScreenLineFragment", u"LineExtensionFragment",
          u"ScreenToModelLineFragment"},
         true},
        {&StyleGraphs::JitterLineExtGraph,
         {u"ToStylizationDataTypeFragment", u"ModelToScreenLineFragment", u"JitterFragment",
          u"LineExtensionFragment", u"ScreenToModelLineFragment"},
         true},
        {&StyleGraphs::LineExtSymbolGraph,
         {u"ToStylizationDataTypeFragment", u"CacheableModelToScreenLineFragment", u"LineExtensionFragment",
          u"CacheableScreenToModelLineFragment", u"SymbolizationFragment", u"CacheableModelToScreenLineFragment",
          u"LineWeightFragment"},
         true},
        {&StyleGraphs::WiggleGraph,
         {u"ToStylizationDataTypeFragment", u"ModelToScreenLineFragment", u"WiggleFragment",
          u"ScreenToModelLineFragment"},
         true},
        {&StyleGraphs::WiggleSymbolGraph,
         {u"ToStylizationDataTypeFragment", u"CacheableModelToScreenLineFragment", u"WiggleFragment",
          u"CacheableScreenToModelLineFragment", u"SymbolizationFragment", u"CacheableModelToScreenLineFragment",
          u"LineWeightFragment"},
         true},
        {&StyleGraphs::GetEdgeGraph, {u"GetEdgeFragment"}, false},
        {&StyleGraphs::EdgeSymbolGraph,
         {u"GetEdgeFragment", u"ToStylizationDataTypeFragment", u"SymbolizationFragment",
          u"CacheableModelToScreenLineFragment", u"LineWeightFragment"},
         true},
        {&StyleGraphs::EdgeStrokeGraph, {u"GetEdgeFragment", u"ModelToScreenLineFragment", u"SausageFragment"}, true},
        {&StyleGraphs::StrokeGraph, {u"ToStylizationDataTypeFragment", u"SausageFragment"}, true},
        {&StyleGraphs::ExactSilhouetteGraph, {u"SilhouetteDataFragment", u"SilhouetteFilterFragment"}, true},
        {&StyleGraphs::ClippingGeometryGraph, {u"Vyx.Graphics.ClippingGeometryFragment"}, false},
        {&StyleGraphs::ClippingGeometryGraphDouble, {u"Vyx.Graphics.ClippingGeometryFragmentDouble"}, false},
    };
    return rows;
}

// The fragment's output cache as an OutParameter, or null when it has no such parameter or the
// parameter is of another kind.
Devices::OutParameter* CacheOutput(StyleFragment& f)
{
    Devices::AParameter* p = f.Output(StyleFragment::OutputCacheID());
    return p ? static_cast<Devices::OutParameter*>(p->GetInterface(Devices::OutParameter::InterfaceID())) : nullptr;
}

// The receiving counterpart of CacheOutput, used when BuildGraph joins two neighbours.
Devices::InParameter* CacheInput(StyleFragment& f)
{
    Devices::AParameter* p = f.Input(StyleFragment::InputCacheID());
    return p ? static_cast<Devices::InParameter*>(p->GetInterface(Devices::InParameter::InterfaceID())) : nullptr;
}

// Builds one graph of the table, or null when a fragment of its chain is
// not registered or cannot be made.
Objects::AutoPtr<StyleGraph> BuildGraph(const GraphRow& row)
{
    // Each link is a newly created object, so renaming it or setting its inputs below affects this
    // graph and not the registered prototype.
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    std::vector<Objects::AutoPtr<StyleFragment>> chain;
    int modelToScreen = 0;
    for (const char16_t* name : row.chain)
    {
        Objects::UString* id = Objects::Intern(name);
        Objects::IClone* made = factory->Create(id);
        // The cast also turns away an object registered under this name that is not a style
        // fragment; it is deleted before the graph is given up.
        StyleFragment* fragment = made ? dynamic_cast<StyleFragment*>(made) : nullptr;
        if (!fragment)
        {
            delete made;
            return nullptr;
        }
        // From here on the holder owns the fragment, so the early returns below need no delete.
        chain.emplace_back(fragment);
        // A second model-to-screen step gets a name of its own, so that its
        // cache ids differ from the first one's.
        if (id == Objects::Intern(u"CacheableModelToScreenLineFragment") && ++modelToScreen == 2)
            fragment->Name(Objects::Intern(u"CacheableModelToScreenLineFragment1"));
        // In this chain the sausage step receives the output of ModelToScreenLineFragment, which
        // is in pixels, so its isNDCPoint input is switched off. StrokeGraph uses the same
        // fragment without a model-to-screen step and keeps the default.
        if (row.name == &StyleGraphs::EdgeStrokeGraph && id == Objects::Intern(u"SausageFragment"))
            if (Devices::AParameter* ndc = fragment->Input(Objects::Intern(u"isNDCPoint")))
            {
                ndc->AsBool(false);
                ndc->MarkSet();
            }
    }
    // Joins each fragment to its successor: the five links of SymbolPatternGraph need four
    // connections, and a chain of one, such as GetEdgeGraph, needs none. One refused connection
    // drops the whole graph.
    for (size_t i = 0; i + 1 < chain.size(); ++i)
        if (!Devices::FragmentGraph::Connect(CacheOutput(*chain[i]), CacheInput(*chain[i + 1])))
            return nullptr;
    // The graph is handed only the last fragment's output. The earlier fragments are tied to it
    // through the connections made above, so those have to exist first.
    Objects::AutoPtr<StyleGraph> graph = new (std::nothrow) StyleGraph();
    if (!graph || !graph->AddGraph(CacheOutput(*chain.back()), false))
        return nullptr;
    graph->AddKeyword(StyleGraphs::SuperClassID());
    graph->Name(row.name());
    graph->FragmentType(StyleFragment::kStyleFragmentType);
    // Touches the final result alone; caches in the middle of the chain keep their own
    // persistence.
    if (row.resultTemporary)
        if (Devices::OutParameter* result = CacheOutput(*chain.back()))
            result->IsPersistent(false);
    // Runs last, when the fragments have their final names, connections and persistence; the cache
    // ids depend on those names.
    StyleFragment::BuildCacheDependency(graph.Get());
    return graph;
}
} // namespace

// Works on a clone, so the prototype keeps its own name and persistence. The new key is built from
// the prototype's Name(), not from its factory key, so the two must agree for a chain to find the
// variant.
void RegisterCacheablePrototype(StyleFragment* prototype)
{
    // A prototype without a name is ignored too, as there would be nothing to put the prefix
    // before.
    if (!prototype || !prototype->Name())
        return;
    Objects::IClone* made = prototype->Clone();
    auto* clone = made ? dynamic_cast<StyleFragment*>(made) : nullptr;
    if (!clone)
    {
        delete made;
        return;
    }
    Objects::KString text(u"Cacheable");
    text += prototype->Name();
    Objects::UString* name = Objects::Intern(text);
    clone->Name(name);
    clone->InternalName(name);
    // A persistent output is what sets this variant apart from the plain fragment.
    if (Devices::OutParameter* out = CacheOutput(*clone))
        out->IsPersistent(true);
    // A clone the factory refuses still belongs to this function.
    if (!Objects::ObjModel::Factory()->AddObject(name, clone))
        delete clone;
}

// Goes through the table row by row; a row that cannot be made or added is skipped and does not
// stop the others.
void InitStyleFragments()
{
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    if (factory->Contains(Objects::Intern(kPrototypes[0].name)))
        return;
    for (const PrototypeRow& row : kPrototypes)
    {
        StyleFragment* prototype = row.make();
        if (!prototype)
            continue;
        // A refused prototype gets no "Cacheable" variant either, because the loop moves on before
        // reaching that step.
        if (!factory->AddObject(Objects::Intern(row.name), prototype))
        {
            delete prototype;
            continue;
        }
        if (row.cacheable)
            RegisterCacheablePrototype(prototype);
    }
}

// May be called repeatedly: graphs that are present are left alone, and rows that could not be
// built earlier are tried again.
void InitStyleGraphs()
{
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    // Without the prototypes, BuildGraph would fail on the first name of each chain that starts
    // with one of them.
    if (!factory->Contains(Objects::Intern(kPrototypes[0].name)))
        InitStyleFragments();
    for (const GraphRow& row : GraphTable())
    {
        // Tested before building, which saves assembling a whole chain just to have it refused.
        if (factory->Contains(row.name()))
            continue;
        // The factory takes its own reference; a refused graph goes with the holder.
        Objects::AutoPtr<StyleGraph> graph = BuildGraph(row);
        if (graph)
            factory->AddObject(row.name(), graph.Get());
    }
}

} // namespace Vyx::Graphics
