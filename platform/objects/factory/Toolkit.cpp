/*
 * Answers whether a caller's major and minor version match the layer's, using the built-in
 * constants unless a test has stored an override.
 */
#include "platform/objects/factory/Toolkit.h"

#include <atomic>

namespace Vyx::Objects
{

namespace
{
std::atomic<int> gOverride[4] = {-1, -1, -1, -1};
}

bool Toolkit::CheckCompatibleVersion(int major, int minor, int, int)
{
    int ourMajor = kMajor;
    int ourMinor = kMinor;
    if (gOverride[0].load() >= 0)
    {
        ourMajor = gOverride[0].load();
        ourMinor = gOverride[1].load();
    }
    return major == ourMajor && minor == ourMinor;
}

void Toolkit::OverrideVersionForTesting(int major, int minor, int build, int revision)
{
    gOverride[1] = minor;
    gOverride[2] = build;
    gOverride[3] = revision;
    // Stored last, since slot 0 switches the override on.
    gOverride[0] = major;
}

} // namespace Vyx::Objects
