/*
 * Looks a parameter up by address; if it was entered twice, its first entry decides.
 */
#include "platform/devices/SharedParameterSet.h"

namespace Vyx::Devices
{

bool ASharedParameterSet::IsShared(const AParameter* parameter) const
{
    for (int i = 0; i < Count(); ++i)
        if ((*this)[i] == parameter)
            return IsShared(i);
    return false;
}

} // namespace Vyx::Devices
