/*
 * Sets up a state setter from a draw context and finds the one a script variable holds.
 */
#include "script/interpreter/ScriptStateSetter.h"

#include "platform/devices/Parameter.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
ScriptStateSetter::ScriptStateSetter(Devices::ADrawContext* context)
{
    if (context)
        Initialization(*context);
}

ScriptStateSetter* ScriptStateSetter::Of(Devices::AParameter* variable)
{
    Objects::ARefCounted* object = variable ? variable->AsCountedObject() : nullptr;
    // The static_cast relies on GetInterface answering this class's InterfaceID with a
    // ScriptStateSetter pointer.
    return object ? static_cast<ScriptStateSetter*>(object->GetInterface(InterfaceID())) : nullptr;
}
} // namespace Graphics
} // namespace Vyx
