#pragma once

#include "foundation/SubsystemRegistration.h"

namespace Vyx
{
namespace Graphics
{
// Serialization's start-up and shut-down work: the system fragment manager
// (registered as "SystemFragmentManager", the device library's default
// fragment manager) and the fragment library's access for the script layer;
// at shut-down those are taken back and the serializer and trait factories
// destroyed.
const SubsystemRegistration& SerializationRegistration();
} // namespace Graphics
} // namespace Vyx
