#pragma once

#include <vector>

#include "platform/objects/model/AutoPtr.h"
#include "serialization/core/Serializer.h"

namespace Vyx
{
namespace Devices
{
class AParameter;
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
    // The stored values, each a parameter of its own.
    using Stored = std::vector<Objects::AutoPtr<Devices::AParameter>>;

    static ESerializerState Write(Serializer& owner, const Devices::AParameterSet& inputs,
                                  SharedPtr<IContainer>& container, SerializationContext& ctx,
                                  bool writeWorlds);
    static ESerializerState Read(Serializer& owner, Devices::AParameterSet& inputs,
                                 SharedPtr<IContainer>& container, SerializationContext& ctx,
                                 bool readWorlds);
    // Read in two steps, for a reader that meets the values before the
    // fragment they belong to (a host stream holds them in writing order):
    // Collect reads every stored value, Apply copies them into the inputs.
    static ESerializerState Collect(Serializer& owner, Stored& values, SharedPtr<IContainer>& container,
                                    SerializationContext& ctx, bool readWorlds);
    static void Apply(const Stored& values, Devices::AParameterSet& inputs, bool readWorlds);
};

} // namespace Serialization
} // namespace Vyx
