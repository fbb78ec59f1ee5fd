// The rendering-style parameter table.

#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/system/Sys.h"
#include "script/library/ScriptFragmentHelper.h"
#include "script/library/graphs/GraphStage.h"

namespace Vyx
{
namespace Utilities
{
namespace
{
// The number of columns in the table and the bound SetStyleParameters checks a style against.
// Raising it without extending the rows still compiles, and the values left out become 0.
constexpr int kStyleCount = 11;

// Selects the setter Assign calls, since the table stores each value as a float whatever the type
// of the input.
enum class EValueType
{
    eBool,
    eInt,
    eFloat,
    eFloat3,
};

// One input of the table with its value in each style.
struct StyleInput
{
    // Also the key for the lookup on the fragment, so it must match the input's name exactly; a
    // misspelt one is counted as missing.
    const wchar* name;
    EValueType type;
    // Indexed by the style's number. For wcSpatialRadius, style 6 reads the seventh value, 3.
    float values[kStyleCount];
};

// Set after the posterization inputs, in this order, in every style.
// clang-format off
const StyleInput kStyleInputs[] = {
    {u"wcColorDistance", EValueType::eFloat,
     {1.0f, 17.2f, 8.650167f, 39.02463f, 55.02304f, 2.135075f, 11.37486f, 39.44212f, 45.15152f, 10.84384f, 13.90362f}},
    {u"wcSpatialRadius", EValueType::eInt, {1, 6, 6, 6, 6, 1, 3, 6, 6, 3, 2}},
    {u"wcEdgeRadius", EValueType::eInt, {1, 1, 2, 0, 6, 3, 1, 1, 3, 3, 2}},
    {u"wcEdgeIntensity", EValueType::eFloat,
     {0.12f, 0.018829f, 0.255758f, 0.740953f, 0.613241f, 0.120388f, 0.032751f, 0.042579f, 0.120388f, 0.278787f, 0.162402f}},
    {u"wcNoiseScale", EValueType::eFloat,
     {0.155f, 0.494929f, 0.094957f, 0.084029f, 0.344135f, 0.310792f, 0.033879f, 0.044704f, 0.034198f, 0.222439f, 0.170279f}},
    {u"wcFillNoiseAmp", EValueType::eFloat,
     {0.373f, 0.196907f, 0.036437f, 0.655446f, 0.734421f, 0.010452f, 0.323772f, 0.250159f, 0.548044f, 1.08f, 0.231306f}},
    {u"wcWashTurbulence", EValueType::eInt, {5, 1, 1, 5, 5, 0, 5, 5, 1, 5, 3}},
    {u"wcWashSmoothness", EValueType::eFloat,
     {1.37f, 1.611261f, 1.729844f, 1.747496f, 1.359813f, 1.597235f, 1.355675f, 1.291513f, 1.505936f, 1.553581f, 1.457997f}},
    {u"wcPigmentScale", EValueType::eFloat,
     {1.17f, 1.853081f, 1.387517f, 0.506902f, 0.509078f, 0.694572f, 2.091133f, 0.212899f, 0.694572f, 1.217225f, 1.720623f}},
    {u"wcPigmentContrast", EValueType::eFloat,
     {0.212f, 0.562804f, 1.021438f, 1.299117f, 0.600695f, 0.326843f, 1.710887f, 0.162955f, 0.326843f, 0.922227f, 0.995848f}},
    {u"paperScale", EValueType::eFloat,
     {2.17f, 0.743721f, 2.495056f, 0.572878f, 0.548769f, 1.437407f, 0.758919f, 1.033647f, 0.578372f, 2.074328f, 2.406796f}},
    {u"noiseScale", EValueType::eFloat,
     {0.54f, 0.211663f, 0.45208f, 0.606161f, 0.464926f, 0.511389f, 0.51879f, 0.411763f, 0.487272f, 0.35056f, 0.316541f}},
    {u"lineNoiseAmp", EValueType::eFloat,
     {0.000661f, 0.002444f, 0.002169f, 0.001521f, 0.000214f, 0.002971f, 0.002649f, 0.001532f, 0.002971f, 0.003921f, 0.0011f}},
    {u"fillNoiseAmp", EValueType::eFloat,
     {0.001185f, 0.001086f, 0.000776f, 0.000642f, 0.001276f, 0.00069f, 0.000084f, 0.001717f, 0.000412f, 0.001982f, 0.001791f}},
    {u"sceneAdd", EValueType::eFloat3,
     {0.135f, 0.135f, 0.135f, 0.135f, 0.135f, 0.135f, 0.135f, 0.135f, 0.135f, 0.135f, 0.135f}},
    {u"frayStrength", EValueType::eFloat,
     {0.306f, 1.173937f, 0.4047f, 1.232344f, 0.781414f, 1.317368f, 0.15689f, 0.833326f, 1.175475f, 0.028498f, 0.168169f}},
    {u"blendPaper", EValueType::eBool, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {u"paperStrength", EValueType::eFloat,
     {0.139f, 0.095524f, 0.018882f, 0.248359f, 0.358593f, 0.132256f, 0.272568f, 0.399479f, 0.236286f, 0.150992f, 0.151624f}},
    {u"octaveLimit", EValueType::eInt, {5, 5, 1, 1, 5, 1, 1, 1, 1, 1, 1}},
};
// clang-format on

void Assign(Devices::InParameter* input, EValueType type, float value)
{
    switch (type)
    {
    case EValueType::eBool:
        input->AsBool(value != 0.0f);
        break;
    case EValueType::eInt:
        input->AsInt(int(value));
        break;
    case EValueType::eFloat:
        input->AsFloat(value);
        break;
    case EValueType::eFloat3:
        // One number fills the three components: sceneAdd's 0.135 becomes (0.135, 0.135, 0.135).
        input->AsFloat3(value, value, value);
        break;
    }
}

// The table's names, interned once.
Objects::UString* const* StyleInputNames()
{
    static const auto names = []
    {
        struct Names
        {
            Objects::UString* items[sizeof(kStyleInputs) / sizeof(kStyleInputs[0])];
        } n{};
        for (size_t i = 0; i < sizeof(kStyleInputs) / sizeof(kStyleInputs[0]); ++i)
            n.items[i] = Objects::Intern(kStyleInputs[i].name);
        return n;
    }();
    return names.items;
}
} // namespace

// Writes one column of the table, and the posterization inputs, to the fragment. Returns -1 for a
// style outside 0 to 10, with nothing written, or else the number of expected inputs the fragment
// lacks, 0 when all were found. A missing input does not stop the rest from being set, so a
// positive result means the style was applied in part.
int ScriptFragmentHelper::SetStyleParameters(Devices::AFragment* fragment, ERenderingStyle style)
{
    // The unsigned cast lets one comparison reject both ends of the range: a style of -1 becomes a
    // huge number and fails the check.
    const unsigned s = unsigned(style);
    if (s >= unsigned(kStyleCount))
        return -1;
    int missing = 0;
    // Looked up for every style, but a missing one adds to the count only for styles 0 and 7.
    Devices::InParameter* analytic = InputOf(fragment, VYX_GRAPH_NAME(u"useAnalyticPosterization"));
    Devices::InParameter* steps = InputOf(fragment, VYX_GRAPH_NAME(u"posterizeSteps"));
    Devices::InParameter* offset = InputOf(fragment, VYX_GRAPH_NAME(u"posterizeOffset"));
    // The two styles that posterize. Here the three inputs are required, so each one absent is
    // counted; a fragment with none of them starts the table loop with missing at 3.
    if (s == 0 || s == 7)
    {
        const bool zero = s == 0;
        for (Devices::InParameter* input : {analytic, steps, offset})
            if (!input)
                ++missing;
        if (analytic)
            analytic->AsBool(true);
        if (steps)
            steps->AsFloat(zero ? 3.65f : 7.798337f);
        if (offset)
            offset->AsFloat(zero ? 0.15f : 0.124165f);
    }
    else if (analytic)
    {
        // These styles need no posterization; a pass that has it is set to
        // leave the colours as they are (inputs it lacks are skipped).
        analytic->AsBool(true);
        if (steps)
            steps->AsFloat(256.0f);
        if (offset)
            offset->AsFloat(0.0f);
        Devices::Sys::Warning(u"Posterization pass is present but is not needed for this style.");
    }
    Objects::UString* const* names = StyleInputNames();
    // The index ties three things together: the interned name, the row's type and its value in
    // column s. For style 4, wcWashTurbulence is an eInt row holding 5, so its input receives
    // AsInt(5).
    for (size_t i = 0; i < sizeof(kStyleInputs) / sizeof(kStyleInputs[0]); ++i)
    {
        Devices::InParameter* input = InputOf(fragment, names[i]);
        if (!input)
            ++missing;
        else
            Assign(input, kStyleInputs[i].type, kStyleInputs[i].values[s]);
    }
    return missing;
}
} // namespace Utilities
} // namespace Vyx
