#include "picking/PickingRegistration.h"

#include "picking/SelectionState.h"
#include "picking/hardware/HWLineStyleAgent.h"
#include "picking/hardware/HWPickAgent.h"
#include "picking/hardware/HWSelectionFilterAgent.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
const PrototypeEntry kPrototypes[] = {
    {u"Vyx::Graphics::SelectionState", &MakePrototype<SelectionState>},
    {u"HWSelectionFilterAgent", &MakePrototype<HWSelectionFilterAgent>},
    {u"HWPickAgent", &MakePrototype<HWPickAgent>},
    {u"HWLineStyleAgent", &MakePrototype<HWLineStyleAgent>},
    {nullptr, nullptr},
};
} // namespace

const SubsystemRegistration& PickingRegistration()
{
    static const SubsystemRegistration registration{kPrototypes, nullptr, nullptr};
    return registration;
}
} // namespace Graphics
} // namespace Vyx
