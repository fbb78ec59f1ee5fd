/*
 * Measures the machine's physical memory in Prepare and hands it out through Query, which gives 0
 * until then.
 */
#include "platform/devices/system/SystemMemoryQueryHandler.h"

#include <unistd.h>

namespace Vyx::Devices
{

void SystemMemoryQueryHandler::Prepare(int)
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    // sysconf answers -1 on failure, which ends up as 0 here.
    mBytes = pages > 0 && size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(size) : 0;
}

uint64_t SystemMemoryQueryHandler::Query(int query) const
{
    return query == 0 ? mBytes : 0;
}

} // namespace Vyx::Devices
