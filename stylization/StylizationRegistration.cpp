#include "stylization/StylizationRegistration.h"

#include "stylization/agents/FacesOnlyAgent.h"
#include "stylization/agents/LineIDAgent.h"
#include "stylization/agents/LinesOnlyAgent.h"
#include "stylization/agents/StyleIDFilterAgent.h"
#include "foundation/RetainedVisualEffects.h"
#include "platform/objects/strings/UString.h"
#include "stylization/agents/ConnectivityTestAgent.h"
#include "stylization/graphs/StyleRegistration.h"
#include "stylization/itembuffer/ItemBufferAgent.h"
#include "stylization/itembuffer/ItemBufferFragments.h"
#include "stylization/itembuffer/ItemBufferSwapAgent.h"
#include "stylization/itembuffer/LineBufferAgent.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
const PrototypeEntry kPrototypes[] = {
    {u"StyleIDFilterAgent", &MakePrototype<StyleIDFilterAgent>},
    {u"LinesOnlyAgent", &MakePrototype<LinesOnlyAgent>},
    {u"FacesOnlyAgent", &MakePrototype<FacesOnlyAgent>},
    {u"LineIDAgent", &MakePrototype<LineIDAgent>},
    {u"VE_ItemBufferRender", &MakeItemBufferRenderFragment},
    {u"VE_ItemBufferGeomRender", &MakeItemBufferGeomRenderFragment},
    {nullptr, nullptr},
};

void Start()
{
    InitStyleFragments();
}
} // namespace

void RegisterItemBufferAgents()
{
    RegisterRetainedVisualEffect(Objects::Intern(u"VE_LineBufferAgent"), MakePrototype<LineBufferAgent>());
    RegisterRetainedVisualEffect(Objects::Intern(u"VE_ItemBufferAgent"), MakePrototype<ItemBufferAgent>());
    RegisterRetainedVisualEffect(Objects::Intern(u"VE_ItemBufferSwapAgent"), MakePrototype<ItemBufferSwapAgent>());
    RegisterRetainedVisualEffect(Objects::Intern(u"VE_ConnectivityTestAgent"),
                                 MakePrototype<ConnectivityTestAgent>());
}

const SubsystemRegistration& StylizationRegistration()
{
    static const SubsystemRegistration registration{kPrototypes, &Start, nullptr};
    return registration;
}
} // namespace Graphics
} // namespace Vyx
