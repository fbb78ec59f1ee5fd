#include "symbolization/SymbolizationRegistration.h"

#include "platform/devices/system/Sys.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/AMemoryScheduler.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "symbolization/engine/StylizationEngine.h"
#include "symbolization/fragments/LineWeightFragment.h"
#include "symbolization/fragments/SymbolizationFragment.h"
#include "symbolization/resources/LineStyleCache.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
void ReleaseEngine(Objects::IBaseInterface* engine)
{
    if (auto* e = static_cast<StylizationEngine*>(engine->GetInterface(StylizationEngine::InterfaceID())))
        e->ReleaseRef();
}

void Start()
{
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    // The process's line-style cache ages through the memory scheduler's
    // crawls; it withdraws itself when shut-down destroys it.
    const Objects::ClassFactoryEntry* styles = factory->Find(Objects::Intern(u"LineStyleCache"));
    if (auto* cache = styles ? dynamic_cast<LineStyleCache*>(styles->prototype) : nullptr)
        Objects::ObjModel::mMemoryScheduler->Add(cache, cache);
    // The registered prototype is the engine; it cannot be made by name.
    const Objects::ClassFactoryEntry* entry = factory->Find(Objects::Intern(u"StylizationEngine"));
    auto* engine = entry ? dynamic_cast<StylizationEngine*>(entry->prototype) : nullptr;
    if (!engine)
        return;
    engine->AddRef();
    Devices::Sys::StyleEngine(engine, &ReleaseEngine);
}

const PrototypeEntry kPrototypes[] = {
    {u"StylizationEngine", &MakePrototype<StylizationEngine>},
    {u"LineStyleCache", &MakePrototype<LineStyleCache>},
    // The symbolization style fragments, which the predefined style graphs chain.
    {u"SymbolizationFragment", &MakePrototype<SymbolizationFragment>},
    {u"LinePatternFragment", &MakePrototype<LinePatternFragment>},
    {u"LineWeightFragment", &MakePrototype<LineWeightFragment>},
    {nullptr, nullptr},
};
} // namespace

const SubsystemRegistration& SymbolizationRegistration()
{
    static const SubsystemRegistration registration{kPrototypes, &Start, nullptr};
    return registration;
}
} // namespace Graphics
} // namespace Vyx
