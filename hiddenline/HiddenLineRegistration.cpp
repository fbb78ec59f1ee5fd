#include "hiddenline/HiddenLineRegistration.h"

#include "hiddenline/intersection/registration/IntersectionEdgesClasses.h"

namespace Vyx
{
namespace Graphics
{
const SubsystemRegistration& HiddenLineRegistration()
{
    // The classes register and remove themselves (each name only when it is
    // not taken), so no names are kept for the toolkit.
    static const SubsystemRegistration registration{nullptr, &IntersectionEdges::RegisterClasses,
                                                    &IntersectionEdges::UnregisterClasses};
    return registration;
}
} // namespace Graphics
} // namespace Vyx
