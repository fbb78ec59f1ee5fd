#include "picking/PickingRegistration.h"

#include "picking/SelectionState.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
const PrototypeEntry kPrototypes[] = {
    {u"Vyx::Graphics::SelectionState", &MakePrototype<SelectionState>},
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
