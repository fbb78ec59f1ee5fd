/*
 * Prepares the ground plane drawn beneath a lat-long sky, using only script variables as input and
 * output. Execute first checks the sky technique, then wraps the ground's render item in a new
 * traversal state and a new list, and hands the list back through a variable. The one thing shared
 * between calls is the template state, which every new state is made from.
 */
#include "renderers/effects/screen/SkyBoxRenderGroundCallback.h"

#include "core/states/TraversalState.h"
#include "pipeline/lists/TraversalStateList.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/system/Sys.h"
#include "platform/os/OS.h"
#include "renderers/effects/CallbackSupport.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// The state every ground state is reset from, made once (thread-safely) and
// kept for the process.
TraversalState* GroundTemplate()
{
    static TraversalState* const state =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    return state;
}
} // namespace

SkyBoxRenderGroundCallback::SkyBoxRenderGroundCallback()
{
    Name(Objects::Intern(u"SkyBoxRenderGroundCallback"));
}

bool SkyBoxRenderGroundCallback::Execute(ScriptInterpreter* interpreter, Objects::UString*, Objects::UString*,
                                         Objects::UString*)
{
    using Devices::AParameter;
    AParameter* technique = CallbackSupport::Variable(interpreter, Objects::Intern(u"@skytech"), AParameter::eString);
    AParameter* latLong = CallbackSupport::Variable(interpreter, Objects::Intern(u"_UseLatLong"), AParameter::eBool);
    const wchar* text = technique ? technique->AsString() : nullptr;
    // A missing variable or null text takes the same path as a different technique. Interning both
    // sides makes this a pointer comparison.
    if (!text || Objects::Intern(text) != Objects::Intern(u"RenderSkyLatLong"))
    {
        CallbackSupport::WriteBool(latLong, false);
        Devices::Sys::Warning(u"Virtual Ground Plane: Only support lat-long image layout.");
        return false;
    }
    CallbackSupport::WriteBool(latLong, true);
    AParameter* itemVariable = CallbackSupport::Variable(interpreter, Objects::Intern(u"@groundRenderItem"));
    Objects::ARefCounted* held = itemVariable ? itemVariable->AsCountedObject() : nullptr;
    auto* item = held ? dynamic_cast<Devices::RenderItem*>(held) : nullptr;
    AParameter* ground = CallbackSupport::Variable(interpreter, Objects::Intern(u"_GroundPlane"));
    TraversalState* model = GroundTemplate();
    // The flag written above stays true when one of these is missing; only the ground list is not
    // replaced.
    if (!item || !ground || !model)
        return false;
    // Each call builds its own list and state, so a list handed out earlier is not changed by this
    // one.
    Objects::AutoPtr<TraversalStateList> list = Objects::MakeShared<TraversalStateList>();
    TraversalState* state = list ? TraversalState::NewTraversalState(model) : nullptr;
    if (!state)
        return false;
    state->AddItem(item);
    list->Add(state);
    ground->AsCountedObject(list.Get());
    return true;
}
} // namespace Graphics
} // namespace Vyx
