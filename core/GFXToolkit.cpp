/*
 * Starts and stops the graphics toolkit under a use count: the first Initialize does the work,
 * later ones only count, and the Shutdown that matches the first one tears everything down. In
 * between, classes can be created by name from prototypes registered with the object factory. The
 * list of kept names ties both ends together, since registration fills it and shut-down walks it
 * to take the prototypes out again. The globals have no lock, so these calls must not overlap.
 */
#include "core/GFXToolkit.h"

#include "core/AttributeLODList.h"
#include "core/CellAgent.h"
#include "foundation/ListBase.h"
#include "pipeline/ARenderList.h"
#include "pipeline/DebugRangeAgent.h"
#include "pipeline/DrawAgent.h"
#include "pipeline/DrawFilterAgent.h"
#include "pipeline/FrustumAgent.h"
#include "pipeline/GatherAgent.h"
#include "pipeline/ImposterAgent.h"
#include "pipeline/LODAgent.h"
#include "pipeline/Pipeline.h"
#include "pipeline/QueryOcclusionAgent.h"
#include "pipeline/RealizeBoxAgent.h"
#include "pipeline/SwapAgent.h"
#include "pipeline/TextAgent.h"
#include "pipeline/TransparencyAgent.h"
#include "pipeline/TraversalState.h"
#include "pipeline/TraversalStateList.h"
#include "platform/devices/Sys.h"
#include "platform/objects/ClassFactory.h"
#include "platform/objects/KString.h"
#include "platform/objects/ObjModel.h"
#include "platform/objects/UString.h"

#include <tbb/global_control.h>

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
// Successful Initialize calls not yet matched by a Shutdown. After two of the former and one of
// the latter it is 1, and the toolkit is still up.
int gUseCount = 0;
Objects::_ListBase<KString*> gKeptNames;
// The parallelism limit holds only while this object lives, so it is kept until the last Shutdown.
tbb::global_control* gTaskScheduler = nullptr;

// One prototype of every class that other code creates by name, in
// registration order. Each subsystem adds its classes here, one line each.
struct PrototypeEntry
{
    const wchar* name;
    IClone* (*make)();
};

template <class T> IClone* MakePrototype()
{
    // Gives null when memory runs out; RegisterAllPrototypes then skips the class and goes on with
    // the next.
    return static_cast<IClone*>(new (std::nothrow) T());
}

// The loop stops at the first null name, so a class added below that entry would not be
// registered.
const PrototypeEntry kPrototypes[] = {
    {u"CellAgent", &MakePrototype<CellAgent>},
    {u"DebugRangeAgent", &MakePrototype<DebugRangeAgent>},
    {u"DrawAgent", &MakePrototype<DrawAgent>},
    {u"DrawFilterAgent", &MakePrototype<DrawFilterAgent>},
    {u"FrustumAgent", &MakePrototype<FrustumAgent>},
    {u"GatherAgent", &MakePrototype<GatherAgent>},
    {u"ImposterAgent", &MakePrototype<ImposterAgent>},
    {u"LODAgent", &MakePrototype<LODAgent>},
    {u"OcclusionAgent", &MakePrototype<OcclusionAgent>},
    {u"OutputAgent", &MakePrototype<OutputAgent>},
    {u"RealizeBoxAgent", &MakePrototype<RealizeBoxAgent>},
    {u"RenderList", &MakePrototype<ARenderList>}, // no owner, acceleration type 0
    {u"ShadowCastingFilterAgent", &MakePrototype<ShadowCastingFilterAgent>},
    {u"SwapAgent", &MakePrototype<SwapAgent>},
    {u"TextureAgent", &MakePrototype<TextureAgent>},
    {u"TextAgent", &MakePrototype<TextAgent>},
    {u"TransparencyAgent", &MakePrototype<TransparencyAgent>},
    {u"TraversalStateList", &MakePrototype<TraversalStateList>},
    {nullptr, nullptr}, // end of the list
};

// Start-up registrations of the other subsystems, in order, and their
// counterparts at shut-down.
using Step = void (*)();
// With nothing but the terminator in it, the loop in Initialize runs no step; new steps go before
// the null.
const Step kStartupRegistrations[] = {
    nullptr, // end of the list
};

void RegisterAllPrototypes()
{
    for (const PrototypeEntry* entry = kPrototypes; entry->name; ++entry)
    {
        IClone* prototype = entry->make();
        if (prototype)
            GFXToolkit::RegisterPrototype(Objects::Intern(entry->name), prototype);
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
    // The caller gives the prototype up either way: the factory takes it, or it is deleted here.
    if (!Objects::ObjModel::Factory()->AddObject(name, prototype))
        delete prototype; // the factory refused it: it stays ours, and nothing else holds it
    KString* kept = name ? new (std::nothrow) KString(name->ToKString()) : nullptr;
    // The list did not take the copy, so it is freed here.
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
        // The removal needs the name, so it comes before the copy is deleted.
        factory->RemoveObject(Objects::Intern(*kept));
        delete kept;
        gKeptNames.SetAt(i, nullptr);
    }
    gKeptNames.Clear();
}

bool GFXToolkit::Initialize()
{
    if (gUseCount != 0)
    {
        ++gUseCount;
        return true;
    }
    // Checked before anything is started, so a mismatch leaves nothing to undo.
    if (!Objects::Toolkit::CheckCompatibleVersion(14, 1, 0, 0))
    {
        Objects::ObjModel::Error(u"Dll version conflict!", nullptr, nullptr, nullptr, 0);
        return false;
    }
    if (!Devices::Sys::Initialize())
        return false;

    RegisterAllPrototypes();
    for (const Step* step = kStartupRegistrations; *step; ++step)
        (*step)();

    int threads = Devices::Sys::MaxPipelineThreads();
    // The limit must be at least 1, so a thread count of 0 or less becomes 1, while 8 stays 8. If
    // the allocation fails, start-up still succeeds without this limit.
    gTaskScheduler = new (std::nothrow)
        tbb::global_control(tbb::global_control::max_allowed_parallelism, threads > 0 ? threads : 1);

    // Counted last: a failed start leaves the count at 0, and the next call tries again from the
    // beginning.
    ++gUseCount;
    return true;
}

bool GFXToolkit::Shutdown()
{
    if (gUseCount <= 0)
        return false;
    if (gUseCount > 1)
    {
        --gUseCount;
        return true;
    }
    UnregisterPrototypes();
    Devices::Sys::ClearStyleEngine();
    TraversalState::Release();
    AttributeResourceManager::Release();
    APipeline::Terminate();
    delete gTaskScheduler;
    gTaskScheduler = nullptr;
    // Sys was started before the prototypes and the thread limit, and is shut down after them.
    Devices::Sys::Shutdown();
    --gUseCount;
    return true;
}

bool GFXToolkit::Reset()
{
    return Devices::Sys::Reset();
}

bool GFXToolkit::EnableMaximumThreadCount()
{
    // Changes nothing: the limit set by Initialize stays in force.
    return false;
}

void GFXToolkit::DisableMaximumThreadCount() {}
} // namespace Graphics
} // namespace Vyx
