/*
 * Settles quality and multisampling. The multisample choice and the recommended quality both read
 * the device's memory through one helper, while Resolve gets the recommended quality as an
 * argument and queries nothing.
 */
#include "renderers/scene/GIParameters.h"

#include <algorithm>

#include "platform/devices/system/MemoryQueryHandler.h"
#include "platform/devices/system/Sys.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// The byte count of query 0, after the handler's preparatory call; 0 without a handler.
uint64_t DeviceMemoryBytes()
{
    Devices::IMemoryQueryHandler* handler = Devices::Sys::mMemoryQueryHandler;
    if (!handler)
        return 0;
    handler->Prepare(0);
    return handler->Query(0);
}
} // namespace

GIParameters GIParameters::Resolve(const GIParameters& given, int recommendedQuality)
{
    GIParameters p = given;
    if (p.quality == kRecommendedQuality)
        p.quality = recommendedQuality;
    // Tested after the substitution, so a recommended quality of 0 turns cone tracing off as well.
    if (p.quality == 0)
        p.enableVoxelConeTracing = false;
    return p;
}

Devices::EMultiSampleType GIParameters::GetMSAASetting(int width, int height)
{
    const int64_t mib = static_cast<int64_t>(DeviceMemoryBytes() >> 20);
    // 64 bits: 16384 x 16384 x 8 already passes 2^31.
    const int64_t pixels = static_cast<int64_t>(std::max(width, 0)) * static_cast<int64_t>(std::max(height, 0));
    const int64_t image = std::max<int64_t>(pixels * 8 / (int64_t(1) << 20), 1);
    // 1920 x 1080 counts as 15 MiB, so 4096 MiB give (4096 - 2560) / 300 = 5 and thus 4 samples.
    // The 1 MiB minimum above keeps an empty image from dividing by zero.
    const int64_t k = std::max<int64_t>(mib - 2560, 0) / (image * 20);
    if (k < 2)
        return Devices::eMultiSampleNone;
    if (k < 4)
        return Devices::eMultiSample2;
    if (k < 8)
        return Devices::eMultiSample4;
    return Devices::eMultiSample8;
}

void GIRecommendedParameters::FromDeviceMemory()
{
    const double gib = static_cast<double>(DeviceMemoryBytes()) / double(int64_t(1) << 30);
    // Strict bounds: exactly 4 GiB gives 1.
    if (gib > 4.0)
        quality = 2;
    else if (gib > 2.0)
        quality = 1;
    else if (gib > 1.0)
        quality = 0;
}
} // namespace Graphics
} // namespace Vyx
