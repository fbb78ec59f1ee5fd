/*
 * Works out the pixel size of a scaled-down or scaled-up target and the factor that makes up for
 * rounding it to whole pixels. Execute takes the relative size from a variable or from literal
 * text, and writes both results to fixed-name script variables after the last check, so a failed
 * call changes neither.
 */
#include "renderers/effects/screen/ExposureCallback.h"

#include <algorithm>

#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"
#include "renderers/effects/CallbackSupport.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
ExposureCallback::ExposureCallback()
{
    Name(Objects::Intern(u"ExposureCallback"));
}

bool ExposureCallback::Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString* arg1,
                               Objects::UString* arg2)
{
    using Devices::AParameter;
    // Compares pointers, not characters, so it relies on both strings being interned.
    if (CallbackSupport::Command(interpreter, arg0) != Objects::Intern(u"CalculateResolution"))
        return true;
    Devices::ATarget* target = CallbackSupport::TargetOf(CallbackSupport::Variable(interpreter, arg1));
    AParameter* size = CallbackSupport::Variable(interpreter, Objects::Intern(u"targetSize"));
    AParameter* scale = CallbackSupport::Variable(interpreter, Objects::Intern(u"uvScaleFactor"));
    if (!target || !arg2 || !size || !scale)
        return false;
    // These two switches are optional: an undeclared one counts as off.
    AParameter* modify = CallbackSupport::Variable(interpreter, Objects::Intern(u"@modifySize"));
    AParameter* factor = CallbackSupport::Variable(interpreter, Objects::Intern(u"@calcuScaleFactor"));
    const bool modifySize = modify && modify->AsBool();
    const bool calculateScale = factor && factor->AsBool();
    float relative[2] = {0.0f, 0.0f};
    // A variable of that name wins over reading the operand as text, and one of another type is an
    // error, not a reason to try the text.
    if (AParameter* given = CallbackSupport::Variable(interpreter, arg2))
    {
        if (given->Type() != AParameter::eFloat2)
        {
            Devices::Sys::Error(u"(AcquireTarget: Invalid size)");
            return false;
        }
        relative[0] = given->AsFloat2().x;
        relative[1] = given->AsFloat2().y;
    }
    else if (!ScriptInterpreter::ConvertFloatCSL(arg2->Text(), 2, relative))
    {
        Devices::Sys::Error(u"(AcquireTarget: Invalid size)");
        return false;
    }
    const int w = target->Width(), h = target->Height();
    const int x = int(float(w) * relative[0]), y = int(float(h) * relative[1]);
    // Without the switch, a product below one pixel is raised to 1; with it, the extra pixel is
    // added even to whole results.
    const int sizeX = modifySize ? x + 1 : std::max(x, 1);
    const int sizeY = modifySize ? y + 1 : std::max(y, 1);
    size->AsFloat2(float(sizeX), float(sizeY));
    // For a width of 1921 and a relative size of 0.25, 480.25 truncates to 480 and the factor is
    // 480 / 0.25 / 1921, about 0.9995; with the extra pixel it is 481 and about 1.0016. The tests
    // keep zeros out of the divisors.
    if (calculateScale && relative[0] != 0.0f && relative[1] != 0.0f && w > 0 && h > 0)
        scale->AsFloat2(float(sizeX) / relative[0] / float(w), float(sizeY) / relative[1] / float(h));
    else
        scale->AsFloat2(1.0f, 1.0f);
    return true;
}
} // namespace Graphics
} // namespace Vyx
