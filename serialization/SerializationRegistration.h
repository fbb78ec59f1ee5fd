#pragma once

#include "foundation/SubsystemRegistration.h"

namespace Vyx
{
namespace Graphics
{
// Serialization's shut-down work: the serializer and trait factories are
// destroyed when the last user leaves.
const SubsystemRegistration& SerializationRegistration();
} // namespace Graphics
} // namespace Vyx
