// The XML vocabulary of fragments: type and flag names, value texts, and the
// part of the fragment document that every fragment writes.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/devices/fragments/AFragmentParameter.h"
#include "platform/devices/fragments/AliasParameter.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/objects/strings/StringBuilder.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{
namespace
{
// One row that ties a type number to its name in the XML text.
struct TypeName
{
    int type;
    const char* name;
};

// Serves both directions, StringAToParamType for reading and ParamTypeToStringA for writing. The
// names are element tags in stored documents, so changing one makes existing documents unreadable
// for that type. A type without a row is left out when a fragment is written.
const TypeName kTypeNames[] = {
    {AParameter::eNoValue, "novalue"},
    {AParameter::eBool, "bool"},
    {AParameter::eInt, "int"},
    {AParameter::eInt64, "int64"},
    {AParameter::eFloat, "float"},
    {AParameter::eFloat2, "float2"},
    {AParameter::eFloat3, "float3"},
    {AParameter::eFloat4, "float4"},
    {AParameter::eMatrix, "matrix"},
    {AParameter::eMatrix2, "matrix2"},
    {AParameter::eFloat3b, "float3b"},
    {AParameter::eColor, "color"},
    {AParameter::eTexture1D, "texture1d"},
    {AParameter::eTexture, "texture"},
    {AParameter::eTextureVolume, "texture3d"},
    {AParameter::eTextureCube, "texturecube"},
    {AParameter::eSampler, "sampler"},
    {AParameter::ePointer, "pointer"},
    {AParameter::eCountedObject, "object"},
    {AParameter::eString, "string"},
    {AParameter::eIntCode, "intcode"},
    {AParameter::eBool2, "bool2"},
    {AParameter::eString2, "string2"},
    {AParameter::eBox2, "box2"},
    {AParameter::eCamera, "camera"},
    {AParameter::eLighting, "lighting"},
    {AParameter::eWorld, "world"},
    {AParameter::eNotStored, "notstored"},
    {AParameter::eStateSetter, "stateSetter"},
    {AParameter::eEffectInstance, "effectInstance"},
    {AParameter::eEffectInstanceList, "effectInstanceList"},
    {AParameter::eTarget, "target"},
    {AParameter::eStringArray, "stringArray"},
    {AParameter::eRenderer, "renderer"},
    {AParameter::eSimpleMesh, "simpleMesh"},
    {AParameter::eBox3, "box3"},
    {AParameter::eInt2, "int2"},
    {AParameter::eInt3, "int3"},
    {AParameter::eInt4, "int4"},
    {AParameter::eBuffer, "buffer"},
    {AParameter::eDouble, "double"},
    {AParameter::eDouble2, "double2"},
    {AParameter::eDouble3, "double3"},
    {AParameter::eDouble4, "double4"},
    {AParameter::eUint, "uint"},
    {AParameter::eBuffer2, "buffer2"},
    {AParameter::eBuffer3, "buffer3"},
    {AParameter::eBuffer4, "buffer4"},
};

// A fragment type without a row still has a stored form: ToXML writes its number as a decimal and
// StringToFragType accepts decimals.
const TypeName kFragmentTypes[] = {
    {6, "FragmentGraph"},
    {16, "ScriptFragment"},
    {17, "ProcFragment"},
    {20, "StyleFragment"},
};

struct FlagName
{
    uint32_t bits;
    const char* name;
};

const FlagName kFlagNames[] = {
    {AParameter::kFlagSet, "Set"},
    {AParameter::kFlagChanged, "Changed"},
    {0x1, "Public"},
    {0x2, "NotSharable"},
};

// Folds only the letters A to Z, so the result does not depend on the locale. The final comparison
// demands that both texts end together: "float" against "float2" stops at the end of the first and
// compares 0 with '2', which is false.
bool SameNoCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
    {
        char x = *a >= 'A' && *a <= 'Z' ? char(*a - 'A' + 'a') : *a;
        char y = *b >= 'A' && *b <= 'Z' ? char(*b - 'A' + 'a') : *b;
        if (x != y)
            return false;
    }
    return *a == *b;
}

// Accepts digits alone, so a sign, a space or an empty text makes it false.
bool IsDecimal(const char* text)
{
    if (!text || !*text)
        return false;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

// Gives one more token than there are commas, and keeps empty ones: "1,,2" yields "1", "" and "2".
// An empty text yields one empty token, which callers that want an empty list have to handle
// first.
std::vector<std::string> Split(const char* text)
{
    std::vector<std::string> tokens;
    std::string token;
    for (const char* p = text; *p; ++p)
    {
        if (*p == ',')
        {
            tokens.push_back(token);
            token.clear();
        }
        else
            token += *p;
    }
    tokens.push_back(token);
    return tokens;
}

bool ReadDouble(const std::string& text, double& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // The library sets errno on a range error but does not reset it on success, so a leftover
    // value would reject a good number if it were not cleared here.
    errno = 0;
    value = std::strtod(begin, &end);
    // Spaces after the number are allowed, so "1 , 2" reads as 1 and 2; other trailing characters
    // fail the test for the end of the text.
    while (end && *end == ' ')
        ++end;
    return end != begin && end && *end == 0 && errno == 0;
}

bool ReadLong(const std::string& text, long long& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // Base 10 is fixed, so a leading zero does not switch to octal: "010" is ten.
    value = std::strtoll(begin, &end, 10);
    while (end && *end == ' ')
        ++end;
    return end != begin && end && *end == 0 && errno == 0;
}

// Number of scalars of the numeric types, and whether they are floats,
// doubles or ints; 0 for types without a numeric text.
int ScalarCount(int type, char& kind)
{
    kind = 'f';
    switch (type)
    {
    case AParameter::eFloat:
        return 1;
    case AParameter::eFloat2:
        return 2;
    case AParameter::eFloat3:
    case AParameter::eFloat3b:
        return 3;
    case AParameter::eFloat4:
    case AParameter::eColor:
    case AParameter::eBox2:
        return 4;
    case AParameter::eMatrix:
    case AParameter::eMatrix2:
        return 16;
    case AParameter::eInt:
    case AParameter::eIntCode:
    case AParameter::eUint:
        kind = 'i';
        return 1;
    case AParameter::eInt2:
        kind = 'i';
        return 2;
    case AParameter::eInt3:
        kind = 'i';
        return 3;
    case AParameter::eInt4:
        kind = 'i';
        return 4;
    case AParameter::eDouble:
    case AParameter::eDouble2:
    case AParameter::eDouble3:
    case AParameter::eDouble4:
        kind = 'd';
        // Counts from the enum value, so eDouble to eDouble4 have to stay consecutive and in this
        // order; eDouble3 is two above eDouble and gives 3.
        return type - AParameter::eDouble + 1;
    default:
        return 0;
    }
}

// Despite its name it adds no line break; callers append one where the element ends.
void Line(Vyx::Objects::StringBuilderA& out, int indent, const char* text)
{
    for (int i = 0; i < indent; ++i)
        out.Append(' ');
    out.Append(text);
}

// The value is escaped here, so callers pass plain text; a null value leaves the attribute empty.
void Attribute(Vyx::Objects::StringBuilderA& out, const char* name, const char* value)
{
    out.Append(' ');
    out.Append(name);
    out.Append("=\"");
    AFragment::AppendXMLEscaped(out, value);
    out.Append('"');
}

std::string Utf8(const Vyx::Objects::UString* text)
{
    return text ? Vyx::OS::Utf16ToUtf8(text->Text()) : std::string();
}

// Appends an element's text so that it reads back as it is: TinyXML condenses
// white space in element texts (a run becomes one space, none is kept at
// either end, and a text of white space alone is dropped), so control
// characters and the spaces it would drop are written as character
// references, and a text of white space alone as a CDATA section.
void AppendXMLText(Vyx::Objects::StringBuilderA& out, const std::string& text)
{
    // White space alone cannot contain the closing mark of a CDATA section, so the text goes in
    // unescaped. The cast to unsigned char is needed because isspace is undefined for negative
    // values.
    if (!text.empty() && std::all_of(text.begin(), text.end(),
                                     [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }))
    {
        out.Append("<![CDATA[");
        out.Append(text.c_str());
        out.Append("]]>");
        return;
    }
    // The longest reference written is "&#x7F;", six characters and the terminator, which fits in
    // eight.
    char reference[8];
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Read as unsigned so that the bytes of multi-byte UTF-8 characters, 0x80 and up, do not
        // count as below 0x20 and pass through unchanged.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A space counts as dropped at either end of the text or after another space. "a  b"
        // becomes "a &#x20;b": the first space follows a letter and stays, the second follows a
        // space and is written as a reference.
        const bool dropped = c == ' ' && (i == 0 || i + 1 == text.size() || text[i - 1] == ' ');
        if (c < 0x20 || c == 0x7F || dropped)
        {
            std::snprintf(reference, sizeof reference, "&#x%X;", c);
            out.Append(reference);
        }
        else
            AFragment::AppendXMLEscaped(out, std::string(1, char(c)).c_str());
    }
}
} // namespace

// Decimals are tried before names, matching the number ToXML writes for a type without a name.
// Null and unknown names give -1.
int StringToFragType(const char* text)
{
    if (!text)
        return -1;
    if (IsDecimal(text))
        return std::atoi(text);
    for (const TypeName& t : kFragmentTypes)
        if (SameNoCase(t.name, text))
            return t.type;
    return -1;
}

// Null tells the caller that the type has no name and has to be written as a number.
const char* FragTypeToString(int type)
{
    for (const TypeName& t : kFragmentTypes)
        if (t.type == type)
            return t.name;
    return nullptr;
}

int StringAToParamType(const char* text)
{
    if (!text)
        return -1;
    for (const TypeName& t : kTypeNames)
        if (SameNoCase(t.name, text))
            return t.type;
    return -1;
}

const char* ParamTypeToStringA(int type)
{
    for (const TypeName& t : kTypeNames)
        if (t.type == type)
            return t.name;
    return nullptr;
}

// Reads names separated by '|' and combines their bits. Spaces are dropped wherever they stand and
// case is ignored, so "Public | notsharable" gives 0x1 | 0x2 = 0x3. Names that are not in the
// table add nothing.
uint32_t AFragment::StringToParamFlags(const char* text)
{
    if (!text)
        return 0;
    uint32_t flags = 0;
    std::string name;
    for (const char* p = text;; ++p)
    {
        // The end of the text closes a name just as '|' does, so the last name is looked up before
        // the loop ends.
        if (*p == '|' || *p == 0)
        {
            for (const FlagName& f : kFlagNames)
                if (SameNoCase(f.name, name.c_str()))
                    flags |= f.bits;
            name.clear();
            if (*p == 0)
                break;
        }
        else if (*p != ' ')
            name += *p;
    }
    return flags;
}

// The counterpart of ParamValueToString: reads the text by the parameter's type and returns false
// for a null argument, a type without a text form or a text that does not fit the type.
bool AFragment::ConvertStringToParamValue(AParameter* parameter, const char* text)
{
    if (!parameter || !text)
        return false;
    const int type = parameter->Type();
    if (type == AParameter::eBool || type == AParameter::eBool2)
    {
        if (SameNoCase(text, "true") || std::strcmp(text, "1") == 0)
            parameter->AsBool(true);
        else if (SameNoCase(text, "false") || std::strcmp(text, "0") == 0)
            parameter->AsBool(false);
        else
            return false;
        return true;
    }
    if (type == AParameter::eString || type == AParameter::eString2)
    {
        parameter->AsString(Vyx::OS::Utf8ToUtf16(text).c_str());
        return true;
    }
    if (type == AParameter::eStringArray)
    {
        std::vector<Vyx::Objects::UString*> names;
        // Split would turn an empty text into one empty name, so it is skipped and the array stays
        // empty.
        if (*text)
            for (const std::string& token : Split(text))
                names.push_back(Vyx::Objects::Intern(token.c_str()));
        parameter->AsUStringArray(names);
        return true;
    }
    char kind;
    const int count = ScalarCount(type, kind);
    // The numeric types are written straight into the parameter's storage, so there has to be
    // some.
    if (count == 0 || !parameter->Value())
        return false;
    const std::vector<std::string> tokens = Split(text);
    // The number of scalars must match exactly: a float3 takes "1,2,3" but neither "1,2" nor
    // "1,2,3,4".
    if (int(tokens.size()) != count)
        return false;
    uint8_t* storage = static_cast<uint8_t*>(parameter->Value());
    for (int i = 0; i < count; ++i)
    {
        if (kind == 'i')
        {
            long long v;
            // The range spans int and uint together, from -2147483648 to 4294967295, because both
            // kinds share this branch.
            if (!ReadLong(tokens[size_t(i)], v) || v < -2147483648LL || v > 4294967295LL)
                return false;
            // Keeps the low 32 bits, so 4294967295 is stored as 0xFFFFFFFF, which a uint parameter
            // reads as the same number and an int parameter as -1.
            const int32_t w = int32_t(uint32_t(v));
            // Ints and floats lie 4 bytes apart and doubles 8. Copying bytes avoids any demand on
            // the alignment of the storage.
            std::memcpy(storage + 4 * i, &w, 4);
        }
        else
        {
            double v;
            if (!ReadDouble(tokens[size_t(i)], v))
                return false;
            if (kind == 'd')
                std::memcpy(storage + 8 * i, &v, 8);
            else
            {
                const float f = float(v);
                std::memcpy(storage + 4 * i, &f, 4);
            }
        }
    }
    // Copying into the storage bypasses the parameter's setters, so it has to be told that it now
    // has a value. This comes last, once each scalar has been read.
    parameter->MarkSet();
    return true;
}

// Gives the text that ConvertStringToParamValue reads back. An empty result can also mean that the
// type has no text form or the parameter no storage, which is why the writers test for it.
std::string AFragment::ParamValueToString(const AParameter& parameter)
{
    const int type = parameter.Type();
    if (type == AParameter::eBool || type == AParameter::eBool2)
        return parameter.AsBool() ? "true" : "false";
    if (type == AParameter::eString || type == AParameter::eString2)
        return parameter.AsString() ? Vyx::OS::Utf16ToUtf8(parameter.AsString()) : std::string();
    if (type == AParameter::eStringArray)
    {
        std::string all;
        const auto& names = parameter.AsUStringArray();
        for (size_t i = 0; i < names.size(); ++i)
        {
            if (i)
                all += ',';
            all += Utf8(names[i]);
        }
        return all;
    }
    char kind;
    const int count = ScalarCount(type, kind);
    const uint8_t* storage = static_cast<const uint8_t*>(parameter.Value());
    if (count == 0 || !storage)
        return std::string();
    std::string all;
    char number[40];
    for (int i = 0; i < count; ++i)
    {
        if (i)
            all += ',';
        if (kind == 'i')
        {
            int32_t v;
            std::memcpy(&v, storage + 4 * i, 4);
            // The same 32 bits print differently by type: 0xFFFFFFFF is "4294967295" for a uint
            // and "-1" for an int.
            if (type == AParameter::eUint)
                std::snprintf(number, sizeof(number), "%u", unsigned(uint32_t(v)));
            else
                std::snprintf(number, sizeof(number), "%d", int(v));
        }
        else if (kind == 'd')
        {
            double v;
            std::memcpy(&v, storage + 8 * i, 8);
            // Seventeen significant digits are enough for a double to read back as exactly the
            // same value.
            std::snprintf(number, sizeof(number), "%.17g", v);
        }
        else
        {
            float v;
            std::memcpy(&v, storage + 4 * i, 4);
            // Nine significant digits do the same for a float; 0.1 is written as 0.100000001 and
            // reads back to the same bits.
            std::snprintf(number, sizeof(number), "%.9g", double(v));
        }
        all += number;
    }
    return all;
}

// Escapes in one pass over the source, so an ampersand it writes is not escaped again: "a<b&c"
// becomes "a&lt;b&amp;c". Both quote characters are covered, which lets attribute values and
// element texts share it. Null appends nothing.
void AFragment::AppendXMLEscaped(Vyx::Objects::StringBuilderA& out, const char* text)
{
    if (!text)
        return;
    for (const char* p = text; *p; ++p)
    {
        switch (*p)
        {
        case '&':
            out.Append("&amp;");
            break;
        case '<':
            out.Append("&lt;");
            break;
        case '>':
            out.Append("&gt;");
            break;
        case '"':
            out.Append("&quot;");
            break;
        case '\'':
            out.Append("&apos;");
            break;
        default:
            out.Append(*p);
        }
    }
}

// A plain fragment cannot be read from XML text; a class that can, such as FragmentGraph,
// overrides this.
bool AFragment::FromXML(Vyx::Objects::StringBuilderA&)
{
    return false;
}

// Writes the opening tag and the common sections but not the closing tag, so that a derived class
// can add its own sections and then has to close the element itself.
void AFragment::ToXML(Vyx::Objects::StringBuilderA& out) const
{
    out.Append("<fragment");
    Attribute(out, "uiName", Utf8(mName).c_str());
    Attribute(out, "name", Utf8(mInternalName).c_str());
    const char* typeName = FragTypeToString(FragmentType());
    // The temporary string lives until the call returns, so passing its characters is valid here.
    Attribute(out, "type", typeName ? typeName : std::to_string(FragmentType()).c_str());
    Attribute(out, "feature_level", std::to_string(mFeatureLevel).c_str());
    out.Append(">\r\n");

    // An empty description or keyword is written as none: an element without
    // text reads back as none, so writing it would not read back the same.
    if (mDescription && mDescription->Length() > 0)
    {
        Line(out, 4, "<description>");
        AppendXMLText(out, Utf8(mDescription));
        out.Append("</description>\r\n");
    }
    for (Vyx::Objects::UString* keyword : mKeywords)
    {
        if (!keyword || keyword->Length() == 0)
            continue;
        Line(out, 4, "<keyword>");
        AppendXMLText(out, Utf8(keyword));
        out.Append("</keyword>\r\n");
    }

    Line(out, 4, "<properties>\r\n");
    // The declarations come first, for set and unset inputs alike, with the type name as the
    // element tag. An input whose type has no name is left out.
    for (int i = 0; i < mInputs.Count(); ++i)
    {
        AParameter* p = mInputs[i];
        const char* type = ParamTypeToStringA(p->Type());
        if (!type)
            continue;
        Line(out, 8, "<");
        out.Append(type);
        Attribute(out, "name", Utf8(p->Name()).c_str());
        if (p->ArraySize() != 0)
            Attribute(out, "size", std::to_string(p->ArraySize()).c_str());
        if (p->Semantic())
            Attribute(out, "semantic", Utf8(p->Semantic()).c_str());
        // Set and Changed describe the current value, not the declaration, so they are masked out,
        // and the attribute appears only if other bits remain. A parameter that is Public and Set
        // is written with flags "1".
        if (uint32_t flags = p->Flags() & ~AParameter::kFlagSetAndChanged)
            Attribute(out, "flags", std::to_string(flags).c_str());
        auto* in = static_cast<InParameter*>(p->GetInterface(InParameter::InterfaceID()));
        if (in && in->EvaluatedByOwner())
            Attribute(out, "evaluatedByOwner", "true");
        out.Append(" />\r\n");
    }
    Line(out, 4, "</properties>\r\n");

    Line(out, 4, "<values>\r\n");
    // A second pass, so that each value follows the declaration of its input. Only inputs that
    // were set appear here.
    for (int i = 0; i < mInputs.Count(); ++i)
    {
        AParameter* p = mInputs[i];
        const char* type = ParamTypeToStringA(p->Type());
        if (!type || !p->IsSet())
            continue;
        const std::string value = ParamValueToString(*p);
        // An empty text usually means the type has no text form. For eString and eStringArray it
        // is a value in itself and is written.
        if (value.empty() && p->Type() != AParameter::eString && p->Type() != AParameter::eStringArray)
            continue;
        Line(out, 8, "<");
        out.Append(type);
        Attribute(out, "name", Utf8(p->Name()).c_str());
        Attribute(out, "value", value.c_str());
        out.Append(" />\r\n");
    }
    Line(out, 4, "</values>\r\n");

    Line(out, 4, "<outputs>\r\n");
    for (int i = 0; i < mOutputs.Count(); ++i)
    {
        AParameter* p = mOutputs[i];
        // An output that stands for another parameter is stored as an alias element, not under its
        // type, so the link is kept and not just the type.
        auto* alias = static_cast<AliasParameter*>(p->GetInterface(AliasParameter::InterfaceID()));
        const char* type = alias ? "alias" : ParamTypeToStringA(p->Type());
        if (!type)
            continue;
        Line(out, 8, "<");
        out.Append(type);
        // An alias is written under the name of the parameter it stands for, which is how that
        // parameter can be found again. Without a target it falls back to its own name.
        Attribute(out, "name",
                  Utf8(alias && alias->Aliased() ? alias->Aliased()->Name() : p->Name()).c_str());
        if (p->Semantic())
            Attribute(out, "semantic", Utf8(p->Semantic()).c_str());
        out.Append(" />\r\n");
    }
    Line(out, 4, "</outputs>\r\n");
}

} // namespace Vyx::Devices
