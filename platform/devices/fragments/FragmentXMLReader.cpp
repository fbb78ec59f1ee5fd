/*
 * Turns fragment XML into calls on an AFragment, walking the root's children once in document
 * order. ReadFragmentXML checks the text, the root and the required attributes before its first
 * setter, so a document refused there leaves the fragment as it was; a later failure keeps what
 * was already set. The section readers share the fragment as their only state: ReadProperties
 * creates the inputs that ReadValues and the aliases in ReadOutputs look up by name, so the
 * properties section has to stand before the other two.
 */
#include "platform/devices/fragments/FragmentXMLReader.h"

#include <tinyxml.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/devices/fragments/AliasParameter.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/StringBuilder.h"
#include "platform/objects/strings/UString.h"
#include "platform/objects/strings/XMLTextGuard.h"

namespace Vyx::Devices
{
namespace
{
// Attribute values and element texts are UTF-8.
Vyx::Objects::UString* Wide(const char* utf8)
{
    return Vyx::Objects::Intern(Vyx::OS::Utf8ToUtf16(utf8 ? utf8 : "").c_str());
}

void Warn(const std::string& text)
{
    Sys::Warning(text.c_str());
}

// Null and empty text are refused first, since the loop alone would accept an empty one. The
// direct comparison takes no sign, blank or point: "16" passes, while "-1", " 7" and "1.5" do not.
bool Digits(const char* text)
{
    if (!text || !*text)
        return false;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}
} // namespace

bool ReadStoredNumber(const char* text, int limit, int& value)
{
    if (!Digits(text))
        return false;
    // Digits has already refused null. Testing the limit after each digit keeps the sum small, so
    // it cannot overflow however long the text is: with limit 65536, "65537" grows through 6, 65,
    // 655 and 6553 and is refused at its last digit. Leading zeros are accepted, so "007" gives 7.
    long long number = 0;
    for (const char* p = text; *p; ++p)
    {
        number = number * 10 + (*p - '0');
        if (number > limit)
            return false;
    }
    value = static_cast<int>(number);
    return true;
}

namespace
{
// Each child element is one input: its tag gives the type, its attributes the rest.
bool ReadProperties(AFragment& fragment, const TiXmlElement& section, const std::string& where)
{
    for (const TiXmlElement* p = section.FirstChildElement(); p; p = p->NextSiblingElement())
    {
        const char* name = p->Attribute("name");
        const int type = StringAToParamType(p->Value());
        if (!name || !*name || type < 0)
        {
            Warn("An input of " + where + " has no name or an unknown type.");
            return false;
        }
        const char* size = p->Attribute("size");
        const char* flags = p->Attribute("flags");
        const char* byOwner = p->Attribute("evaluatedByOwner");
        int arraySize = 0;
        // A missing size leaves 0, the same as InParameter's default. The limit is tested before
        // the size reaches the constructor below.
        if (size && !ReadStoredNumber(size, kMaxStoredArraySize, arraySize))
        {
            Warn("The size of input " + std::string(name) + " of " + where + " is not a number up to " +
                 std::to_string(kMaxStoredArraySize) + ".");
            return false;
        }
        // Values and aliases find their input by name alone, so a name may stand for one input
        // only.
        if (fragment.FindInputFromName(Wide(name)))
        {
            Warn("Two inputs of " + where + " are named " + std::string(name) + ".");
            return false;
        }
        Vyx::Objects::AutoPtr<InParameter> input(new InParameter(&fragment, Wide(name), type, arraySize, 0));
        if (const char* semantic = p->Attribute("semantic"))
            input->Semantic(Wide(semantic));
        // Flags are added to those the input already has, never cleared. Text made of digits alone
        // is taken as the decimal bit mask; anything else goes to the parser of flag names.
        if (flags)
            input->Flags(input->Flags() | (Digits(flags) ? uint32_t(std::strtoul(flags, nullptr, 10))
                                                         : AFragment::StringToParamFlags(flags)));
        // Only the exact text "true" sets this; a missing attribute, "1" or "TRUE" gives false.
        input->EvaluatedByOwner(byOwner && std::strcmp(byOwner, "true") == 0);
        if (!fragment.Inputs().Add(input.Get()))
            return false;
    }
    return true;
}

bool ReadValues(AFragment& fragment, const TiXmlElement& section, const std::string& where)
{
    for (const TiXmlElement* v = section.FirstChildElement(); v; v = v->NextSiblingElement())
    {
        const char* name = v->Attribute("name");
        const char* value = v->Attribute("value");
        AParameter* input = name ? fragment.FindInputFromName(Wide(name)) : nullptr;
        // The tests run in this order so that the conversion sees only a found input, a present
        // value and matching types. The tag must name the input's own type, even where the text
        // would convert.
        if (!input || !value || input->Type() != StringAToParamType(v->Value()) ||
            !AFragment::ConvertStringToParamValue(input, value))
        {
            Warn("A value of " + where +
                 " names no input of its type or does not read: " + std::string(name ? name : ""));
            return false;
        }
    }
    return true;
}

bool ReadOutputs(AFragment& fragment, const TiXmlElement& section, const std::string& where)
{
    for (const TiXmlElement* o = section.FirstChildElement(); o; o = o->NextSiblingElement())
    {
        const char* name = o->Attribute("name");
        if (!name || !*name)
        {
            Warn("An output of " + where + " has no name.");
            return false;
        }
        Vyx::Objects::AutoPtr<AParameter> output;
        if (std::strcmp(o->Value(), "alias") == 0)
        {
            // An alias passes an existing input on as an output under that input's name, so the
            // input must have been read by now.
            AParameter* aliased = fragment.Input(Wide(name));
            if (!aliased)
            {
                Warn("An alias of " + where + " names no input: " + name);
                return false;
            }
            output = new AliasParameter(&fragment, Wide(name), aliased);
        }
        else
        {
            const int type = StringAToParamType(o->Value());
            if (type < 0)
            {
                Warn("An output of " + where + " has an unknown type: " + name);
                return false;
            }
            output = new OutParameter(&fragment, Wide(name), type);
        }
        if (const char* semantic = o->Attribute("semantic"))
            output->Semantic(Wide(semantic));
        // A refusal by Add ends the reading without a warning from here.
        if (!fragment.Outputs().Add(output.Get()))
            return false;
    }
    return true;
}
} // namespace

bool ReadFragmentXML(AFragment& fragment, Vyx::Objects::StringBuilderA& text, const char* kind, bool ports,
                     const std::function<bool(const TiXmlElement&)>& other)
{
    const std::string what = kind ? kind : "fragment";
    std::string problem;
    if (!Vyx::Objects::CheckXMLText(text.Text(), &problem))
    {
        Warn("The XML text of a " + what + " cannot be read: " + problem);
        return false;
    }
    TiXmlDocument document;
    // A null text is parsed as an empty one, which has no root element and is refused below.
    document.Parse(text.Text() ? text.Text() : "", nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* root = document.RootElement();
    if (document.Error() || !root || std::strcmp(root->Value(), "fragment") != 0)
    {
        Warn("The XML text of a " + what + " cannot be read" +
             (document.Error() && document.ErrorDesc() ? std::string(": ") + document.ErrorDesc() : "") +
             ".");
        return false;
    }
    const char* uiName = root->Attribute("uiName");
    const char* name = root->Attribute("name");
    const char* typeText = root->Attribute("type");
    const int type = typeText ? StringToFragType(typeText) : -1;
    // The uiName attribute must be present but may be empty; the internal name must have at least
    // one character.
    if (!uiName || !name || !*name || type < 0)
    {
        Warn("The XML text of a " + what + " has no name, internal name or type.");
        return false;
    }
    const std::string where = what + " " + name;
    fragment.Name(Wide(uiName));
    fragment.InternalName(Wide(name));
    fragment.FragmentType(type);
    // Without this attribute the fragment keeps the level it had.
    if (const char* level = root->Attribute("feature_level"))
    {
        int featureLevel = 0;
        if (!ReadStoredNumber(level, std::numeric_limits<int>::max(), featureLevel))
        {
            Warn("The feature level of " + where + " is not a number a level can hold.");
            return false;
        }
        fragment.FeatureLevel(featureLevel);
    }
    for (const TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        const std::string tag = child->Value() ? child->Value() : "";
        if (tag == "description")
        {
            // An element without text gives null here, so an empty description leaves the present
            // one in place.
            if (const char* description = child->GetText())
                fragment.Description(Wide(description));
        }
        else if (tag == "keyword")
        {
            if (const char* keyword = child->GetText())
                fragment.AddKeyword(Wide(keyword));
        }
        else if (tag == "properties" || tag == "values" || tag == "outputs")
        {
            // Without ports these three sections are skipped, and they do not reach `other`
            // either.
            if (!ports)
                continue;
            const bool read = tag == "properties" ? ReadProperties(fragment, *child, where)
                              : tag == "values"   ? ReadValues(fragment, *child, where)
                                                  : ReadOutputs(fragment, *child, where);
            if (!read)
                return false;
        }
        else if (other && !other(*child))
            return false;
    }
    return true;
}

} // namespace Vyx::Devices
