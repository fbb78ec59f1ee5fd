#include "platform/objects/model/AMemoryMonitor.h"

#include <cstdio>
#include <unistd.h>

#include "platform/objects/model/ObjModel.h"

namespace Vyx::Objects
{
namespace
{
AMemoryMonitor gMonitor;

float Ratio(int64_t used, int64_t limit)
{
    if (limit <= 0 || used <= 0)
        return 0.0f;
    return used >= limit ? 1.0f : static_cast<float>(double(used) / double(limit));
}
} // namespace

AMemoryMonitor* ObjModel::mMemoryMonitor = &gMonitor;

int64_t AMemoryMonitor::UsedSystemMemory() const
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    long size = 0, resident = 0;
    const int read = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    const long page = sysconf(_SC_PAGESIZE);
    if (read != 2 || resident < 0 || page <= 0)
        return 0;
    return int64_t(resident) * int64_t(page);
}

float AMemoryMonitor::DeviceMemoryPressure() const
{
    return Ratio(UsedDeviceMemory(), DeviceMemoryLimit());
}

float AMemoryMonitor::SystemMemoryPressure() const
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page <= 0)
        return 0.0f;
    return Ratio(UsedSystemMemory(), int64_t(pages) * int64_t(page));
}
} // namespace Vyx::Objects
