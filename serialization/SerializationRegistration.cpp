#include "serialization/SerializationRegistration.h"

#include "serialization/core/SerializerCache.h"
#include "serialization/core/SerializerTraitCache.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
void Stop()
{
    Serialization::SerializerFactory::Destroy();
    Serialization::SerializerTraitFactory::Destroy();
}
} // namespace

const SubsystemRegistration& SerializationRegistration()
{
    static const SubsystemRegistration registration{nullptr, nullptr, &Stop};
    return registration;
}
} // namespace Graphics
} // namespace Vyx
