/*
 * Declares and fills same-named parameters across two sets, working on values and clones so that
 * each set keeps its own objects. Names are compared as pointers, which relies on them being
 * interned.
 */
#include "pipeline/stages/base/AParameterMirror.h"

#include <new>

#include "pipeline/stages/base/StageNames.h"
#include "platform/devices/system/Sys.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;

void AParameterMirror::MirrorParameterDefinitions(Devices::AParameterSet& target,
                                                  Devices::AParameterSet& source)
{
    for (int i = 0; i < source.Count(); ++i)
    {
        AParameter* p = source[i];
        if (p->Name() == StageNames::StageName() || target.Contains(p->Name()) || !p->IsPublic())
            continue;
        AParameter* copy = p->Clone();
        if (!copy || copy->CopyFailed())
        {
            // Nothing holds a reference to the failed clone yet, so it is deleted directly.
            if (copy)
                copy->Delete();
            Devices::Sys::Error(u"Out of memory while copying a stage parameter.");
            continue;
        }
        copy->IsDirty(false);
        // The temporary reference spans Add, so ReleaseRef lets go of a copy that the set did not
        // keep.
        copy->AddRef();
        target.Add(copy);
        copy->ReleaseRef();
    }
}

void AParameterMirror::PassThroughParameterValues(Devices::AParameterSet& source,
                                                  Devices::AParameterSet& target, bool passAgentList)
{
    for (int i = 0; i < source.Count(); ++i)
    {
        AParameter* p = source[i];
        if (p->Name() == StageNames::StageName())
            continue;
        const int index = target.IndexOfName(p->Name());
        if (index < 0)
            continue;
        AParameter* q = target[index];
        // Sets that share the object need no copy, and its dirty flag stays as it is.
        if (q == p)
            continue;
        if (p->Name() != StageNames::ListOfAgentStrings())
            q->CopyValue(*p);
        else if (passAgentList && p->IsDirty())
        {
            // While passAgentList is false the flag stays dirty, so a later call with true still
            // passes the change.
            q->CopyValue(*p);
            p->IsDirty(false);
        }
    }
}
} // namespace Graphics
} // namespace Vyx
