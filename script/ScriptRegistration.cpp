#include "script/ScriptRegistration.h"

#include "script/plugins/ScriptPipeRenderer.h"
#include "script/system/SystemFragments.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
const PrototypeEntry kPrototypes[] = {
    {u"ScriptPipeRenderer", &MakePrototype<ScriptPipeRenderer>}, {nullptr, nullptr}, // end of the table
};
} // namespace

const SubsystemRegistration& ScriptRegistration()
{
    static const SubsystemRegistration registration{kPrototypes, &RegisterSystemFragments, nullptr};
    return registration;
}
} // namespace Graphics
} // namespace Vyx
