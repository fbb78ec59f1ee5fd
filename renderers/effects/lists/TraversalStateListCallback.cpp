/*
 * Tells a script whether a traversal-state list has anything in it, by comparing the list's count
 * with zero and writing the answer to a bool variable.
 */
#include "renderers/effects/lists/TraversalStateListCallback.h"

#include "pipeline/lists/TraversalStateList.h"
#include "renderers/effects/CallbackSupport.h"

namespace Vyx
{
namespace Graphics
{
TraversalStateListCallback::TraversalStateListCallback()
{
    Name(Objects::Intern(u"VE_TraversalStateListCallback"));
}

bool TraversalStateListCallback::Execute(ScriptInterpreter* interpreter, Objects::UString* arg0,
                                         Objects::UString* arg1, Objects::UString*)
{
    TraversalStateList* states = CallbackSupport::ListOf(CallbackSupport::Variable(interpreter, arg0));
    Devices::AParameter* result = CallbackSupport::Variable(interpreter, arg1, Devices::AParameter::eBool);
    // On failure the bool keeps its old value, so a script has to tell a failed call from an empty
    // list by the return value.
    if (!states || !result)
        return false;
    CallbackSupport::WriteBool(result, states->Count() > 0);
    return true;
}
} // namespace Graphics
} // namespace Vyx
