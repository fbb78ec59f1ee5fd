/*
 * Checks which version numbers are accepted, first against the built-in version and then against
 * an overridden one.
 */
#include <gtest/gtest.h>

#include "platform/objects/factory/Toolkit.h"

using namespace Vyx;
using namespace Vyx::Objects;

TEST(Toolkit, VersionCheckAndMismatchHook)
{
    EXPECT_TRUE(Toolkit::CheckCompatibleVersion(14, 1, 0, 0));
    EXPECT_TRUE(Toolkit::CheckCompatibleVersion(14, 1, 3, 7));
    EXPECT_FALSE(Toolkit::CheckCompatibleVersion(13, 1, 0, 0));
    EXPECT_FALSE(Toolkit::CheckCompatibleVersion(14, 2, 0, 0));
    Toolkit::OverrideVersionForTesting(15, 0, 0, 0);
    EXPECT_FALSE(Toolkit::CheckCompatibleVersion(14, 1, 0, 0));
    // A major number of -1 ends the override; otherwise later tests would see version 15.
    Toolkit::OverrideVersionForTesting(-1, 0, 0, 0);
    EXPECT_TRUE(Toolkit::CheckCompatibleVersion(14, 1, 0, 0));
}
