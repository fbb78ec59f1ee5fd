/*
 * Turns a filter name and a width into one half of a symmetric, normalized kernel and stores it in
 * a matrix variable of the running script. Execute resolves the filter and width through the
 * interpreter, hands plain values to Weights, and creates the script's variable only once the
 * weights exist. So a bad argument leaves the script's variables as they were.
 */
#include "script/standard/ComputeFilterCoeffs.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/devices/Parameter.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/strings/KString.h"
#include "platform/objects/strings/UString.h"
#include "platform/os/OS.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;

namespace
{
void Report(const wchar* message)
{
    Devices::Sys::Error(message, u"ComputeFilterCoeffs");
}

// A text argument: the string of the variable it names, else the text itself.
const wchar* TextOf(ScriptInterpreter& interpreter, Objects::UString* argument)
{
    if (!argument)
        return nullptr;
    AParameter* p = interpreter.FindParam(argument);
    if (p && p->Type() == AParameter::eString)
        return p->AsString();
    return argument->Text();
}

// A number argument: the value of the float or integer variable it names, else
// the text read as a number.
bool NumberOf(ScriptInterpreter& interpreter, Objects::UString* argument, float& value)
{
    if (!argument)
        return false;
    if (AParameter* p = interpreter.FindParam(argument))
    {
        // A variable that exists but holds no value fails here; its name is not tried as a number
        // instead.
        if (!p->IsSet())
            return false;
        if (p->Type() == AParameter::eFloat)
            value = p->AsFloat();
        else if (p->Type() == AParameter::eInt || p->Type() == AParameter::eIntCode)
            value = static_cast<float>(p->AsInt());
        else
            return false;
        return true;
    }
    const std::string text = OS::Utf16ToUtf8(argument->Text());
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    // Something must be read and nothing may follow it: "8.0" passes, "8px" fails.
    return end != text.c_str() && *end == '\0';
}
} // namespace

bool ComputeFilterCoeffs::Weights(const wchar* filter, float width, float (&weights)[kWeightCount])
{
    if (!filter || !std::isfinite(width) || width <= 0.0f)
        return false;
    const std::u16string name(filter);
    const bool gaussian = name == u"gaussianFilter";
    if (!gaussian && name != u"boxFilter")
        return false;
    // Width 8 gives radius 4, nine taps in all. Width 40 would give 20 and is cut to 15, the last
    // index of the array.
    const int radius = std::min(kWeightCount - 1, static_cast<int>(width * 0.5f));
    // Width 8 gives a sigma of about 1.33; the floor of 0.5 takes over below width 3.
    const double sigma = std::max(width / 6.0, 0.5);
    double total = 0.0;
    double w[kWeightCount] = {};
    for (int k = 0; k <= radius; ++k)
    {
        w[k] = gaussian ? std::exp(-0.5 * double(k) * double(k) / (sigma * sigma)) : 1.0;
        // Every weight but the centre serves two texels. A box of width 4 totals 1 + 2 + 2 = 5, so
        // each weight becomes 0.2.
        total += k == 0 ? w[k] : 2.0 * w[k];
    }
    // Runs past the radius too, so that the unused entries are written as zeros.
    for (int k = 0; k < kWeightCount; ++k)
        weights[k] = static_cast<float>(w[k] / total);
    return true;
}

bool ComputeFilterCoeffs::Execute(ScriptInterpreter* interpreter, Objects::UString* filter,
                                  Objects::UString* width, Objects::UString* coefficients)
{
    if (!interpreter)
        return false;
    if (!coefficients || coefficients->Length() == 0)
    {
        Report(u"ComputeFilterCoeffs needs the name of the variable for its coefficients.");
        return false;
    }
    float w = 0.0f;
    if (!NumberOf(*interpreter, width, w))
    {
        Report(u"ComputeFilterCoeffs: the filter width is not a number.");
        return false;
    }
    float weights[kWeightCount];
    if (!Weights(TextOf(*interpreter, filter), w, weights))
    {
        Report(u"ComputeFilterCoeffs: unknown filter or a width that is not positive.");
        return false;
    }
    AParameter* variable = interpreter->AddNewParam(coefficients, AParameter::eMatrix, true);
    if (!variable || variable->Type() != AParameter::eMatrix)
    {
        Report(u"ComputeFilterCoeffs: the coefficients variable cannot be made.");
        return false;
    }
    variable->AsMatrix(weights);
    return true;
}
} // namespace Graphics
} // namespace Vyx
