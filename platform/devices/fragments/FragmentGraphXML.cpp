// The stored form of fragment graphs: the fragment element every fragment
// writes, with a "graph" section of the graph's fragments (by internal name),
// their connections and input values, and the graph's own ports.

#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/FragmentXMLReader.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/StringBuilder.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{
namespace
{
using Vyx::Objects::StringBuilderA;

// A null string, or one whose Text is null, gives an empty text, so callers can write a name
// without testing it first.
std::string Utf8(const Vyx::Objects::UString* text)
{
    return text && text->Text() ? Vyx::OS::Utf16ToUtf8(text->Text()) : std::string();
}

// Turns a name from the XML text into the interned string that the factory and the port lookups
// take; a null text becomes the empty string.
Vyx::Objects::UString* Wide(const char* utf8)
{
    return Vyx::Objects::Intern(Vyx::OS::Utf8ToUtf16(utf8 ? utf8 : "").c_str());
}

void Warn(const std::string& text)
{
    Sys::Warning(text.c_str());
}

void Attribute(StringBuilderA& out, const char* name, const std::string& value)
{
    out.Append(' ');
    out.Append(name);
    out.Append("=\"");
    AFragment::AppendXMLEscaped(out, value.c_str());
    out.Append('"');
}

// Writes one self-closing entry of the graph section, with the attributes in list order and their
// values escaped by Attribute.
void Element(StringBuilderA& out, const char* tag,
             std::initializer_list<std::pair<const char*, std::string>> attributes)
{
    out.Append("        <");
    out.Append(tag);
    for (const auto& [name, value] : attributes)
        Attribute(out, name, value);
    out.Append(" />\r\n");
}

// The interface query yields the InParameter part of a parameter. Null passes through, so a failed
// port lookup can be handed in directly and the result tested once.
InParameter* AsInput(AParameter* parameter)
{
    return parameter ? static_cast<InParameter*>(parameter->GetInterface(InParameter::InterfaceID()))
                     : nullptr;
}

OutParameter* AsOutput(AParameter* parameter)
{
    return parameter ? static_cast<OutParameter*>(parameter->GetInterface(OutParameter::InterfaceID()))
                     : nullptr;
}

// The fragment a port belongs to, or null when there is none, which IndexOf then turns into -1.
AFragment* OwnerOf(AParameter* parameter)
{
    auto* p =
        parameter
            ? static_cast<AFragmentParameter*>(parameter->GetInterface(AFragmentParameter::InterfaceID()))
            : nullptr;
    return p ? p->Parent() : nullptr;
}

// A node index attribute: a decimal below `count`, else -1.
int NodeIndex(const TiXmlElement& e, const char* attribute, size_t count)
{
    const char* text = e.Attribute(attribute);
    // At most nine characters are accepted, so the largest value, 999999999, fits an int and
    // strtol cannot overflow. With a count of 3, "2" gives 2, while "3", "-1", "+1" and an empty
    // text give -1.
    if (!text || !*text || std::strlen(text) > 9)
        return -1;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9')
            return -1;
    const long index = std::strtol(text, nullptr, 10);
    return static_cast<size_t>(index) < count ? static_cast<int>(index) : -1;
}

// What a graph section asks for, gathered before anything is changed.
struct GraphText
{
    // A position in this list is the node index that the other entries use, so an empty place must
    // keep its slot. The lists below hold plain pointers to ports of these fragments and are
    // usable only while the nodes live.
    std::vector<Vyx::Objects::AutoPtr<AFragment>> nodes;
    std::vector<std::pair<OutParameter*, InParameter*>> connections;
    std::vector<std::pair<AParameter*, std::string>> values;
    std::vector<AParameter*> inputs;
    std::vector<AParameter*> outputs;
};

// Fills graph in two passes: the first makes the nodes, the second resolves each other entry to
// port pointers. The first bad entry is warned about, with `where` naming the graph, and ends the
// reading with false.
bool ReadSection(const TiXmlElement& section, const std::string& where, GraphText& graph)
{
    // Nodes first, wherever they stand, so that the other entries can name them.
    for (const TiXmlElement* e = section.FirstChildElement("node"); e; e = e->NextSiblingElement("node"))
    {
        const char* name = e->Attribute("fragment");
        if (!name || !*name)
        {
            graph.nodes.emplace_back(); // an empty place of the graph
            continue;
        }
        Vyx::Objects::IClone* made = Vyx::Objects::ObjModel::Factory()->Create(Wide(name));
        auto* fragment = dynamic_cast<AFragment*>(made);
        // A null from the factory and an object that is not a fragment both arrive here as null.
        // The object still belongs to this function, so it is deleted before failing.
        if (!fragment)
        {
            delete made;
            Warn("The fragment graph " + where + " names a fragment that is not registered: " + name);
            return false;
        }
        // A fragment renamed in its graph keeps its own name.
        if (const char* own = e->Attribute("name"); own && *own)
            fragment->Name(Wide(own));
        graph.nodes.emplace_back(fragment);
    }
    auto node = [&](const TiXmlElement& e, const char* attribute) -> AFragment*
    {
        const int index = NodeIndex(e, attribute, graph.nodes.size());
        // An empty place gives null just as a bad index does, so an entry that names one fails in
        // the same way.
        return index < 0 ? nullptr : graph.nodes[size_t(index)].Get();
    };
    for (const TiXmlElement* e = section.FirstChildElement(); e; e = e->NextSiblingElement())
    {
        const std::string tag = e->Value() ? e->Value() : "";
        if (tag == "node")
            continue;
        AFragment* owner = node(*e, "node");
        // A connection names its receiving port in "input"; the other entries name theirs in
        // "name".
        const char* name = e->Attribute(tag == "connection" ? "input" : "name");
        AParameter* port = nullptr;
        // Only an output entry looks among the node's outputs; a connection, a value and an input
        // all name an input port. A missing attribute, a bad node index and an empty place leave
        // the port null and share the warning below.
        if (owner && name)
            port = tag == "output" ? owner->Output(Wide(name)) : owner->Input(Wide(name));
        if (!port)
        {
            Warn("The fragment graph " + where + " names a port its fragment lacks: " + tag + " " +
                 (name ? name : ""));
            return false;
        }
        if (tag == "connection")
        {
            AFragment* from = node(*e, "from");
            const char* output = e->Attribute("output");
            // The port found above is the receiving end; the sending end is resolved here. An
            // entry with node 1, input "a", from 0 and output "b" pairs output b of node 0 with
            // input a of node 1.
            OutParameter* source = from && output ? AsOutput(from->Output(Wide(output))) : nullptr;
            InParameter* input = AsInput(port);
            if (!source || !input)
            {
                Warn("The fragment graph " + where + " connects ports that do not exist: " + name);
                return false;
            }
            graph.connections.emplace_back(source, input);
        }
        else if (tag == "value")
        {
            const char* value = e->Attribute("value");
            // Only a missing attribute fails here. An empty text goes through, since it is what an
            // empty string value is stored as, and the conversion waits for ReadGraph.
            if (!value)
            {
                Warn("The fragment graph " + where + " holds a value without text: " + name);
                return false;
            }
            graph.values.emplace_back(port, value);
        }
        else if (tag == "input")
            graph.inputs.push_back(port);
        else if (tag == "output")
            graph.outputs.push_back(port);
        else
        {
            Warn("The fragment graph " + where + " holds an unknown entry: " + tag);
            return false;
        }
    }
    return true;
}
} // namespace

// The position of a fragment in mFragments, which is also its node index in the stored form. Null
// must be refused by the loop condition, because an empty place of the graph would otherwise match
// it.
int FragmentGraph::IndexOf(const AFragment* fragment) const
{
    for (size_t i = 0; fragment && i < mFragments.size(); ++i)
        if (mFragments[i] == fragment)
            return static_cast<int>(i);
    return -1;
}

// Each place of mFragments writes one node entry, empty or not, so the positions that later
// entries use as indices agree with the nodes ReadSection counts.
void FragmentGraph::ToXML(StringBuilderA& out) const
{
    // The base writes the opening tag and its own sections but leaves the fragment element open;
    // the closing tag at the end of this method completes it.
    AFragment::ToXML(out);
    out.Append("    <graph>\r\n");
    for (const AFragment* f : mFragments)
    {
        // The two names are compared by pointer, and the name attribute is written just for a
        // fragment that was renamed, which is when ReadSection has to set it again.
        if (f && f->Name() && f->Name() != f->InternalName())
            Element(out, "node", {{"fragment", Utf8(f->InternalName())}, {"name", Utf8(f->Name())}});
        else
            Element(out, "node", {{"fragment", f ? Utf8(f->InternalName()) : std::string()}});
    }
    for (size_t k = 0; k < mFragments.size(); ++k)
    {
        const AFragment* f = mFragments[k];
        for (int i = 0; f && i < f->InputCount(); ++i)
        {
            AParameter* p = f->Input(i);
            InParameter* in = AsInput(p);
            OutParameter* source = in ? in->Connection() : nullptr;
            // A source whose fragment is not in this graph has no node index, so its connection is
            // left out of the stored form.
            const int from = source ? IndexOf(source->Parent()) : -1;
            if (from >= 0)
                Element(out, "connection",
                        {{"node", std::to_string(k)},
                         {"input", Utf8(p->Name())},
                         {"from", std::to_string(from)},
                         {"output", Utf8(source->Name())}});
        }
    }
    for (size_t k = 0; k < mFragments.size(); ++k)
    {
        const AFragment* f = mFragments[k];
        for (int i = 0; f && i < f->InputCount(); ++i)
        {
            AParameter* p = f->Input(i);
            // An input that was not set is left out, and so is one whose type has no name in the
            // type table.
            if (!p->IsSet() || !ParamTypeToStringA(p->Type()))
                continue;
            const std::string value = ParamValueToString(*p);
            if (value.empty() && p->Type() != AParameter::eString && p->Type() != AParameter::eStringArray)
                continue; // a value without a text form (a texture, a world) is the host's to set
            Element(out, "value", {{"node", std::to_string(k)}, {"name", Utf8(p->Name())}, {"value", value}});
        }
    }
    // A port is written with the node that answers it by name: its own
    // fragment, or a nested graph node that exports it.
    auto nodeOf = [&](AParameter* p, bool input)
    {
        const int own = IndexOf(OwnerOf(p));
        if (own >= 0)
            return own;
        for (size_t k = 0; k < mFragments.size(); ++k)
            if (const AFragment* f = mFragments[k]; f && (input ? f->Inputs() : f->Outputs()).Contains(p))
                return static_cast<int>(k);
        // A port that no node answers for gets -1 and is not written, as the reader could not find
        // it again.
        return -1;
    };
    // Ports are written in the order of the set and ReadGraph adds them in document order, so
    // their order survives storing and reading.
    for (int i = 0; i < Inputs().Count(); ++i)
    {
        AParameter* p = Inputs()[i];
        const int node = nodeOf(p, true);
        if (node >= 0)
            Element(out, "input", {{"node", std::to_string(node)}, {"name", Utf8(p->Name())}});
    }
    for (int i = 0; i < Outputs().Count(); ++i)
    {
        AParameter* p = Outputs()[i];
        const int node = nodeOf(p, false);
        if (node >= 0)
            Element(out, "output", {{"node", std::to_string(node)}, {"name", Utf8(p->Name())}});
    }
    out.Append("    </graph>\r\n");
    out.Append("</fragment>\r\n");
}

bool FragmentGraph::FromXML(StringBuilderA& text)
{
    // The strings and lists used while reading can throw. Each exception ends here as a warning
    // and false, so callers have only the result to test.
    try
    {
        return ReadGraph(text);
    }
    catch (...)
    {
        Warn("Out of memory while reading a fragment graph's XML text.");
        return false;
    }
}

// Works in stages: gather and resolve the section into a GraphText, convert the values, connect
// the ports, add the nodes, and last export the graph's own ports. The stages that can fail on bad
// text come before the first node is added.
bool FragmentGraph::ReadGraph(StringBuilderA& text)
{
    GraphText graph;
    bool sections = false;
    const bool read = ReadFragmentXML(*this, text, "fragment graph", false,
                                      [&](const TiXmlElement& e)
                                      {
                                          // Other elements are accepted without a look. A document
                                          // without a graph section therefore leaves the lists
                                          // empty, and the steps below have nothing to do.
                                          if (std::strcmp(e.Value(), "graph") != 0)
                                              return true;
                                          if (sections)
                                          {
                                              Warn("A fragment graph holds two graph sections.");
                                              return false;
                                          }
                                          sections = true;
                                          return ReadSection(e, Utf8(InternalName()), graph);
                                      });
    if (!read)
        return false;
    // Values go into the newly made fragments before any of them joins the graph, so a text that
    // does not convert needs no fragment taken out again.
    for (const auto& [parameter, value] : graph.values)
        if (!ConvertStringToParamValue(parameter, value.c_str()))
        {
            Warn("A value of the fragment graph " + Utf8(InternalName()) +
                 " does not read: " + Utf8(parameter->Name()));
            return false;
        }
    for (const auto& [output, input] : graph.connections)
        Connect(output, input);
    // Marks where taking back stops, so fragments the graph already held stay. With 2 held and the
    // third new node failing, the count goes from 4 back to 2.
    const int first = FragmentCount();
    for (auto& node : graph.nodes)
        if (!AddFragment(node.Get()))
        {
            // Out of memory: the fragments added so far are taken out again.
            while (FragmentCount() > first)
            {
                // An empty place holds null and has no reference to release, but it is still
                // removed from the list.
                if (AFragment* f = mFragments.back())
                    f->ReleaseRef();
                mFragments.pop_back();
            }
            return false;
        }
    bool result = true;
    // Contains keeps a port from being listed twice. The Add stands left of `result` so that one
    // failure does not stop the later ports from being added, while the result stays false.
    for (AParameter* p : graph.inputs)
        result = (Inputs().Contains(p) || Inputs().Add(p)) && result;
    for (AParameter* p : graph.outputs)
    {
        result = (Outputs().Contains(p) || Outputs().Add(p)) && result;
        // Done for each output entry, including one whose port was already listed.
        RecordResult(p);
    }
    return result;
}

} // namespace Vyx::Devices
