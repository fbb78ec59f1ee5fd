#include "hiddenline/HiddenLineRegistration.h"

#include "hiddenline/hlr/DepthMapAgent.h"
#include "hiddenline/hlr/HiddenLineAgent.h"
#include "hiddenline/hlr/VectorSerializationAgent.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
const PrototypeEntry kPrototypes[] = {
    {u"DepthMapAgent", &MakePrototype<DepthMapAgent>},
    {u"HiddenLineAgent", &MakePrototype<HiddenLineAgent>},
    {u"VectorSerializationAgent", &MakePrototype<VectorSerializationAgent>},
    {nullptr, nullptr},
};
} // namespace

const SubsystemRegistration& HiddenLineRegistration()
{
    static const SubsystemRegistration registration{kPrototypes, nullptr, nullptr};
    return registration;
}
} // namespace Graphics
} // namespace Vyx
