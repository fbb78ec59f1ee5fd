#pragma once

#include "serialization/core/Serializer.h"

namespace Vyx
{
namespace Devices
{
class AParameterSet;
} // namespace Devices
namespace Serialization
{

// The input values of a fragment, stored with the object that runs the
// fragment (a fragment instance, a light): a child container "Inputs" of one
// entry per set input (name, type, array size, value), or the same values in
// order on a host stream. Reading copies each stored value into the input of
// the same name, type and size, and skips the others.
class FragmentInputValues
{
public:
    static ESerializerState Write(Serializer& owner, const Devices::AParameterSet& inputs,
                                  SharedPtr<IContainer>& container, SerializationContext& ctx,
                                  bool writeWorlds);
    static ESerializerState Read(Serializer& owner, Devices::AParameterSet& inputs,
                                 SharedPtr<IContainer>& container, SerializationContext& ctx,
                                 bool readWorlds);
};

} // namespace Serialization
} // namespace Vyx
