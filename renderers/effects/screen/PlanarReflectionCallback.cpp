/*
 * Translates three script settings for planar reflections into the variables that switch and size
 * the blur and distance steps. Execute looks up its inputs and outputs by fixed name and type, and
 * writes nothing unless they are all there. For example, blur type 3 with amounts (4, 8) turns the
 * extra blur, distance and dilate switches on, leaves the main blur off and sets the dilate amount
 * to 12.
 */
#include "renderers/effects/screen/PlanarReflectionCallback.h"

#include <algorithm>
#include <cstring>

#include "platform/objects/strings/UString.h"
#include "renderers/effects/CallbackSupport.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;

PlanarReflectionCallback::PlanarReflectionCallback()
{
    Name(Objects::Intern(u"PlanarReflectionCallback"));
}

bool PlanarReflectionCallback::Execute(ScriptInterpreter* interpreter, Objects::UString*, Objects::UString*,
                                       Objects::UString*)
{
    const auto in = [&](const wchar* name, int type)
    { return CallbackSupport::Variable(interpreter, Objects::Intern(name), type); };
    AParameter* intensity = in(u"@IntensityType", AParameter::eInt);
    AParameter* blur = in(u"@BlurType", AParameter::eInt);
    AParameter* amount = in(u"@BlurAmount", AParameter::eInt2);
    // Differs from the input by its prefix and type: the int2 is read from "@BlurAmount" and
    // written here as floats.
    AParameter* blurAmount = in(u"_BlurAmount", AParameter::eFloat2);
    AParameter* useMain = in(u"_UseBlurMain", AParameter::eBool);
    AParameter* mainAmount = in(u"_UseBlurMain_Amount", AParameter::eInt);
    AParameter* useExtra = in(u"_UseBlurExtra", AParameter::eBool);
    AParameter* useDistance = in(u"_UseDistance", AParameter::eBool);
    AParameter* useDilate = in(u"_UseDistanceDilate", AParameter::eBool);
    AParameter* dilateAmount = in(u"_UseDistanceDilate_Amount", AParameter::eInt);
    if (!intensity || !blur || !amount || !amount->Value() || !blurAmount || !useMain || !mainAmount || !useExtra ||
        !useDistance || !useDilate || !dilateAmount)
        return false;
    const int I = intensity->AsInt(), B = blur->AsInt();
    int ab[2] = {0, 0};
    // Copies the two ints straight out of the variable's storage, which is why the lookup asks for
    // eInt2 and the storage pointer is checked above.
    std::memcpy(ab, amount->Value(), sizeof(ab));
    const int a = ab[0], b = ab[1];
    blurAmount->AsFloat2(float(a), float(b));
    // The main blur depends on the first amount alone, while the extra blur accepts either amount
    // being nonzero.
    CallbackSupport::WriteBool(useMain, B == 1 && a >= 1);
    mainAmount->AsInt(a);
    CallbackSupport::WriteBool(useExtra, B >= 2 && (a != 0 || b != 0));
    // Distance can be switched on by either type being 3, but dilation needs the blur type to be
    // 3.
    CallbackSupport::WriteBool(useDistance, B == 3 || I == 3);
    CallbackSupport::WriteBool(useDilate, B == 3);
    const int largest = std::max(a, b);
    // Rounds the larger amount up to one of three steps: 2 stays 2, 3 to 6 give 6, and 7 or more
    // gives 12. It is written even when dilation is off.
    dilateAmount->AsInt(largest <= 2 ? 2 : (largest <= 6 ? 6 : 12));
    return true;
}
} // namespace Graphics
} // namespace Vyx
