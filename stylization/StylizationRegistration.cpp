#include "stylization/StylizationRegistration.h"

#include "stylization/agents/FacesOnlyAgent.h"
#include "stylization/agents/LineIDAgent.h"
#include "stylization/agents/LinesOnlyAgent.h"
#include "stylization/agents/StyleIDFilterAgent.h"
#include "stylization/graphs/StyleRegistration.h"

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
    {nullptr, nullptr},
};
} // namespace

const SubsystemRegistration& StylizationRegistration()
{
    static const SubsystemRegistration registration{kPrototypes, &InitStyleFragments, nullptr};
    return registration;
}
} // namespace Graphics
} // namespace Vyx
