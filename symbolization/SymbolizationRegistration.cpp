#include "symbolization/SymbolizationRegistration.h"

#include "platform/devices/system/Sys.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "symbolization/engine/StylizationEngine.h"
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
    Objects::IClone* made = Objects::ObjModel::Factory()->Create(Objects::Intern(u"StylizationEngine"));
    auto* engine = dynamic_cast<StylizationEngine*>(made);
    if (!engine)
        return;
    engine->AddRef();
    Devices::Sys::StyleEngine(engine, &ReleaseEngine);
}

const PrototypeEntry kPrototypes[] = {
    {u"StylizationEngine", &MakePrototype<StylizationEngine>},
    {u"LineStyleCache", &MakePrototype<LineStyleCache>},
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
