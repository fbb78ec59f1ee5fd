#include "core/style/StyleGraph.h"

#include <new>

#include "core/style/StyleFragment.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Graphics
{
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
    if (FragmentCount() == 0 || FragmentGraph::IsInitialized())
        return true;
    std::lock_guard<std::mutex> lock(mInitializing);
    if (FragmentGraph::IsInitialized())
        return true;
    if (!FragmentGraph::Initialize())
        return false;
    for (int i = 0; i < FragmentCount(); ++i)
    {
        Devices::AFragment* f = Fragment(i);
        if (!f)
            return false;
        if (StyleFragment* style = StyleFragment::Of(f))
        {
            if (style->IsViewDependent())
            {
                mViewDependent = true;
                return true;
            }
            continue;
        }
        auto* nested = static_cast<StyleGraph*>(f->GetInterface(InterfaceID()));
        if (!nested || nested == this)
            return false;
        nested->Initialize();
        if (nested->mViewDependent.load())
        {
            mViewDependent = true;
            return true;
        }
    }
    return true;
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
