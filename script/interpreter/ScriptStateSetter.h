#pragma once

#include "foundation/Export.h"
#include "platform/devices/states/ExtendedStateSetter.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Devices
{
class ADrawContext;
class AParameter;
} // namespace Devices
namespace Graphics
{
// The extended state setter a script keeps in a "stateSetter" variable, held
// by reference like every other variable value.
class VYX_GRAPHICS_API ScriptStateSetter : public Objects::ARefCounted, public Devices::ExtendedStateSetter
{
public:
    explicit ScriptStateSetter(Devices::ADrawContext* context);

    VYX_CLASS_IDENTITY(ScriptStateSetter, u"ScriptStateSetter", ARefCounted)

    // The state setter held by a variable, or null.
    static ScriptStateSetter* Of(Devices::AParameter* variable);
};
} // namespace Graphics
} // namespace Vyx
