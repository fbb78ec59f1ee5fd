/*
 * Answers once per graph whether drawing it depends on the view, by asking its entries and keeping
 * the answer for later calls. A nested style graph is asked through the same method, so the answer
 * climbs from the innermost graph outwards. A graph read from XML has its cache ids wired before
 * it is initialized.
 */
#include "core/style/StyleGraph.h"

#include <new>

#include "core/style/StyleFragment.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Graphics
{
// The mutexes are not copied: the new graph gets its own, unlocked, while the three atomics are
// read one by one.
StyleGraph::StyleGraph(const StyleGraph& other)
    : FragmentGraph(other), mViewDependent(other.mViewDependent.load()),
      mResultSpace(other.mResultSpace.load()), mBoundsModifier(other.mBoundsModifier.load())
{
}

Objects::UString* StyleGraph::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"StyleGraph");
    return id;
}

void* StyleGraph::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return FragmentGraph::GetInterface(id);
}

Objects::IClone* StyleGraph::Clone()
{
    auto* copy = new (std::nothrow) StyleGraph(*this);
    if (copy && copy->FragmentCount() != FragmentCount())
    {
        copy->Delete();
        return nullptr;
    }
    return copy;
}

bool StyleGraph::IsViewDependent()
{
    Initialize();
    return mViewDependent.load();
}

bool StyleGraph::Initialize()
{
    // An empty graph answers true without being marked initialized, so fragments added later are
    // still examined.
    if (FragmentCount() == 0 || FragmentGraph::IsInitialized())
        return true;
    std::lock_guard<std::mutex> lock(mInitializing);
    if (FragmentGraph::IsInitialized())
        return true;
    // The view dependence is settled before the base marks the graph
    // initialized: a reader on another thread that sees the mark must also
    // see the answer.
    bool whole = true;
    bool viewDependent = false;
    for (int i = 0; i < FragmentCount() && whole && !viewDependent; ++i)
    {
        Devices::AFragment* f = Fragment(i);
        if (!f)
        {
            whole = false;
            break;
        }
        if (StyleFragment* style = StyleFragment::Of(f))
        {
            viewDependent = style->IsViewDependent();
            continue;
        }
        auto* nested = static_cast<StyleGraph*>(f->GetInterface(InterfaceID()));
        // A graph that holds itself would lock mInitializing twice on one thread, so it is turned
        // away like a foreign entry.
        if (!nested || nested == this)
        {
            whole = false;
            break;
        }
        viewDependent = nested->IsViewDependent();
    }
    mViewDependent = viewDependent;
    return FragmentGraph::Initialize() && whole;
}

bool StyleGraph::FromXML(Objects::StringBuilderA& text)
{
    if (!FragmentGraph::FromXML(text))
        return false;
    StyleFragment::BuildCacheDependency(this);
    Initialize();
    return true;
}
} // namespace Vyx::Graphics
