/*
 * Sorts a script's traversal-state list by depth along a viewing direction. Execute takes the view
 * matrix from the named camera or else from the draw context, gives its third column to the list
 * as the sort direction, and lets the list sort itself.
 */
#include "renderers/effects/lists/SortRenderListByZ.h"

#include "pipeline/lists/TraversalStateList.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/math/SharedMatrix.h"
#include "renderers/effects/CallbackSupport.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
SortRenderListByZ::SortRenderListByZ()
{
    Name(Objects::Intern(u"VE_SortRenderListByZ"));
}

bool SortRenderListByZ::Execute(ScriptInterpreter* interpreter, Objects::UString* list, Objects::UString* camera,
                                Objects::UString*)
{
    TraversalStateList* states = CallbackSupport::ListOf(CallbackSupport::Variable(interpreter, list));
    if (!states)
        return false;
    Objects::ADevMatrix view;
    // A camera operand that names no camera fails the call before the list is changed; it does not
    // fall back to the draw context.
    if (camera && camera->Length() > 0)
    {
        Devices::ARenderCamera* c = CallbackSupport::CameraOf(CallbackSupport::Variable(interpreter, camera));
        if (!c)
            return false;
        if (c->ViewMatrix())
            view = c->ViewMatrix()->Matrix();
    }
    else if (Devices::ADrawContext* dc = interpreter->DrawContext())
        view = dc->View();
    else
        return false;
    // The key of a state is its centre's view-space depth less the translation.
    states->SortVector({view.M13(), view.M23(), view.M33()});
    // Leaving out the translation shifts the keys equally and keeps their order: depths 15 and 55
    // with a translation of 5 become 10 and 50.
    states->SortType(eSortDepth);
    states->Sort();
    return true;
}
} // namespace Graphics
} // namespace Vyx
