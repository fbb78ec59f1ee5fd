#include "utilities/UtilitiesRegistration.h"

#include "utilities/margins/TileMarginRegistration.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
void Start()
{
    Utilities::InitTileMarginFragments();
}
} // namespace

const SubsystemRegistration& UtilitiesRegistration()
{
    static const SubsystemRegistration registration{nullptr, &Start, nullptr};
    return registration;
}
} // namespace Graphics
} // namespace Vyx
