#pragma once

#include "platform/objects/Memory.h"

namespace Vyx
{
namespace Devices
{
class AParameter;
}
namespace Graphics
{
// One target acquired for a local script variable, with the number of
// consumers that still read it (aggressive target freeing counts them).
struct TargetRefCount : public Objects::HeapOperators
{
    TargetRefCount(Devices::AParameter* variable) : mVariable(variable) {}
    Devices::AParameter* mVariable;
    int mUseCount = 0;
};
} // namespace Graphics
} // namespace Vyx
