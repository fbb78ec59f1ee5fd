/*
 * Answers the one registration record that pairs the prototype table with Start. The record is a
 * function-local static, built on the first call and shared by later ones; the table's null pair
 * must stay last, after any new entry.
 */
#include "script/ScriptRegistration.h"

#include "script/plugins/ScriptPipeRenderer.h"
#include "script/standard/RenderingGraphFragments.h"
#include "script/system/SystemFragments.h"
#include "script/system/regions/ComposeRegionFragment.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
const PrototypeEntry kPrototypes[] = {
    {u"ScriptPipeRenderer", &MakePrototype<ScriptPipeRenderer>},
    {u"VE_ClearFragment", &MakeClearFragment},
    {u"VE_Draw3DFragment", &MakeDraw3DFragment},
    {nullptr, nullptr}, // end of the table
};

void Start()
{
    RegisterSystemFragments();
    InitComposeRegionFragment();
}
} // namespace

const SubsystemRegistration& ScriptRegistration()
{
    static const SubsystemRegistration registration{kPrototypes, &Start, nullptr};
    return registration;
}
} // namespace Graphics
} // namespace Vyx
