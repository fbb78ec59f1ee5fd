/*
 * Turns the script names of render states and their values into numbers. Each converter hands its
 * list of names to Lookup, which returns either the 1-based position or the entry of a parallel
 * value table. The order of a list is therefore part of the result: a name inserted in the middle
 * renumbers those after it or shifts them against their table. No state is kept between calls.
 */
#include "platform/devices/states/StateChangeConverter.h"

#include <string>

#include "platform/devices/DeviceTypes.h"

namespace Vyx::Devices
{

namespace
{
// Index (1-based) of text in a list of names, compared without regard to ASCII case; 0 when absent.
int Lookup(const wchar* text, std::initializer_list<const char*> names, const int* values = nullptr)
{
    if (!text)
        return 0;
    int i = 0;
    for (const char* name : names)
    {
        const wchar* t = text;
        const char* n = name;
        // Stops at the first difference or at the end of either string. Only A to Z are folded, on
        // both sides, so other characters must match exactly.
        while (*t && *n)
        {
            wchar a = *t, b = static_cast<wchar>(*n);
            if (a >= 'A' && a <= 'Z')
                a = static_cast<wchar>(a - 'A' + 'a');
            if (b >= 'A' && b <= 'Z')
                b = static_cast<wchar>(b - 'A' + 'a');
            if (a != b)
                break;
            ++t;
            ++n;
        }
        // Both strings must be used up, so a prefix is no match: "LessEqual" against "Less" still
        // has "Equal" left and goes on to its own entry. "front" in None, Front, Back matches at i
        // = 1 and gives 2, unless a table supplies the value.
        if (!*t && !*n)
            return values ? values[i] : i + 1;
        ++i;
    }
    return 0;
}
} // namespace

int StateChangeConverter::StringToStateChangeOp(const wchar* text)
{
    // The position is the operation number, "FillMode" 1 up to "AlphaTestReference" 36, so new
    // names belong at the end.
    return Lookup(text, {"FillMode",
                         "CullMode",
                         "ColorInterpolationEnable",
                         "DepthBias",
                         "DepthBiasBits",
                         "DepthBiasClamp",
                         "SlopeScaledDepthBias",
                         "DepthClipEnable",
                         "ScissorEnable",
                         "MultisampleEnable",
                         "AntialiasedLineEnable",
                         "PointSize",
                         "BlendFactor",
                         "AlphaToCoverageEnable",
                         "IndependentBlendEnable",
                         "SetBlendEnable",
                         "SetWriteMask",
                         "SourceBlend",
                         "DestinationBlend",
                         "BlendOperation",
                         "AlphaSourceBlend",
                         "AlphaDestinationBlend",
                         "AlphaBlendOperation",
                         "MultiSampleMask",
                         "DepthEnable",
                         "DepthWriteEnable",
                         "DepthFunction",
                         "StencilEnable",
                         "StencilReadMask",
                         "StencilWriteMask",
                         "ReferenceStencil",
                         "StencilFrontFaceOp",
                         "StencilBackFaceOp",
                         "AlphaTestEnable",
                         "AlphaTestFunction",
                         "AlphaTestReference"});
}

int StateChangeConverter::StringToFillMode(const wchar* text)
{
    // These values do not start at 1, so the position alone would be wrong.
    static const int values[] = {eFillWireframe, eFillSolid};
    return Lookup(text, {"Wireframe", "Solid"}, values);
}

int StateChangeConverter::StringToCullMode(const wchar* text)
{
    return Lookup(text, {"None", "Front", "Back"});
}

// Splits the text at '|' or '+' and combines the bits of the pieces. "Red | Blue" gives the pieces
// "Red " and " Blue", trimmed to 1 and 4, so the mask is 5. An unknown piece adds nothing, which
// makes it look the same as "None".
int StateChangeConverter::StringToColorWriteEnable(const wchar* text)
{
    if (!text)
        return 0;
    static const int values[] = {1, 2, 4, 8, 15, 0};
    int mask = 0;
    std::u16string part;
    // The loop has no end condition because the terminating zero must also close the last piece;
    // the break comes after that.
    for (const wchar* p = text;; ++p)
    {
        if (*p == u'|' || *p == u'+' || *p == 0)
        {
            while (!part.empty() && part.back() == u' ')
                part.pop_back();
            // Leading spaces are skipped by an offset. A piece of spaces only is already empty
            // here, matches no name and counts 0.
            size_t start = 0;
            while (start < part.size() && part[start] == u' ')
                ++start;
            const int v =
                Lookup(part.c_str() + start, {"Red", "Green", "Blue", "Alpha", "All", "None"}, values);
            mask |= v;
            part.clear();
            if (*p == 0)
                break;
        }
        else
            part.push_back(*p);
    }
    return mask;
}

int StateChangeConverter::StringToBlend(const wchar* text)
{
    // Runs parallel to the 17 names below; an entry added to one list needs its partner at the
    // same place in the other.
    static const int values[] = {
        eBlendZero,        eBlendOne,         eBlendSrcColor,     eBlendInvSrcColor, eBlendSrcAlpha,
        eBlendInvSrcAlpha, eBlendDestAlpha,   eBlendInvDestAlpha, eBlendDestColor,   eBlendInvDestColor,
        eBlendSrcAlphaSat, eBlendFactor,      eBlendInvFactor,    eBlendSrc1Color,   eBlendInvSrc1Color,
        eBlendSrc1Alpha,   eBlendInvSrc1Alpha};
    return Lookup(text,
                  {"Zero", "One", "SrcColor", "InvSrcColor", "SrcAlpha", "InvSrcAlpha", "DestAlpha",
                   "InvDestAlpha", "DestColor", "InvDestColor", "SrcAlphaSat", "BlendFactor",
                   "InvBlendFactor", "Src1Color", "InvSrc1Color", "Src1Alpha", "InvSrc1Alpha"},
                  values);
}

int StateChangeConverter::StringToBlendOperation(const wchar* text)
{
    return Lookup(text, {"Add", "Subtract", "RevSubtract", "Min", "Max"});
}

// Results run from "Never" 1 to "Always" 8, leaving 0 for null or unknown text.
int StateChangeConverter::StringToCompare(const wchar* text)
{
    return Lookup(text,
                  {"Never", "Less", "Equal", "LessEqual", "Greater", "NotEqual", "GreaterEqual", "Always"});
}

int StateChangeConverter::StringToStencilOperation(const wchar* text)
{
    return Lookup(text, {"Keep", "Zero", "Replace", "IncrSat", "DecrSat", "Invert", "Incr", "Decr"});
}

} // namespace Vyx::Devices
