/*
 * Counts the users of the library and does the real start-up and shut-down at the ends of that
 * count. Initialize checks the version, starts the device layer, registers each subsystem and then
 * limits TBB's parallelism. Shutdown removes the prototypes, runs the stop hooks and closes the
 * device layer last. The use count, the kept names and the TBB limit are process-wide and have no
 * lock here.
 */
#include "library/GFXToolkit.h"

#include "consolidation/ConsolidationRegistration.h"
#include "core/CoreRegistration.h"
#include "foundation/RetainedVisualEffects.h"
#include "hiddenline/HiddenLineRegistration.h"
#include "illumination/IlluminationRegistration.h"
#include "library/RetainedVisualEffectsStartup.h"
#include "picking/PickingRegistration.h"
#include "pipeline/PipelineRegistration.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/factory/Toolkit.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/KString.h"
#include "platform/objects/strings/UString.h"
#include "renderers/RenderersRegistration.h"
#include "script/ScriptRegistration.h"
#include "script/library/ScriptFragmentHelper.h"
#include "serialization/SerializationRegistration.h"
#include "stylization/StylizationRegistration.h"
#include "symbolization/SymbolizationRegistration.h"
#include "utilities/UtilitiesRegistration.h"

#include <tbb/global_control.h>

#include <iterator>
#include <new>

namespace Vyx
{
namespace Graphics
{
using Objects::IClone;
using Objects::KString;
using Objects::UString;

namespace
{
int gUseCount = 0;
// Holds heap copies of the registered names, which UnregisterPrototypes deletes.
Objects::_ListBase<KString*> gKeptNames;
// TBB applies the limit only while this object lives, so it is kept from Initialize to the last
// Shutdown.
tbb::global_control* gTaskScheduler = nullptr;

// Every subsystem folder's registration, in the order of the layers: one
// line per subsystem. Start-up walks it forwards, shut-down backwards.
using RegistrationOf = const SubsystemRegistration& (*)();
// clang-format off
const RegistrationOf kSubsystems[] = {
    &CoreRegistration,
    &PipelineRegistration,
    &ScriptRegistration,
    &ConsolidationRegistration,
    &RenderersRegistration,
    &StylizationRegistration,
    &RetainedVisualEffectsRegistration,
    &SymbolizationRegistration,
    &UtilitiesRegistration,
    &IlluminationRegistration,
    &HiddenLineRegistration,
    &PickingRegistration,
    &SerializationRegistration,
};
// clang-format on

void StartSubsystems()
{
    for (RegistrationOf registration : kSubsystems)
    {
        const SubsystemRegistration& r = registration();
        // A subsystem may have no table at all; otherwise the null name ends it.
        for (const PrototypeEntry* entry = r.prototypes; entry && entry->name; ++entry)
        {
            IClone* prototype = entry->make();
            if (prototype)
                GFXToolkit::RegisterPrototype(Objects::Intern(entry->name), prototype);
        }
        // The start hook runs after the subsystem's own table and after all earlier subsystems, so
        // it can look up what they registered, as InitRetainedVisualEffects does with its guard
        // name.
        if (r.start)
            r.start();
    }
}

// Runs stop hooks only; Shutdown has already removed the prototypes by this point.
void StopSubsystems()
{
    for (auto it = std::rbegin(kSubsystems); it != std::rend(kSubsystems); ++it)
    {
        const SubsystemRegistration& r = (*it)();
        if (r.stop)
            r.stop();
    }
}
} // namespace

int GFXToolkit::UseCount()
{
    return gUseCount;
}

int GFXToolkit::KeptNameCount()
{
    return gKeptNames.Count();
}

void GFXToolkit::RegisterPrototype(UString* name, IClone* prototype)
{
    if (!Objects::ObjModel::Factory()->AddObject(name, prototype))
        delete prototype; // the factory refused it: it stays ours, and nothing else holds it
    KString* kept = name ? new (std::nothrow) KString(name->ToKString()) : nullptr;
    // A copy that the list does not take has no other owner and is freed here.
    if (kept && !gKeptNames.Add(kept))
        delete kept;
}

void GFXToolkit::UnregisterPrototypes()
{
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    for (int i = 0; i < gKeptNames.Count(); ++i)
    {
        KString* kept = gKeptNames[i];
        if (!kept)
            continue;
        // The factory is addressed by interned string, so the kept copy is interned again before
        // it is deleted.
        factory->RemoveObject(Objects::Intern(*kept));
        delete kept;
        // The slot is cleared at once so the list does not hold a dangling pointer until Clear. A
        // second call finds an empty list and does nothing.
        gKeptNames.SetAt(i, nullptr);
    }
    gKeptNames.Clear();
}

bool GFXToolkit::Initialize()
{
    // Later callers only raise the count; the version check and start-up are not repeated.
    if (gUseCount != 0)
    {
        ++gUseCount;
        return true;
    }
    if (!Objects::Toolkit::CheckCompatibleVersion(14, 1, 0, 0))
    {
        Objects::ObjModel::Error(u"Dll version conflict!", nullptr, nullptr, nullptr, 0);
        return false;
    }
    // Both failure exits leave the count at 0, so a failed Initialize must not be paired with a
    // Shutdown.
    if (!Devices::Sys::Initialize())
        return false;

    StartSubsystems();

    int threads = Devices::Sys::MaxPipelineThreads();
    // TBB requires a limit of at least 1, so a thread count of 0 or below becomes 1. If the
    // allocation fails, start-up still succeeds without a limit.
    gTaskScheduler = new (std::nothrow)
        tbb::global_control(tbb::global_control::max_allowed_parallelism, threads > 0 ? threads : 1);

    ++gUseCount;
    return true;
}

bool GFXToolkit::Shutdown()
{
    // A call without a matching Initialize changes nothing and reports false.
    if (gUseCount <= 0)
        return false;
    // With a count of 3, two calls only lower it to 1; the third does the teardown below.
    if (gUseCount > 1)
    {
        --gUseCount;
        return true;
    }
    // Prototypes and retained effects go first, while the subsystems and the device layer are
    // still running.
    UnregisterPrototypes();
    ClearRetainedVisualEffects();
    Devices::Sys::ClearStyleEngine();
    Utilities::ScriptFragmentHelper::Shutdown();
    StopSubsystems();
    delete gTaskScheduler;
    gTaskScheduler = nullptr;
    // The device layer was started before the subsystems, so it closes after their stop hooks have
    // run.
    Devices::Sys::Shutdown();
    --gUseCount;
    return true;
}

bool GFXToolkit::Reset()
{
    // The traversal thread holds a device and its draw contexts: it ends
    // before the device library lets go of them.
    APipeline::Terminate();
    return Devices::Sys::Reset();
}

bool GFXToolkit::EnableMaximumThreadCount()
{
    // Thread limits are not changed through this pair of calls; Initialize sets the limit.
    return false;
}

void GFXToolkit::DisableMaximumThreadCount() {}
} // namespace Graphics
} // namespace Vyx
