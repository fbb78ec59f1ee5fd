// The XML form of script fragments: the fragment element with its common
// sections (written by the device layer), the parameter connections and the
// command list.

#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/devices/fragments/AliasParameter.h"
#include "platform/devices/fragments/FragmentXMLReader.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/StringBuilder.h"
#include "platform/objects/strings/UString.h"
#include "platform/objects/strings/XMLTextGuard.h"
#include "script/fragments/ScriptFragment.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using Objects::StringBuilderA;
using Objects::UString;

namespace
{
// Attribute values and element texts are UTF-8: decoded whatever the locale.
UString* Wide(const char* utf8)
{
    // A null text gives a null string, so callers can pass an attribute that may be absent without
    // testing it first.
    return utf8 ? Objects::Intern(utf8) : nullptr;
}

std::string Utf8(const UString* text)
{
    // A null string becomes empty text. This is how WriteXML writes an absent argument that must
    // still appear: the attribute is there with nothing between its quotes.
    return text ? OS::Utf16ToUtf8(text->Text()) : std::string();
}

void Warn(const std::string& text)
{
    Objects::ObjModel::Warning(text.c_str(), nullptr, nullptr, nullptr, 0);
}

// A fragment whose XML cannot be read is refused with an error, whatever
// warning said why (warnings may be switched off).
void Refuse(const std::string& warning)
{
    // The warning carries the detail and goes first; the error that follows is the same sentence
    // for each refusal.
    Warn(warning);
    Objects::ObjModel::Error("The script fragment cannot be read from its XML text.", nullptr, nullptr,
                             nullptr, 0);
}

// Commands that are written and read without attributes.
bool WithoutAttributes(int id)
{
    // WriteXML and ReadXML both ask this function, so the two directions agree: a command listed
    // here is written as a bare element, and attributes found on it when reading are ignored. A
    // command that gains attributes must leave this list and get a row in WriterTable.
    switch (id)
    {
    case eCommandNop:
    case eCommandUnabortableBegin:
    case eCommandBeginFrame:
    case eCommandEndFrame:
    case eCommandReleaseAll:
    case eCommandRestoreOverrideEffect:
    case eCommandElse:
    case eCommandEndIf:
    case eCommandSetDrawMethod:
    case eCommandRestoreClippingPlane:
    case eCommandUnabortableEnd:
    case eCommandAbortableBegin:
    case eCommandAbortableEnd:
        return true;
    default:
        return false;
    }
}

// The attributes written for a command, in order: the argument position and
// whether it is written when absent.
struct Written
{
    // Index into the command's arguments. ScriptCommandTable::ArgumentName turns the same index
    // into the attribute's name.
    int position;
    // When true, a null argument is still written, as an empty value; when false, the attribute is
    // left out.
    bool always;
};

// Fills out from the front and returns how many entries are valid; the rest stay uninitialised, so
// the caller must not read past the count. The order of a row is the order of the attributes in
// the text.
int WriterTable(int id, Written out[6])
{
    // Copies a row without checking its length, so no row may be longer than the six entries of
    // out. The longest, for AcquireTarget and AssignTarget, uses all six.
    auto list = [&](std::initializer_list<Written> items)
    {
        int n = 0;
        for (const Written& w : items)
            out[n++] = w;
        return n;
    };
    switch (id)
    {
    case eCommandAcquireBuffer:
        return list({{0, true}, {1, true}, {2, true}, {3, true}, {4, true}});
    case eCommandAcquireTarget:
    case eCommandAssignTarget:
        return list({{0, true}, {1, true}, {2, false}, {3, false}, {4, false}, {5, false}});
    case eCommandReleaseGlobalTargets:
    case eCommandReleaseLocalTarget:
    case eCommandIf:
    case eCommandIfNot:
        return list({{0, false}});
    case eCommandSetState:
    case eCommandSetParameter:
        return list({{0, true}, {1, true}});
    case eCommandSetStateCommand:
        return list({{0, true}, {1, true}, {2, false}, {3, false}, {4, false}});
    case eCommandDeclare:
        return list({{0, true}, {1, true}, {2, false}});
    case eCommandSetTarget:
        // Position 2 has a stricter test of its own in WriteXML, so its false flag here does not
        // alone decide whether it is written.
        return list({{0, true}, {1, false}, {2, false}});
    case eCommandSetDepthStencil:
        return list({{0, false}, {1, false}});
    case eCommandSetUnorderedAccessView:
        return list({{0, true}, {1, true}});
    case eCommandSetCamera:
    case eCommandSetScissorRect:
        return list({{0, true}, {1, false}});
    case eCommandSetViewport:
    case eCommandEnableSRGBWrite:
    case eCommandAddClippingPlane:
        return list({{0, true}});
    case eCommandSetEffect:
        return list({{0, false}, {1, false}, {2, false}, {3, false}});
    case eCommandSetFragmentEffect:
        return list({{0, false}, {1, false}, {2, false}});
    case eCommandSetEffectParameter:
        return list({{0, true}, {1, true}, {2, true}, {3, false}});
    case eCommandSetTexture:
        return list({{0, true}, {1, true}, {2, false}, {3, false}, {4, false}});
    case eCommandSetRenderer:
        return list({{0, true}, {1, false}});
    case eCommandSetRenderParameter:
    case eCommandGetRenderParameter:
        return list({{0, true}, {1, true}, {2, true}});
    case eCommandCall:
        return list({{0, true}, {1, false}, {2, false}, {3, false}});
    case eCommandEvaluateParameter:
    case eCommandGetCapability:
    case eCommandClearUnorderedAccessView:
        return list({{0, true}, {1, true}});
    case eCommandClear:
        return list({{0, false}, {1, false}, {2, false}, {3, false}});
    case eCommandClearRegion:
        return list({{0, false}, {1, false}, {2, false}, {3, false}, {4, false}});
    case eCommandCopyDepthStencil:
        // Argument 1 is written before argument 0. Reading is not affected, because ReadXML finds
        // each argument by its attribute name and not by its place.
        return list({{1, true}, {0, true}});
    case eCommandCopyTarget:
        return list({{0, true}, {1, true}, {2, false}, {3, false}, {4, false}});
    case eCommandRender:
        return list({{0, true}, {1, false}, {2, false}});
    // A command without a row is written as an element with no attributes, even if it holds
    // arguments.
    default:
        return 0;
    }
}

// Starts with a space, so it can follow the element name or another attribute directly. For
// example, name and final give a space and then name="final". Only the value is escaped; the
// attribute name is written as it is and must already be valid XML.
void Attribute(StringBuilderA& out, const char* name, const std::string& value)
{
    out.Append(' ');
    out.Append(name);
    out.Append("=\"");
    Devices::AFragment::AppendXMLEscaped(out, value.c_str());
    out.Append('"');
}
} // namespace

// Writes one element per connection, effects first and then renderers, each list in its own order.
// The section is written even when both lists are empty.
void ScriptFragment::OutputShareParameter(StringBuilderA& out) const
{
    out.Append("    <parametershare>\r\n");
    const struct
    {
        const ParameterConnections* list;
        // Used as the name of the second attribute. ReadXML compares that name with the same two
        // words to choose the list a connection goes into.
        const char* kind;
    } lists[] = {{&mEffectConnections, "effect"}, {&mRendererConnections, "renderer"}};
    for (const auto& l : lists)
        for (int i = 0; i < l.list->Count(); ++i)
        {
            const ParameterConnection& c = (*l.list)[i];
            out.Append("        <parameter");
            // The order of these three attributes is part of the format: ReadXML takes the first
            // as the name, the second as the target and the third as the parameter, by place.
            Attribute(out, "name", Utf8(c.name));
            Attribute(out, l.kind, Utf8(c.target));
            Attribute(out, "parameter", Utf8(c.parameter));
            out.Append(" />\r\n");
        }
    out.Append("    </parametershare>\r\n");
}

// Keeps exceptions from reaching the caller. Since nothing is returned, a failure shows only as
// the warning, and whatever WriteXML had appended by then stays in out.
void ScriptFragment::ToXML(StringBuilderA& out) const
{
    try
    {
        WriteXML(out);
    }
    catch (...)
    {
        Warn("Out of memory while writing a script fragment's XML text.");
    }
}

void ScriptFragment::WriteXML(StringBuilderA& out) const
{
    // The base class must write first: it opens the fragment element and leaves it open, and the
    // end tag at the bottom of this method closes it.
    AScriptProcFragment::ToXML(out);
    OutputShareParameter(out);
    out.Append("    <implementation render=\"Vyx\" language=\"ScriptInterpreter\" version=\"0.1\" >\r\n");
    out.Append("        <scriptCommands>\r\n");
    // Commands are linked by offset, and a negative offset ends the walk. An empty list starts
    // with one, which leaves scriptCommands without children.
    for (int offset = mCommands.FirstCommandOffset(); offset >= 0;)
    {
        const SScriptCommand* c = mCommands.GetCommandByOffset(offset);
        offset = c->NextCommandOffset();
        const int id = c->InternalID();
        out.Append("            <");
        out.Append(Utf8(c->Name()).c_str());
        Written written[6];
        // The count is 0 for a command without attributes, so the uninitialised array is then
        // never read.
        const int count = WithoutAttributes(id) ? 0 : WriterTable(id, written);
        for (int k = 0; k < count; ++k)
        {
            // For example, SetTarget with the arguments 0 and @final and no third one writes
            // position 0 because it is always written, position 1 because it has a text, and skips
            // position 2.
            const Written& w = written[k];
            UString* text = c->Arg(w.position).Text;
            if (id == eCommandSetTarget && w.position == 2)
            {
                // The eye only with a non-empty text, and only when a target is named.
                if (!text || text->Length() == 0 || !c->Arg(1).Text)
                    continue;
            }
            else if (!w.always && !text)
                continue;
            // The name comes from the command table that ReadXML searches through
            // ArgumentPosition, which is what lets an argument return to the same position.
            UString* name = ScriptCommandTable::ArgumentName(id, w.position);
            Attribute(out, Utf8(name).c_str(), Utf8(text));
        }
        out.Append(" />\r\n");
    }
    out.Append("        </scriptCommands>\r\n");
    out.Append("    </implementation>\r\n");
    out.Append("</fragment>\r\n");
    out.Append("\r\n");
}

// Turns an exception into a refusal and a false result. The fragment is filled while the text is
// read, so after false it may already hold a name, inputs or other parts read before the failure.
bool ScriptFragment::FromXML(StringBuilderA& text)
{
    try
    {
        return ReadXML(text);
    }
    catch (...)
    {
        Refuse("Out of memory while reading a script fragment's XML text.");
        return false;
    }
}

// Checks the text, parses it, takes the required root attributes and then handles the sections in
// the order they stand in the document. That order matters: values and alias outputs look up
// inputs by name, so the properties section has to come before them.
bool ScriptFragment::ReadXML(StringBuilderA& text)
{
    // Done before the commands are read, since IdOf and ArgumentPosition are given interned
    // strings to look up.
    ScriptCommandTable::InternNames();
    std::string problem;
    // Runs ahead of the parser, so text that fails this check never reaches it. The reason goes
    // straight into the error, so Refuse and its separate warning are not needed here.
    if (!Objects::CheckXMLText(text.Text(), &problem))
    {
        const std::string message = "The script fragment's XML text cannot be read: " + problem;
        Objects::ObjModel::Error(message.c_str(), nullptr, nullptr, nullptr, 0);
        return false;
    }
    TiXmlDocument document;
    // The encoding is given outright instead of being detected, to match Wide and Utf8ToUtf16,
    // which decode the parsed values as UTF-8.
    document.Parse(text.Text(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error())
    {
        const std::string message = std::string("The script fragment's XML text cannot be read: ") +
                                    (document.ErrorDesc() ? document.ErrorDesc() : "") + " (line " +
                                    std::to_string(document.ErrorRow()) + ", column " +
                                    std::to_string(document.ErrorCol()) + ")";
        Objects::ObjModel::Error(message.c_str(), nullptr, nullptr, nullptr, 0);
        return false;
    }
    TiXmlElement* root = document.RootElement();

    // A document without a root element gives null here and is refused by the first test below, so
    // root can be used without a check after that.
    const char* uiName = root ? root->Attribute("uiName") : nullptr;
    const char* internalName = root ? root->Attribute("name") : nullptr;
    const char* typeText = root ? root->Attribute("type") : nullptr;
    // A missing type becomes -1, so it meets the same refusal as a type text that converts to a
    // negative number.
    const int type = typeText ? Devices::StringToFragType(typeText) : -1;
    if (!uiName)
    {
        Refuse("The script fragment's name is not set in the XML file.");
        return false;
    }
    if (!internalName)
    {
        Refuse("The script fragment's internal name is not set in the XML file.");
        return false;
    }
    if (type < 0)
    {
        Refuse("The script fragment type is not set in the XML file.");
        return false;
    }
    // Nothing is stored in the fragment until the name, internal name and type have all been
    // found, so a refusal up to this point leaves it as it was.
    Name(Wide(uiName));
    InternalName(Wide(internalName));
    FragmentType(type);
    const std::string fragmentName = uiName;
    // The level is optional: without the attribute the fragment keeps the level it has. When
    // present it must be readable as a number that fits an int, or the whole fragment is refused.
    if (const char* level = root->Attribute("feature_level"))
    {
        int featureLevel = 0;
        if (!Devices::ReadStoredNumber(level, std::numeric_limits<int>::max(), featureLevel))
        {
            Refuse("The feature level of the script fragment " + fragmentName +
                   " is not a number a level can hold.");
            return false;
        }
        FeatureLevel(featureLevel);
    }

    // Sections are told apart by tag alone and may repeat, in which case each one is handled in
    // turn. An unknown section only gives a warning, and reading goes on.
    for (TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        const std::string tag = child->Value() ? child->Value() : "";
        if (tag == "description")
        {
            // GetText gives null for an empty element, and the description is then left alone.
            if (const char* t = child->GetText())
                Description(Wide(t));
        }
        else if (tag == "keyword")
        {
            if (const char* t = child->GetText())
                AddKeyword(Wide(t));
        }
        else if (tag == "properties")
        {
            // Each child is one input: the element's own name is the type, and its attributes hold
            // the rest.
            for (TiXmlElement* p = child->FirstChildElement(); p; p = p->NextSiblingElement())
            {
                // Fetched before the other attributes are walked, so the messages below can name
                // the input wherever the name stands in the element.
                const char* name = p->Attribute("name");
                if (!name)
                {
                    Refuse("The name of the input parameter int the script fragment is not set in the XML "
                           "file.");
                    return false;
                }
                const int paramType = Devices::StringAToParamType(p->Value());
                if (paramType < 0)
                {
                    Refuse("The input " + std::string(name) + " of the script fragment " + fragmentName +
                           " has an unknown type: " + p->Value());
                    return false;
                }
                // The search covers the inputs added by earlier turns of this loop. Names must be
                // unique because the values section and the alias outputs find an input by its
                // name alone.
                if (FindInputFromName(Wide(name)))
                {
                    Refuse("Two inputs of the script fragment " + fragmentName + " are named " + name + ".");
                    return false;
                }
                // These defaults hold for attributes that are absent. They are declared inside the
                // loop, so nothing carries over from one input to the next.
                int size = 0;
                const char* semantic = nullptr;
                uint32_t flags = 0;
                bool byOwner = false;
                for (TiXmlAttribute* a = p->FirstAttribute(); a; a = a->Next())
                {
                    const std::string an = a->Name();
                    const char* av = a->Value();
                    if (an == "name")
                        continue;
                    if (an == "size")
                    {
                        if (!Devices::ReadStoredNumber(av, Devices::kMaxStoredArraySize, size))
                        {
                            Refuse("The size of input " + std::string(name) + " of the script fragment " +
                                   fragmentName + " is not a number up to " +
                                   std::to_string(Devices::kMaxStoredArraySize) + ".");
                            return false;
                        }
                    }
                    else if (an == "semantic")
                        semantic = av;
                    else if (an == "flags")
                    {
                        // Flags may be a decimal number or text for StringToParamFlags. 12 is all
                        // digits and is read as the number 12; 0x4 contains an x and an empty
                        // value has no digit, so both go to the text conversion.
                        bool digits = *av != 0;
                        for (const char* q = av; *q; ++q)
                            digits = digits && *q >= '0' && *q <= '9';
                        flags = digits ? uint32_t(std::strtoul(av, nullptr, 10)) : StringToParamFlags(av);
                    }
                    else if (an == "evaluatedByOwner")
                        byOwner = std::strcmp(av, "true") == 0;
                    else
                        Warn("Unknown property type " + an + " found in script fragment " + fragmentName);
                }
                Objects::AutoPtr<Devices::InParameter> input =
                    new Devices::InParameter(nullptr, Wide(name), paramType, size, 0);
                if (!input)
                    continue;
                if (semantic)
                    input->Semantic(Wide(semantic));
                // Joined with the flags the input already has after construction, so that those
                // are kept.
                if (flags)
                    input->Flags(input->Flags() | flags);
                input->EvaluatedByOwner(byOwner);
                input->Parent(this);
                Inputs().Add(input.Get());
            }
        }
        else if (tag == "values")
        {
            for (TiXmlElement* v = child->FirstChildElement(); v; v = v->NextSiblingElement())
            {
                const int valueType = Devices::StringAToParamType(v->Value());
                // Stays null until a name attribute has matched an input of the same type.
                // Attributes are taken in document order, so a value standing before the name is
                // ignored.
                AParameter* input = nullptr;
                for (TiXmlAttribute* a = v->FirstAttribute(); a; a = a->Next())
                {
                    const std::string an = a->Name();
                    if (an == "name")
                    {
                        const std::string name = a->Value();
                        input = FindInputFromName(Wide(a->Value()));
                        if (!input)
                        {
                            Warn("Unknown parameter named " + name +
                                 " found while loading values from the script fragment named " +
                                 fragmentName);
                            // Leaves the attribute loop, so the value of an unknown parameter is
                            // dropped; the next element is still read.
                            break;
                        }
                        // The element's name gives the type and must equal that of the input. On a
                        // mismatch the input keeps the value it had, and the fragment is still
                        // accepted.
                        if (input->Type() != valueType)
                        {
                            Warn("The type for parameter named " + name +
                                 " does not match the parameter type in the fragment named " + fragmentName);
                            input = nullptr;
                            break;
                        }
                    }
                    else if (an == "size")
                        continue;
                    else if (an == "value")
                    {
                        if (input)
                            ConvertStringToParamValue(input, a->Value());
                    }
                    else
                        Warn("Unknown value type " + an + " found in script fragment " + fragmentName);
                }
            }
        }
        else if (tag == "outputs")
        {
            for (TiXmlElement* o = child->FirstChildElement(); o; o = o->NextSiblingElement())
            {
                // Outputs are read by place: the first attribute is the name and the second, if
                // there is one, the semantic, whatever the attributes are called. A missing or
                // empty name refuses the fragment.
                TiXmlAttribute* first = o->FirstAttribute();
                if (!first || !first->Value() || !*first->Value())
                {
                    Refuse(
                        "The name of the input parameter in the script fragment is not set in the XML file.");
                    return false;
                }
                TiXmlAttribute* second = first->Next();
                UString* name = Wide(first->Value());
                Objects::AutoPtr<AParameter> output;
                if (std::strcmp(o->Value(), "alias") == 0)
                {
                    // An alias carries the same name as the input it stands for, so one name
                    // serves both the lookup and the new output. Without such an input the alias
                    // is skipped with no message.
                    AParameter* input = Input(name);
                    if (!input)
                        continue;
                    output = new Devices::AliasParameter(this, name, input);
                }
                else
                {
                    const int outType = Devices::StringAToParamType(o->Value());
                    if (outType < 0)
                    {
                        Refuse("The output " + std::string(first->Value()) + " of the script fragment " +
                               fragmentName + " has an unknown type: " + o->Value());
                        return false;
                    }
                    output = new Devices::OutParameter(this, name, outType);
                }
                if (!output)
                    continue;
                if (second && second->Value())
                    output->Semantic(Wide(second->Value()));
                Outputs().Add(output.Get());
            }
        }
        else if (tag == "parametershare")
        {
            for (TiXmlElement* s = child->FirstChildElement(); s; s = s->NextSiblingElement())
            {
                TiXmlAttribute* first = s->FirstAttribute();
                TiXmlAttribute* second = first ? first->Next() : nullptr;
                // A connection needs at least a name and a target; an element with fewer
                // attributes is passed over.
                if (!second)
                    continue;
                TiXmlAttribute* third = second->Next();
                ParameterConnection c;
                c.name = Wide(first->Value());
                c.target = Wide(second->Value());
                // The short form with two attributes connects to a parameter of the same name:
                // name="a" effect="b" gives the parameter a on the target b.
                c.parameter = third ? Wide(third->Value()) : c.name;
                // The name of the second attribute decides the list. A connection with any other
                // name there goes into neither.
                if (std::strcmp(second->Name(), "effect") == 0)
                    mEffectConnections.Add(c);
                else if (std::strcmp(second->Name(), "renderer") == 0)
                    mRendererConnections.Add(c);
            }
        }
        else if (tag == "implementation")
        {
            // The first child element is taken as the command list without looking at its tag, and
            // later siblings are not read. An empty implementation gives null and adds no
            // commands.
            TiXmlElement* list = child->FirstChildElement();
            for (TiXmlElement* c = list ? list->FirstChildElement() : nullptr; c; c = c->NextSiblingElement())
            {
                const std::u16string commandName = OS::Utf8ToUtf16(c->Value() ? c->Value() : "");
                // A negative id means the name is not in the table. Its attributes are then not
                // read, and the command goes to InsertCommand with its name and null arguments.
                const int id = ScriptCommandTable::IdOf(Objects::Intern(commandName.c_str()));
                std::u16string args[ScriptCommandTable::kMaxArguments];
                // Keeps an attribute with an empty value apart from one that is absent: the first
                // is passed on as empty text, the second as null.
                bool present[ScriptCommandTable::kMaxArguments] = {};
                if (id >= 0 && !WithoutAttributes(id))
                    for (TiXmlAttribute* a = c->FirstAttribute(); a; a = a->Next())
                    {
                        // Attributes are matched by name, so their order is free. One that the
                        // command does not have is skipped without a warning.
                        const int position = ScriptCommandTable::ArgumentPosition(id, Wide(a->Name()));
                        if (position < 0)
                            continue;
                        args[position] = OS::Utf8ToUtf16(a->Value() ? a->Value() : "");
                        present[position] = true;
                    }
                // The pointers refer to args, which lives only for this turn of the loop.
                auto arg = [&](int i) { return present[i] ? args[i].c_str() : nullptr; };
                // Positions 0 to 5 are passed, so kMaxArguments must be at least six.
                mCommands.InsertCommand(-1, commandName.c_str(), arg(0), arg(1), arg(2), arg(3), arg(4),
                                        arg(5));
            }
        }
        else
            Warn("Unknown value " + tag + " found in script fragment " + fragmentName);
    }
    return true;
}
} // namespace Graphics
} // namespace Vyx
