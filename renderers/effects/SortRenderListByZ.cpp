/*
 * Sorts a traversal-state list by depth along the current view direction. Execute finds the list
 * through a script variable, lends it a depth setting and the draw context's view direction for
 * one Sort call, and then puts the list's own settings back.
 */
#include "renderers/effects/SortRenderListByZ.h"

#include "pipeline/lists/TraversalStateList.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/system/Sys.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
SortRenderListByZ::SortRenderListByZ()
{
    Name(Objects::Intern(u"VE_SortRenderListByZ"));
}

bool SortRenderListByZ::Execute(ScriptInterpreter* interpreter, Objects::UString* list, Objects::UString*,
                                Objects::UString*)
{
    Devices::ADrawContext* dc = interpreter ? interpreter->DrawContext() : nullptr;
    Devices::AParameter* variable = interpreter && list ? interpreter->FindParam(list) : nullptr;
    Objects::ARefCounted* held = variable ? variable->AsCountedObject() : nullptr;
    auto* states =
        held ? static_cast<TraversalStateList*>(held->GetInterface(TraversalStateList::InterfaceID()))
             : nullptr;
    // Both are required: the context supplies the view direction and the variable the list.
    // Failing here leaves the list untouched.
    if (!dc || !states)
    {
        Devices::Sys::Warning(u"SortRenderListByZ needs a traversal-state list variable.",
                              list && list->Text() ? list->Text() : u"");
        return false;
    }
    // The list's own sort settings are kept: only its order changes.
    const unsigned int type = states->SortType();
    const vec3<float> vector = states->SortVector();
    // Sort takes no arguments and works from the list's stored settings, so both must be set
    // before the call and restored only after it.
    states->SortType(eSortDepth);
    states->SortVector(dc->ViewDirection());
    states->Sort();
    states->SortType(type);
    states->SortVector(vector);
    return true;
}
} // namespace Graphics
} // namespace Vyx
