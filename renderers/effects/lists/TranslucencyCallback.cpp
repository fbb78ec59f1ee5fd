/*
 * Gives the draw context a thickness map taken from a script's target variable, or removes the one
 * it has. Execute wraps the target in a texture instance with a linear, clamped sampler before
 * handing it to the context.
 */
#include "renderers/effects/lists/TranslucencyCallback.h"

#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/states/SamplerStateCache.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/TextureInstance.h"
#include "renderers/effects/CallbackSupport.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
TranslucencyCallback::TranslucencyCallback()
{
    Name(Objects::Intern(u"VE_TranslucencyCallback"));
}

bool TranslucencyCallback::Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString*,
                                   Objects::UString*)
{
    Devices::ADrawContext* dc = interpreter ? interpreter->DrawContext() : nullptr;
    if (!dc)
        return false;
    // No operand is a request to clear the map and succeeds. An operand that leads to no target is
    // an error instead, and leaves the current map in place.
    if (!arg0 || arg0->Length() == 0)
    {
        dc->ThicknessMap(nullptr);
        return true;
    }
    Devices::ATarget* thickness = CallbackSupport::TargetOf(CallbackSupport::Variable(interpreter, arg0));
    if (!thickness)
    {
        Devices::Sys::Warning(u"Translucency: Missing the thickness map.");
        return false;
    }
    Objects::AutoPtr<Devices::TextureInstance> texture = Objects::MakeShared<Devices::TextureInstance>(thickness);
    if (!texture)
        return false;
    // The interpreter cannot be null here, since the draw context checked above came from it.
    texture->SamplerState(
        Devices::AcquireSamplerState(interpreter->VirtualDevice(), Objects::Intern(u"LinearClamp")));
    dc->ThicknessMap(texture.Get());
    return true;
}
} // namespace Graphics
} // namespace Vyx
