/*
 * Switches the active graphic scheme between transparency modes on behalf of a script and keeps
 * the draw context's depth texture in step for the modes that need one. Execute reads the mode
 * number, then sorts it into three groups: set as given, set together with a depth texture, or
 * reset to 0.
 */
#include "renderers/effects/lists/OITCallback.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/states/SamplerStateCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/TextureInstance.h"
#include "renderers/effects/CallbackSupport.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
OITCallback::OITCallback()
{
    Name(Objects::Intern(u"OITCallback"));
}

bool OITCallback::Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString* arg1,
                          Objects::UString*)
{
    int mode = 0;
    if (!CallbackSupport::IntOperand(interpreter, arg0, mode))
    {
        Devices::Sys::Warning(u"OIT: Bad OIT mode parameter of OITCallback");
        return false;
    }
    Devices::GraphicScheme* scheme = CallbackSupport::Scheme(interpreter);
    Devices::ADrawContext* dc = interpreter->DrawContext();
    if (!scheme || !dc)
        return false;
    switch (mode)
    {
    // These modes leave the context's depth texture untouched, so one set earlier by mode 4 or 5
    // stays until a mode from the default group clears it.
    case 1:
    case 2:
    case 3:
    case 6:
    case 7:
    case 8:
        scheme->OITMode(mode);
        return true;
    case 4:
    case 5:
    {
        // Everything that can fail in this case comes before the scheme and context are changed,
        // so a missing variable or target leaves the earlier mode and depth texture in force.
        Devices::AParameter* variable = CallbackSupport::Variable(interpreter, arg1);
        if (!variable)
        {
            Devices::Sys::Warning(u"OIT: Missing Depth Target Parameter for depth peeling.");
            return false;
        }
        Devices::ATarget* depth = variable->AsTarget();
        if (!depth)
        {
            Devices::Sys::Warning(u"OIT: Empty Depth Target");
            return false;
        }
        // The target is wrapped in a new texture instance so that it can carry its own sampler
        // state; without a virtual device that state is not set here.
        Objects::AutoPtr<Devices::TextureInstance> texture = Objects::MakeShared<Devices::TextureInstance>(depth);
        if (!texture)
            return false;
        // Depth peeling reads the depth of the pixel it draws: point sampled, clamped.
        if (Devices::AVirtualDevice* device = interpreter->VirtualDevice())
            texture->SamplerState(
                device->Caches().SamplerStates().Acquire(Devices::eFilterPoint, Devices::eAddressClamp));
        scheme->OITMode(mode);
        dc->DepthTexture(texture.Get());
        return true;
    }
    default:
        // Mode 0, negative numbers and unlisted ones such as 9 end here, and the call reports
        // success.
        scheme->OITMode(0);
        dc->DepthTexture(nullptr);
        return true;
    }
}
} // namespace Graphics
} // namespace Vyx
