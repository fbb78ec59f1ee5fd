// Script fragments, fragment graphs, shade fragments and style graphs from
// their XML text.
// What a reader accepts, its writer must write so that it reads back the same.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/style/StyleGraph.h"
#include "fuzz/FuzzTarget.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/ShadeFragment.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/StringBuilder.h"
#include "script/fragments/ScriptFragment.h"
#include "stylization/fragments/ModelToScreenLineFragment.h"
#include "stylization/fragments/ScreenToModelLineFragment.h"
#include "stylization/fragments/ToStylizationDataTypeFragment.h"

namespace Vyx::Fuzz
{
namespace
{
// The length goes along with the pointer, so the copy keeps text that follows a zero byte.
std::string XmlOf(const Devices::AFragment& f)
{
    Objects::StringBuilderA out;
    f.ToXML(out);
    return std::string(out.Text(), static_cast<size_t>(out.Length()));
}

// Returns false when the reader refuses the input, which is normal. It faults only when the
// writer's text is refused or changes on the second trip. The reference is the first text written,
// not the input: input with other spacing or attribute order may be read correctly and still
// differ from it, whereas two writings of equal objects must match byte for byte.
template <class T> bool ReadAndWriteBack(const char* kind, const uint8_t* data, size_t size)
{
    Objects::StringBuilderA text;
    // Empty input skips Append and reaches FromXML as an empty text, so the reader itself decides
    // about it.
    if (size > 0 && !text.Append(reinterpret_cast<const char*>(data), static_cast<int>(size)))
        return false;
    Objects::AutoPtr<T> read(new T());
    if (!read->FromXML(text))
        return false;
    const std::string written = XmlOf(*read);
    Objects::StringBuilderA again;
    again.Append(written.c_str(), static_cast<int>(written.size()));
    Objects::AutoPtr<T> back(new T());
    if (!back->FromXML(again))
        Fault(std::string(kind) + ": the text written for what was read is refused:\n" + written);
    if (XmlOf(*back) != written)
        Fault(std::string(kind) + ": the text written for what was read reads back differently:\n" + written +
              "\n---\n" + XmlOf(*back));
    return true;
}
// Precondition: the fragment has an output under OutputCacheID, since the lookup is used at once.
// GetInterface is asked for the same class the cast names, which is what makes the static_cast
// valid.
Devices::OutParameter* CacheOut(Graphics::StyleFragment& f)
{
    return static_cast<Devices::OutParameter*>(f.Output(Graphics::StyleFragment::OutputCacheID())
                                                   ->GetInterface(Devices::OutParameter::InterfaceID()));
}

// The argument order sets the direction: the cache output of `from` feeds the cache input of `to`.
void Connect(Graphics::StyleFragment& from, Graphics::StyleFragment& to)
{
    Devices::FragmentGraph::Connect(
        CacheOut(from), static_cast<Devices::InParameter*>(to.Input(Graphics::StyleFragment::InputCacheID())
                                                               ->GetInterface(Devices::InParameter::InterfaceID())));
}

// Takes over both fragments, which the caller must not delete; `second` may be null for a graph of
// one fragment. Returns false when the file cannot be opened or written.
bool WriteStyleGraph(const std::filesystem::path& file, const char16_t* name,
                     Graphics::StyleFragment* first, Graphics::StyleFragment* second)
{
    Objects::AutoPtr<Graphics::StyleGraph> graph(new Graphics::StyleGraph());
    Objects::AutoPtr<Graphics::StyleFragment> holdFirst(first);
    Objects::AutoPtr<Graphics::StyleFragment> holdSecond(second);
    if (second)
        Connect(*first, *second);
    // The graph is given the output of the last fragment. In the chain seed that is the
    // projection's output, and the first fragment belongs to it only through the connection made
    // above, so Connect has to come first.
    graph->AddGraph(CacheOut(second ? *second : *first), false);
    graph->Name(Objects::Intern(name));
    std::ofstream out(file, std::ios::binary);
    out << XmlOf(*graph);
    return bool(out);
}
} // namespace

// The style fragments a stored style graph may name, registered once for the
// process and removed again before the library shuts down.
void RegisterStyleFragments()
{
    // The initialiser of the static runs on the first call only, so this function may be called
    // before every input at no cost.
    static const bool registered = []
    {
        // A name start-up registered already stays as it is; a refused
        // prototype is ours to destroy.
        static std::vector<Objects::UString*> added;
        auto add = [](Graphics::StyleFragment* prototype)
        {
            // The name is taken before the prototype is handed over, because the exit handler
            // needs it later and the prototype may be deleted below.
            Objects::UString* name = prototype->ClassName();
            if (Objects::ObjModel::Factory()->AddObject(prototype))
                added.push_back(name);
            else
                delete prototype;
        };
        add(new Graphics::ToStylizationDataTypeFragment());
        add(new Graphics::ModelToScreenLineFragment());
        add(new Graphics::ScreenToModelLineFragment());
        // Registered after `added` has been constructed, so at exit the handler runs before that
        // vector is destroyed. Names the factory refused are not in the list and stay registered.
        std::atexit(
            []
            {
                for (Objects::UString* name : added)
                    Objects::ObjModel::Factory()->RemoveObject(name);
            });
        return true;
    }();
    (void)registered;
}


bool ReadScriptFragment(const uint8_t* data, size_t size, std::string&)
{
    return ReadAndWriteBack<Graphics::ScriptFragment>("script fragment", data, size);
}

bool ReadFragmentGraph(const uint8_t* data, size_t size, std::string&)
{
    return ReadAndWriteBack<Devices::FragmentGraph>("fragment graph", data, size);
}

bool ReadShadeFragment(const uint8_t* data, size_t size, std::string&)
{
    return ReadAndWriteBack<Devices::ShadeFragment>("shade fragment", data, size);
}
bool ReadStyleGraph(const uint8_t* data, size_t size, std::string&)
{
    // Must come before the text is read, as the graph's XML can name these fragment classes.
    RegisterStyleFragments();
    return ReadAndWriteBack<Graphics::StyleGraph>("style graph", data, size);
}

bool WriteSeedStyleGraphs(const std::string& corpus)
{
    RegisterStyleFragments();
    const std::filesystem::path folder = std::filesystem::path(corpus) / "style_graph";
    std::error_code ignored;
    // The error is dropped here because a missing folder shows up as a failed stream in
    // WriteStyleGraph.
    std::filesystem::create_directories(folder, ignored);
    // Made ahead of the call only to be given a name; WriteStyleGraph then owns it.
    auto* projection = new Graphics::ModelToScreenLineFragment();
    projection->Name(Objects::Intern(u"Projection"));
    return WriteStyleGraph(folder / "seed_one_fragment.xml", u"Entry", new Graphics::ToStylizationDataTypeFragment(),
                           nullptr) &&
           WriteStyleGraph(folder / "seed_chain.xml", u"Chain", new Graphics::ToStylizationDataTypeFragment(),
                           projection);
}
} // namespace Vyx::Fuzz
