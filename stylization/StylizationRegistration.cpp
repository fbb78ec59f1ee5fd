#include "stylization/StylizationRegistration.h"

#include "stylization/agents/LineIDAgent.h"

namespace Vyx::Graphics
{
namespace
{
const PrototypeEntry kPrototypes[] = {
    {u"LineIDAgent", &MakePrototype<LineIDAgent>},
    {nullptr, nullptr}, // end of the table
};
} // namespace

const SubsystemRegistration& StylizationRegistration()
{
    static const SubsystemRegistration registration{kPrototypes, nullptr, nullptr};
    return registration;
}
} // namespace Vyx::Graphics
