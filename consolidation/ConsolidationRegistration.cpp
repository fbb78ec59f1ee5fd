#include "consolidation/ConsolidationRegistration.h"

#include "consolidation/agents/ConsolidationAgent.h"
#include "consolidation/agents/ConsolidationFilterAgent.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
const PrototypeEntry kPrototypes[] = {
    {u"ConsolidationAgent", &MakePrototype<ConsolidationAgent>},
    {u"ConsolidationFilterAgent", &MakePrototype<ConsolidationFilterAgent>},
    {nullptr, nullptr}, // end of the table
};
} // namespace

const SubsystemRegistration& ConsolidationRegistration()
{
    static const SubsystemRegistration registration{kPrototypes, nullptr, nullptr};
    return registration;
}
} // namespace Graphics
} // namespace Vyx
