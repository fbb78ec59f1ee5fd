#include "hiddenline/HiddenLineRegistration.h"

#include "hiddenline/hlr/DepthMapAgent.h"
#include "hiddenline/hlr/HiddenLineAgent.h"
#include "hiddenline/hlr/VectorSerializationAgent.h"
#include "hiddenline/intersection/registration/IntersectionEdgesClasses.h"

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
    // The hidden-line agents are kept by the toolkit; the intersection-edge
    // classes register and remove themselves (each name only when it is not
    // taken).
    static const SubsystemRegistration registration{kPrototypes, &IntersectionEdges::RegisterClasses,
                                                    &IntersectionEdges::UnregisterClasses};
    return registration;
}
} // namespace Graphics
} // namespace Vyx
