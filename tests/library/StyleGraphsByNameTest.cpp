/*
 * Builds the predefined style graphs and checks them through clones made by name. Library start-up
 * comes first, then InitStyleGraphs, and only then are the graphs asked for. Beyond their
 * presence, two graphs are opened up: one for the names of its fragments, the other for the value
 * of a single input.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/style/StyleGraph.h"
#include "library/GFXToolkit.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/fragments/AFragmentParameter.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "stylization/graphs/StyleGraphs.h"
#include "stylization/graphs/StyleRegistration.h"

namespace Vyx
{
namespace
{
using Graphics::StyleGraphs;

Objects::AutoPtr<Graphics::StyleGraph> Clone(Objects::UString* name)
{
    Objects::IClone* made = Objects::ObjModel::Factory()->Create(name);
    auto* graph = made ? dynamic_cast<Graphics::StyleGraph*>(made) : nullptr;
    // An object that is not a style graph is deleted here, since the pointer returned below would
    // not hold it. When the factory made nothing this deletes null, which does nothing.
    if (!graph)
        delete made;
    return Objects::AutoPtr<Graphics::StyleGraph>(graph);
}
} // namespace

// With every subsystem started, all eighteen predefined graphs are built.
TEST(StyleGraphsByName, StartUpThenInitStyleGraphsRegistersEveryGraph)
{
    ASSERT_TRUE(Graphics::GFXToolkit::Initialize());
    Graphics::InitStyleGraphs();
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    // These are pointers to the functions that give the names, not the names themselves; the loop
    // below calls them one at a time.
    Objects::UString* (*const names[])() = {
        &StyleGraphs::Symbolize,         &StyleGraphs::ScreenSymbolizationGraph, &StyleGraphs::ModelSymbolizationGraph,
        &StyleGraphs::SymbolPatternGraph, &StyleGraphs::JitterGraph,             &StyleGraphs::JitterSymbolGraph,
        &StyleGraphs::LineExtGraph,       &StyleGraphs::JitterLineExtGraph,      &StyleGraphs::LineExtSymbolGraph,
        &StyleGraphs::WiggleGraph,        &StyleGraphs::WiggleSymbolGraph,       &StyleGraphs::GetEdgeGraph,
        &StyleGraphs::EdgeSymbolGraph,    &StyleGraphs::EdgeStrokeGraph,         &StyleGraphs::StrokeGraph,
        &StyleGraphs::ExactSilhouetteGraph, &StyleGraphs::ClippingGeometryGraph, &StyleGraphs::ClippingGeometryGraphDouble};
    for (auto name : names)
    {
        Objects::AutoPtr<Graphics::StyleGraph> graph = Clone(name());
        ASSERT_TRUE(graph) << "a predefined graph is missing";
        EXPECT_TRUE(graph->ContainsKeyword(StyleGraphs::SuperClassID()));
        EXPECT_EQ(graph->FragmentType(), 20);
    }
    for (const char16_t* prototype : {u"SymbolizationFragment", u"LinePatternFragment", u"LineWeightFragment",
                                      u"JitterFragment", u"CacheableWiggleFragment", u"CacheableSausageFragment",
                                      u"CacheableOvershootFragment", u"CacheableSilhouetteDataFragment"})
        EXPECT_TRUE(factory->Contains(Objects::Intern(prototype)));

    // Seven fragments of unique names, the second model-to-screen step renamed.
    Objects::AutoPtr<Graphics::StyleGraph> jitter = Clone(StyleGraphs::JitterSymbolGraph());
    ASSERT_TRUE(jitter);
    // This has to stop the test on a mismatch, because the loop below indexes fragments 0 to 6
    // without asking for the count again.
    ASSERT_EQ(jitter->FragmentCount(), 7);
    // Names are interned pointers, so two fragments with the same name would fall together and
    // leave fewer than 7 entries.
    std::set<Objects::UString*> unique;
    bool renamed = false;
    for (int i = 0; i < 7; ++i)
    {
        unique.insert(jitter->Fragment(i)->Name());
        renamed = renamed || jitter->Fragment(i)->Name() == Objects::Intern(u"CacheableModelToScreenLineFragment1");
    }
    EXPECT_EQ(unique.size(), 7u);
    EXPECT_TRUE(renamed);

    // The stroke graph's sausage draws in model space; a fresh one keeps its default.
    Objects::AutoPtr<Graphics::StyleGraph> stroke = Clone(StyleGraphs::EdgeStrokeGraph());
    ASSERT_TRUE(stroke);
    // Separates an input that is false from one that is not there: without it the test would pass
    // if no input had this name.
    bool found = false;
    // Null inputs are skipped, and the search goes on after a match, so if several fragments have
    // the input, each one must be false.
    for (int i = 0; i < stroke->FragmentCount(); ++i)
        for (int k = 0; k < stroke->Fragment(i)->InputCount(); ++k)
            if (Devices::AParameter* p = stroke->Fragment(i)->Input(k))
                if (Devices::AFragmentParameter::InternalNameOf(p) == Objects::Intern(u"isNDCPoint"))
                {
                    found = true;
                    EXPECT_FALSE(p->AsBool());
                }
    EXPECT_TRUE(found);
    // The jitter and stroke clones are still held at this point and are let go only when the test
    // returns.
    EXPECT_TRUE(Graphics::GFXToolkit::Shutdown());
}
} // namespace Vyx
