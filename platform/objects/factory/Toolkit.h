#pragma once

#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{

// Version of the foundation layer.
class VYX_OBJECTS_API Toolkit
{
public:
    static constexpr int kMajor = 14;
    static constexpr int kMinor = 1;
    static constexpr int kBuild = 0;
    static constexpr int kRevision = 0;

    // True when a caller built against (major, minor, build, revision) can
    // use this layer: the major and minor parts must match.
    static bool CheckCompatibleVersion(int major, int minor, int build, int revision);
    // For tests: make the layer report another version. (-1, ...) restores it.
    static void OverrideVersionForTesting(int major, int minor, int build, int revision);
};

} // namespace Vyx::Objects
