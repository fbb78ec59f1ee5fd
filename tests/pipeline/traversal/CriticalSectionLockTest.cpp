/*
 * Checks that CriticalSectionLock gives up its baton once, either at scope end or earlier through
 * Leave().
 */
#include "tests/pipeline/PipelineTestSupport.h"

#include "pipeline/traversal/CriticalSectionLock.h"

namespace PipelineTests
{
TEST(CriticalSectionLock, LeavesOnlyWhatItStillHolds)
{
    OS::Baton baton;
    {
        CriticalSectionLock hold(&baton);
        EXPECT_TRUE(baton.IsHeld());
    }
    EXPECT_FALSE(baton.IsHeld()) << "left when the scope ends";
    {
        CriticalSectionLock hold(&baton);
        hold.Leave();
        EXPECT_FALSE(baton.IsHeld());
        // Taken by hand so that a second leave from the destructor would make IsHeld() false
        // below.
        baton.Enter(); // somebody else's hold now
    }
    EXPECT_TRUE(baton.IsHeld()) << "a lock that has left does not leave again";
    baton.Leave();
}
} // namespace PipelineTests
