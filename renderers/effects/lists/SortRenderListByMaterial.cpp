/*
 * Puts the states of a script's traversal-state list in material order. The work is done by the
 * list itself; Execute finds it and configures it.
 */
#include "renderers/effects/lists/SortRenderListByMaterial.h"

#include "pipeline/lists/TraversalStateList.h"
#include "renderers/effects/CallbackSupport.h"

namespace Vyx
{
namespace Graphics
{
SortRenderListByMaterial::SortRenderListByMaterial()
{
    Name(Objects::Intern(u"SortRenderListByMaterial"));
}

bool SortRenderListByMaterial::Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString*,
                                       Objects::UString*)
{
    TraversalStateList* states = CallbackSupport::ListOf(CallbackSupport::Variable(interpreter, arg0));
    if (!states)
        return false;
    // Sort takes no arguments and works from the list's own settings, so the key and the parallel
    // flag have to be set first.
    states->SortType(eSortMaterial);
    states->IsParallelSort(true);
    states->Sort();
    return true;
}
} // namespace Graphics
} // namespace Vyx
