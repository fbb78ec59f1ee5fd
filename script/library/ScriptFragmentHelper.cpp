#include "script/library/ScriptFragmentHelper.h"

#include <mutex>
#include <new>
#include <vector>

#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "script/library/FragmentLibraryAccess.h"
#include "script/library/graphs/GraphStage.h"

namespace Vyx
{
namespace Utilities
{
Objects::Atomic<Graphics::FragmentManager*> ScriptFragmentHelper::mFragmentMgr;

namespace
{
// The manager is made once and used by one thread at a time: its creation,
// its loads and its destruction are serialised by this lock.
std::mutex gManagerLock;

// Whatever the manager slot still holds when the module is unloaded goes with it.
struct ManagerAtUnload
{
    ~ManagerAtUnload() { ScriptFragmentHelper::Shutdown(); }
} gManagerAtUnload;
} // namespace

Devices::AFragment* ScriptFragmentHelper::AcquireFragment(Objects::UString* name)
{
    if (!name)
        return nullptr;
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    if (factory->Contains(name))
    {
        Objects::IClone* clone = factory->Create(name);
        auto* fragment = dynamic_cast<Devices::AFragment*>(clone);
        // A prototype that clones as itself is not a new object: never
        // destroyed here.
        const Objects::ClassFactoryEntry* entry = factory->Find(name);
        if (!fragment && (!entry || entry->prototype != clone))
            delete clone;
        return fragment;
    }
    InitializeFragmentManager();
    const Graphics::FragmentLibraryAccess* library = Graphics::FragmentLibrary();
    std::lock_guard<std::mutex> lock(gManagerLock);
    Graphics::FragmentManager* manager = mFragmentMgr.Load();
    return manager && library && library->loadFragment ? library->loadFragment(manager, name) : nullptr;
}

void ScriptFragmentHelper::InitializeFragmentManager()
{
    std::lock_guard<std::mutex> lock(gManagerLock);
    if (mFragmentMgr.Load())
        return;
    const Graphics::FragmentLibraryAccess* library = Graphics::FragmentLibrary();
    if (!library || !library->newManager)
        return;
    // Under the lock no other manager can be made meanwhile; one displaced
    // all the same would go with its access.
    Graphics::FragmentManager* displaced = mFragmentMgr.Exchange(library->newManager());
    if (displaced && library->deleteManager)
        library->deleteManager(displaced);
}

void ScriptFragmentHelper::Shutdown()
{
    std::lock_guard<std::mutex> lock(gManagerLock);
    Graphics::FragmentManager* manager = mFragmentMgr.Exchange(nullptr);
    const Graphics::FragmentLibraryAccess* library = Graphics::FragmentLibrary();
    if (manager && library && library->deleteManager)
        library->deleteManager(manager);
}

Devices::InParameter* ScriptFragmentHelper::SetInParameter(Devices::AFragment* fragment, Objects::UString* name,
                                                           bool)
{
    return InputOf(fragment, name);
}

Devices::InParameter* ScriptFragmentHelper::SetInParameter(Devices::AFragment* fragment, const wchar* name,
                                                           bool flag)
{
    return name ? SetInParameter(fragment, Objects::Intern(name), flag) : nullptr;
}

void ScriptFragmentHelper::SetFinalToNULL(Devices::AFragment* fragment)
{
    if (Devices::InParameter* final = InputOf(fragment, VYX_GRAPH_NAME(u"final")))
    {
        final->IsNotSharableParam(true);
        final->AsTarget(nullptr);
    }
}

Devices::AFragment* ScriptFragmentHelper::FragmentToFragmentGraph(Devices::AFragment* fragment,
                                                                  Objects::UString* name)
{
    Devices::OutParameter* first = OutputOf(fragment, 0);
    if (!first)
        return nullptr;
    auto* graph = new (std::nothrow) Devices::FragmentGraph();
    if (!graph)
        return nullptr;
    bool added = graph->AddGraph(first, false);
    for (Objects::UString* extra :
         {VYX_GRAPH_NAME(u"outnormal"), VYX_GRAPH_NAME(u"outdepth"), VYX_GRAPH_NAME(u"outid")})
        if (Devices::OutParameter* output = added ? OutputOf(fragment, extra) : nullptr)
            added = graph->AddGraph(output, false);
    if (!added)
    {
        // Out of memory: the graph goes, the fragments it took in stay the caller's.
        std::vector<Devices::AFragment*> kept;
        for (int i = 0; i < graph->FragmentCount(); ++i)
            if (Devices::AFragment* f = graph->Fragment(i))
            {
                f->AddRef();
                kept.push_back(f);
            }
        graph->Delete();
        for (Devices::AFragment* f : kept)
            f->RefCount(f->RefCount() - 1);
        return nullptr;
    }
    graph->Name(name);
    return graph;
}

Devices::AFragment* ScriptFragmentHelper::GetNormalPass(Devices::AFragment** slot)
{
    Objects::UString* name = VYX_GRAPH_NAME(u"NPR_NormalDepthIDPass");
    if (!slot)
        return AcquireFragment(name);
    if (!*slot)
        *slot = AcquireFragment(name);
    return *slot;
}
} // namespace Utilities
} // namespace Vyx
